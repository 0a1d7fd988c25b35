#pragma once

#include <string>
#include <vector>

#include "admin/maintenance/cerrojo_base.h"
#include "cli/contexto.h"

namespace ledra::cli {

// The path on this machine of a location of the installation.
std::string RutaLocal(Contexto& c, const std::string& ubicacion);

// The lock of the database of e for operacion (the subcommand's name):
// throws ErrorOcupada, naming the holder, when another run or the desktop
// program works on it.
Cerrojo BloquearEjercicio(Contexto& c, const EjercicioInstalacion& e, const std::string& operacion);

}  // namespace ledra::cli
