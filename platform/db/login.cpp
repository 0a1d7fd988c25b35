/*
 * Checks a user name and password before they reach the server. Each must fit its byte limit and
 * be valid UTF-8 with no control characters. invalidLogin returns the first problem found as a
 * message, checking the name before the password and size before content; requireValidLogin throws
 * that message as Error.
 */
#include "platform/db/login.h"

#include <cstdint>

#include "platform/db/error.h"

namespace ledra::db {

namespace {

enum class TextProblem { None, InvalidUtf8, ControlCharacter };

// Walks the text as UTF-8 (shortest forms only, no surrogates) and reports
// the first byte sequence that is not valid or the first control character
// (C0, DEL or C1).
TextProblem checkText(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::uint32_t cp = 0;
        std::size_t n = 0;
        if (b < 0x80) {
            cp = b;
            n = 1;
        } else if (b >= 0xC2 && b <= 0xDF) {
            cp = b & 0x1Fu;
            n = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            cp = b & 0x0Fu;
            n = 3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            cp = b & 0x07u;
            n = 4;
        } else {
            return TextProblem::InvalidUtf8;
        }
        // A sequence cut off at the end of the text counts as invalid.
        if (i + n > s.size())
            return TextProblem::InvalidUtf8;
        for (std::size_t k = 1; k < n; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0u) != 0x80u)
                return TextProblem::InvalidUtf8;
            // For C3 A9, cp starts as 0x03, then becomes 0x03<<6 | 0x29 = 0xE9.
            cp = cp << 6 | (c & 0x3Fu);
        }
        // Rejects overlong three- and four-byte forms, code points above 0x10FFFF (such as those
        // starting F4 90), and UTF-16 surrogates.
        if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return TextProblem::InvalidUtf8;
        // Covers C0 controls below 0x20, including tab and newline, as well as DEL and the C1
        // range 0x80 to 0x9F.
        if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F))
            return TextProblem::ControlCharacter;
        i += n;
    }
    return TextProblem::None;
}

}  // namespace

std::optional<std::string> invalidLogin(std::string_view user, std::string_view password) {
    // Length is measured in bytes, not characters: a name of accented letters reaches the limit at
    // about half as many characters.
    if (user.size() > kMaxLoginNameBytes)
        return "El nombre de usuario tiene " + std::to_string(user.size()) +
               " bytes; el servidor de bases de datos admite como mucho " +
               std::to_string(kMaxLoginNameBytes);
    switch (checkText(user)) {
        case TextProblem::InvalidUtf8:
            return std::string("El nombre de usuario no es un texto UTF-8 válido");
        case TextProblem::ControlCharacter:
            return std::string("El nombre de usuario lleva caracteres de control");
        case TextProblem::None:
            break;
    }
    if (password.size() > kMaxPasswordBytes)
        return "La contraseña tiene " + std::to_string(password.size()) +
               " bytes; el servidor de bases de datos admite como mucho " +
               std::to_string(kMaxPasswordBytes);
    switch (checkText(password)) {
        case TextProblem::InvalidUtf8:
            return std::string("La contraseña no es un texto UTF-8 válido");
        case TextProblem::ControlCharacter:
            return std::string("La contraseña lleva caracteres de control");
        case TextProblem::None:
            break;
    }
    return std::nullopt;
}

void requireValidLogin(std::string_view user, std::string_view password) {
    if (auto why = invalidLogin(user, password))
        throw Error(*why);
}

}  // namespace ledra::db
