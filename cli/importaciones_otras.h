#pragma once

#include <vector>

#include "cli/ordenes.h"

namespace ledra::cli {

// import contaplus | eurowin60 | eurowin80 | visualconta | hoja | geyce: the imports of
// other programs' databases and of spreadsheets and text files, over the
// import classes their windows use.
int ImportarContaPlus(Contexto& c);
int ImportarEurowin(Contexto& c, bool version80);
int ImportarVisualConta(Contexto& c);
int ImportarHoja(Contexto& c);
int ImportarGeyce(Contexto& c);

// Their options, added to those of import.
void OpcionesImportacionOtras(std::vector<Opcion>& o);

inline constexpr const char* kOrigenesOtros =
    "contaplus, eurowin60, eurowin80, visualconta, hoja, geyce";

}  // namespace ledra::cli
