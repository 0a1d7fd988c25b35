#pragma once

#include <string>
#include <string_view>

namespace ledra::service {

// Lines for standard error, with the priority prefix that journald reads.
enum class Nivel { Error = 3, Aviso = 4, Info = 6, Depuracion = 7 };

// Writes one event as one line. Whatever the message holds (texts from
// clients, database errors of several lines) goes through textoParaLog, so
// nobody outside can start a line of their own or choose its priority.
void escribirLog(Nivel nivel, std::string_view mensaje) noexcept;

// The text with every control character escaped: "\n", "\r", "\t", the
// other C0 characters and DEL as "\xHH", C1 characters and the Unicode line
// and paragraph separators as "\uHHHH", and bytes that are not UTF-8 as
// "\xHH". Everything else is kept as it is.
std::string textoParaLog(std::string_view texto);

}  // namespace ledra::service
