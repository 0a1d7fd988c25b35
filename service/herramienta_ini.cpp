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
// Secrets are never taken from the command line.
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
#include "service/cifrado.h"
#include "service/fichero_ini.h"

using namespace ledra::service;

namespace {

constexpr const char* kClavePredeterminada = "/etc/ledra7/cloud.key";

ClaveBlowfish clave(const std::optional<std::string>& fichero) {
    if (fichero)
        return leerFicheroClave(*fichero);
    if (std::filesystem::exists(kClavePredeterminada))
        return leerFicheroClave(kClavePredeterminada);
    std::cerr << "warning: no key file; using the built-in key\n";
    return claveDesdeHex(kClavePredeterminadaHex);
}

std::string leerLinea(const char* pregunta, bool secreto) {
    const bool terminal = ::isatty(STDIN_FILENO);
    termios antes{};
    if (terminal) {
        std::cerr << pregunta << std::flush;
        if (secreto && ::tcgetattr(STDIN_FILENO, &antes) == 0) {
            termios sinEco = antes;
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
    if (!linea.empty() && linea.back() == '\r')
        linea.pop_back();
    return linea;
}

std::string cifrar(const CifradoBlowfish& c, const std::string& utf8) {
    return c.cifrar(ledra::db::toLatin1(utf8));
}

// The file with its [USUARIO] section replaced, other lines kept.
void escribir(const std::filesystem::path& fichero, const std::string& usuario,
              const std::string& password) {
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
    std::ostringstream out;
    out << "[USUARIO]\r\nkvDBEditUsuario=" << usuario << "\r\nkvDBEditPassword=" << password
        << "\r\n";
    for (const auto& l : lineas)
        out << l << "\n";
    const std::filesystem::path tmp = fichero.string() + ".tmp";
    {
        const mode_t antes = ::umask(077);
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        ::umask(antes);
        if (!f || !(f << out.str()) || !f.flush())
            throw std::runtime_error("Cannot write " + tmp.string());
    }
    // An existing file keeps its owner, group and mode (the installed one is
    // readable by the service's group), never wider than 0640.
    if (struct stat st{}; ::stat(fichero.c_str(), &st) == 0) {
        if (::chown(tmp.c_str(), st.st_uid, st.st_gid) != 0 && ::geteuid() == 0) {
            std::filesystem::remove(tmp);
            throw std::runtime_error("Cannot give " + tmp.string() + " the owner of " +
                                     fichero.string());
        }
        ::chmod(tmp.c_str(), st.st_mode & 0640);
    }
    std::filesystem::rename(tmp, fichero);
}

int uso(std::ostream& salida = std::cerr, int estado = 2) {
    salida << "usage: ledra7-cloud-ini [--key-file F] encrypt | write FILE | check FILE | "
              "new-key\n";
    return estado;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h"))
        return uso(std::cout, 0);
    std::optional<std::string> ficheroClave;
    if (args.size() >= 2 && args[0] == "--key-file") {
        ficheroClave = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty())
        return uso();
    try {
        if (args[0] == "new-key" && args.size() == 1) {
            ClaveBlowfish k{};
            gcry_randomize(k.data(), k.size(), GCRY_STRONG_RANDOM);
            std::cout << claveAHex(k) << "\n";
            return 0;
        }
        const CifradoBlowfish c(clave(ficheroClave));
        if (args[0] == "encrypt" && args.size() == 1) {
            std::cout << cifrar(c, leerLinea("Text: ", true)) << "\n";
            return 0;
        }
        if (args[0] == "write" && args.size() == 2) {
            const std::string u = leerLinea("Usuario: ", false);
            const std::string p = leerLinea("Password: ", true);
            escribir(args[1], cifrar(c, u), cifrar(c, p));
            std::cerr << "written " << args[1] << "\n";
            return 0;
        }
        if (args[0] == "check" && args.size() == 2) {
            const FicheroIni ini = FicheroIni::leer(args[1]);
            const std::string u = c.descifrar(ini.valor("USUARIO", "kvDBEditUsuario", ""));
            c.descifrar(ini.valor("USUARIO", "kvDBEditPassword", ""));
            std::cout << "user " << ledra::db::fromLatin1(u) << "; password deciphers\n";
            return 0;
        }
    } catch (const std::exception& e) {
        std::cerr << "ledra7-cloud-ini: " << e.what() << "\n";
        return 1;
    }
    return uso();
}
