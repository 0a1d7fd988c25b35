#pragma once

#include <filesystem>
#include <string_view>

#include "platform/system/resultado.h"

namespace ledra {

// Replaces the file at ruta with contenido so that readers see either the old
// or the new file, never a partial one: the text goes to a temporary file in
// the same folder, is flushed to disk and renamed over the target. A symbolic
// link is followed (its target is replaced); the permissions of an existing
// file are kept, a new one gets 0644. Missing folders are created.
Resultado EscribirFicheroAtomico(const std::filesystem::path& ruta, std::string_view contenido);

}  // namespace ledra
