#include <gtest/gtest.h>

#include <chrono>

#include "platform/system/fechas.h"
#include "platform/system/texto.h"

namespace ledra {
namespace {

using namespace std::chrono;

TEST(Fecha24h, MonthDayYearWithoutLeadingZerosAndLastSecond) {
    EXPECT_EQ(Fecha24h(2022y / December / 31), "12/31/2022 23:59:59");
    EXPECT_EQ(Fecha24h(2023y / January / 5), "1/5/2023 23:59:59");
    EXPECT_EQ(Fecha24h(2024y / February / 29), "2/29/2024 23:59:59");
}

TEST(DecodificarUtf8OLatin1, KeepsUtf8AndReadsStrayBytesAsLatin1) {
    struct Caso {
        std::string entrada;
        std::string esperado;
    };
    const Caso casos[] = {
        {"plain ascii", "plain ascii"},
        {"a\xC3\xB1o", "a\xC3\xB1o"},                  // "año" in UTF-8 stays
        {"a\xF1o", "a\xC3\xB1o"},                      // "año" in Latin-1 becomes UTF-8
        {"\xE2\x82\xAC", "\xE2\x82\xAC"},              // euro sign, three bytes
        {"\xC3", "\xC3\x83"},                          // cut sequence at the end
        {"\xC0\xAF", "\xC3\x80\xC2\xAF"},              // overlong form is not UTF-8
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},  // surrogate is not UTF-8
    };
    for (const auto& c : casos) {
        EXPECT_EQ(DecodificarUtf8OLatin1(c.entrada), c.esperado);
    }
}

}  // namespace
}  // namespace ledra
