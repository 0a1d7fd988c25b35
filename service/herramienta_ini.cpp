// ledra7-cloud-ini: writes the enciphered credentials of Config_Nexa7_Cloud.ini.
//
//   ledra7-cloud-ini [--key-file F] encrypt      one line from stdin -> Base64 on stdout
//   ledra7-cloud-ini [--key-file F] write FILE   asks for the user and the password
//                                                (read from stdin, not echoed on a
//                                                terminal) and writes section [USUARIO]
//   ledra7-cloud-ini [--key-file F] check FILE   deciphers both values and says whether
//                                                they are valid (prints the user only)
//   ledra7-cloud-ini new-key                     prints a new random key (32 hex digits)
//
// Secrets are never taken from the command line. The commands keep their
// names (scripts call them); what the tool says to the administrator is
// Spanish, like the service's replies and log.
#include <gcrypt.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/db/charset.h"
#include "platform/db/login.h"
#include "service/cifrado.h"
#include "service/fichero_ini.h"

using namespace ledra::service;

namespace {

constexpr const char* kClavePredeterminada = "/etc/ledra7/cloud.key";

// Returns the key whatever its permissions are. It only warns when group or others can read the
// file, and a failed status call sets ec and skips the warning.
ClaveBlowfish leerClave(const std::filesystem::path& f) {
    ClaveBlowfish k = leerFicheroClave(f);
    std::error_code ec;
    const auto permisos = std::filesystem::status(f, ec).permissions();
    using P = std::filesystem::perms;
    if (!ec && (permisos & (P::group_read | P::others_read)) != P::none)
        std::cerr << "Aviso: el fichero de clave " << f.string()
                  << " lo pueden leer otros usuarios además de su dueño: protéjalo con chmod "
                     "600\n";
    return k;
}

// The key comes from the first source that applies: the --key-file path, then the default path if
// it exists, then the service's built-in hex key, with a warning.
ClaveBlowfish clave(const std::optional<std::string>& fichero) {
    if (fichero)
        return leerClave(*fichero);
    if (std::filesystem::exists(kClavePredeterminada))
        return leerClave(kClavePredeterminada);
    std::cerr << "Aviso: no hay fichero de clave (" << kClavePredeterminada
              << "); se usa la clave predeterminada del servicio\n";
    return claveDesdeHex(kClavePredeterminadaHex);
}

// The prompt goes to stderr and only on a terminal, so stdout carries nothing but the result. With
// piped input, no prompt is shown and echo is left alone.
std::string leerLinea(const char* pregunta, bool secreto) {
    const bool terminal = ::isatty(STDIN_FILENO);
    termios antes{};
    if (terminal) {
        std::cerr << pregunta << std::flush;
        if (secreto && ::tcgetattr(STDIN_FILENO, &antes) == 0) {
            termios sinEco = antes;
            // Echo is cleared only for secret questions. TCSAFLUSH discards any input typed before
            // the change, and the old settings are restored after the line is read.
            sinEco.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &sinEco);
        }
    }
    std::string linea;
    std::getline(std::cin, linea);
    if (terminal && secreto) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &antes);
        std::cerr << "\n";
    }
    // A trailing carriage return, as in input with CRLF line ends, would otherwise be enciphered
    // as part of the value.
    if (!linea.empty() && linea.back() == '\r')
        linea.pop_back();
    return linea;
}

// Enciphers the Windows-1252 form of the text, not its UTF-8 bytes. check converts the deciphered
// user back with fromWindows1252.
std::string cifrar(const CifradoBlowfish& c, const std::string& utf8) {
    return c.cifrar(ledra::db::toWindows1252(utf8));
}

// The file with its [USUARIO] section replaced, other lines kept.
void escribir(const std::filesystem::path& fichero, const std::string& usuario,
              const std::string& password) {
    // Drops every line from a [USUARIO] header, matched after leading blanks and in any case (so "
    // [usuario]" counts), up to the next header. Lines before the first header are kept. getline
    // leaves a trailing '\r' on each line, so kept lines from a CRLF file stay CRLF.
    std::vector<std::string> lineas;
    if (std::ifstream in(fichero); in) {
        std::string l;
        bool enUsuario = false;
        while (std::getline(in, l)) {
            std::string t = l;
            t.erase(0, t.find_first_not_of(" \t"));
            if (!t.empty() && t[0] == '[') {
                std::string s = t.substr(1, t.find(']') - 1);
                for (char& ch : s)
                    ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                enUsuario = s == "USUARIO";
            }
            if (!enUsuario)
                lineas.push_back(l);
        }
    }
    // The new section is written first, and the kept lines follow it.
    std::ostringstream out;
    out << "[USUARIO]\r\nkvDBEditUsuario=" << usuario << "\r\nkvDBEditPassword=" << password
        << "\r\n";
    for (const auto& l : lineas)
        out << l << "\n";
    // The text is written to FICHERO.tmp and then renamed over the target, so the target is only
    // ever replaced by a fully written file.
    const std::filesystem::path tmp = fichero.string() + ".tmp";
    {
        // With umask 077 the temporary file is created with no group or other access, because it
        // holds the enciphered credentials before its mode is set.
        const mode_t antes = ::umask(077);
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        ::umask(antes);
        if (!f || !(f << out.str()) || !f.flush())
            throw std::runtime_error("No se puede escribir " + tmp.string());
    }
    // An existing file keeps its owner, group and mode (the installed one is
    // readable by the service's group), never wider than 0640.
    if (struct stat st{}; ::stat(fichero.c_str(), &st) == 0) {
        // A failed chown is fatal only when running as root. Otherwise the temporary file keeps
        // the caller's owner. The mode is then masked with 0640, so 0664 becomes 0640 and 0600
        // stays 0600.
        if (::chown(tmp.c_str(), st.st_uid, st.st_gid) != 0 && ::geteuid() == 0) {
            std::error_code e2;
            std::filesystem::remove(tmp, e2);
            throw std::runtime_error("No se puede dar a " + tmp.string() + " el propietario de " +
                                     fichero.string());
        }
        ::chmod(tmp.c_str(), st.st_mode & 0640);
    }
    // On a failed rename, the temporary file is removed, reusing ec, and an error is thrown.
    std::error_code ec;
    std::filesystem::rename(tmp, fichero, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        throw std::runtime_error("No se puede sustituir " + fichero.string());
    }
}

// Returns estado so that main can return it directly. Usage errors print to stderr with status 2,
// and --help prints to stdout with 0.
int uso(std::ostream& salida = std::cerr, int estado = 2) {
    salida << "uso: ledra7-cloud-ini [--key-file FICHERO_CLAVE] encrypt | write FICHERO_INI |\n"
              "                         check FICHERO_INI | new-key\n"
              "  encrypt  cifra una línea leída de la entrada y la escribe en Base64\n"
              "  write    pide el usuario y la contraseña y escribe la sección [USUARIO]\n"
              "  check    comprueba que el usuario y la contraseña se descifran\n"
              "  new-key  escribe una clave nueva al azar (32 dígitos hexadecimales)\n";
    return estado;
}

}  // namespace

// --help is honoured only as the sole argument, and --key-file only in first place. The command
// and its argument count are checked before any key is read, so a bad command line never touches
// the key file.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h"))
        return uso(std::cout, 0);
    std::optional<std::string> ficheroClave;
    if (args.size() >= 2 && args[0] == "--key-file") {
        ficheroClave = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    const bool conocida =
        !args.empty() &&
        ((args[0] == "new-key" && args.size() == 1) || (args[0] == "encrypt" && args.size() == 1) ||
         (args[0] == "write" && args.size() == 2) || (args[0] == "check" && args.size() == 2));
    if (!conocida)
        return uso();
    try {
        if (args[0] == "new-key" && args.size() == 1) {
            // new-key needs no existing key. It fills a ClaveBlowfish with libgcrypt's strong
            // random bytes.
            ClaveBlowfish k{};
            gcry_randomize(k.data(), k.size(), GCRY_STRONG_RANDOM);
            std::cout << claveAHex(k) << "\n";
            return 0;
        }
        // The key is loaded only for the commands that encipher or decipher.
        const CifradoBlowfish c(clave(ficheroClave));
        if (args[0] == "encrypt" && args.size() == 1) {
            std::cout << cifrar(c, leerLinea("Texto: ", true)) << "\n";
            return 0;
        }
        if (args[0] == "write" && args.size() == 2) {
            const std::string u = leerLinea("Usuario: ", false);
            const std::string p = leerLinea("Contraseña: ", true);
            // A login the database server would refuse (or that would stop
            // it) is never stored.
            if (u.empty())
                throw std::runtime_error(
                    "Falta el nombre de usuario: no se han escrito las credenciales");
            // invalidLogin yields a reason only when the pair is unacceptable, and that reason is
            // the start of the error shown to the user.
            if (auto porque = ledra::db::invalidLogin(u, p))
                throw std::runtime_error(*porque + ": no se han escrito las credenciales");
            escribir(args[1], cifrar(c, u), cifrar(c, p));
            std::cerr << "Credenciales escritas en " << args[1] << "\n";
            return 0;
        }
        if (args[0] == "check" && args.size() == 2) {
            const FicheroIni ini = FicheroIni::leer(args[1]);
            std::string u;
            try {
                // Both values must decipher. The password's result is discarded so that it is
                // never shown, and a missing value is looked up as "".
                u = c.descifrar(ini.valor("USUARIO", "kvDBEditUsuario", ""));
                c.descifrar(ini.valor("USUARIO", "kvDBEditPassword", ""));
            } catch (const ErrorCifrado& e) {
                throw std::runtime_error("Las credenciales de " + args[1] +
                                         " no se pueden descifrar con esta clave (" + e.what() +
                                         ")");
            }
            // The user name is stored in Windows-1252 and is turned back into UTF-8 before it is
            // printed.
            std::cout << "Usuario " << ledra::db::fromWindows1252(u)
                      << "; la contraseña se descifra bien\n";
            return 0;
        }
    } catch (const std::exception& e) {
        // Any failure, including a value that will not decipher, ends with status 1.
        std::cerr << "ledra7-cloud-ini: " << e.what() << "\n";
        return 1;
    }
    return uso();
}
