#pragma once

#include <string>
#include <string_view>

namespace ledra::readers {

// Appends the UTF-8 form of one Windows-1252 byte to out. Returns false,
// appending nothing, for the bytes the code page leaves undefined (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) and for the NUL byte, which no text may hold.
bool appendWindows1252(std::string& out, unsigned char byte);

// The UTF-8 form of a Windows-1252 text; throws std::runtime_error naming
// the position of the first byte that has none.
std::string fromWindows1252(std::string_view bytes);

}  // namespace ledra::readers
