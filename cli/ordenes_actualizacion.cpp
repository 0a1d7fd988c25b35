// update: an update script on the chosen years, one report line each.
#include "admin/updates/actualizar_instalacion.h"
#include "admin/updates/incidencias.h"
#include "admin/updates/version_bd.h"
#include "cli/cerrojos.h"
#include "cli/ordenes.h"

namespace ledra::cli {

namespace {

int Actualizar(Contexto& c) {
    if (c.args().posicionales.size() != 1)
        throw ErrorUso("update espera un fichero de actualización (.sql)");
    const auto bases = c.Seleccion();
    // Every chosen database is reserved before the first statement runs: a
    // busy one stops the run with nothing done.
    std::vector<Cerrojo> cerrojos;
    for (const auto& e : bases) {
        try {
            cerrojos.push_back(BloquearEjercicio(c, e, "update"));
        } catch (const ErrorOcupada& ex) {
            c.Resultado(e, false, ex.what());
            return c.Estado();
        }
    }
    OpcionesActualizacion opciones;
    opciones.carpetaIncidencias = CarpetaIncidencias(c.registro());
    opciones.version = LeerVersionPrograma(c.carpetaPrograma());
    if (!opciones.version.motivo.empty())
        c.ui().mensaje("Aviso: se registrará la versión 0: " + opciones.version.motivo);
    const ResultadoInstalacion r =
        ActualizarInstalacion(bases, c.credenciales(), c.args().posicionales.front(), opciones,
                              c.avance(), c.ui(), c.salida());
    c.avance().terminar();
    for (const auto& b : r.bases)
        if (!b.resultado.Correcta())
            c.Fallo();
    if (r.detenida)
        c.Fallo();
    return c.Estado();
}

}  // namespace

void OrdenesActualizacion(std::vector<Orden>& v) {
    v.push_back({"update", "FICHERO.sql",
                 "ejecuta un fichero de actualización en cada base de datos elegida y lo "
                 "registra (BDL7); los fallos quedan en un fichero de incidencias",
                 OpcionesSeleccion(false), Actualizar});
}

}  // namespace ledra::cli
