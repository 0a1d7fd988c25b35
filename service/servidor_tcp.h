#pragma once

#include <atomic>
#include <chrono>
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
    unsigned maximoSesiones = 256;
    std::chrono::milliseconds tiempoInactividad{std::chrono::minutes(30)};
    OpcionesSesion sesion;
};

// The TCP server (DSServer1 with its transport): one thread and one session
// per client connection. Start listens; Stop stops listening and ends every
// connection, waiting for their threads.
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

    TDatosServidor& datos_;
    OpcionesServidor opciones_;
    int escucha_ = -1;
    int despertar_[2] = {-1, -1};  // a pipe that wakes the accepting thread
    std::uint16_t puertoReal_ = 0;
    std::thread aceptador_;
    mutable std::mutex lock_;
    std::list<std::unique_ptr<Conexion>> conexiones_;
    std::atomic<std::int32_t> siguienteId_{0};
};

}  // namespace ledra::service
