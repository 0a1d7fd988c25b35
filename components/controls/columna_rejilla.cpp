/*
 * Converts grid column layouts to and from text: each column is four tab-separated parts, and
 * columns are joined with ;;. desdeTexto keeps a default for any part that is missing or
 * malformed, so any stored text reads back to columns whose widths lie between 1 and kAnchoMaximo.
 */
#include "components/controls/columna_rejilla.h"

#include <algorithm>
#include <charconv>

namespace ledra {

namespace {

constexpr std::string_view kDelimitador = ";;";

std::vector<std::string_view> partes(std::string_view s, std::string_view sep) {
    std::vector<std::string_view> r;
    for (;;) {
        const auto p = s.find(sep);
        // Always yields at least one piece: an empty input gives one empty piece, and a trailing
        // separator gives an empty last piece.
        r.push_back(s.substr(0, p));
        if (p == std::string_view::npos)
            return r;
        s.remove_prefix(p + sep.size());
    }
}

}  // namespace

std::string ColumnaRejilla::texto() const {
    return campo + '\t' + std::to_string(ancho) + '\t' + titulo + '\t' + (soloLectura ? "T" : "F");
}

ColumnaRejilla ColumnaRejilla::desdeTexto(std::string_view texto) {
    const auto p = partes(texto, "\t");
    ColumnaRejilla c;
    c.campo = std::string(p[0]);
    c.titulo = c.campo;
    if (p.size() > 1) {
        int ancho = 0;
        const auto [fin, ec] = std::from_chars(p[1].data(), p[1].data() + p[1].size(), ancho);
        const bool entero = fin == p[1].data() + p[1].size() && !p[1].empty();
        if (ec == std::errc() && entero && ancho > 0)
            c.ancho = std::min(ancho, kAnchoMaximo);
        else if (ec == std::errc::result_out_of_range && entero && p[1][0] != '-')
            c.ancho = kAnchoMaximo;
    }
    if (p.size() > 2)
        c.titulo = std::string(p[2]);
    if (p.size() > 3)
        c.soloLectura = p[3] == "T";
    return c;
}

std::string unirColumnas(const std::vector<ColumnaRejilla>& columnas) {
    std::string r;
    for (const auto& c : columnas) {
        if (!r.empty())
            r += kDelimitador;
        r += c.texto();
    }
    return r;
}

std::vector<ColumnaRejilla> separarColumnas(std::string_view texto) {
    std::vector<ColumnaRejilla> r;
    if (texto.empty())
        return r;
    for (auto p : partes(texto, kDelimitador))
        if (!p.empty())
            r.push_back(ColumnaRejilla::desdeTexto(p));
    return r;
}

}  // namespace ledra
