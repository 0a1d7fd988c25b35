/*
 * Turns arbitrary bytes into one line of printable text and writes it to standard error, prefixed
 * with the level number in angle brackets. textoParaLog keeps printable ASCII and valid UTF-8. It
 * escapes line breaks, tabs, control characters and bytes that are not valid UTF-8, and asks
 * secuenciaUtf8 how many bytes form one character.
 */
#include "service/registro_log.h"

#include <unistd.h>

#include <cstdint>

namespace ledra::service {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// The high nibble then the low nibble, so byte 0x1B becomes \x1b.
void byteEscapado(std::string& out, unsigned char c) {
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
}

// The length of the valid UTF-8 sequence at s[i] (2 to 4) and its code
// point, or 0 when the bytes there are not one.
std::size_t secuenciaUtf8(std::string_view s, std::size_t i, std::uint32_t& cp) {
    // Lead bytes 0xC0, 0xC1 and those above 0xF4 are refused at once. For example, C3 A9 gives cp
    // (0x03 << 6) | 0x29 = 0xE9 and length 2.
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    if (b >= 0xC2 && b <= 0xDF) {
        cp = b & 0x1Fu;
        n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        cp = b & 0x0Fu;
        n = 3;
    } else if (b >= 0xF0 && b <= 0xF4) {
        cp = b & 0x07u;
        n = 4;
    } else {
        return 0;
    }
    if (i + n > s.size())
        return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0u) != 0x80u)
            return 0;
        cp = cp << 6 | (c & 0x3Fu);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

}  // namespace

std::string textoParaLog(std::string_view texto) {
    std::string out;
    out.reserve(texto.size());
    std::size_t i = 0;
    while (i < texto.size()) {
        const auto c = static_cast<unsigned char>(texto[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x80) {
            byteEscapado(out, c);
        } else {
            std::uint32_t cp = 0;
            const std::size_t n = secuenciaUtf8(texto, i, cp);
            if (n == 0) {
                // The bad byte is escaped alone and the next byte is examined afresh.
                byteEscapado(out, c);
            } else if (cp <= 0x9F || cp == 0x2028 || cp == 0x2029) {
                out += "\\u";
                for (int d = 12; d >= 0; d -= 4)
                    out += kHex[(cp >> d) & 0xF];
                i += n;
                continue;
            } else {
                out.append(texto.substr(i, n));
                i += n;
                continue;
            }
        }
        ++i;
    }
    return out;
}

void escribirLog(Nivel nivel, std::string_view mensaje) noexcept {
    try {
        // Building the line can throw, for example std::bad_alloc. The catch keeps the noexcept
        // promise.
        std::string linea = "<" + std::to_string(static_cast<int>(nivel)) + ">";
        linea += textoParaLog(mensaje);
        linea += '\n';
        // One write per line keeps lines of different threads apart.
        const char* p = linea.data();
        std::size_t n = linea.size();
        // write may take fewer bytes than asked. The loop resends the rest and gives up at the
        // first error or zero, dropping what remains.
        while (n > 0) {
            const ssize_t w = ::write(STDERR_FILENO, p, n);
            if (w <= 0)
                break;
            p += w;
            n -= static_cast<std::size_t>(w);
        }
    } catch (...) {
        // Nothing is left to tell: standard error itself failed.
    }
}

}  // namespace ledra::service
