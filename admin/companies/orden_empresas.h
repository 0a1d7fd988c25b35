#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ledra {

// The column of the companies list that may sort it, as the select
// statement names it (EMPRESAS.NOMBRE for the field NOMBRE); none for a
// field that is not a column of the list.
std::optional<std::string> ColumnaOrdenEmpresas(std::string_view campo);

// The select statement with its ORDER BY clause replaced by the one line
// "ORDER BY " + orden: the text is kept up to the first "ORDER BY" that
// starts a line or follows a blank. None when the statement has none.
std::optional<std::string> ReescribirOrden(std::string_view sql, std::string_view orden);

}  // namespace ledra
