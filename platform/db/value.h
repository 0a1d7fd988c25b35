#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace ledra::db {

// A date and time as the database keeps it (dialect 1 DATE is a timestamp).
// fraction counts ten-thousandths of a second.
struct DateTime {
    int year = 1900;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int fraction = 0;

    auto operator<=>(const DateTime&) const = default;

    static DateTime now();  // local time
    // "dd/mm/yyyy[ hh:mm[:ss]]" or "yyyy-mm-dd[ hh:mm[:ss]]"; throws db::Error.
    static DateTime parse(std::string_view text);
    // "dd/mm/yyyy hh:mm:ss" (time left out when it is midnight and withTime is false)
    std::string toString(bool withTime = true) const;
    bool valid() const noexcept;
};

// A scaled integer: units * 10^scale (scale <= 0), as NUMERIC and DECIMAL
// columns with an integer storage keep their values.
struct Decimal {
    std::int64_t units = 0;
    int scale = 0;

    double toDouble() const noexcept;
    std::string toString() const;
    static Decimal fromDouble(double v, int scale);
    bool operator==(const Decimal& o) const noexcept { return toDouble() == o.toDouble(); }
};

struct Bytes {
    std::string data;  // raw octets (binary BLOB)
    bool operator==(const Bytes&) const = default;
};

// One value of a field or parameter: NULL, an integer, a double, a decimal, a
// UTF-8 text, raw bytes or a date and time.
class Value {
  public:
    enum class Kind { Null, Int, Double, Decimal, Text, Bytes, DateTime };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(int v) : v_(std::int64_t{v}) {}
    Value(long v) : v_(std::int64_t{v}) {}
    Value(long long v) : v_(static_cast<std::int64_t>(v)) {}
    Value(double v) : v_(v) {}
    Value(Decimal v) : v_(v) {}
    Value(std::string v) : v_(std::move(v)) {}
    Value(std::string_view v) : v_(std::string(v)) {}
    Value(const char* v) : v_(std::string(v)) {}
    Value(Bytes v) : v_(std::move(v)) {}
    Value(DateTime v) : v_(v) {}

    Kind kind() const noexcept { return static_cast<Kind>(v_.index()); }
    bool isNull() const noexcept { return kind() == Kind::Null; }

    // Conversions in the manner of a dataset field: NULL reads as 0, the
    // empty text or the zero date; a text that is not a number throws db::Error.
    std::int64_t asInt() const;
    double asDouble() const;
    std::string asString() const&;
    std::string asString() &&;  // moves a text out
    DateTime asDateTime() const;
    bool asBool() const { return asInt() != 0; }

    const std::string* text() const { return std::get_if<std::string>(&v_); }

    bool operator==(const Value& o) const;

  private:
    std::variant<std::monostate, std::int64_t, double, Decimal, std::string, Bytes, DateTime> v_;
};

std::string formatDouble(double v);

}  // namespace ledra::db
