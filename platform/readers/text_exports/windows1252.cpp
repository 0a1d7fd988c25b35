#include "platform/readers/text_exports/windows1252.h"

#include <stdexcept>

namespace ledra::readers {

namespace {

// Code points of 0x80..0x9F; 0 where the code page defines no character.
constexpr char16_t kAlto[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       //
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace

bool appendWindows1252(std::string& out, unsigned char byte) {
    if (byte == 0)
        return false;
    if (byte < 0x80) {
        out.push_back(static_cast<char>(byte));
        return true;
    }
    if (byte < 0xA0) {
        char16_t c = kAlto[byte - 0x80];
        if (c == 0)
            return false;
        appendUtf8(out, c);
        return true;
    }
    appendUtf8(out, byte);
    return true;
}

std::string fromWindows1252(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (!appendWindows1252(out, static_cast<unsigned char>(bytes[i])))
            throw std::runtime_error(
                "El byte " + std::to_string(static_cast<unsigned char>(bytes[i])) +
                " de la posición " + std::to_string(i + 1) + " no es un carácter de Windows-1252");
    return out;
}

}  // namespace ledra::readers
