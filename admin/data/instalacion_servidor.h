#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "admin/data/ubicaciones.h"

namespace ledra {

class Registro;

// The machine-wide setting that puts an installation behind a Firebird
// server, under the key "\Software\Vantor\Ledra7 SQL":
//   "Servidor"        the server: a host name or address, or "host/port";
//                     missing or empty: the installation is embedded
//   "CarpetaServidor" the installation folder (the one that holds the
//                     program folder) as that server sees it; missing or
//                     empty: the same path as on this machine
inline constexpr const char* kClaveInstalacion = "\\Software\\Vantor\\Ledra7 SQL";
inline constexpr const char* kValorServidor = "Servidor";
inline constexpr const char* kValorCarpetaServidor = "CarpetaServidor";
//   "CarpetaPrograma" the installation's program folder (the one that holds
//                     the administrator database) when neither the command
//                     line nor LEDRA7_INSTALLATION names one; the Debian
//                     package sets it to /var/lib/ledra7/Administrador
inline constexpr const char* kValorCarpetaPrograma = "CarpetaPrograma";

// The program folder the administrator starts on, first found of: the
// folder given on the command line (opcion), the environment variable
// LEDRA7_INSTALLATION (variable, empty counts as unset), the machine-wide
// "CarpetaPrograma", the folder of the executable. Relative folders are
// taken from the current folder.
std::filesystem::path CarpetaProgramaArranque(const std::string& opcion, const char* variable,
                                              const Registro& registro,
                                              const std::filesystem::path& carpetaEjecutable);

// Where the installation's files are seen from the server: no mount when no
// server is set (every location stays a plain path, opened embedded), else
// one mount from the installation folder of carpetaPrograma to the
// server's folder, so that every location under it takes the server form.
std::vector<Montaje> MontajesInstalacion(const Registro& registro,
                                         const std::filesystem::path& carpetaPrograma);

}  // namespace ledra
