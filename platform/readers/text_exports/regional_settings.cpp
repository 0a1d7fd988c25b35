/*
 * Turns a field written in a text export's regional style into an integer, a double or a point in
 * time. Each parser strips blanks and TABs from both ends with trim, then must consume the rest of
 * the text exactly, or it gives none. parseDateTime reads three digit groups with digits, assigns
 * them by dateOrder, and widens a year of one or two digits into the window counted from
 * currentYear or from the clock's year. std::chrono then rejects impossible dates. parseDate is
 * parseDateTime cut to the day. Every parser is const and only reads the settings' fields.
 */
#include "platform/readers/text_exports/regional_settings.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace ledra::readers {

namespace {

// Only space and TAB are stripped. An all-blank text becomes empty, and every parser then gives
// none.
std::string_view trim(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t'))
        t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t'))
        t.remove_suffix(1);
    return t;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads 1 to maxDigits digits at t[i]; advances i.
std::optional<int> digits(std::string_view t, std::size_t& i, int maxDigits, int* count) {
    int v = 0;
    int n = 0;
    while (i < t.size() && isDigit(t[i]) && n < maxDigits) {
        v = v * 10 + (t[i] - '0');
        ++i;
        ++n;
    }
    // A digit after the maxDigits-th one makes the group too long. With maxDigits 4, "12345" gives
    // none rather than 1234 with the 5 left for the next step. On failure i may already have
    // moved, but every caller returns none at once.
    if (n == 0 || (i < t.size() && isDigit(t[i])))
        return std::nullopt;
    if (count)
        *count = n;
    return v;
}

// The year of today's date on the system clock, taken on each call when currentYear is 0.
int thisYear() {
    auto today = std::chrono::year_month_day(
        std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()));
    return static_cast<int>(today.year());
}

}  // namespace

std::optional<std::int64_t> RegionalSettings::parseInteger(std::string_view text) const {
    std::string_view t = trim(text);
    if (t.empty())
        return std::nullopt;
    bool negative = false;
    if (t.front() == '+' || t.front() == '-') {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    // At most 18 digits keeps v * 10 + digit inside int64, since 18 nines is below 9.22e18. Any
    // 19-digit value, even one that would fit, gives none.
    if (t.empty() || t.size() > 18)
        return std::nullopt;
    std::int64_t v = 0;
    for (char c : t) {
        if (!isDigit(c))
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return negative ? -v : v;
}

std::optional<double> RegionalSettings::parseDecimal(std::string_view text) const {
    std::string_view t = trim(text);
    // Anything longer than 64 characters is refused before it is copied.
    if (t.empty() || t.size() > 64)
        return std::nullopt;
    // Rewritten in the C locale's form and read by strtod.
    std::string c;
    std::size_t i = 0;
    if (t[i] == '+' || t[i] == '-')
        c.push_back(t[i++]);
    std::size_t mantissa = 0;
    while (i < t.size() && isDigit(t[i])) {
        c.push_back(t[i++]);
        ++mantissa;
    }
    // Only the configured separator is a decimal point. With Spain's comma, "1.5" stops at the
    // '.', leaves i short of the end, and gives none at the end check.
    if (i < t.size() && t[i] == decimalSeparator) {
        c.push_back('.');
        ++i;
        while (i < t.size() && isDigit(t[i])) {
            c.push_back(t[i++]);
            ++mantissa;
        }
    }
    // mantissa counts digits on both sides of the separator. So ",5" reads as 0.5 and "5," as 5,
    // while a lone sign or separator gives none.
    if (mantissa == 0)
        return std::nullopt;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        c.push_back('e');
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            c.push_back(t[i++]);
        std::size_t e = 0;
        while (i < t.size() && isDigit(t[i])) {
            c.push_back(t[i++]);
            ++e;
        }
        // An exponent needs at least one digit, so "1e" and "1e+" give none.
        if (e == 0)
            return std::nullopt;
    }
    if (i != t.size())
        return std::nullopt;
    char* end = nullptr;
    double v = std::strtod(c.c_str(), &end);
    // end must reach the last character copied. An overflow such as "1e999" comes back from strtod
    // as infinity and is refused by isfinite.
    if (end != c.c_str() + c.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<std::chrono::sys_seconds> RegionalSettings::parseDateTime(
    std::string_view text) const {
    std::string_view t = trim(text);
    std::size_t i = 0;
    int parts[3] = {0, 0, 0};
    int counts[3] = {0, 0, 0};
    // Each of the three groups has 1 to 4 digits, with exactly one dateSeparator between groups.
    // Both "1/2/2024" and "01/02/24" pass this loop.
    for (int k = 0; k < 3; ++k) {
        if (k > 0) {
            if (i >= t.size() || t[i] != dateSeparator)
                return std::nullopt;
            ++i;
        }
        auto v = digits(t, i, 4, &counts[k]);
        if (!v)
            return std::nullopt;
        parts[k] = *v;
    }
    // yearDigits is the digit count of whichever group holds the year. A padded "0024" counts 4
    // and stays the year 24.
    int d = 0, m = 0, y = 0, yearDigits = 0;
    switch (dateOrder) {
        case DateOrder::DayMonthYear:
            d = parts[0], m = parts[1], y = parts[2], yearDigits = counts[2];
            break;
        case DateOrder::MonthDayYear:
            m = parts[0], d = parts[1], y = parts[2], yearDigits = counts[2];
            break;
        case DateOrder::YearMonthDay:
            y = parts[0], m = parts[1], d = parts[2], yearDigits = counts[0];
            break;
    }
    // Example with currentYear 2025 and a window of 20: from is 2005, and the century start is
    // 2005 - 5 = 2000. A year of 24 gives 2024. A year of 3 gives 2003, which is below from, so it
    // becomes 2103. The double modulo keeps the remainder non-negative, so a negative from still
    // rounds down to its century.
    if (yearDigits <= 2) {
        int from = (currentYear != 0 ? currentYear : thisYear()) - twoDigitYearWindow;
        int candidate = from - ((from % 100) + 100) % 100 + y;
        if (candidate < from)
            candidate += 100;
        y = candidate;
    }
    // ok() rejects month 0 or 13, day 0, and days past the month's end, such as 31/02 or 29/02 in
    // a common year.
    std::chrono::year_month_day ymd{std::chrono::year(y), std::chrono::month(m),
                                    std::chrono::day(d)};
    if (!ymd.ok())
        return std::nullopt;
    int hh = 0, mm = 0, ss = 0;
    // After the date there may be one or more spaces, then hh:mm with an optional :ss, each part
    // of 1 or 2 digits. "1/2/2024 9:5" is 09:05. Any other trailing text gives none.
    if (i < t.size()) {
        if (t[i] != ' ')
            return std::nullopt;
        while (i < t.size() && t[i] == ' ')
            ++i;
        auto h = digits(t, i, 2, nullptr);
        if (!h || i >= t.size() || t[i] != ':')
            return std::nullopt;
        ++i;
        auto mi = digits(t, i, 2, nullptr);
        if (!mi)
            return std::nullopt;
        hh = *h, mm = *mi;
        if (i < t.size()) {
            if (t[i] != ':')
                return std::nullopt;
            ++i;
            auto s = digits(t, i, 2, nullptr);
            if (!s || i != t.size())
                return std::nullopt;
            ss = *s;
        }
        // Hour 24, minute 60 and second 60 are all refused.
        if (hh > 23 || mm > 59 || ss > 59)
            return std::nullopt;
    }
    // The result is the date's midnight plus the time of day; no time zone is applied.
    return std::chrono::sys_days(ymd) + std::chrono::hours(hh) + std::chrono::minutes(mm) +
           std::chrono::seconds(ss);
}

std::optional<std::chrono::year_month_day> RegionalSettings::parseDate(
    std::string_view text) const {
    // A time part, if present, must still be well formed. It is parsed and then dropped by
    // flooring to the day.
    auto dt = parseDateTime(text);
    if (!dt)
        return std::nullopt;
    return std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(*dt));
}

}  // namespace ledra::readers
