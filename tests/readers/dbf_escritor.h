#pragma once

// A small writer of dBASE tables for the tests: the bytes are laid out here
// by hand so each test can also break them.
//
// Layout written: 32-byte header (0 version, 1-3 date, 4-7 record count LE,
// 8-9 header length LE, 10-11 record length LE, 28 table flags, 29 language
// byte), one 32-byte descriptor per field (0-10 name, 11 type, 12-15 offset
// in the record, 16 length, 17 decimals, 18 flags), the 0x0D terminator,
// for Visual FoxPro the 263-byte backlink, then the records (a deletion
// mark, ' ' or '*', followed by the fields' bytes) and a final 0x1A.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace dbf_prueba {

struct Campo {
    std::string nombre;
    char tipo;
    int longitud;
    int decimales = 0;
};

struct Tabla {
    unsigned char version = 0x03;
    unsigned char idioma = 0x03;
    std::vector<Campo> campos;
    // Each record: deleted or not, and the raw bytes of each field (padded
    // with blanks, or cut, to the field's length).
    std::vector<std::pair<bool, std::vector<std::string>>> registros;
    std::string backlink;  // Visual FoxPro only
};

inline void pon16(std::string& s, std::size_t at, unsigned v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
inline void pon32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline std::string le32(std::uint32_t v) {
    std::string s(4, '\0');
    pon32(s, 0, v);
    return s;
}
inline std::string le64(std::int64_t v) {
    std::string s(8, '\0');
    for (int i = 0; i < 8; ++i)
        s[i] = static_cast<char>((static_cast<std::uint64_t>(v) >> (8 * i)) & 0xFF);
    return s;
}

inline std::string bytes(const Tabla& t) {
    const bool vfp = t.version == 0x30 || t.version == 0x31 || t.version == 0x32;
    std::size_t longitudRegistro = 1;
    for (const auto& c : t.campos)
        longitudRegistro += static_cast<std::size_t>(c.longitud);
    const std::size_t cabecera = 32 + 32 * t.campos.size() + 1 + (vfp ? 263 : 0);
    std::string s(cabecera, '\0');
    s[0] = static_cast<char>(t.version);
    s[1] = 126;
    s[2] = 3;
    s[3] = 14;
    pon32(s, 4, static_cast<std::uint32_t>(t.registros.size()));
    pon16(s, 8, static_cast<unsigned>(cabecera));
    pon16(s, 10, static_cast<unsigned>(longitudRegistro));
    s[29] = static_cast<char>(t.idioma);
    std::size_t offset = 1;
    for (std::size_t i = 0; i < t.campos.size(); ++i) {
        const auto& c = t.campos[i];
        const std::size_t d = 32 + 32 * i;
        s.replace(d, c.nombre.size(), c.nombre);
        s[d + 11] = c.tipo;
        pon32(s, d + 12, static_cast<std::uint32_t>(offset));
        s[d + 16] = static_cast<char>(c.longitud);
        s[d + 17] = static_cast<char>(c.decimales);
        offset += static_cast<std::size_t>(c.longitud);
    }
    s[32 + 32 * t.campos.size()] = 0x0D;
    if (vfp)
        s.replace(32 + 32 * t.campos.size() + 1, t.backlink.size(), t.backlink);
    for (const auto& [borrado, valores] : t.registros) {
        s.push_back(borrado ? '*' : ' ');
        for (std::size_t i = 0; i < t.campos.size(); ++i) {
            std::string v = i < valores.size() ? valores[i] : std::string();
            v.resize(static_cast<std::size_t>(t.campos[i].longitud), ' ');
            s += v;
        }
    }
    s.push_back(0x1A);
    return s;
}

inline void escribir(const std::filesystem::path& p, const std::string& contenido) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(contenido.data(), static_cast<std::streamsize>(contenido.size()));
}

// Right-aligned number text of a dBASE N field.
inline std::string numero(const std::string& texto, int longitud) {
    return std::string(static_cast<std::size_t>(longitud) - texto.size(), ' ') + texto;
}

}  // namespace dbf_prueba
