#pragma once

#include <string>
#include <string_view>

namespace ledra::db {

// The databases speak ISO8859_1; the program works in UTF-8.

// UTF-8 to ISO8859_1. Throws db::Error naming the first character that has
// no ISO8859_1 form (storing it would lose it), and the position of the first
// byte that is not valid UTF-8 (a text read in another encoding, a cut or
// overlong sequence): such bytes are never stored as stray characters.
std::string toLatin1(std::string_view utf8);

// ISO8859_1 to UTF-8; every byte is a character.
std::string fromLatin1(std::string_view latin1);

// True when every byte is ASCII: no conversion needed either way.
bool isAscii(std::string_view s) noexcept;

}  // namespace ledra::db
