#pragma once

// Word-at-a-time reads of dBASE record bytes, shared by the table's inline
// typed reads and its implementation.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace ledra::readers::dbase_words {

inline bool validDate(int y, int m, int d) {
    static constexpr int dias[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > dias[m - 1])
        return false;
    const bool bisiesto = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return !(m == 2 && d == 29 && !bisiesto);
}

inline std::uint64_t load8(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// Eight bytes that are all ASCII digits (a byte outside '0'..'9' leaves its
// own high nibble other than 3, whatever the carry from its neighbour).
inline bool eightDigits(std::uint64_t w) {
    return ((w & 0xF0F0F0F0F0F0F0F0ull) |
            (((w + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) >> 4)) == 0x3333333333333333ull;
}

// A D field's eight digits (yyyymmdd) as year, month and day; false when
// they are not eight digits.
inline bool eightDigitDate(std::uint64_t w, int& year, int& month, int& day) {
    if (!eightDigits(w))
        return false;
    w -= 0x3030303030303030ull;
    w = w * 10 + (w >> 8);  // yy, yy, mm and dd in bytes 0, 2, 4 and 6
    year = static_cast<int>((w & 0xFF) * 100 + ((w >> 16) & 0xFF));
    month = static_cast<int>((w >> 32) & 0xFF);
    day = static_cast<int>((w >> 48) & 0xFF);
    return true;
}

// A logical field's byte that reads as true (T, Y, or S for "sí").
inline bool logicalTrue(char c) {
    switch (c) {
        case 'T':
        case 't':
        case 'Y':
        case 'y':
        case 'S':
        case 's':
            return true;
        default:
            return false;
    }
}

inline constexpr std::uint64_t kSpaces = 0x2020202020202020ull;
inline constexpr std::uint64_t kHigh = 0x8080808080808080ull;

// 0x80 in each byte of w that is 0, nothing elsewhere (exact: no borrow
// runs from one byte into the next).
inline std::uint64_t zeroBytes(std::uint64_t w) {
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    return ~(((w & kLow7) + kLow7) | w | kLow7);
}

// A text field's bytes without the blanks and NULs at its end, and whether
// they are plain ASCII: no NUL and no byte of 0x80 or more, so that they read
// the same in every code page and are their own UTF-8. Eight bytes at a
// time; the eight bytes before p + n must be readable (the record buffer
// keeps room in front of the first record).
inline bool plainText(const char* p, std::size_t n, std::string_view& trimmed) {
    while (n > 0) {
        std::uint64_t kept =
            ~(zeroBytes(load8(p + n - 8)) | zeroBytes(load8(p + n - 8) ^ kSpaces)) & kHigh;
        if (n < 8)
            kept &= ~std::uint64_t(0) << (8 * (8 - n));
        if (kept) {
            n -= static_cast<std::size_t>(std::countl_zero(kept) / 8);
            break;
        }
        n = n > 8 ? n - 8 : 0;
    }
    trimmed = {p, n};
    const char* e = p + n;
    for (; e - p >= 8; p += 8) {
        const std::uint64_t w = load8(p);
        if ((w & kHigh) | zeroBytes(w))
            return false;
    }
    if (p < e) {
        // The last bytes, read as the word that ends with them; the bytes
        // before them count as blanks.
        const std::uint64_t own = ~std::uint64_t(0) << (8 * (8 - (e - p)));
        const std::uint64_t w = (load8(e - 8) & own) | (kSpaces & ~own);
        if ((w & kHigh) | zeroBytes(w))
            return false;
    }
    return true;
}

}  // namespace ledra::readers::dbase_words
