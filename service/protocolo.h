#pragma once

#include <atomic>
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

// The memory that the frames being received by all sessions may hold
// together. A frame reserves its length when its header arrives and gives
// it back when it has been served.
class PresupuestoTramas {
  public:
    explicit PresupuestoTramas(std::size_t maximo) : maximo_(maximo) {}
    bool reservar(std::size_t n) noexcept;
    void liberar(std::size_t n) noexcept;
    std::size_t usado() const noexcept { return usado_.load(); }
    std::size_t maximo() const noexcept { return maximo_; }

  private:
    std::atomic<std::size_t> usado_{0};
    std::size_t maximo_;
};

// One received frame's body; its reservation goes with it.
class Trama {
  public:
    Trama() = default;
    Trama(std::string cuerpo, PresupuestoTramas* presupuesto, std::size_t reservado)
        : cuerpo_(std::move(cuerpo)), presupuesto_(presupuesto), reservado_(reservado) {}
    Trama(Trama&& o) noexcept { *this = std::move(o); }
    Trama& operator=(Trama&& o) noexcept;
    ~Trama();
    const std::string& cuerpo() const { return cuerpo_; }

  private:
    std::string cuerpo_;
    PresupuestoTramas* presupuesto_ = nullptr;
    std::size_t reservado_ = 0;
};

// Cuts received bytes into frames. The body of a frame is kept once, in a
// text of exactly its length, allocated when the header has arrived. A
// frame whose length is 0 or above the limit, or that the shared budget
// cannot hold, is refused with ErrorServicio(Protocolo or Limite); after
// that the stream cannot be resynchronised and the connection closes.
class LectorTramas {
  public:
    explicit LectorTramas(std::size_t tamanoMaximo, PresupuestoTramas* presupuesto = nullptr)
        : maximo_(tamanoMaximo), presupuesto_(presupuesto) {}
    ~LectorTramas();
    LectorTramas(const LectorTramas&) = delete;
    LectorTramas& operator=(const LectorTramas&) = delete;

    // The limit for frames whose header has not arrived yet.
    void limitar(std::size_t tamanoMaximo) { maximo_ = tamanoMaximo; }
    // Takes bytes up to the end of the frame in progress and returns how
    // many it took; the caller hands the rest after taking the frame.
    std::size_t anadir(const char* datos, std::size_t n);
    // The completed frame, once.
    std::optional<Trama> siguiente();
    // True while a frame has begun and not yet arrived whole.
    bool enCurso() const { return cabeceraLeida_ > 0 && !completa_; }
    // True when a whole frame is here, or would be with `disponibles` more
    // bytes, of which the first ones are `proximos` (up to the 4 of a header,
    // fewer when fewer are known).
    bool completaCon(const unsigned char* proximos, std::size_t nProximos,
                     std::size_t disponibles) const;

  private:
    std::size_t maximo_;
    PresupuestoTramas* presupuesto_;
    unsigned char cabecera_[4] = {};
    std::size_t cabeceraLeida_ = 0;
    std::string cuerpo_;
    std::size_t esperado_ = 0;
    std::size_t reservado_ = 0;
    bool completa_ = false;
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
// Values (parameters, new and old column values) in one whole request.
inline constexpr std::size_t kMaximoValoresPeticion = 65536;

// Reads a request from the JSON body of a frame into p. Throws ErrorServicio
// with TipoError::Protocolo (not JSON) or TipoError::Peticion (not a
// request); p.id then holds the request's id if it had been read.
void analizarPeticion(std::string_view json, Peticion& p);
Peticion analizarPeticion(std::string_view json);
// The "id" of a body as JSON text, "null" when it has none or is not JSON.
std::string idDePeticion(std::string_view json);

// Error reply. extra is appended inside the object (already JSON: ,"k":v...).
std::string respuestaError(std::string_view id, TipoError tipo, std::string_view mensaje,
                           std::int64_t codigo = 0, std::string_view extra = {});

}  // namespace ledra::service
