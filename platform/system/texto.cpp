/*
 * Text helpers: a decoder that keeps well-formed UTF-8 and re-encodes every other byte as the
 * Latin-1 character of the same value, and a comparison that ignores the case of ASCII letters
 * only. The decoder scans left to right, asking LongitudUtf8 at each position how long a valid
 * sequence starts there.
 */
#include "platform/system/texto.h"

#include <algorithm>
#include <cstdint>

namespace ledra {

namespace {

// Length of the valid UTF-8 sequence that starts at s[i], or 0.
std::size_t LongitudUtf8(std::string_view s, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    if (c < 0x80) {
        return 1;
    }
    std::size_t n;
    std::uint32_t minimo;
    std::uint32_t cp;
    // The lead byte gives the sequence length and the smallest code point that length may carry;
    // for example 0xE2 gives n = 3 and a minimum of 0x800.
    if ((c & 0xE0) == 0xC0) {
        n = 2, minimo = 0x80, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3, minimo = 0x800, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4, minimo = 0x10000, cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + n > s.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    const bool sustituto = cp >= 0xD800 && cp <= 0xDFFF;
    // Rejects overlong forms (C0 80 would encode 0, which is below 0x80), values past U+10FFFF and
    // surrogates.
    return cp < minimo || cp > 0x10FFFF || sustituto ? 0 : n;
}

}  // namespace

std::string DecodificarUtf8OLatin1(std::string_view bytes) {
    std::string salida;
    salida.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (const std::size_t n = LongitudUtf8(bytes, i)) {
            salida.append(bytes.substr(i, n));
            i += n;
        } else {
            const auto c = static_cast<unsigned char>(bytes[i++]);
            // A byte from 0x80 up becomes two bytes: 0xE9 gives C3 A9. Bytes below 0x80 never
            // reach this branch because they are always valid.
            salida.push_back(static_cast<char>(0xC0 | (c >> 6)));
            salida.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return salida;
}

bool IgualesSinMayusculas(std::string_view a, std::string_view b) {
    const auto minuscula = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    // The four-iterator form returns false when the lengths differ.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](char x, char y) { return minuscula(x) == minuscula(y); });
}

}  // namespace ledra
