#include "admin/data/error_base_datos.h"

#include <array>
#include <cstdio>

namespace ledra {

namespace {

struct Entrada {
    std::int64_t codigo;
    const char* corto;
    const char* detalles;
};

// Firebird codes: I/O error on the database file, unavailable database,
// failed login, unique-key violation, network error, lost connection.
constexpr std::int64_t kClaveIncorrecta = 335544472;

constexpr std::array<Entrada, 6> kTabla{{
    {335544344, "Error al abrir la Base de Datos",
     "El sistema no puede hallar la Base de Datos especificada.\n"
     "Compruebe que la ruta es correcta, el fichero existe\n"
     "y el usuario tiene permisos de acceso"},
    {335544375, "No hay acceso a la Base de Datos",
     "La base de datos no existe o \nel servidor de InterBase está desactivado."},
    {kClaveIncorrecta, "Se produjo un error", "La clave introducida no es correcta."},
    {335544665, "Clave duplicada", "Ya hay un registro igual al selecionado."},
    {335544721, "No hay acceso al equipo servidor",
     "No se ha podido establecer conexión ya que el equipo\n"
     "de destino ha denegado activamente dicha conexión.\n"
     "Compruebe el estado de su red y sus permisos dentro de la misma."},
    {335544741, "Se ha perdido la conexión con el servidor de InterBase",
     "Se perdió la conexión con el servidor de InterBase.\n"
     "Revise el equipo Servidor y compruebe que tiene\n"
     "activo el servidor de InterBase. (Panel de Control/InterBase Manager)"},
}};

constexpr std::int64_t kConexionPerdida = 335544741;

// Codes that mean the connection is gone: network read and write errors,
// connection lost, connection shut down (the engine stopped).
constexpr std::int64_t kCodigosConexionPerdida[] = {335544726, 335544727, kConexionPerdida,
                                                    335544856};
// The database file is open in another engine (an embedded program and a
// server, or two servers): isc_already_opened and the lock-file errors.
constexpr std::int64_t kCodigosEnUso[] = {335545107, 335544992};

bool contiene(const std::vector<std::int64_t>& codigos, std::int64_t c) {
    for (auto x : codigos)
        if (x == c)
            return true;
    return false;
}

}  // namespace

MensajeErrorBaseDatos ErrorBaseDatos(const std::vector<std::int64_t>& codigos,
                                     std::string_view mensajeServidor) {
    for (auto c : kCodigosConexionPerdida) {
        if (contiene(codigos, c)) {
            MensajeErrorBaseDatos m = ErrorBaseDatos(kConexionPerdida, mensajeServidor);
            m.conexionPerdida = true;
            return m;
        }
    }
    for (auto c : kCodigosEnUso) {
        if (contiene(codigos, c)) {
            return {"La Base de Datos está en uso",
                    "Otro programa o el servidor de bases de datos tiene abierto el fichero de la "
                    "Base de Datos.\nCierre ese programa, o acceda a la Base de Datos a través del "
                    "servidor.\n\n" +
                        std::string(mensajeServidor),
                    false};
        }
    }
    return ErrorBaseDatos(codigos.empty() ? 0 : codigos.front(), mensajeServidor);
}

MensajeErrorBaseDatos ErrorBaseDatos(std::int64_t codigo, std::string_view mensajeServidor) {
    // A failed read or write on the network and an attachment shut down
    // are a lost connection too.
    if (codigo == 335544726 || codigo == 335544727 || codigo == 335544856)
        codigo = 335544741;
    for (const auto& e : kTabla) {
        if (e.codigo == codigo) {
            return {e.corto, e.detalles, codigo == kClaveIncorrecta, codigo == kConexionPerdida};
        }
    }
    // The code as the 32-bit value the server sends, like Format('%x').
    char hex[9];
    std::snprintf(hex, sizeof hex, "%X", static_cast<std::uint32_t>(codigo));
    return {std::string("Se produjo el error: ") + hex + "\nPor favor, contacte con Vantor",
            std::string(mensajeServidor), false};
}

}  // namespace ledra
