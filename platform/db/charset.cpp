#include "platform/db/charset.h"

#include <cstdio>

#include "platform/db/error.h"

namespace ledra::db {

bool isAscii(std::string_view s) noexcept {
    for (unsigned char c : s)
        if (c >= 0x80)
            return false;
    return true;
}

std::string toLatin1(std::string_view in) {
    if (isAscii(in))
        return std::string(in);
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size();) {
        auto c = static_cast<unsigned char>(in[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        // Decode one UTF-8 sequence; only the shortest form of a character
        // is valid.
        unsigned len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        bool valid = len != 0 && i + len <= in.size();
        char32_t cp = len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
        for (unsigned k = 1; valid && k < len; ++k) {
            auto cc = static_cast<unsigned char>(in[i + k]);
            if ((cc & 0xC0) != 0x80)
                valid = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        static constexpr char32_t kMinimo[] = {0, 0, 0x80, 0x800, 0x10000};
        if (valid && (cp < kMinimo[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
            valid = false;
        if (!valid) {
            char buf[96];
            std::snprintf(buf, sizeof buf,
                          "El texto no está en UTF-8 válido (byte 0x%02X en la posición %zu)", c,
                          i + 1);
            throw Error(buf);
        }
        if (cp > 0xFF) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
            throw Error("El texto contiene un carácter que la base de datos no puede guardar (" +
                        std::string(in.substr(i, len)) + ", " + buf + "): \"" + std::string(in) +
                        "\"");
        }
        out.push_back(static_cast<char>(cp));
        i += len;
    }
    return out;
}

std::string fromLatin1(std::string_view in) {
    if (isAscii(in))
        return std::string(in);
    std::string out;
    out.reserve(in.size() + in.size() / 4);
    for (unsigned char c : in) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

}  // namespace ledra::db
