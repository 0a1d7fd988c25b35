#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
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
    // A frame, once begun, must arrive whole within this time.
    std::chrono::milliseconds tiempoMensaje{std::chrono::seconds(60)};
    // The database work of one request is cancelled after this time.
    std::chrono::milliseconds tiempoMaximoPeticion{std::chrono::minutes(10)};
    // The memory that frames being received may hold across all sessions.
    std::size_t memoriaMensajes = std::size_t{256} << 20;
    OpcionesSesion sesion;
};

// Frames of a session without an open database are at most this long.
inline constexpr std::size_t kMaximoMensajeSinBaseDatos = 64 * 1024;

// The TCP server (DSServer1 with its transport): one thread and one session
// per client connection. Start listens; Stop stops listening and ends every
// connection, waiting for their threads. A watcher thread cancels the
// database work of a request whose client has gone or that has run longer
// than the limit.
class DSServer {
  public:
    DSServer(TDatosServidor& datos, OpcionesServidor opciones);
    ~DSServer();
    DSServer(const DSServer&) = delete;
    DSServer& operator=(const DSServer&) = delete;

    // Throws std::runtime_error when the address cannot be bound.
    void Start();
    void Stop();
    bool activo() const { return escucha_ >= 0; }
    // The port actually listened on (useful with port 0).
    std::uint16_t puerto() const { return puertoReal_; }
    std::size_t sesionesActivas() const;

  private:
    struct Conexion;
    void aceptar();
    void atender(Conexion& c);
    void recoger(bool todas);
    void vigilar();
    void hacerSitio();

    TDatosServidor& datos_;
    OpcionesServidor opciones_;
    int escucha_ = -1;
    int despertar_[2] = {-1, -1};  // a pipe that wakes the accepting thread
    std::uint16_t puertoReal_ = 0;
    std::thread aceptador_;
    mutable std::mutex lock_;
    std::list<std::unique_ptr<Conexion>> conexiones_;
    std::atomic<std::int32_t> siguienteId_{0};
    PresupuestoTramas presupuesto_;
    std::thread vigilante_;
    std::mutex lockVigilante_;
    std::condition_variable despertarVigilante_;
    bool pararVigilante_ = false;
};

}  // namespace ledra::service
