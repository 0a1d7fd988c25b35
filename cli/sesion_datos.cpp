#include "cli/sesion_datos.h"

#include <stdexcept>

namespace ledra::cli {

SesionDatos::SesionDatos(Contexto& c)
    : datos_(c.ui(), c.registro(), c.carpetaPrograma(), c.montajes()) {
    datos_.PonerCredenciales(c.credenciales());
    datos_.TerminarPrograma = [] {};
    // As the unattended start: the password given is the only one tried.
    datos_.ActualizacionTotalSN = true;
    const bool abierta = datos_.AbrirBDAdministracionN7();
    datos_.ActualizacionTotalSN = false;
    if (!abierta)
        throw std::runtime_error("no se pudo abrir la base de datos del administrador " +
                                 c.ubicacionAdministrador());
}

}  // namespace ledra::cli
