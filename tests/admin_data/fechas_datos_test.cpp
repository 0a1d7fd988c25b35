/*
 * Tests the date helpers. FiltrarFecha writes a moment as month-first text, and ValidarFecha
 * checks day/month/year text against each part's range. The defaults for a new fiscal year and a
 * new company are derived from a given moment.
 */
#include "admin/data/fechas_datos.h"

#include <gtest/gtest.h>

#include <regex>

#include "admin/data/valores_nuevos.h"
#include "platform/system/error_conversion.h"

namespace ledra {
namespace {

using namespace std::chrono;

TEST(FiltrarFecha, MonthFirstWithLeadingZeros) {
    // Seconds are dropped, not rounded: 09:05:59 prints as 09:05.
    EXPECT_EQ(FiltrarFecha(local_days{2022y / March / 7} + hours{9} + minutes{5} + seconds{59}),
              "03/07/2022 09:05");
    EXPECT_EQ(FiltrarFecha(local_days{1999y / December / 31} + hours{23} + minutes{59}),
              "12/31/1999 23:59");
    // With no argument the current moment is written, so only the shape of the text can be
    // checked.
    EXPECT_TRUE(std::regex_match(FiltrarFecha(), std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d)")));
}

// The day must be 1 to 31, the month 1 to 12 and the year after 1900. A space may pad a part, text
// after the year is ignored, and a negative part is out of range rather than an error.
TEST(ValidarFecha, ChecksEachPartsRange) {
    const std::pair<const char*, bool> casos[] = {
        {"31/12/2022", true},  {"01/01/1901", true},
        {"31/02/2022", true},  // day not checked against month
        {" 1/ 2/2022", true},  {"32/12/2022", false},
        {"00/12/2022", false}, {"01/13/2022", false},
        {"01/00/2022", false}, {"01/01/1900", false},
        {"01/01/0000", false}, {"  /  /    ", false},
        {"", false},           {"01/01", false},
        {"01/01/ 2 0", false}, {"01/01/2022 10:00", true},
        {"-1/01/2022", false},
    };
    for (const auto& [fecha, esperado] : casos) {
        EXPECT_EQ(ValidarFecha(fecha), esperado) << '"' << fecha << '"';
    }
}

// Unlike an out-of-range number, a part that is not a number throws ErrorConversion; a date
// without its zero padding, such as "1/1/2022", throws too.
TEST(ValidarFecha, APartThatIsNotANumberRaises) {
    for (const char* fecha : {"aa/12/2022", "01/1x/2022", "01/01/20O2", "1/1/2022", "32/xx/2022"}) {
        EXPECT_THROW(ValidarFecha(fecha), ErrorConversion) << fecha;
    }
}

TEST(ValoresNuevos, NewYearCoversTheCurrentCalendarYear) {
    const local_seconds ahora = local_days{2024y / August / 15} + hours{10} + minutes{30};
    const NuevoEjercicio e = ValoresNuevoEjercicio(ahora);
    EXPECT_EQ(e.ejercicio, "2024");
    EXPECT_EQ(e.fechaAlta, ahora);
    EXPECT_EQ(e.fechaInicio, local_days{2024y / January / 1});
    EXPECT_EQ(e.fechaFinal,
              local_days{2024y / December / 31} + hours{23} + minutes{59} + seconds{59});
    // The opening month is the month of the given moment, August here, not the start of the year.
    EXPECT_EQ(e.mesApertura, 8);

    const NuevaEmpresa empresa = ValoresNuevaEmpresa(ahora);
    EXPECT_EQ(empresa.fechaAlta, ahora);
    EXPECT_EQ(empresa.consolidadaSN, 0);
}

}  // namespace
}  // namespace ledra
