#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ledra {

// The mode the command line chooses.
struct ModoArranque {
    // "0", "1" or "2" when the first argument is one of them; else empty.
    std::string TipoLlamada;
    // Unattended update of program files: any other first argument.
    bool desatendido = false;
    // "0": the common-NIF label and the two spreadsheet imports are disabled.
    bool restringido = false;
    // The SYSDBA password of the unattended mode.
    std::string password;
    // The installation folder given with --installation, if any.
    std::string instalacion;
};

// Environment variable that may carry the unattended mode's password, so
// that it need not appear on a command line.
inline constexpr const char* kVariableClave = "LEDRA7_SYSDBA_PASSWORD";

// Reads the arguments (without the program name). The option
// "--installation FOLDER" is taken out first. In the unattended mode the
// password is the second argument; "-" there means a line of standard input
// (leerLinea), and no second argument means the variable LEDRA7_SYSDBA_PASSWORD
// (leerVariable).
ModoArranque LeerLineaOrdenes(std::vector<std::string> args,
                              const std::function<std::optional<std::string>()>& leerLinea,
                              const std::function<std::optional<std::string>()>& leerVariable);

}  // namespace ledra
