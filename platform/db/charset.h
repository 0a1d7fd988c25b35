#pragma once

#include <string>
#include <string_view>

#include "platform/db/error.h"
#include "platform/db/windows1252.h"

namespace ledra::db {

// The databases hold text as Windows-1252 bytes (the code page of the
// Windows programs that share them, over an ISO8859_1 connection); the
// program works in UTF-8. Every byte reads as one character and writes back
// as the same byte (see windows1252.h, which also finds and names a
// character the code page lacks).

// A text holds a character that Windows-1252 has no byte for: storing it
// would lose it. The message names the character and its code point;
// character() is the character in UTF-8.
class UnstorableCharacterError : public Error {
  public:
    UnstorableCharacterError(const std::string& message, std::string character)
        : Error(message), character_(std::move(character)) {}
    const std::string& character() const noexcept { return character_; }

  private:
    std::string character_;
};

// UTF-8 to Windows-1252. Throws UnstorableCharacterError naming the first
// character that has no Windows-1252 form, and db::Error with the position
// of the first byte that is not valid UTF-8 (a text read in another
// encoding, a cut or overlong sequence): such bytes are never stored as
// stray characters.
std::string toWindows1252(std::string_view utf8);

// Windows-1252 to UTF-8; every byte is a character.
std::string fromWindows1252(std::string_view bytes);

// True when every byte is ASCII: no conversion needed either way.
bool isAscii(std::string_view s) noexcept;

}  // namespace ledra::db
