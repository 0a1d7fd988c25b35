#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ledra {

// What the user is told about a database server error. Texts use "\n" for
// line breaks.
struct MensajeErrorBaseDatos {
    std::string corto;     // short text of the error notice
    std::string detalles;  // its details
    bool repetirLogin;     // a wrong password: ask for it again (unless unattended)
};

// The Spanish notice for the server error codigo (its first status code)
// with the server's own message. Known codes have fixed texts; any other one
// shows the code in upper-case hexadecimal and the server's message.
MensajeErrorBaseDatos ErrorBaseDatos(std::int64_t codigo, std::string_view mensajeServidor);

}  // namespace ledra
