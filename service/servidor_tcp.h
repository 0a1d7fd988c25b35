#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "service/datos_servidor.h"
#include "service/sesion.h"

namespace ledra::service {

struct OpcionesServidor {
    std::string direccion = "0.0.0.0";  // address to listen on
    std::uint16_t puerto = 216;         // 0: any free port (see puerto())
    // A quarter of the places is kept for sessions that have opened a
    // database: past the rest, the oldest connection without one is closed
    // to make room for a new connection.
    unsigned maximoSesiones = 256;
    // Counted from the last complete request.
    std::chrono::milliseconds tiempoInactividad{std::chrono::minutes(30)};
    // A connection that has no database open for this long is closed (counted
    // from the connection, or from BorrarInstanciaId).
    std::chrono::milliseconds tiempoSinBaseDatos{std::chrono::seconds(30)};
    // A frame, once begun, must arrive whole within this time; a reply must
    // be taken by the client within it too.
    std::chrono::milliseconds tiempoMensaje{std::chrono::seconds(60)};
    // The database work of one request is cancelled after this time.
    std::chrono::milliseconds tiempoMaximoPeticion{std::chrono::minutes(10)};
    // A session without requests for this long lets go of its prepared
    // statements (and the client library's buffers of their rows); its next
    // request prepares again what it needs.
    std::chrono::milliseconds tiempoSentenciasOciosas{std::chrono::seconds(30)};
    // The memory that frames being received may hold across all sessions.
    std::size_t memoriaMensajes = std::size_t{256} << 20;
    // Threads that serve requests (database calls); idle sessions need none.
    unsigned hilosTrabajo = 16;
    OpcionesSesion sesion;
};

// Frames of a session without an open database are at most this long.
inline constexpr std::size_t kMaximoMensajeSinBaseDatos = 64 * 1024;

// The TCP server (DSServer1 with its transport). A bounded pool of worker
// threads waits on every connection at once (epoll, one-shot): the worker
// that a connection's input wakes cuts the frames, serves them one at a time
// and in order, sends the replies and arms the connection again, so that a
// request costs one thread hand-off and an idle session holds no thread. A
// loop thread accepts connections, hears of clients that hang up, closes
// connections past their deadlines and cancels the database work of a
// request whose client has gone or that has run longer than the limit.
// Start listens; Stop stops listening and ends every connection.
class DSServer {
  public:
    DSServer(TDatosServidor& datos, OpcionesServidor opciones);
    ~DSServer();
    DSServer(const DSServer&) = delete;
    DSServer& operator=(const DSServer&) = delete;

    // Throws std::runtime_error when the address cannot be bound.
    void Start();
    void Stop();
    bool activo() const { return bucle_ != nullptr; }
    // The port actually listened on (useful with port 0).
    std::uint16_t puerto() const { return puertoReal_; }
    std::size_t sesionesActivas() const { return activas_.load(); }

  private:
    class Bucle;

    TDatosServidor& datos_;
    OpcionesServidor opciones_;
    std::uint16_t puertoReal_ = 0;
    std::atomic<std::size_t> activas_{0};
    std::unique_ptr<Bucle> bucle_;
};

}  // namespace ledra::service
