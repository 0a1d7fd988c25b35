/*
 * Test helpers for the maintenance tests. They create a database whose table T is filled by one
 * EXECUTE BLOCK, read a single value or a fingerprint of T, keep extra isql-fb processes attached,
 * and poll MON$ATTACHMENTS until an exact count is reached. They also mount a size-limited tmpfs
 * to fill a disk, provide a screenless progress window that runs a copy thread to its end, and
 * offer file helpers over /proc and folders. Server helpers build their connection from
 * serverEnv() through parametrosServidor and enServidor, while the others take the caller's
 * parameters. Each query helper opens its own connection and transaction and commits before it
 * returns.
 */
#include "ayudas.h"

#include "platform/db/database.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "test_env.h"

namespace fs = std::filesystem;

namespace ledra::test {

// lc_ctype fixes the connection character set, and the password comes from the test environment,
// so every server helper logs in the same way.
std::vector<std::string> parametrosServidor() {
    return {"USER_NAME=SYSDBA", "PASSWORD=" + serverEnv().password, "lc_ctype=ISO8859_1"};
}

// Builds the host:path form, so a path of this machine is opened through the server, e.g. host
// "srv" and /tmp/a/B.FDB give "srv:/tmp/a/B.FDB".
std::string enServidor(const fs::path& fichero) {
    return serverEnv().host + ":" + fichero.string();
}

fs::path carpetaServidor(const fs::path& padre, const std::string& nombre) {
    fs::path p = padre / nombre;
    fs::create_directories(p);
    // Replace sets the mode to exactly 2775, whatever umask create_directories met; set_gid makes
    // files created inside take the folder's group.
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
    // The table is committed before the insert block runs, and tr is reused after that commit for
    // the rows.
    db::executeSql(bd, tr,
                   "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, TXT VARCHAR(" +
                       std::to_string(anchoTexto) + "))");
    tr.commit();
    // Rows get IDs 1..filas and TXT is the ID left-padded with 'x' to anchoTexto characters, e.g.
    // filas=3 and anchoTexto=5 give "xxxx1", "xxxx2", "xxxx3".
    db::executeSql(
        bd, tr,
        "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= " + std::to_string(filas) +
            ") DO BEGIN INSERT INTO T (ID, TXT) VALUES (:I, LPAD(CAST(:I AS VARCHAR(12)), " +
            std::to_string(anchoTexto) + ", 'x')); I = I + 1; END END");
    tr.commit();
    bd.close();
}

// The query must yield at least one row, since only fetch's first row is read and column 0 is
// taken as an integer.
std::int64_t valorEnServidor(const std::string& ubicacion, const std::string& sql) {
    db::Database c(ubicacion, parametrosServidor());
    c.open();
    db::Transaction tr(c);
    db::Statement q(c, tr, sql);
    q.openCursor();
    q.fetch();
    const auto v = q.value(0u).asInt();
    q.closeCursor();
    tr.commit();
    return v;
}

HuellaTabla huella(const std::string& ubicacion, const std::vector<std::string>& params) {
    db::Database bd(ubicacion, params);
    bd.open();
    db::Transaction tr(bd);
    db::Statement q(bd, tr, "SELECT COUNT(*), SUM(ID), SUM(CHAR_LENGTH(TXT)) FROM T");
    q.openCursor();
    q.fetch();
    // For a table from crearBaseConFilas(…, 10, 40) this gives {10, 55, 400}: 10 rows, 1+…+10 =
    // 55, and 10×40 characters, so deleting or changing rows alters the fingerprint.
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
    // Credentials go in through ISC_USER and ISC_PASSWORD, and stdin stays open, so isql keeps its
    // attachment until the destructor closes that channel.
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("ISC_USER", QString::fromStdString(usuario));
    env.insert("ISC_PASSWORD", QString::fromStdString(clave));
    p_.setProcessEnvironment(env);
    p_.setProcessChannelMode(QProcess::MergedChannels);
    p_.start("isql-fb", {"-q", QString::fromStdString(ubicacion)});
    // Started only means launched, not attached; callers wait with esperarConexiones for the
    // attachment to show.
    p_.waitForStarted();
}

ProcesoConectado::~ProcesoConectado() {
    // Closing stdin lets isql end on EOF; if it has not ended after 5 s it is killed and then
    // reaped.
    p_.closeWriteChannel();
    if (!p_.waitForFinished(5000)) {
        p_.kill();
        p_.waitForFinished();
    }
}

bool esperarConexiones(const std::string& ubicacion, int n) {
    // Up to 100 polls 100 ms apart, about 10 s, each on a new connection; system attachments and
    // the polling one are left out, so n=0 waits until every other user has gone.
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

#include <grp.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "admin/maintenance/ficheros_copia.h"
#include "admin/maintenance/hilo_copia.h"

namespace ledra::test {

namespace {

std::string opcionesTmpfs(std::uint64_t bytes) {
    // Group firebird may write, so that the server can create files there.
    const struct group* g = ::getgrnam("firebird");
    // Example: bytes=1024 with group gid 999 gives "size=1024,mode=2775,gid=999"; without that
    // group the process's own gid is used.
    return "size=" + std::to_string(bytes) +
           ",mode=2775,gid=" + std::to_string(g ? g->gr_gid : ::getgid());
}

}  // namespace

DiscoPequeno::DiscoPequeno(const fs::path& padre, std::uint64_t bytes) : path_(padre / "disco") {
    fs::create_directories(path_);
    // Without root the folder exists but nothing is mounted, so montado_ stays false and the
    // destructor only removes the folder.
    if (::geteuid() != 0)
        return;
    montado_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, opcionesTmpfs(bytes).c_str()) == 0;
}

DiscoPequeno::~DiscoPequeno() {
    // A busy mount that will not unmount is detached lazily; remove_all takes an error_code so the
    // destructor never throws.
    if (montado_ && ::umount(path_.c_str()) != 0)
        ::umount2(path_.c_str(), MNT_DETACH);
    std::error_code ec;
    fs::remove_all(path_, ec);
}

bool DiscoPequeno::cambiarTamano(std::uint64_t bytes) {
    // MS_REMOUNT changes the size in place, keeping the files, and the result is false when
    // nothing was mounted or the remount fails.
    return montado_ &&
           ::mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT, opcionesTmpfs(bytes).c_str()) == 0;
}

bool VentanaPrueba::Ejecutar(const std::string& titulo, TThreadCopy& hilo, bool /*cerrarAlFinal*/,
                             const std::function<void()>& alAcabar) {
    // Runs synchronously: the title is recorded before the thread resumes, mientras acts while the
    // tool runs, and success needs opresult 0 and no cancellation.
    titulos.push_back(titulo);
    hilo.Resume();
    if (mientras)
        mientras(titulo);
    hilo.Esperar();
    if (alAcabar)
        alAcabar();
    return hilo.opresult() == 0 && !hilo.cancelat();
}

std::vector<pid_t> procesosCon(const std::string& fragmento) {
    std::vector<pid_t> pids;
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string nombre = e.path().filename().string();
        // Only all-digit entries of /proc are processes; NULs between arguments become spaces so a
        // fragment can match the whole command line.
        if (nombre.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream f(e.path() / "cmdline", std::ios::binary);
        std::string linea((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        std::replace(linea.begin(), linea.end(), '\0', ' ');
        if (linea.find(fragmento) != std::string::npos)
            pids.push_back(static_cast<pid_t>(std::stol(nombre)));
    }
    return pids;
}

bool esperarFichero(const fs::path& fichero, std::uint64_t bytes) {
    // 6000 polls 10 ms apart, about 60 s; the error_code overloads keep a file that vanishes
    // between checks from throwing.
    for (int i = 0; i < 6000; ++i) {
        std::error_code ec;
        if (fs::exists(fichero, ec) && fs::file_size(fichero, ec) >= bytes)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::vector<std::string> ficheros(const fs::path& carpeta) {
    std::vector<std::string> v;
    for (const auto& f : fs::directory_iterator(carpeta))
        if (!f.path().filename().string().ends_with(".ledra7-lock"))
            v.push_back(f.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

std::string sumaDe(const fs::path& fichero) {
    return Sha256Fichero(fichero);
}

}  // namespace ledra::test
