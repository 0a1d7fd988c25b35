#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ledra::service {

// "ALIAS.COLUMN" for each column ("COLUMN" when alias is empty).
std::vector<std::string> prefijar(std::string_view alias,
                                  const std::vector<std::string_view>& columnas);
// The items separated by ", ".
std::string unir(const std::vector<std::string>& items);
// True for an unquoted identifier: letters, digits, "_" and "$", not
// starting with a digit. Only such names are put into generated statements.
bool esIdentificador(std::string_view nombre) noexcept;
std::string mayusculas(std::string_view s);

}  // namespace ledra::service
