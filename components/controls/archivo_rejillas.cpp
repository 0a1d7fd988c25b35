/*
 * Reads and rewrites one value line per section of an INI-style file while keeping every other
 * line. Lines are read as ISO 8859-1 and held as UTF-8 in memory, then converted back on writing;
 * Guardar edits the list of lines and replaces the whole file through EscribirFicheroAtomico.
 * Sections are matched by exact name, and only the first header with that name and the first
 * Columnas= line under it are used.
 */
#include "components/controls/archivo_rejillas.h"

#include <fstream>
#include <sstream>

#include "platform/system/fichero_atomico.h"

namespace ledra {

namespace {

std::vector<std::string> lineasDe(const std::filesystem::path& f, bool& existe) {
    std::ifstream in(f, std::ios::binary);
    // existe only tells whether the file opened; a file that does not open yields no lines, which
    // both callers handle like an empty file.
    existe = static_cast<bool>(in);
    std::vector<std::string> r;
    std::string l;
    while (std::getline(in, l)) {
        // Strips the CR of CRLF line ends; Guardar writes them back.
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        r.push_back(latin1AUtf8(l));
    }
    return r;
}

bool esSeccion(const std::string& linea, std::string* nombre = nullptr) {
    // A header is any line of at least two characters that starts with [ and ends with ]; nothing
    // is trimmed, so " [A]" is not one.
    if (linea.size() < 2 || linea.front() != '[' || linea.back() != ']')
        return false;
    if (nombre)
        *nombre = linea.substr(1, linea.size() - 2);
    return true;
}

// Index of the section's header line, or -1.
long buscarSeccion(const std::vector<std::string>& lineas, const std::string& seccion) {
    std::string nombre;
    for (std::size_t i = 0; i < lineas.size(); ++i)
        if (esSeccion(lineas[i], &nombre) && nombre == seccion)
            return static_cast<long>(i);
    return -1;
}

const std::string kPrefijo = std::string(ArchivoRejillas::kValor) + "=";

}  // namespace

std::string latin1AUtf8(std::string_view s) {
    std::string r;
    r.reserve(s.size());
    for (unsigned char c : s) {
        if (c < 0x80) {
            r += static_cast<char>(c);
        } else {
            // Each byte from 0x80 up is a code point below 0x100, which UTF-8 writes as two bytes:
            // 0xE9 becomes 0xC3 0xA9.
            r += static_cast<char>(0xC0 | (c >> 6));
            r += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return r;
}

std::string utf8ALatin1(std::string_view s) {
    std::string r;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            r += static_cast<char>(c);
            ++i;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < s.size()) {
            const unsigned cp = ((c & 0x1F) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F);
            // A two-byte sequence holds code points up to 0x7FF; those above 0xFF have no ISO
            // 8859-1 byte and become ?.
            r += cp < 0x100 ? static_cast<char>(cp) : '?';
            i += 2;
        } else {
            // A longer sequence, or a lead byte cut off at the end, becomes a single ? and its
            // continuation bytes are skipped.
            r += '?';
            ++i;
            while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
                ++i;
        }
    }
    return r;
}

std::optional<std::vector<ColumnaRejilla>> ArchivoRejillas::Leer(const std::string& seccion) const {
    bool existe = false;
    const auto lineas = lineasDe(fichero_, existe);
    const long s = buscarSeccion(lineas, seccion);
    if (s < 0)
        return std::nullopt;
    for (std::size_t i = s + 1; i < lineas.size() && !esSeccion(lineas[i]); ++i)
        if (lineas[i].starts_with(kPrefijo))
            return separarColumnas(std::string_view(lineas[i]).substr(kPrefijo.size()));
    return std::nullopt;
}

Resultado ArchivoRejillas::Guardar(const std::string& seccion,
                                   const std::vector<ColumnaRejilla>& columnas) const {
    bool existe = false;
    auto lineas = lineasDe(fichero_, existe);
    const std::string valor = kPrefijo + unirColumnas(columnas);
    const long s = buscarSeccion(lineas, seccion);
    if (s < 0) {
        // A new section goes at the end, after a blank line unless the file is empty or already
        // ends with one.
        if (!lineas.empty() && !lineas.back().empty())
            lineas.emplace_back();
        lineas.push_back("[" + seccion + "]");
        lineas.push_back(valor);
    } else {
        std::size_t i = s + 1;
        bool escrito = false;
        for (; i < lineas.size() && !esSeccion(lineas[i]); ++i) {
            if (lineas[i].starts_with(kPrefijo)) {
                lineas[i] = valor;
                escrito = true;
                break;
            }
        }
        if (!escrito)
            lineas.insert(lineas.begin() + s + 1, valor);
    }
    std::string contenido;
    for (const auto& l : lineas)
        contenido += utf8ALatin1(l) + "\r\n";
    return EscribirFicheroAtomico(fichero_, contenido);
}

}  // namespace ledra
