#include "ayudas.h"

#include "platform/db/database.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "test_env.h"

namespace fs = std::filesystem;

namespace ledra::test {

std::vector<std::string> parametrosServidor() {
    return {"USER_NAME=SYSDBA", "PASSWORD=" + serverEnv().password, "lc_ctype=ISO8859_1"};
}

std::string enServidor(const fs::path& fichero) {
    return serverEnv().host + ":" + fichero.string();
}

fs::path carpetaServidor(const fs::path& padre, const std::string& nombre) {
    fs::path p = padre / nombre;
    fs::create_directories(p);
    fs::permissions(p,
                    fs::perms::owner_all | fs::perms::group_all | fs::perms::others_read |
                        fs::perms::others_exec | fs::perms::set_gid,
                    fs::perm_options::replace);
    return p;
}

void crearBaseConFilas(const std::string& ubicacion, const std::vector<std::string>& params,
                       int filas, int anchoTexto) {
    db::Database::create(ubicacion, params);
    db::Database bd(ubicacion, params);
    bd.open();
    db::Transaction tr(bd);
    db::executeSql(bd, tr,
                   "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, TXT VARCHAR(" +
                       std::to_string(anchoTexto) + "))");
    tr.commit();
    db::executeSql(
        bd, tr,
        "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= " + std::to_string(filas) +
            ") DO BEGIN INSERT INTO T (ID, TXT) VALUES (:I, LPAD(CAST(:I AS VARCHAR(12)), " +
            std::to_string(anchoTexto) + ", 'x')); I = I + 1; END END");
    tr.commit();
    bd.close();
}

HuellaTabla huella(const std::string& ubicacion, const std::vector<std::string>& params) {
    db::Database bd(ubicacion, params);
    bd.open();
    db::Transaction tr(bd);
    db::Statement q(bd, tr, "SELECT COUNT(*), SUM(ID), SUM(CHAR_LENGTH(TXT)) FROM T");
    q.openCursor();
    q.fetch();
    HuellaTabla h{q.value(0u).asInt(), q.value(1u).asInt(), q.value(2u).asInt()};
    q.closeCursor();
    tr.commit();
    bd.close();
    return h;
}

}  // namespace ledra::test

#include <QProcessEnvironment>
#include <chrono>
#include <thread>

namespace ledra::test {

ProcesoConectado::ProcesoConectado(const std::string& ubicacion, const std::string& usuario,
                                   const std::string& clave) {
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("ISC_USER", QString::fromStdString(usuario));
    env.insert("ISC_PASSWORD", QString::fromStdString(clave));
    p_.setProcessEnvironment(env);
    p_.setProcessChannelMode(QProcess::MergedChannels);
    p_.start("isql-fb", {"-q", QString::fromStdString(ubicacion)});
    p_.waitForStarted();
}

ProcesoConectado::~ProcesoConectado() {
    p_.closeWriteChannel();
    if (!p_.waitForFinished(5000)) {
        p_.kill();
        p_.waitForFinished();
    }
}

bool esperarConexiones(const std::string& ubicacion, int n) {
    for (int i = 0; i < 100; ++i) {
        db::Database bd(ubicacion, parametrosServidor());
        bd.open();
        db::Transaction tr(bd);
        db::Statement q(bd, tr,
                        "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0 AND "
                        "MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
        q.openCursor();
        q.fetch();
        auto c = q.value(0u).asInt();
        q.closeCursor();
        tr.commit();
        bd.close();
        if (c == n)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

}  // namespace ledra::test
