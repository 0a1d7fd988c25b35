/*
 * Maps an installation location to this machine's path, and locks a year's database under both its
 * stored location and that local path.
 */
#include "cli/cerrojos.h"

#include "admin/data/ubicaciones.h"
#include "platform/system/equipo.h"

namespace ledra::cli {

std::string RutaLocal(Contexto& c, const std::string& ubicacion) {
    return RutaRed(ubicacion, NombreEquipo(), c.montajes()).value_or(ubicacion);
}

Cerrojo BloquearEjercicio(Contexto& c, const EjercicioInstalacion& e,
                          const std::string& operacion) {
    return BloquearBase(e.ruta, RutaLocal(c, e.ruta), operacion);
}

}  // namespace ledra::cli
