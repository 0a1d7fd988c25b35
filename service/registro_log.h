#pragma once

#include <string_view>

namespace ledra::service {

// Lines for standard error, with the priority prefix that journald reads.
enum class Nivel { Error = 3, Aviso = 4, Info = 6, Depuracion = 7 };

void escribirLog(Nivel nivel, std::string_view mensaje) noexcept;

}  // namespace ledra::service
