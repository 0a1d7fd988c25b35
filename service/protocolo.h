#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/db/value.h"
#include "service/errores.h"

namespace ledra::service {

// Every message, both ways, is a frame: a 4-byte unsigned length in network
// byte order followed by that many bytes of UTF-8 JSON (one object).
inline constexpr std::size_t kCabeceraTrama = 4;

// Collects received bytes and cuts them into frames. A frame whose length is
// 0 or above the limit is refused with ErrorServicio(Limite or Protocolo);
// after that the stream cannot be resynchronised and the connection closes.
class LectorTramas {
  public:
    explicit LectorTramas(std::size_t tamanoMaximo) : maximo_(tamanoMaximo) {}

    void anadir(const char* datos, std::size_t n);
    // The next complete frame's body, or nothing when more bytes are needed.
    std::optional<std::string> siguiente();
    // Bytes that are still needed for the frame in progress (at least 1).
    std::size_t pendientes() const;
    bool vacio() const { return buffer_.size() == inicio_; }

  private:
    std::size_t maximo_;
    std::string buffer_;
    std::size_t inicio_ = 0;
};

// Header + body of one frame.
std::string componerTrama(std::string_view cuerpo);

// One change sent back to a provider.
struct Cambio {
    enum class Accion { Insertar, Modificar, Borrar };
    Accion accion = Accion::Insertar;
    std::vector<std::pair<std::string, db::Value>> valores;     // new values (insert, modify)
    std::vector<std::pair<std::string, db::Value>> anteriores;  // the row as read (modify, delete)
};

// A request, checked for form only (names are checked by who serves it).
struct Peticion {
    enum class Operacion { Metodo, Leer, Aplicar };
    std::string id = "null";  // the request's "id" as JSON text, echoed in the reply
    std::string clase;
    Operacion operacion = Operacion::Metodo;
    std::string metodo;                                         // Operacion::Metodo
    std::string proveedor;                                      // Operacion::Leer / Aplicar
    std::vector<std::pair<std::string, db::Value>> parametros;  // by name, in the order sent
    std::optional<std::string> textoComando;
    std::vector<Cambio> cambios;
};

// Limits applied while reading a request.
inline constexpr std::size_t kMaximoParametros = 1024;
inline constexpr std::size_t kMaximoLongitudNombre = 128;

// Reads a request from the JSON body of a frame. Throws ErrorServicio with
// TipoError::Protocolo (not JSON) or TipoError::Peticion (not a request);
// ErrorServicio::id may be recovered with idDePeticion for the reply.
Peticion analizarPeticion(std::string_view json);
// The "id" of a body as JSON text, "null" when it has none or is not JSON.
std::string idDePeticion(std::string_view json);

// Error reply. extra is appended inside the object (already JSON: ,"k":v...).
std::string respuestaError(std::string_view id, TipoError tipo, std::string_view mensaje,
                           std::int64_t codigo = 0, std::string_view extra = {});

}  // namespace ledra::service
