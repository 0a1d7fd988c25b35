#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace ledra {

// The local date and time now as "mm/dd/yyyy hh:mm".
std::string FiltrarFecha();
// The given local date and time as "mm/dd/yyyy hh:mm".
std::string FiltrarFecha(std::chrono::local_seconds momento);

// Checks a "dd/mm/yyyy" text: day (characters 1-2), month (4-5) and year
// (7-10), each with its blanks removed, must be present and within 1-31,
// 1-12 and 1901-9999. The day is not checked against the month.
// Throws ErrorConversion when a part that is present is not a whole number.
bool ValidarFecha(std::string_view Fecha);

}  // namespace ledra
