#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace ledra::readers {

// How numbers and dates are written in a text export: the regional
// settings of the computer that made it. The defaults are Spain's: decimal
// comma and day/month/year with slashes.
struct RegionalSettings {
    enum class DateOrder { DayMonthYear, MonthDayYear, YearMonthDay };

    char decimalSeparator = ',';
    char dateSeparator = '/';
    DateOrder dateOrder = DateOrder::DayMonthYear;
    // A two-digit year is the year between currentYear - twoDigitYearWindow
    // and currentYear - twoDigitYearWindow + 99 that ends in those digits.
    int twoDigitYearWindow = 20;
    // The year the window is counted from; 0 takes the current year.
    int currentYear = 0;

    static RegionalSettings spain() { return {}; }

    // Plain digits with an optional sign; blanks around are allowed.
    std::optional<std::int64_t> parseInteger(std::string_view text) const;
    // Digits with an optional sign, decimal separator and exponent; blanks
    // around are allowed; no thousands separators.
    std::optional<double> parseDecimal(std::string_view text) const;
    // A date in the settings' order, optionally followed by a blank and a
    // time "hh:mm" or "hh:mm:ss". Impossible dates (31/02) give none.
    std::optional<std::chrono::year_month_day> parseDate(std::string_view text) const;
    std::optional<std::chrono::sys_seconds> parseDateTime(std::string_view text) const;
};

}  // namespace ledra::readers
