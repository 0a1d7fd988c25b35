#pragma once

#include <chrono>
#include <string>

namespace ledra {

// The last moment of a day as "M/D/YYYY 23:59:59" (no leading zeros in the
// date), for statements that compare with the end of that day.
std::string Fecha24h(std::chrono::year_month_day Fecha);

// The local wall-clock time now, to the second.
std::chrono::local_seconds AhoraLocal();

}  // namespace ledra
