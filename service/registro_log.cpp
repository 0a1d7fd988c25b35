#include "service/registro_log.h"

#include <unistd.h>

#include <string>

namespace ledra::service {

void escribirLog(Nivel nivel, std::string_view mensaje) noexcept {
    try {
        std::string linea = "<" + std::to_string(static_cast<int>(nivel)) + ">";
        linea += mensaje;
        linea += '\n';
        // One write per line keeps lines of different threads apart.
        const char* p = linea.data();
        std::size_t n = linea.size();
        while (n > 0) {
            const ssize_t w = ::write(STDERR_FILENO, p, n);
            if (w <= 0)
                break;
            p += w;
            n -= static_cast<std::size_t>(w);
        }
    } catch (...) {
    }
}

}  // namespace ledra::service
