#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/system/resultado.h"

namespace ledra {

// Size in bytes of the file sFilename; -1 when it cannot be opened for
// reading or is not a regular file.
std::int64_t FileSizeByName(const std::filesystem::path& sFilename);

struct ResultadoBaja : Resultado {
    std::filesystem::path enPapelera;  // where the file went; empty if it did not move
};

// Moves the file Ruta to the freedesktop trash: the user's own
// ($XDG_DATA_HOME/Trash, whose folder is created if missing) or, for a file
// on another volume, that volume's. A missing file is no error. When no trash
// can take it the file stays where it is and the result says so; it is never
// deleted outright.
ResultadoBaja Baja(const std::filesystem::path& Ruta);

}  // namespace ledra
