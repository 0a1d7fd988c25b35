/*
 * Scales to cents, nudges by 1e-7 of a cent away from zero, rounds, and turns -0 into 0.
 */
#include "admin/imports/redondeo.h"

#include <cmath>

namespace ledra {

double Redondear2(double v) {
    const double x = v * 100.0;
    const double r = std::round(x + (x >= 0 ? 1e-7 : -1e-7)) / 100.0;
    return r == 0 ? 0.0 : r;
}

}  // namespace ledra
