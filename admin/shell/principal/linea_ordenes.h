#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace ledra {

// The mode the command line chooses.
struct ModoArranque {
    // "0", "1" or "2" when the first argument is one of them; else empty.
    std::string TipoLlamada;
    // Unattended update of program files: any other first argument, with
    // its password.
    bool desatendido = false;
    // "0": the common-NIF label and the two spreadsheet imports are disabled.
    bool restringido = false;
    // The SYSDBA password of the unattended mode.
    std::string password;
    // The installation folder given with --installation, if any.
    std::string instalacion;
    // --help or --version: print and end, start nothing.
    bool ayuda = false;
    bool version = false;
    // Set when the command line cannot be run (an unknown option, the
    // unattended mode without a password): what to tell the user.
    std::string error;
};

// Environment variable that may carry the unattended mode's password, so
// that it need not appear on a command line.
inline constexpr const char* kVariableClave = "LEDRA7_SYSDBA_PASSWORD";

// Reads the arguments (without the program name). The options
// "--installation FOLDER" (or "--installation=FOLDER"), "--help" ("-h") and
// "--version" may stand anywhere; any other argument that starts with "--",
// or with "-" in the first place, is an error. In the unattended mode the
// password is the second argument; "-" there means a line of standard input
// (leerLinea), and no second argument means the variable
// LEDRA7_SYSDBA_PASSWORD (leerVariable). A missing or empty password is an
// error: the unattended mode never runs without one.
ModoArranque LeerLineaOrdenes(std::vector<std::string> args,
                              const std::function<std::optional<std::string>()>& leerLinea,
                              const std::function<std::optional<std::string>()>& leerVariable);

// For --help, --version and an erroneous command line: prints what belongs
// on salida (help, version) or errores (the error and a hint) and gives the
// exit status (0, 0, 2). None when the program is to run.
std::optional<int> AtenderSinEjecutar(const ModoArranque& modo, const std::string& programa,
                                      std::ostream& salida, std::ostream& errores);

}  // namespace ledra
