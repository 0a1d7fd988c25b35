/*
 * Builds the starting values of new company and year rows from one local clock reading.
 */
#include "admin/data/valores_nuevos.h"

namespace ledra {

NuevaEmpresa ValoresNuevaEmpresa(std::chrono::local_seconds ahora) {
    return {ahora, 0};
}

NuevoEjercicio ValoresNuevoEjercicio(std::chrono::local_seconds ahora) {
    using namespace std::chrono;
    // The year runs from its first day at midnight to its last second; a reading in May of year Y
    // gives the year's digits as text and opening month 5.
    const year_month_day hoy{floor<days>(ahora)};
    const year y = hoy.year();
    return {
        ahora,
        std::to_string(static_cast<int>(y)),
        local_days{y / January / 1},
        local_days{y / December / 31} + hours{23} + minutes{59} + seconds{59},
        static_cast<int>(static_cast<unsigned>(hoy.month())),
    };
}

}  // namespace ledra
