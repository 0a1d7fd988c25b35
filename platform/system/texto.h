#pragma once

#include <string>
#include <string_view>

namespace ledra {

// Decodes bytes that are mostly UTF-8: each valid UTF-8 sequence is kept, each
// byte that does not belong to one is read as Latin-1. The result is UTF-8.
std::string DecodificarUtf8OLatin1(std::string_view bytes);

// Equality of two texts ignoring the case of ASCII letters.
bool IgualesSinMayusculas(std::string_view a, std::string_view b);

}  // namespace ledra
