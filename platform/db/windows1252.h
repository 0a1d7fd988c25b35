#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace ledra::db {

// The Windows ANSI code page every program sharing the databases writes
// its text in. Each of the 256 bytes is one character: 0x00..0x7F and
// 0xA0..0xFF are the Unicode characters of the same number, 0x80..0x9F the
// ones of this table. The five bytes the code page leaves undefined (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) stand for the C1 control of their own number, as
// Windows converts them, so that every byte has a character and comes
// back as itself.
inline constexpr char16_t kWindows1252Alto[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The Unicode character of a byte.
constexpr char32_t windows1252ToUnicode(unsigned char byte) noexcept {
    return byte >= 0x80 && byte < 0xA0 ? kWindows1252Alto[byte - 0x80] : byte;
}

// True for the five bytes the code page leaves undefined.
constexpr bool windows1252Undefined(unsigned char byte) noexcept {
    return byte >= 0x80 && byte < 0xA0 && kWindows1252Alto[byte - 0x80] == byte;
}

// The byte of a Unicode character; -1 when the code page has none.
constexpr int unicodeToWindows1252(char32_t c) noexcept {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<int>(c);
    for (int i = 0; i < 32; ++i)
        if (kWindows1252Alto[i] == c)
            return 0x80 + i;
    return -1;
}

// Appends a character's UTF-8 form.
inline void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// One UTF-8 sequence: its length in bytes and its character; length 0 when
// the bytes at the start of a view are not a valid sequence (only the
// shortest form of a character is valid, surrogates and code points past
// U+10FFFF are not).
struct Utf8Sequence {
    unsigned length = 0;
    char32_t character = 0;
};

constexpr Utf8Sequence decodeUtf8(std::string_view in) noexcept {
    if (in.empty())
        return {};
    auto c = static_cast<unsigned char>(in[0]);
    if (c < 0x80)
        return {1, c};
    const unsigned len = (c & 0xE0) == 0xC0   ? 2
                         : (c & 0xF0) == 0xE0 ? 3
                         : (c & 0xF8) == 0xF0 ? 4
                                              : 0;
    if (len == 0 || len > in.size())
        return {};
    char32_t cp = len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
    for (unsigned k = 1; k < len; ++k) {
        auto cc = static_cast<unsigned char>(in[k]);
        if ((cc & 0xC0) != 0x80)
            return {};
        cp = (cp << 6) | (cc & 0x3F);
    }
    constexpr char32_t kMinimo[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMinimo[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return {};
    return {len, cp};
}

// The first character of a UTF-8 text that Windows-1252 cannot hold (its
// bytes), or an empty view when it can hold them all. Bytes that are not
// valid UTF-8 are passed over: the conversion refuses those on its own.
constexpr std::string_view firstUnstorableCharacter(std::string_view in) noexcept {
    for (std::size_t i = 0; i < in.size();) {
        if (static_cast<unsigned char>(in[i]) < 0x80) {
            ++i;
            continue;
        }
        const Utf8Sequence s = decodeUtf8(in.substr(i));
        if (s.length == 0) {
            ++i;
            continue;
        }
        if (unicodeToWindows1252(s.character) < 0)
            return in.substr(i, s.length);
        i += s.length;
    }
    return {};
}

// "«→», U+2192": a character as the messages name it; the code point alone
// for a control character, which shows as nothing.
inline std::string describeCharacter(std::string_view utf8Character) {
    const char32_t c = decodeUtf8(utf8Character).character;
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
    if (c < 0x20 || (c >= 0x7F && c < 0xA0))
        return buf;
    return "«" + std::string(utf8Character) + "», " + buf;
}

}  // namespace ledra::db
