/*
 * Converts and formats the values that fields and parameters carry. DateTime parses day-first or
 * year-first dates with an optional time, refuses impossible ones, and prints day/month/year.
 * Decimal turns its scaled integer into doubles and text. Value's conversions switch on the kind
 * held: NULL yields zero, empty or default results, text is parsed, and kinds that cannot convert
 * throw Error.
 */
#include "platform/db/value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/db/error.h"

namespace ledra::db {

namespace {

std::int64_t pow10(int n) {
    // Meant for n >= 0; n <= 0 gives 1.
    std::int64_t r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool daysOk(int y, int m, int d) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12 || d < 1)
        return false;
    // Gregorian rule: 2000 is a leap year and 1900 is not, so 29/02/1900 fails.
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= days[m - 1] + (m == 2 && leap ? 1 : 0);
}

}  // namespace

DateTime DateTime::now() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    ::localtime_r(&ts.tv_sec, &tm);
    return {tm.tm_year + 1900,
            tm.tm_mon + 1,
            tm.tm_mday,
            tm.tm_hour,
            tm.tm_min,
            tm.tm_sec,
            static_cast<int>(ts.tv_nsec / 100000)};
}

bool DateTime::valid() const noexcept {
    return year >= 1 && year <= 9999 && daysOk(year, month, day) && hour >= 0 && hour < 24 &&
           minute >= 0 && minute < 60 && second >= 0 && second < 60 && fraction >= 0 &&
           fraction < 10000;
}

DateTime DateTime::parse(std::string_view text) {
    std::string s(trim(text));
    DateTime dt;
    char sep = 0, sep2 = 0;
    int a = 0, b = 0, c = 0, consumed = 0;
    if (std::sscanf(s.c_str(), "%d%c%d%c%d%n", &a, &sep, &b, &sep2, &c, &consumed) == 5 &&
        (sep == '/' || sep == '-' || sep == '.') && sep2 == sep) {
        // A year-first order is taken only with '-' and a first number above 31: "2024-03-05" is
        // read year first, "05-03-2024" day first. "5/3/24" gives year 24, which passes valid().
        if (sep == '-' && a > 31) {
            dt.year = a, dt.month = b, dt.day = c;
        } else {
            dt.day = a, dt.month = b, dt.year = c;
        }
        // The time is optional: "hh:mm" or "hh:mm:ss" after a blank.
        std::string rest(trim(std::string_view(s).substr(static_cast<size_t>(consumed))));
        bool ok = true;
        if (!rest.empty()) {
            int h = 0, mi = 0, se = 0, used = 0;
            // A time must consume the whole rest: "10:30:15" and "10:30" pass, "10:30x" fails.
            // used is reset before the second attempt, so the first attempt's count cannot leak
            // into it.
            if (std::sscanf(rest.c_str(), "%d:%d:%d%n", &h, &mi, &se, &used) == 3 &&
                used == static_cast<int>(rest.size())) {
                dt.hour = h, dt.minute = mi, dt.second = se;
            } else if (used = 0; std::sscanf(rest.c_str(), "%d:%d%n", &h, &mi, &used) == 2 &&
                                 used == static_cast<int>(rest.size())) {
                dt.hour = h, dt.minute = mi;
            } else {
                ok = false;
            }
        }
        // An impossible date (29/02/2023, month 13) is refused, not rolled
        // over into another one.
        if (ok && dt.valid())
            return dt;
    }
    throw Error("\"" + std::string(text) + "\" no es una fecha válida");
}

std::string DateTime::toString(bool withTime) const {
    char buf[40];
    // Any nonzero hour, minute or second still prints the time even when withTime is false.
    // fraction is never printed.
    if (withTime || hour || minute || second)
        std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", day, month, year, hour,
                      minute, second);
    else
        std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", day, month, year);
    return buf;
}

double Decimal::toDouble() const noexcept {
    // Divides the units by 10^-scale: units 12345 with scale -2 gives 123.45.
    return static_cast<double>(units) / static_cast<double>(pow10(-scale));
}

std::string Decimal::toString() const {
    if (scale >= 0)
        return std::to_string(units * pow10(scale));
    std::int64_t p = pow10(-scale);
    std::int64_t whole = units / p, frac = std::llabs(units % p);
    std::string f = std::to_string(frac);
    std::string out;
    // Integer division drops the sign when the whole part is 0, so it is added by hand. Units -5
    // with scale -2 gives "-0.05", and -1234 gives "-12.34".
    if (units < 0 && whole == 0)
        out.push_back('-');
    out.append(std::to_string(whole));
    out.push_back('.');
    // Pads the fraction with leading zeros up to -scale digits, so 5 at scale -2 prints as "05".
    out.append(static_cast<size_t>(-scale) - std::min(f.size(), static_cast<size_t>(-scale)), '0');
    out.append(f);
    return out;
}

Decimal Decimal::fromDouble(double v, int scale) {
    // Rounds half away from zero: 0.125 with scale -2 gives 12.5, then units 13.
    return {static_cast<std::int64_t>(std::llround(v * static_cast<double>(pow10(-scale)))), scale};
}

std::string formatDouble(double v) {
    char buf[64];
    // 15 significant digits and no trailing zeros, so 0.1 prints as "0.1".
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

std::int64_t Value::asInt() const {
    switch (kind()) {
        case Kind::Null:
            return 0;
        case Kind::Int:
            return std::get<std::int64_t>(v_);
        case Kind::Double: {
            double d = std::get<double>(v_);
            if (!std::isfinite(d))
                break;
            return std::llround(d);
        }
        case Kind::Decimal:
            return std::llround(std::get<Decimal>(v_).toDouble());
        case Kind::Text: {
            auto s = trim(std::get<std::string>(v_));
            std::int64_t r = 0;
            // Text is first read as an exact integer over the whole trimmed string. Otherwise
            // asDouble decides, which accepts a decimal comma, so "2,5" becomes 3. Empty text ends
            // up as 0.
            auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), r);
            if (ec == std::errc() && p == s.data() + s.size())
                return r;
            double d = asDouble();
            return std::llround(d);
        }
        case Kind::Bytes:
            break;
        case Kind::DateTime:
            break;
    }
    throw Error("El valor no es un número entero");
}

double Value::asDouble() const {
    switch (kind()) {
        case Kind::Null:
            return 0;
        case Kind::Int:
            return static_cast<double>(std::get<std::int64_t>(v_));
        case Kind::Double:
            return std::get<double>(v_);
        case Kind::Decimal:
            return std::get<Decimal>(v_).toDouble();
        case Kind::Text: {
            std::string s(trim(std::get<std::string>(v_)));
            if (s.empty())
                return 0;
            // Commas become points, so "1,5" reads as 1.5, but "1.234,5" becomes "1.234.5" and is
            // refused.
            for (char& c : s)
                if (c == ',')
                    c = '.';
            double r = 0;
            auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), r);
            // "nan" and "inf" read as numbers, but are none.
            if (ec == std::errc() && p == s.data() + s.size() && std::isfinite(r))
                return r;
            throw Error("\"" + std::get<std::string>(v_) + "\" no es un número válido");
        }
        case Kind::Bytes:
            break;
        case Kind::DateTime:
            break;
    }
    throw Error("El valor no es un número");
}

std::string Value::asString() && {
    // A text is moved out; every other kind goes to the const version.
    if (auto* t = std::get_if<std::string>(&v_))
        return std::move(*t);
    return static_cast<const Value&>(*this).asString();
}

std::string Value::asString() const& {
    switch (kind()) {
        case Kind::Null:
            return {};
        case Kind::Int:
            return std::to_string(std::get<std::int64_t>(v_));
        case Kind::Double:
            return formatDouble(std::get<double>(v_));
        case Kind::Decimal:
            return std::get<Decimal>(v_).toString();
        case Kind::Text:
            return std::get<std::string>(v_);
        case Kind::Bytes:
            // Bytes come back as their raw octets, and a DateTime without its time when that time
            // is midnight.
            return std::get<Bytes>(v_).data;
        case Kind::DateTime:
            return std::get<DateTime>(v_).toString(false);
    }
    return {};
}

DateTime Value::asDateTime() const {
    switch (kind()) {
        case Kind::Null:
            // NULL gives the default DateTime, 1 January 1900.
            return {};
        case Kind::DateTime:
            return std::get<DateTime>(v_);
        case Kind::Text:
            return DateTime::parse(std::get<std::string>(v_));
        default:
            break;
    }
    throw Error("El valor no es una fecha");
}

bool Value::operator==(const Value& o) const {
    if (kind() == o.kind())
        return v_ == o.v_;
    bool numA = kind() == Kind::Int || kind() == Kind::Double || kind() == Kind::Decimal;
    bool numB = o.kind() == Kind::Int || o.kind() == Kind::Double || o.kind() == Kind::Decimal;
    if (numA && numB)
        return asDouble() == o.asDouble();
    return false;
}

}  // namespace ledra::db
