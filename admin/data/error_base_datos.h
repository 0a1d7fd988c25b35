#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ledra {

// What the user is told about a database server error. Texts use "\n" for
// line breaks.
struct MensajeErrorBaseDatos {
    std::string corto;     // short text of the error notice
    std::string detalles;  // its details
    bool repetirLogin;     // a wrong password: ask for it again (unless unattended)
    // The connection to the server or the engine was lost: what the
    // program had open on it is gone.
    bool conexionPerdida = false;
};

// The Spanish notice for the server error codigo (its first status code)
// with the server's own message. Known codes have fixed texts; any other one
// shows the code in upper-case hexadecimal and the server's message.
MensajeErrorBaseDatos ErrorBaseDatos(std::int64_t codigo, std::string_view mensajeServidor);

// The same for a whole status vector (codigos in order): a lost connection
// (read or write error on the network, connection lost, connection shut
// down) and a database file held by another engine are told as such
// wherever their code stands; otherwise the first code decides.
MensajeErrorBaseDatos ErrorBaseDatos(const std::vector<std::int64_t>& codigos,
                                     std::string_view mensajeServidor);

}  // namespace ledra
