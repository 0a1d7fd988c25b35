#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/db/database.h"

namespace ledra::service {

// The connection parameters a session's client gave to AbrirBaseDeDatos.
struct ParametrosConexion {
    std::string RutaBaseDeDatos;
    std::string Usuario;
    std::string Password;
};

// One session's database connection. Only the thread of the session that
// owns it uses it; the map only hands it over.
struct ConexionSesion {
    explicit ConexionSesion(const ParametrosConexion& p);
    // Takes new parameters; only while the connection is closed.
    void configurar(const ParametrosConexion& p);
    // Opens the connection unless it is open. Throws ErrorServicio(BaseDatos)
    // with the server's error, or when no database was named at all.
    void abrir();
    db::Database database;
    // Changes whenever a session gets a new connection, so that module
    // instances notice that their prepared statements belong to another one.
    std::uint64_t generacion = 0;
};

// The process-wide map from session id to the session's database connection
// (ListofConnection) and the connection parameters of every session. Every
// lookup, insertion and removal takes the one lock that guards it.
class TDatosServidor {
  public:
    TDatosServidor() = default;
    TDatosServidor(const TDatosServidor&) = delete;
    TDatosServidor& operator=(const TDatosServidor&) = delete;

    // Records the parameters that the session's next new connection uses.
    void GuardarParametros(std::int32_t sesion, ParametrosConexion p);
    // The session's connection; a new, unopened one made from the session's
    // parameters when the map has none. Lookup and creation are one step
    // under the lock.
    std::shared_ptr<ConexionSesion> GetConnection(std::int32_t sesion);
    // The session's connection if it has one (never creates one).
    std::shared_ptr<ConexionSesion> ConexionExistente(std::int32_t sesion) const;
    // Removes the session's connection from the map and returns it so the
    // caller can close it after releasing what was bound to it. Throws
    // ErrorServicio when the session has no connection.
    std::shared_ptr<ConexionSesion> BorrarInstanciaId(std::int32_t sesion);
    // The session ended: its connection and its parameters go.
    std::shared_ptr<ConexionSesion> Desconectar(std::int32_t sesion);

    std::size_t conexiones() const;

  private:
    mutable std::mutex lock_;
    std::unordered_map<std::int32_t, std::shared_ptr<ConexionSesion>> ListofConnection;
    std::unordered_map<std::int32_t, ParametrosConexion> parametros_;
    std::uint64_t generaciones_ = 0;
};

}  // namespace ledra::service
