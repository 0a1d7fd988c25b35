/*
 * Reads and writes installation settings in the administrator database through the caller's
 * database and transaction, and copies or removes folders on disk. Each single-row setting is read
 * by leer, which takes the first column of the first row, or an empty string when there is no row.
 * It is written by escribirPrimera, which updates one row and inserts one when the update touched
 * none. The company-folder write instead needs exactly one matching row. Every write ends by
 * keeping the transaction open, committing on success or rolling back and rethrowing on any
 * failure.
 */
#include "admin/companies/configuracion_instalacion.h"

#include <stdexcept>

#include "admin/data/ficheros.h"
#include "platform/db/database.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"

namespace fs = std::filesystem;

namespace ledra {

// Opens a cursor on sql with the shared transaction and takes only the first row's first column;
// an empty table and an empty value both give "".
std::string ConfiguracionInstalacion::leer(const std::string& sql) {
    db::Statement q(bd_, tr_, sql);
    q.openCursor();
    std::string v = q.fetch() ? q.value(0u).asString() : std::string();
    q.closeCursor();
    return v;
}

void ConfiguracionInstalacion::escribirPrimera(const std::string& actualizar,
                                               const std::string& insertar,
                                               const std::string& parametro,
                                               const std::string& valor) {
    try {
        db::Statement u(bd_, tr_, actualizar);
        // An empty path is stored as NULL rather than as an empty string; any other parameter,
        // such as SN, is always bound as given.
        u.setParam(parametro,
                   valor.empty() && parametro == "RUTA" ? db::Value() : db::Value(valor));
        u.execute();
        // No row was updated, so the table is empty and gets its first row.
        if (u.affectedRows() == 0) {
            db::Statement i(bd_, tr_, insertar);
            // Reuses the value already bound to the update, so the NULL rule for an empty RUTA
            // holds for the insert too.
            i.setParam(parametro, u.param(parametro));
            i.execute();
        }
        tr_.commitRetaining();
    } catch (...) {
        tr_.rollbackRetaining();
        throw;
    }
}

std::string ConfiguracionInstalacion::RutaActualizacion() {
    return leer("SELECT FIRST 1 RUTA FROM ACTUALIZACIONCLIENTES");
}

void ConfiguracionInstalacion::GuardarRutaActualizacion(const std::string& ruta) {
    // A new row also gets the common-NIF switch off (0), so NifComunesActivo reads false until
    // GuardarNifComunes is called.
    escribirPrimera("UPDATE ACTUALIZACIONCLIENTES SET RUTA = :RUTA ROWS 1",
                    "INSERT INTO ACTUALIZACIONCLIENTES (RUTA, GESTIONARNIFCOMUNESSN) VALUES "
                    "(:RUTA, 0)",
                    "RUTA", ruta);
}

bool ConfiguracionInstalacion::NifComunesActivo() {
    const std::string v = leer("SELECT FIRST 1 GESTIONARNIFCOMUNESSN FROM ACTUALIZACIONCLIENTES");
    // Both "no row" (empty) and "0" read as off; any other stored text counts as on.
    return !v.empty() && v != "0";
}

void ConfiguracionInstalacion::GuardarNifComunes(bool activo) {
    escribirPrimera("UPDATE ACTUALIZACIONCLIENTES SET GESTIONARNIFCOMUNESSN = :SN ROWS 1",
                    "INSERT INTO ACTUALIZACIONCLIENTES (GESTIONARNIFCOMUNESSN) VALUES (:SN)", "SN",
                    activo ? "1" : "0");
}

std::string ConfiguracionInstalacion::RutaGestionDocumental() {
    return leer("SELECT FIRST 1 RUTA FROM RUTAGESTIONDOCUMENTAL");
}

void ConfiguracionInstalacion::GuardarRutaGestionDocumental(const std::string& ruta) {
    escribirPrimera("UPDATE RUTAGESTIONDOCUMENTAL SET RUTA = :RUTA ROWS 1",
                    "INSERT INTO RUTAGESTIONDOCUMENTAL (RUTA) VALUES (:RUTA)", "RUTA", ruta);
}

void ConfiguracionInstalacion::GuardarCarpetaEmpresa(int IdEmpresa, const std::string& carpeta) {
    try {
        db::Statement u(bd_, tr_,
                        "UPDATE EMPRESAS SET GDOCUMENTAL_NOMBRECARPETA = :C, FECHAMODIFICACION = "
                        "\"NOW\" WHERE IDEMPRESAS = :E");
        u.setParam("C", carpeta.empty() ? db::Value() : db::Value(carpeta));
        u.setParam("E", IdEmpresa);
        u.execute();
        // Zero rows means no company has that id; the throw rolls back the update through the
        // catch below.
        if (u.affectedRows() != 1)
            throw std::runtime_error("La empresa " + std::to_string(IdEmpresa) + " no existe.");
        tr_.commitRetaining();
    } catch (...) {
        tr_.rollbackRetaining();
        throw;
    }
}

bool CopiarCarpeta(const fs::path& carpetaOrigen, const fs::path& carpetaDestion) {
    std::error_code ec;
    if (!fs::is_directory(carpetaOrigen, ec))
        return false;
    // Recursive copy that overwrites files already in the destination; any error is reported only
    // through ec, so the result is false instead of an exception.
    fs::copy(carpetaOrigen, carpetaDestion,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    return !ec;
}

bool BorrarCarpeta(const fs::path& carpetaOrigen) {
    std::error_code ec;
    if (!fs::is_directory(carpetaOrigen, ec))
        return false;
    // A source that is not a directory gives false before Baja is called; otherwise the result is
    // Baja's ok flag.
    return Baja(carpetaOrigen).ok;
}

}  // namespace ledra
