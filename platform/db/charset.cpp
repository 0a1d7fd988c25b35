/*
 * Converts text between the program's UTF-8 and the database's Windows-1252 bytes. Text that is
 * all ASCII is copied unchanged, because both encodings agree there. toWindows1252 decodes one
 * UTF-8 sequence at a time and maps its code point to a single byte; fromWindows1252 maps each
 * byte to a code point and appends it as UTF-8.
 */
#include "platform/db/charset.h"

#include <cstdio>

namespace ledra::db {

bool isAscii(std::string_view s) noexcept {
    for (unsigned char c : s)
        if (c >= 0x80)
            return false;
    return true;
}

std::string toWindows1252(std::string_view in) {
    if (isAscii(in))
        return std::string(in);
    std::string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size();) {
        auto c = static_cast<unsigned char>(in[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        const Utf8Sequence s = decodeUtf8(in.substr(i));
        // A zero length marks bytes that are not UTF-8; the position in the message counts from 1.
        if (s.length == 0) {
            char buf[96];
            std::snprintf(buf, sizeof buf,
                          "El texto no está en UTF-8 válido (byte 0x%02X en la posición %zu)", c,
                          i + 1);
            throw Error(buf);
        }
        const int b = unicodeToWindows1252(s.character);
        if (b < 0) {
            const std::string ch(in.substr(i, s.length));
            throw UnstorableCharacterError(
                "El texto contiene un carácter que la base de datos no puede guardar (" +
                    describeCharacter(ch) + "): \"" + std::string(in) + "\"",
                ch);
        }
        out.push_back(static_cast<char>(b));
        i += s.length;
    }
    return out;
}

std::string fromWindows1252(std::string_view in) {
    if (isAscii(in))
        return std::string(in);
    std::string out;
    // Non-ASCII bytes grow to two or three bytes of UTF-8, so the output gets a quarter more room
    // up front.
    out.reserve(in.size() + in.size() / 4);
    for (unsigned char c : in)
        appendUtf8(out, windows1252ToUnicode(c));
    return out;
}

}  // namespace ledra::db
