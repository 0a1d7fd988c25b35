/*
 * Checks Redondear(decimales, valor). Halves round away from zero, and negative decimals round to
 * tens or hundreds. Values too large for a 64-bit integer, infinity and NaN come back unchanged.
 */
#include "platform/system/redondear.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ledra {
namespace {

struct Caso {
    int decimales;
    double valor;
    double esperado;
};

TEST(Redondear, HalvesGoAwayFromZero) {
    // A true binary half such as 10.125 goes away from zero to 10.13, while 1.005, stored just
    // below the half, goes down to 1.0.
    const Caso casos[] = {
        {0, 2.5, 3},
        {0, -2.5, -3},
        {0, 2.49, 2},
        {0, -2.49, -2},
        {1, 0.25, 0.3},
        {1, -0.25, -0.3},
        {2, 1.005, 1.0},  // 1.005 is 1.00499... as a double
        {2, 10.125, 10.13},
        {2, -10.125, -10.13},  // exact halves in binary {0, 0.0, 0.0},   {-1, 25.0, 30.0},
        {-2, -149.0, -100.0},
        {3, 1234.56789, 1234.568},
    };
    for (const auto& c : casos) {
        EXPECT_DOUBLE_EQ(Redondear(c.decimales, c.valor), c.esperado)
            << "Redondear(" << c.decimales << ", " << c.valor << ")";
    }
}

TEST(Redondear, ValuesBeyondSixtyFourBitsComeBackUnchanged) {
    EXPECT_EQ(Redondear(2, 1e300), 1e300);
    // -9.5e18 lies beyond the 64-bit integer range of about -9.22e18, so it returns as is.
    EXPECT_EQ(Redondear(0, -9.5e18), -9.5e18);
    EXPECT_TRUE(std::isinf(Redondear(2, std::numeric_limits<double>::infinity())));
    EXPECT_TRUE(std::isnan(Redondear(2, std::numeric_limits<double>::quiet_NaN())));
}

}  // namespace
}  // namespace ledra
