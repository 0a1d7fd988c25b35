#pragma once

// EuroWin 6.0 sources written by the tests: a Visual FoxPro database
// container "gestion.dbc" and the tables it names.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/readers/dbf_escritor.h"

namespace ledra::test {

// A table of the container: numbers (N) as text, dates yyyymmdd,
// logicals "T"/"F".
void TablaEurowin(const std::filesystem::path& dir, const std::string& nombre,
                  std::vector<dbf_prueba::Campo> campos,
                  const std::vector<std::vector<std::string>>& filas);
// The fields of the "asientos" table the small company is written with.
const std::vector<dbf_prueba::Campo>& CamposAsientosEurowin();
// "gestion.dbc" naming the tables.
void ContenedorEurowin(const std::filesystem::path& dir, const std::vector<std::string>& tablas);
// A small EuroWin company: two companies (01 and 02), six accounts, an
// opening entry (1), a sale with VAT (2), a regularisation (3) and a
// closing entry (4), two VAT rows of invoice 7 on one line and one of an
// invoice without journal line.
// tambien, when given, sees each table as it is written (to write the same
// data elsewhere).
using TablaVista = std::function<void(const std::string&, const std::vector<dbf_prueba::Campo>&,
                                      const std::vector<std::vector<std::string>>&)>;
void EscribirEurowin(const std::filesystem::path& dir, const TablaVista& tambien = {});

}  // namespace ledra::test
