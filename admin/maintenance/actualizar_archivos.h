#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace ledra {

// Raised when the publication of program files fails part way.
class ErrorActualizacionArchivos : public std::runtime_error {
  public:
    ErrorActualizacionArchivos();
};

// The installation folder of the suite: the folder that holds the
// administrator program's folder.
std::filesystem::path CarpetaInstalacion(const std::filesystem::path& carpetaPrograma);

// Publishes the suite's program files from the installation folder into the
// shared update folder RutaActualizacion: each file present in the source
// replaces its copy there; each of the three folders there goes to the
// trash and is copied anew from the source (when the source has it).
void ActualizarArchivos(const std::filesystem::path& instalacion,
                        const std::filesystem::path& RutaActualizacion);

}  // namespace ledra
