/*
 * Lists every fiscal year from the administrator database and runs one update script over their
 * accounting databases. EjerciciosInstalacion reads the list, and ActualizarInstalacion goes
 * through it in order, with one ActualizacionBaseDatos per distinct path. Each result gets one
 * report line from LineaInforme, and ResultadoInstalacion::Correcta folds the results into a
 * single verdict.
 */
#include "admin/updates/actualizar_instalacion.h"

#include <set>

#include "components/avance_proceso.h"
#include "platform/db/database.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"

namespace ledra {

std::vector<EjercicioInstalacion> EjerciciosInstalacion(const std::string& ubicacionAdministrador,
                                                        const Credenciales& credenciales) {
    db::Database bd(ubicacionAdministrador, credenciales.ParametrosConexion());
    bd.open();
    // A read-only, read-committed, no-wait transaction: the list is read without locking anything.
    db::Transaction tr(bd, {"read_committed", "rec_version", "nowait", "read"});
    db::Statement q(bd, tr,
                    "SELECT E.CODIGO, E.NOMBRE, J.EJERCICIO, J.RUTA FROM EJERCICIOS J JOIN "
                    "EMPRESAS E ON E.IDEMPRESAS = J.ID_EMPRESAS ORDER BY E.CODIGO, J.EJERCICIO");
    std::vector<EjercicioInstalacion> r;
    q.openCursor();
    // Columns come in the order code, name, year, path, which matches the order of
    // EjercicioInstalacion's fields. All four are read as strings.
    while (q.fetch())
        r.push_back({q.value(0u).asString(), q.value(1u).asString(), q.value(2u).asString(),
                     q.value(3u).asString()});
    tr.commit();
    bd.close();
    return r;
}

// With no databases and no cancellation the result is correct, so an empty list counts as success.
bool ResultadoInstalacion::Correcta() const {
    if (detenida)
        return false;
    for (const auto& b : bases)
        if (!b.resultado.Correcta())
            return false;
    return true;
}

// Only one of three states is reported: interrupted, completed with failures, or completed clean.
// For example, completa with fallidas 2 and sentencias 10 gives "2 de 10 sentencias con errores"
// after the colon. The notes that follow are added only when their fields are set.
std::string LineaInforme(const ResultadoBaseInstalacion& b) {
    const auto& r = b.resultado;
    std::string s =
        b.ejercicio.codigoEmpresa + " " + b.ejercicio.ejercicio + " (" + b.ejercicio.ruta + "): ";
    if (!r.completa) {
        s += "INTERRUMPIDA tras " + std::to_string(r.sentencias) +
             " sentencias: " + r.motivoInterrupcion;
    } else if (r.fallidas > 0) {
        s += std::to_string(r.fallidas) + " de " + std::to_string(r.sentencias) +
             " sentencias con errores";
    } else {
        s += std::to_string(r.aplicadas) + " sentencias aplicadas";
    }
    if (r.recuperadas > 0)
        s += "; " + std::to_string(r.recuperadas) + " aplicadas al segundo intento";
    if (!r.ficheroIncidencias.empty())
        s += "; incidencias en " + r.ficheroIncidencias.string();
    if (!r.errorIncidencias.empty())
        s += "; " + r.errorIncidencias;
    // The missing-version note appears only for complete runs; an interrupted run already says why
    // it stopped.
    if (r.versionGrabada)
        s += "; registrada con la versión " + std::to_string(r.version);
    else if (r.completa)
        s += "; versión NO registrada: " + r.motivoVersion;
    return s;
}

ResultadoInstalacion ActualizarInstalacion(const std::vector<EjercicioInstalacion>& ejercicios,
                                           const Credenciales& credenciales,
                                           const std::filesystem::path& Script,
                                           const OpcionesActualizacion& opciones,
                                           AvanceProceso& avance, Interaccion& ui,
                                           std::ostream& informe) {
    // An unusable script stops here, before any database.
    (void)AnalizarGuion(Script);
    ResultadoInstalacion total;
    // Duplicates are found by the exact text of RUTA, so the same database spelled in two ways
    // runs twice. A skipped duplicate still takes its step, so the count reaches
    // ejercicios.size().
    std::set<std::string> hechas;
    avance.iniciar("Actualizando las bases de datos", static_cast<int>(ejercicios.size()));
    for (const auto& e : ejercicios) {
        // Checked before each database. The run in progress gets AvanceNulo instead of avance, so
        // cancelling avance cannot stop it partway.
        if (avance.cancelado()) {
            total.detenida = true;
            informe << "Detenido por el usuario: las bases de datos siguientes no se han "
                       "actualizado."
                    << std::endl;
            break;
        }
        if (!hechas.insert(e.ruta).second) {
            avance.paso();
            continue;
        }
        avance.texto(e.codigoEmpresa + " " + e.ejercicio + ": " + e.ruta);
        ResultadoBaseInstalacion b{e, {}};
        ActualizacionBaseDatos una(e.ruta, credenciales, Script, opciones);
        AvanceNulo sinAvance;
        b.resultado = una.Ejecutar(sinAvance, ui);
        // The line is written and flushed as each database finishes, so the report holds what was
        // done even if a later database throws.
        informe << LineaInforme(b) << std::endl;
        total.bases.push_back(std::move(b));
        avance.paso();
    }
    avance.terminar();
    return total;
}

}  // namespace ledra
