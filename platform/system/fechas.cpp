/*
 * Formats an end-of-day text from a calendar date and reads the current local time through
 * localtime_r.
 */
#include "platform/system/fechas.h"

#include <ctime>

namespace ledra {

std::string Fecha24h(std::chrono::year_month_day Fecha) {
    return std::to_string(static_cast<unsigned>(Fecha.month())) + "/" +
           std::to_string(static_cast<unsigned>(Fecha.day())) + "/" +
           std::to_string(static_cast<int>(Fecha.year())) + " 23:59:59";
}

std::chrono::local_seconds AhoraLocal() {
    using namespace std::chrono;
    const std::time_t t = system_clock::to_time_t(system_clock::now());
    std::tm tm{};
    localtime_r(&t, &tm);
    // tm counts years from 1900 and months from 0, hence the offsets; the time of day is then
    // added to the local day as durations.
    const auto dia = local_days{year{tm.tm_year + 1900} / (tm.tm_mon + 1) / tm.tm_mday};
    return dia + hours{tm.tm_hour} + minutes{tm.tm_min} + seconds{tm.tm_sec};
}

}  // namespace ledra
