/*
 * Reads the accounting program's version from a text file and records applied update scripts in
 * the BDL7 table. NumeroVersion turns a version text into an integer, and LeerVersionPrograma
 * feeds it the file's first non-blank line. GrabarDatosVersion stores a script's name, size and
 * file date under such a number, updating the row already there for that name and version.
 * LeerVersionesBD reads every BDL7 row back.
 */
#include "admin/updates/version_bd.h"

#include <sys/stat.h>

#include <cctype>
#include <ctime>
#include <fstream>
#include <limits>
#include <stdexcept>

#include "platform/db/database.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"

namespace ledra {

std::filesystem::path FicheroVersionPrograma(const std::filesystem::path& carpetaPrograma) {
    return carpetaPrograma / "TemporalActualización" / "ledra7Sql.version";
}

VersionPrograma NumeroVersion(const std::string& texto) {
    std::string cifras;
    for (unsigned char c : texto) {
        if (c == '.' || std::isspace(c))
            continue;
        cifras.push_back(static_cast<char>(std::toupper(c)));
    }
    VersionPrograma v;
    // At most nine digits always fit in an int, so stoi cannot overflow; an empty or longer text
    // sets motivo and leaves numero at 0.
    bool numero = !cifras.empty() && cifras.size() <= 9;
    for (char c : cifras)
        numero = numero && std::isdigit(static_cast<unsigned char>(c));
    if (!numero) {
        v.motivo = "la versión \"" + texto + "\" no es un número de versión (como 22.2.1.4)";
        return v;
    }
    v.numero = std::stoi(cifras);
    return v;
}

VersionPrograma LeerVersionPrograma(const std::filesystem::path& carpetaPrograma) {
    const auto fichero = FicheroVersionPrograma(carpetaPrograma);
    std::ifstream in(fichero);
    VersionPrograma v;
    if (!in) {
        v.motivo = "no se encuentra el fichero " + fichero.string() +
                   ", que indica la versión del programa de contabilidad";
        return v;
    }
    std::string linea;
    // Only the first non-blank line is read; anything after it is ignored.
    while (std::getline(in, linea)) {
        if (linea.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        // Drops the carriage return that getline keeps from a file with Windows line endings;
        // other spaces are skipped by NumeroVersion.
        if (!linea.empty() && linea.back() == '\r')
            linea.pop_back();
        v = NumeroVersion(linea);
        if (!v.motivo.empty())
            v.motivo = "en el fichero " + fichero.string() + " " + v.motivo;
        return v;
    }
    v.motivo = "el fichero " + fichero.string() + " está vacío";
    return v;
}

db::DateTime FechaFichero(const std::filesystem::path& fichero) {
    struct stat st {};
    if (::stat(fichero.c_str(), &st) != 0)
        throw std::runtime_error("No se puede leer la fecha del fichero " + fichero.string());
    std::tm tm{};
    ::localtime_r(&st.st_mtim.tv_sec, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 0};
}

void GrabarDatosVersion(db::Database& bd, const std::filesystem::path& Script, int version) {
    std::error_code ec;
    // The size and date are read before the transaction starts, so an unreadable script throws
    // before anything is sent to the database.
    const auto bytes = std::filesystem::file_size(Script, ec);
    if (ec)
        throw std::runtime_error("No se puede leer el tamaño del fichero " + Script.string() +
                                 ": " + ec.message());
    const db::DateTime fecha = FechaFichero(Script);
    std::string nombre = Script.filename().string();
    if (nombre.size() > kLongitudNombreBDL7) {
        nombre.resize(kLongitudNombreBDL7);
        // Not in the middle of a UTF-8 character.
        while (!nombre.empty() && (static_cast<unsigned char>(nombre.back()) & 0xC0) == 0x80)
            nombre.pop_back();
        // A lead byte left without its continuation bytes is removed as well. Example: a two-byte
        // "ó" at bytes 49 and 50 is cut to its lead byte at 49, which goes here; one at bytes 48
        // and 49 loses 49 in the loop and 48 here. Either way the cut name ends before that
        // character.
        if (!nombre.empty() && (static_cast<unsigned char>(nombre.back()) & 0x80))
            nombre.pop_back();
    }

    // With nowait, a lock conflict on BDL7 fails at once with a database error instead of waiting.
    db::Transaction tr(bd, {"read_committed", "rec_version", "nowait"});
    std::int64_t objid = 0;
    {
        // When several rows share the name and version, the one with the lowest OBJID is updated;
        // an OBJID of 0 is taken as no row.
        db::Statement q(bd, tr,
                        "SELECT FIRST 1 OBJID FROM BDL7 WHERE NOMBRE = :NOMBRE AND VER = :VER "
                        "ORDER BY OBJID");
        q.setParam("NOMBRE", nombre);
        q.setParam("VER", version);
        q.openCursor();
        if (q.fetch())
            objid = q.value(0u).asInt();
        q.closeCursor();
    }
    const db::DateTime ahora = db::DateTime::now();
    if (objid != 0) {
        db::Statement u(bd, tr,
                        "UPDATE BDL7 SET FECHAMODIFICACION = :AHORA, KILOBYTES = :KB, "
                        "FECHAFICHERO = :FF WHERE OBJID = :OBJID");
        u.setParam("AHORA", ahora);
        // KILOBYTES holds the size in bytes, as text.
        u.setParam("KB", std::to_string(bytes));
        u.setParam("FF", fecha);
        u.setParam("OBJID", objid);
        u.execute();
    } else {
        // A new row takes its OBJID from GENIDBDL7 inside the same transaction. FECHAMODIFICACION
        // is left out, so it is only set when the same script is recorded again under this
        // version.
        objid = db::generatorValue(bd, tr, "GENIDBDL7");
        db::Statement i(bd, tr,
                        "INSERT INTO BDL7 (OBJID, VER, NOMBRE, FECHAALTA, KILOBYTES, FECHAFICHERO) "
                        "VALUES (:OBJID, :VER, :NOMBRE, :AHORA, :KB, :FF)");
        i.setParam("OBJID", objid);
        i.setParam("VER", version);
        i.setParam("NOMBRE", nombre);
        i.setParam("AHORA", ahora);
        i.setParam("KB", std::to_string(bytes));
        i.setParam("FF", fecha);
        i.execute();
    }
    tr.commit();
}

std::vector<RegistroVersion> LeerVersionesBD(db::Database& bd) {
    // A read-only transaction, committed once the cursor is drained; columns are read by position,
    // in the SELECT's order.
    db::Transaction tr(bd, {"read_committed", "rec_version", "nowait", "read"});
    db::Statement q(bd, tr,
                    "SELECT OBJID, VER, NOMBRE, FECHAALTA, FECHAMODIFICACION, KILOBYTES, "
                    "FECHAFICHERO FROM BDL7 ORDER BY OBJID");
    std::vector<RegistroVersion> r;
    q.openCursor();
    while (q.fetch()) {
        RegistroVersion v;
        v.objid = static_cast<int>(q.value(0u).asInt());
        v.ver = static_cast<int>(q.value(1u).asInt());
        v.nombre = q.value(2u).asString();
        v.fechaAlta = q.value(3u).asDateTime();
        v.fechaModificacion = q.value(4u).asDateTime();
        v.kilobytes = q.value(5u).asString();
        v.fechaFichero = q.value(6u).asDateTime();
        r.push_back(std::move(v));
    }
    tr.commit();
    return r;
}

}  // namespace ledra
