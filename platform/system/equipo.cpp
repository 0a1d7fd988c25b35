/*
 * Reads the host name with gethostname, leaving the zeroed buffer's last byte untouched so a
 * truncated name still ends in a null.
 */
#include "platform/system/equipo.h"

#include <unistd.h>

#include <array>

namespace ledra {

std::string NombreEquipo() {
    std::array<char, 256> nombre{};
    if (::gethostname(nombre.data(), nombre.size() - 1) != 0) {
        return {};
    }
    return nombre.data();
}

}  // namespace ledra
