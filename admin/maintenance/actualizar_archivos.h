#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace ledra {

class AvanceProceso;

// Raised when the publication of program files fails part way. The text is
// the general one, followed on a new line by what failed (the file and the
// system's reason) when that is known.
class ErrorActualizacionArchivos : public std::runtime_error {
  public:
    ErrorActualizacionArchivos();
    explicit ErrorActualizacionArchivos(const std::string& detalle);
};

// Raised when the publication was asked to stop while the new copies were
// being made: nothing was replaced and the copies made so far are gone.
class PublicacionInterrumpida : public std::runtime_error {
  public:
    PublicacionInterrumpida();
};

// Raised before anything is touched when the shared update folder is the
// installation folder, lies inside it or holds it.
class ErrorCarpetaActualizacion : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The installation folder of the suite: the folder that holds the
// administrator program's folder.
std::filesystem::path CarpetaInstalacion(const std::filesystem::path& carpetaPrograma);

// Prefix of the names a publication uses inside the update folder: the new
// copies while they are made, and the replaced folders it keeps.
inline constexpr const char* kPrefijoNuevo = ".ledra7-nuevo-";
inline constexpr const char* kMarcaAnterior = ".anterior-";

// Publishes the suite's program files from the installation folder into the
// shared update folder RutaActualizacion.
//
// Every file and folder present in the source is first copied whole under a
// temporary name inside the update folder; only when all copies are
// complete does each take its place: a file by renaming over the old one, a
// folder by moving the old one aside as ".NAME.anterior-YYYYMMDD-HHMMSS"
// and renaming the new one in. A replaced folder is kept until the next
// successful publication, which removes it (one generation is kept).
// Anything missing in the source is left as it is in the destination.
//
// Any failure throws ErrorActualizacionArchivos and removes the temporary
// copies: the files published before stay usable. Overlapping folders throw
// ErrorCarpetaActualizacion before anything is touched.
//
// avance hears each piece copied; when it says cancelado() while copies are
// being made (between files, and every few megabytes inside one), the
// publication stops with PublicacionInterrumpida, the temporary copies go
// and nothing is replaced. The renames that put the copies in place are
// not interrupted.
void ActualizarArchivos(const std::filesystem::path& instalacion,
                        const std::filesystem::path& RutaActualizacion, AvanceProceso& avance);
void ActualizarArchivos(const std::filesystem::path& instalacion,
                        const std::filesystem::path& RutaActualizacion);

}  // namespace ledra
