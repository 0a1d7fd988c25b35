#pragma once

#include <string>
#include <string_view>

namespace ledra::db {

// The databases speak ISO8859_1; the program works in UTF-8.

// UTF-8 to ISO8859_1. Throws db::Error naming the first character that has
// no ISO8859_1 form (storing it would lose it). Invalid UTF-8 bytes are taken
// as ISO8859_1 characters already, so text that arrives in the old encoding
// passes unchanged.
std::string toLatin1(std::string_view utf8);

// ISO8859_1 to UTF-8; every byte is a character.
std::string fromLatin1(std::string_view latin1);

// True when every byte is ASCII: no conversion needed either way.
bool isAscii(std::string_view s) noexcept;

}  // namespace ledra::db
