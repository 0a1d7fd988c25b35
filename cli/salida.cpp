/*
 * Turns a Tabla into text in one of three formats: JSON objects keyed by column name, CSV records
 * with CRLF line ends, or space-aligned columns. All three walk the column list rather than each
 * row's own length, so a short row reads its missing cells as empty text and cells past the last
 * column are dropped. Ancho and CampoCsv serve only Escribir; TextoJson builds every JSON string
 * literal the JSON branch writes.
 */
#include "cli/salida.h"

#include <algorithm>
#include <cstdio>

namespace ledra::cli {

namespace {

// Characters a terminal shows in one column: the bytes that do not
// continue a UTF-8 sequence.
std::size_t Ancho(const std::string& s) {
    return static_cast<std::size_t>(std::count_if(
        s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string CampoCsv(const std::string& s) {
    // A field without comma, quote, CR or LF goes out unquoted; otherwise it is wrapped in quotes
    // with each quote doubled, so a"b becomes "a""b".
    if (s.find_first_of(",\"\r\n") == std::string::npos)
        return s;
    std::string r = "\"";
    for (char c : s) {
        if (c == '"')
            r += '"';
        r += c;
    }
    return r + "\"";
}

}  // namespace

std::optional<Formato> LeerFormato(const std::string& texto) {
    if (texto == "table")
        return Formato::Tabla;
    if (texto == "json")
        return Formato::Json;
    if (texto == "csv")
        return Formato::Csv;
    return std::nullopt;
}

std::string TextoJson(const std::string& texto) {
    std::string r = "\"";
    for (char c : texto) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                r += "\\\"";
                break;
            case '\\':
                r += "\\\\";
                break;
            case '\n':
                r += "\\n";
                break;
            case '\r':
                r += "\\r";
                break;
            case '\t':
                r += "\\t";
                break;
            default:
                if (u < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", u);
                    r += buf;
                } else {
                    r += c;
                }
        }
    }
    return r + "\"";
}

void Escribir(const Tabla& tabla, Formato formato, std::ostream& salida) {
    const auto& cols = tabla.columnas;
    switch (formato) {
        case Formato::Json: {
            salida << "[";
            for (std::size_t f = 0; f < tabla.filas.size(); ++f) {
                // Each object starts on its own line indented one space; from the second row on, a
                // comma ends the line before.
                salida << (f ? ",\n " : "\n ") << "{";
                for (std::size_t c = 0; c < cols.size(); ++c) {
                    const auto& fila = tabla.filas[f];
                    salida << (c ? ", " : "") << TextoJson(cols[c]) << ": "
                           << TextoJson(c < fila.size() ? fila[c] : std::string());
                }
                salida << "}";
            }
            // An empty listing prints [] on one line; otherwise the closing bracket goes on a line
            // of its own.
            salida << (tabla.filas.empty() ? "]\n" : "\n]\n");
            break;
        }
        case Formato::Csv: {
            for (std::size_t c = 0; c < cols.size(); ++c)
                salida << (c ? "," : "") << CampoCsv(cols[c]);
            salida << "\r\n";
            for (const auto& fila : tabla.filas) {
                for (std::size_t c = 0; c < cols.size(); ++c)
                    salida << (c ? "," : "") << CampoCsv(c < fila.size() ? fila[c] : "");
                salida << "\r\n";
            }
            break;
        }
        case Formato::Tabla: {
            std::vector<std::size_t> ancho(cols.size());
            // A column's width is the widest of its header and its cells, counted in terminal
            // columns by Ancho rather than in bytes.
            for (std::size_t c = 0; c < cols.size(); ++c)
                ancho[c] = Ancho(cols[c]);
            for (const auto& fila : tabla.filas)
                for (std::size_t c = 0; c < cols.size() && c < fila.size(); ++c)
                    ancho[c] = std::max(ancho[c], Ancho(fila[c]));
            auto linea = [&](const std::vector<std::string>& v) {
                std::string s;
                for (std::size_t c = 0; c < cols.size(); ++c) {
                    const std::string t = c < v.size() ? v[c] : "";
                    s += t;
                    if (c + 1 < cols.size())
                        s += std::string(ancho[c] - Ancho(t) + 2, ' ');
                }
                while (!s.empty() && s.back() == ' ')
                    s.pop_back();
                salida << s << "\n";
            };
            // The header line is the column names themselves, laid out with the same widths as the
            // rows.
            linea(cols);
            for (const auto& fila : tabla.filas)
                linea(fila);
            break;
        }
    }
}

}  // namespace ledra::cli
