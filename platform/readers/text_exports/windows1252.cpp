#include "platform/readers/text_exports/windows1252.h"

#include <stdexcept>

#include "platform/db/windows1252.h"

namespace ledra::readers {

using db::appendUtf8;

bool appendWindows1252(std::string& out, unsigned char byte) {
    if (byte == 0)
        return false;
    if (byte < 0x80) {
        out.push_back(static_cast<char>(byte));
        return true;
    }
    // The five bytes the code page leaves undefined are no character of a
    // text file: an export holding one was not written as Windows-1252.
    if (db::windows1252Undefined(byte))
        return false;
    appendUtf8(out, db::windows1252ToUnicode(byte));
    return true;
}

std::string fromWindows1252(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (!appendWindows1252(out, static_cast<unsigned char>(bytes[i])))
            throw std::runtime_error(
                "El byte " + std::to_string(static_cast<unsigned char>(bytes[i])) +
                " de la posición " + std::to_string(i + 1) + " no es un carácter de Windows-1252");
    return out;
}

}  // namespace ledra::readers
