#pragma once

namespace ledra {

// Rounds Valor to Decimales decimal places (tens, hundreds... when negative),
// halves away from zero: Trunc(Valor / p + h) * p with p = 10^-Decimales,
// h = 0.5 for Valor >= 0 and -0.5 otherwise, Trunc into a 64-bit integer.
// The scaling uses the exact power 10^|Decimales| (multiplying by 10^d rather
// than dividing by the inexact 10^-d), so a half that a double holds exactly,
// such as 10.125, rounds away from zero. Values whose scaled form does not
// fit a 64-bit integer, NaN and infinities are returned unchanged.
double Redondear(int Decimales, double Valor);

}  // namespace ledra
