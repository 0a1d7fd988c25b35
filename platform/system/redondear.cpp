#include "platform/system/redondear.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace ledra {

double Redondear(int Decimales, double Valor) {
    const double potencia = std::pow(10.0, std::abs(Decimales));  // exact up to 10^22
    const double h = Valor >= 0 ? 0.5 : -0.5;
    const double escalado = (Decimales >= 0 ? Valor * potencia : Valor / potencia) + h;
    // 2^63: beyond it (or for NaN) the conversion to int64 is undefined.
    constexpr double limite = 9223372036854775808.0;
    if (!(std::fabs(escalado) < limite)) {
        return Valor;
    }
    const auto entero = static_cast<double>(static_cast<std::int64_t>(escalado));
    return Decimales >= 0 ? entero / potencia : entero * potencia;
}

}  // namespace ledra
