#pragma once

#include <string>

namespace ledra {

// One declared field of an export file, in file order.
struct TCampo {
    // The target column, as a rule; "FILLER" marks a field never written.
    std::string Nombre;
    // How the generic mapping writes it: 0 clears the column, 1 integer,
    // 2 decimal number, 3 text, 4 date, 5 and 6 text unconverted; any other
    // value clears the column.
    int Tipo = 3;
    // Read by the importer's own code, never by the generic mapping.
    bool Especial = false;

    bool EsRelleno() const { return Nombre == "FILLER"; }
};

}  // namespace ledra
