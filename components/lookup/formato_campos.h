#pragma once

#include <string>
#include <vector>

#include "components/controls/columna_rejilla.h"

namespace ledra {

// One line of a lookup edit's FormatoCampos: field name, "@", display
// width in characters, "@", title ("CODIGO@4@Código").
struct FormatoCampo {
    std::string campo;
    int ancho = 10;
    std::string titulo;

    static FormatoCampo desdeTexto(const std::string& linea);
    // The search window's grid column (read only), caracteres() wide.
    ColumnaRejilla columna() const;
    // Characters the column takes in the window: its width, or its
    // title's length plus 6 when the width does not exceed the title.
    int caracteres() const;
};

std::vector<FormatoCampo> leerFormatoCampos(const std::vector<std::string>& lineas);

// Width in pixels of the search window for its columns: 6 per character,
// between 600 (753 with the tariff choice) and 1000.
int anchoVentanaScan(const std::vector<FormatoCampo>& campos, bool conTarifa);

}  // namespace ledra
