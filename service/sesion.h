#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "service/datos_servidor.h"
#include "service/modulo_datos.h"
#include "service/protocolo.h"

namespace ledra::service {

// What a session needs to know about the service's settings.
struct OpcionesSesion {
    std::size_t tamanoMaximoMensaje = 16u << 20;
    // Database locations without a server (a plain path) open the file with
    // the embedded engine, which checks no login: refused unless allowed.
    bool permitirRutasLocales = false;
    // How long the database work of one request may take, for the message
    // that tells a client its request was cancelled.
    std::chrono::milliseconds tiempoMaximoPeticion{std::chrono::minutes(10)};
};

class Sesion;

// Why the database work of a request was cancelled from outside.
enum class MotivoCancelacion { Ninguno, ClienteDesconectado, TiempoMaximo };

// Told when a request starts working on its session's database connection
// and when it is done with it, so that the work can be cancelled from
// another thread in between.
class ObservadorPeticion {
  public:
    virtual void trabajando(db::Database& bd) noexcept = 0;
    // Returns why the work was cancelled, if it was.
    virtual MotivoCancelacion terminado() noexcept = 0;

  protected:
    ~ObservadorPeticion() = default;
};

// The session methods. Holds no data of its own.
class TSesionMetodos {
  public:
    explicit TSesionMetodos(Sesion& sesion) : sesion_(sesion) {}
    std::string AbrirBaseDeDatos(const std::string& Usuario, const std::string& Pass,
                                 const std::string& RutaBaseDatos);
    void BorrarInstanciaId();

  private:
    Sesion& sesion_;
};

// One client session: one per TCP connection, served on that connection's
// thread. Holds the instances of the server classes that the session has
// used; they are created on first use and go with the session.
class Sesion {
  public:
    // par: the client's address, for the log. observador may be null.
    Sesion(std::int32_t id, TDatosServidor& servidor, const OpcionesSesion& opciones,
           std::string par = {}, ObservadorPeticion* observador = nullptr);
    ~Sesion();
    Sesion(const Sesion&) = delete;
    Sesion& operator=(const Sesion&) = delete;

    std::int32_t id() const { return id_; }
    TDatosServidor& servidor() { return servidor_; }
    const OpcionesSesion& opciones() const { return opciones_; }
    const std::string& par() const { return par_; }
    // True while the session has its database open.
    bool conBaseDatos() const;

    // Serves one request body and returns the reply body. Never throws.
    std::string atender(std::string_view cuerpo);

    // Drops the handles the module instances hold on the session's connection.
    void liberarModulos() noexcept;
    // Drops the module instances' prepared statements (an idle session's
    // memory). Only while no request is being served.
    void soltarSentencias() noexcept;

  private:
    std::string atenderPeticion(const Peticion& p);
    ModuloDatos& modulo(const std::string& clase);
    MotivoCancelacion terminarTrabajo() noexcept;

    std::int32_t id_;
    TDatosServidor& servidor_;
    OpcionesSesion opciones_;
    std::string par_;
    ObservadorPeticion* observador_;
    db::Database* trabajando_ = nullptr;  // the connection the current request works on
    std::unique_ptr<TSesionMetodos> sesionMetodos_;
    std::unique_ptr<TDatosComunes> datosComunes_;
    std::unique_ptr<TDatosPlan> datosPlan_;
};

// True when a location names no server: "/path", "C:\\path", "file.fdb".
bool esRutaLocal(std::string_view ruta) noexcept;

}  // namespace ledra::service
