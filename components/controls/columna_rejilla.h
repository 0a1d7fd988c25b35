#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ledra {

// One column of a grid as its layout keeps it: field name, display width
// in characters, title and a read-only flag, written as four parts
// separated by tab characters ("CODIGO\t4\tCódigo\tF").
struct ColumnaRejilla {
    // Widths are kept between 1 and this many characters.
    static constexpr int kAnchoMaximo = 500;

    std::string campo;
    int ancho = 10;
    std::string titulo;
    bool soloLectura = false;

    std::string texto() const;
    // Missing parts take their defaults (the title is the field name); a
    // width that is not a positive number takes the default, one above
    // kAnchoMaximo is cut to it.
    static ColumnaRejilla desdeTexto(std::string_view texto);
    bool operator==(const ColumnaRejilla&) const = default;
};

// The entries of a layout joined with the delimiter ";;", and back.
std::string unirColumnas(const std::vector<ColumnaRejilla>& columnas);
std::vector<ColumnaRejilla> separarColumnas(std::string_view texto);

}  // namespace ledra
