/*
 * Turns the argument list into a ModoArranque and answers the runs that start nothing.
 * LeerLineaOrdenes first removes the options wherever they stand, then reads what is left by
 * position: the first argument picks the normal mode ("0", "1", "2" or nothing) or the unattended
 * one, whose password then comes from the second argument, standard input or the variable.
 * AtenderSinEjecutar then tells the caller, from the result, whether to print and exit instead of
 * starting.
 */
#include "admin/shell/principal/linea_ordenes.h"

#include <ostream>

#include "platform/system/app_info.h"

namespace ledra {

namespace {

// The argument taken out of args when it is the option nombre, with its
// value after a blank or an equals sign.
std::optional<std::string> SacarOpcion(std::vector<std::string>& args, const std::string& nombre,
                                       std::string& error) {
    // Every occurrence is removed and the last one wins: {"--installation", "/a", "X",
    // "--installation=/b"} leaves {"X"} with "/b".
    std::optional<std::string> valor;
    for (size_t i = 0; i < args.size();) {
        if (args[i] == nombre) {
            // A trailing option with no value is dropped and sets error; the loop stays at i,
            // which now equals the size, and ends.
            if (i + 1 >= args.size()) {
                error = "La opción " + nombre + " necesita un valor.";
                args.erase(args.begin() + static_cast<long>(i));
                continue;
            }
            valor = args[i + 1];
            args.erase(args.begin() + static_cast<long>(i),
                       args.begin() + static_cast<long>(i) + 2);
        } else if (args[i].rfind(nombre + "=", 0) == 0) {
            valor = args[i].substr(nombre.size() + 1);
            args.erase(args.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    return valor;
}

// Removes every argument equal to any of nombres; true if at least one was there.
bool SacarIndicador(std::vector<std::string>& args, std::initializer_list<const char*> nombres) {
    bool visto = false;
    for (size_t i = 0; i < args.size();) {
        bool es = false;
        for (const char* n : nombres)
            es = es || args[i] == n;
        if (es) {
            visto = true;
            args.erase(args.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    return visto;
}

}  // namespace

ModoArranque LeerLineaOrdenes(std::vector<std::string> args,
                              const std::function<std::optional<std::string>()>& leerLinea,
                              const std::function<std::optional<std::string>()>& leerVariable) {
    ModoArranque m;
    // Taking options out first keeps their values from being read as positional: "--installation
    // /x X" leaves {"X"}, so X, not "/x", is the mode word.
    if (auto v = SacarOpcion(args, "--installation", m.error))
        m.instalacion = *v;
    m.ayuda = SacarIndicador(args, {"--help", "-h"});
    m.version = SacarIndicador(args, {"--version"});
    // An error from --installation or a --help/--version request ends reading here;
    // AtenderSinEjecutar acts on it.
    if (!m.error.empty() || m.ayuda || m.version)
        return m;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // "--" is refused anywhere, but a single "-" start only in the first place, so "-" or a
        // password such as "-abc" can stand second.
        if (a.rfind("--", 0) == 0 || (i == 0 && a.size() > 1 && a[0] == '-')) {
            m.error = "Opción desconocida: " + a;
            return m;
        }
    }
    if (args.empty())
        return m;
    // In the normal modes any further arguments are ignored.
    if (args[0] == "0" || args[0] == "1" || args[0] == "2") {
        m.TipoLlamada = args[0];
        m.restringido = args[0] == "0";
        return m;
    }
    m.desatendido = true;
    std::optional<std::string> clave;
    // "X -" reads a line, "X secreto" takes secreto, and a lone "X" falls back to the environment
    // variable.
    if (args.size() >= 2 && args[1] == "-") {
        clave = leerLinea ? leerLinea() : std::nullopt;
        if (!clave) {
            m.error = "No se ha leído la contraseña de SYSDBA de la entrada estándar.";
            return m;
        }
        // Only one carriage return is stripped, for input ending lines with CR LF.
        if (!clave->empty() && clave->back() == '\r')
            clave->pop_back();
    } else if (args.size() >= 2) {
        clave = args[1];
    } else {
        clave = leerVariable ? leerVariable() : std::nullopt;
        if (!clave) {
            m.error = std::string(
                          "Falta la contraseña de SYSDBA: désela en una línea de la "
                          "entrada estándar con \"-\" como segundo argumento, o en la "
                          "variable ") +
                      kVariableClave + ".";
            return m;
        }
    }
    // Covers all three sources, including an empty line or an empty variable.
    if (clave->empty()) {
        m.error = "La contraseña de SYSDBA está vacía: no se publica nada.";
        return m;
    }
    m.password = *clave;
    return m;
}

std::optional<int> AtenderSinEjecutar(const ModoArranque& modo, const std::string& programa,
                                      std::ostream& salida, std::ostream& errores) {
    // Help is checked before version and error, so a request for help prints help even if the line
    // also holds an error.
    if (modo.ayuda) {
        salida
            << "Uso: " << programa << " [--installation CARPETA] [0 | 1 | 2]\n"
            << "     " << programa << " [--installation CARPETA] X [- | CONTRASEÑA]\n"
            << "\n"
            << "Sin argumentos, 1 o 2: el administrador con su ventana de acceso.\n"
            << "0: igual, con el módulo de N.I.F. comunes y las importaciones de Excel\n"
            << "   desactivados.\n"
            << "Cualquier otra palabra (X): publica los archivos de programa en la carpeta\n"
            << "   de actualización compartida, sin ventanas, y termina. La contraseña de\n"
            << "   SYSDBA se lee de una línea de la entrada estándar con \"-\", o de la\n"
            << "   variable " << kVariableClave << " si no se da segundo argumento.\n"
            << "   Termina con 0 si todo fue bien y con otro valor si algo falló.\n"
            << "\n"
            << "  --installation CARPETA  carpeta del programa de la instalación\n"
            << "                          (por omisión, la de LEDRA7_INSTALLATION, la del valor\n"
            << "                          \"CarpetaPrograma\" de /etc/ledra7/registry.ini o la\n"
            << "                          del ejecutable)\n"
            << "  --help, -h              muestra esta ayuda\n"
            << "  --version               muestra la versión\n";
        return 0;
    }
    if (modo.version) {
        salida << "AdministradorLedra7_XE " << InfoCompilada("FileVersion") << " - "
               << InfoCompilada("Comments") << "\n";
        return 0;
    }
    if (!modo.error.empty()) {
        errores << programa << ": " << modo.error << "\n"
                << "Pruebe \"" << programa << " --help\".\n";
        return 2;
    }
    return std::nullopt;
}

}  // namespace ledra
