#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/system/resultado.h"

namespace ledra {

// Template accounting databases, delivered beside the administrator program.
inline constexpr std::string_view kPlantilla = "PLANTILLALEDRA7SQL.FDB";
inline constexpr std::string_view kPlantilla2007 = "PLANTILLALEDRA7SQL_2007.FDB";

// The file nombre in carpeta: that exact name, else the one name there that
// differs from it only in letter case (files moved from Windows).
std::optional<std::filesystem::path> BuscarFichero(const std::filesystem::path& carpeta,
                                                   std::string_view nombre);

// Copies the template database for a new company's first year to Ruta (a
// path of this machine), replacing any file there. Ejercicio "2008" or later
// (compared as text) takes PLANTILLALEDRA7SQL.FDB from carpetaPrograma; an
// earlier one takes PLANTILLALEDRA7SQL_2007.FDB from carpetaPrograma, but
// only when a file of that name is also present in carpetaActual. The copy
// goes to a temporary file that is renamed to Ruta, so a failed copy never
// leaves a partial database; every failure is in the result.
Resultado Alta(std::string_view Ejercicio, const std::filesystem::path& Ruta,
               const std::filesystem::path& carpetaPrograma,
               const std::filesystem::path& carpetaActual);

}  // namespace ledra
