#pragma once

#include <optional>
#include <string>

namespace ledra {

class Registro;

// Key and value of the settings file that name the folder of the server
// tools (gbak, gfix, gsec) when they are not the ones on the PATH.
inline constexpr const char* kClaveHerramientas = "\\Software\\Vantor\\Ledra7 SQL";
inline constexpr const char* kValorCarpetaHerramientas = "CarpetaHerramientasFirebird";

// The folder of the server tools (GetServerName): servidor when it is not
// empty; else the setting above when it holds a text; else the folder of
// the gbak found on the PATH. Nothing when none applies.
std::optional<std::string> CarpetaHerramientas(const std::string& servidor,
                                               const Registro* registro);

}  // namespace ledra
