// Numbers and dates of the exports under settable regional settings.
#include <gtest/gtest.h>

#include "platform/readers/text_exports/regional_settings.h"

using namespace ledra::readers;
using namespace std::chrono;

// With no settings changed, the decimal separator is the comma, and an exponent may follow it:
// "1,5E2" is 1.5 × 10² = 150. A point, a thousands grouping, a second comma, a lone sign or comma,
// and an exponent without digits all give no value.
TEST(RegionalSettings, SpanishNumbersTakeADecimalComma) {
    RegionalSettings es;
    EXPECT_DOUBLE_EQ(*es.parseDecimal("-150,1234"), -150.1234);
    EXPECT_DOUBLE_EQ(*es.parseDecimal("  1200,5"), 1200.5);
    EXPECT_DOUBLE_EQ(*es.parseDecimal("7"), 7.0);
    EXPECT_DOUBLE_EQ(*es.parseDecimal("1,5E2"), 150.0);
    for (const char* malo : {"", "12.5", "1.234,56", "abc", "1,2,3", "-", ",", "1e"})
        EXPECT_FALSE(es.parseDecimal(malo)) << malo;

    RegionalSettings us;
    // Changing decimalSeparator swaps which mark is accepted, so the comma in "12,5" then fails.
    us.decimalSeparator = '.';
    EXPECT_DOUBLE_EQ(*us.parseDecimal("12.5"), 12.5);
    EXPECT_FALSE(us.parseDecimal("12,5"));
}

TEST(RegionalSettings, IntegersArePlainDigitsWithASign) {
    RegionalSettings es;
    EXPECT_EQ(*es.parseInteger(" -42"), -42);
    EXPECT_EQ(*es.parseInteger("+7"), 7);
    EXPECT_EQ(*es.parseInteger("999999"), 999999);
    // The sign may come after leading blanks, but only once. Inner blanks or letters fail, and so
    // does a 19-digit value too large to hold.
    for (const char* malo : {"", "1,0", "12a", "--1", "1 2", "9999999999999999999"})
        EXPECT_FALSE(es.parseInteger(malo)) << malo;
}

TEST(RegionalSettings, DatesFollowTheOrderAndTheTwoDigitYearWindow) {
    RegionalSettings es;
    // Fixing currentYear at 2026 fixes the window for two-digit years, 2006 to 2105: "06" gives
    // 2006, "05" gives 2105 and "99" gives 2099.
    es.currentYear = 2026;
    EXPECT_EQ(*es.parseDate("31/12/2024"), 2024y / 12 / 31);
    EXPECT_EQ(*es.parseDate("1/2/24"), 2024y / 2 / 1);
    // The window reaches 20 years back and 79 ahead.
    EXPECT_EQ(*es.parseDate("01/01/06"), 2006y / 1 / 1);
    EXPECT_EQ(*es.parseDate("01/01/05"), 2105y / 1 / 1);
    EXPECT_EQ(*es.parseDate("15/03/99"), 2099y / 3 / 15);
    auto t = es.parseDateTime("05/06/2024 10:30:15");
    ASSERT_TRUE(t);
    // parseDateTime gives a point in time, the day's sys_days plus the hours, minutes and seconds.
    EXPECT_EQ(*t, sys_days(2024y / 6 / 5) + 10h + 30min + 15s);
    // parseDate refuses text after the date, time included, as well as impossible days and months
    // and the wrong separator.
    for (const char* malo : {"", "31/02/2024", "2024-01-01", "1/13/2024", "01/01/2024x",
                             "01/01/2024 25:00", "12345/1/1"})
        EXPECT_FALSE(es.parseDate(malo)) << malo;

    RegionalSettings us;
    // The field order is set apart from the separator, so ISO dates need both changed.
    us.dateOrder = RegionalSettings::DateOrder::MonthDayYear;
    EXPECT_EQ(*us.parseDate("12/31/2024"), 2024y / 12 / 31);
    RegionalSettings iso;
    iso.dateOrder = RegionalSettings::DateOrder::YearMonthDay;
    iso.dateSeparator = '-';
    EXPECT_EQ(*iso.parseDate("2024-02-29"), 2024y / 2 / 29);
}
