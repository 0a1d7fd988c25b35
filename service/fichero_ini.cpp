/*
 * Parses INI text into one map keyed by the upper-cased, trimmed section name, a newline and the
 * upper-cased, trimmed key. Lookups build the same key, so case and blanks around names do not
 * matter. leer loads the whole file in binary mode and hands the text to desdeTexto.
 */
#include "service/fichero_ini.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ledra::service {

namespace {

std::string recortar(std::string_view s) {
    const auto a = s.find_first_not_of(" \t\r\n");
    if (a == std::string_view::npos)
        return {};
    const auto b = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(a, b - a + 1));
}

// Only ASCII a to z change. Every other byte, accented letters included, stays as it is.
std::string mayusculas(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    });
    return s;
}

// A newline cannot occur inside a parsed line, so different section/key pairs never give the same
// index. For example, " servicio " and "puerto " give "SERVICIO\nPUERTO".
std::string indice(std::string_view seccion, std::string_view clave) {
    return mayusculas(recortar(seccion)) + '\n' + mayusculas(recortar(clave));
}

}  // namespace

FicheroIni FicheroIni::leer(const std::filesystem::path& fichero) {
    std::ifstream in(fichero, std::ios::binary);
    if (!in)
        throw std::runtime_error("No se puede leer " + fichero.string());
    std::ostringstream texto;
    texto << in.rdbuf();
    return desdeTexto(texto.str());
}

FicheroIni FicheroIni::desdeTexto(std::string_view texto) {
    FicheroIni ini;
    std::string seccion;
    std::size_t pos = 0;
    // A UTF-8 byte order mark at the start is not part of the first line.
    if (texto.substr(0, 3) == "\xEF\xBB\xBF")
        pos = 3;
    while (pos < texto.size()) {
        auto fin = texto.find('\n', pos);
        if (fin == std::string_view::npos)
            fin = texto.size();
        // Lines are split only on '\n', and trimming removes a trailing '\r', so CRLF files read
        // the same. Comment marks count only at the start of a line, so a ";" after a value stays
        // part of the value.
        const std::string linea = recortar(texto.substr(pos, fin - pos));
        pos = fin + 1;
        if (linea.empty() || linea[0] == ';' || linea[0] == '#')
            continue;
        // A '[' line without ']' is skipped and leaves the current section unchanged. Text after
        // the ']' is ignored.
        if (linea.front() == '[') {
            const auto cierre = linea.find(']');
            if (cierre != std::string::npos)
                seccion = linea.substr(1, cierre - 1);
            continue;
        }
        const auto igual = linea.find('=');
        // Key lines before any section header are dropped, as are lines without '='.
        if (igual == std::string::npos || seccion.empty())
            continue;
        // The first occurrence wins, as with the Windows profile routines.
        ini.valores_.emplace(indice(seccion, linea.substr(0, igual)),
                             recortar(linea.substr(igual + 1)));
    }
    return ini;
}

std::optional<std::string> FicheroIni::valor(std::string_view seccion,
                                             std::string_view clave) const {
    const auto it = valores_.find(indice(seccion, clave));
    if (it == valores_.end())
        return std::nullopt;
    return it->second;
}

// The default is used only when the key is missing. A key present with an empty value returns
// empty text.
std::string FicheroIni::valor(std::string_view seccion, std::string_view clave,
                              std::string_view predeterminado) const {
    auto v = valor(seccion, clave);
    return v ? *v : std::string(predeterminado);
}

}  // namespace ledra::service
