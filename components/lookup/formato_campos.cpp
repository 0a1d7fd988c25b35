/*
 * Parses the lines that describe a lookup's columns into FormatoCampo values, and from them the
 * grid columns and the pixel width of the search window.
 */
#include "components/lookup/formato_campos.h"

#include <QString>
#include <algorithm>
#include <charconv>

#include "components/lookup/sql_lookup.h"

namespace ledra {

FormatoCampo FormatoCampo::desdeTexto(const std::string& linea) {
    FormatoCampo f;
    // Example: "CODIGO@4@Código" gives CODIGO, 4 and "Código"; "CODIGO" alone keeps width 10 and
    // title CODIGO.
    const auto a1 = linea.find('@');
    f.campo = recortar(linea.substr(0, a1));
    f.titulo = f.campo;
    if (a1 == std::string::npos)
        return f;
    const auto a2 = linea.find('@', a1 + 1);
    const std::string ancho = recortar(linea.substr(a1 + 1, a2 - a1 - 1));
    // A width that is not a positive number keeps the default 10; unlike the name and width, the
    // title is not trimmed.
    int n = 0;
    if (auto [p, ec] = std::from_chars(ancho.data(), ancho.data() + ancho.size(), n);
        ec == std::errc() && n > 0)
        f.ancho = n;
    if (a2 != std::string::npos)
        f.titulo = linea.substr(a2 + 1);
    return f;
}

ColumnaRejilla FormatoCampo::columna() const {
    // As wide as the window counts it, so that a short column shows its title.
    return ColumnaRejilla{campo, caracteres(), titulo, true};
}

int FormatoCampo::caracteres() const {
    // Counted in QString units, so an accented letter counts once rather than as its UTF-8 bytes.
    const int largo = static_cast<int>(QString::fromStdString(titulo).size());
    // Example: width 4 with "Código" (6) gives 12; width 20 gives 20.
    return ancho > largo ? ancho : largo + 6;
}

std::vector<FormatoCampo> leerFormatoCampos(const std::vector<std::string>& lineas) {
    std::vector<FormatoCampo> r;
    for (const auto& l : lineas)
        if (!recortar(l).empty())
            r.push_back(FormatoCampo::desdeTexto(l));
    return r;
}

int anchoVentanaScan(const std::vector<FormatoCampo>& campos, bool conTarifa) {
    int caracteres = 0;
    for (const auto& c : campos)
        caracteres += c.caracteres();
    // Example: columns of 12 and 40 characters give 312, raised to 600, or to 753 with the tariff
    // choice.
    return std::clamp(caracteres * 6, conTarifa ? 753 : 600, 1000);
}

}  // namespace ledra
