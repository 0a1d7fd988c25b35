/*
 * Keeps each session's database connection and the parameters given for it. GuardarParametros
 * records the parameters, GetConnection builds an unopened connection from them on first use and
 * stamps it with a fresh generation, and ConexionSesion::abrir opens it lazily. BorrarInstanciaId
 * drops only the connection, so the session's next GetConnection builds a new one from the stored
 * parameters with a new generation. Desconectar drops both the connection and the parameters.
 */
#include "service/datos_servidor.h"

#include "platform/db/error.h"
#include "service/errores.h"

namespace ledra::service {

ConexionSesion::ConexionSesion(const ParametrosConexion& p) {
    configurar(p);
}

void ConexionSesion::configurar(const ParametrosConexion& p) {
    database.setLocation(p.RutaBaseDeDatos);
    database.setParams({"USER_NAME=" + p.Usuario, "PASSWORD=" + p.Password, "lc_ctype=ISO8859_1"});
}

// Opening is lazy and a connection already open returns at once. An empty location means no
// parameters were recorded for the session, and it is reported as a BaseDatos error. A driver
// failure keeps its message and code.
void ConexionSesion::abrir() {
    if (database.isOpen())
        return;
    if (database.location().empty())
        throw ErrorServicio(TipoError::BaseDatos,
                            "No hay ninguna base de datos abierta en esta sesión: llame antes a "
                            "TSesionMetodos.AbrirBaseDeDatos");
    try {
        database.open();
    } catch (const db::Error& e) {
        throw ErrorServicio(TipoError::BaseDatos, e.what(), e.code());
    }
}

// Overwrites earlier parameters but does not reconfigure a connection already in the map. Only the
// next connection built by GetConnection uses them.
void TDatosServidor::GuardarParametros(std::int32_t sesion, ParametrosConexion p) {
    std::lock_guard guard(lock_);
    parametros_[sesion] = std::move(p);
}

std::shared_ptr<ConexionSesion> TDatosServidor::GetConnection(std::int32_t sesion) {
    std::lock_guard guard(lock_);
    auto it = ListofConnection.find(sesion);
    if (it != ListofConnection.end())
        return it->second;
    // Without stored parameters the connection gets an empty location, so its abrir throws.
    // generaciones_ increments under the lock, so each connection created gets a distinct, larger
    // number, starting at 1.
    const auto p = parametros_.find(sesion);
    auto conexion =
        std::make_shared<ConexionSesion>(p != parametros_.end() ? p->second : ParametrosConexion{});
    conexion->generacion = ++generaciones_;
    ListofConnection.emplace(sesion, conexion);
    return conexion;
}

std::shared_ptr<ConexionSesion> TDatosServidor::ConexionExistente(std::int32_t sesion) const {
    std::lock_guard guard(lock_);
    auto it = ListofConnection.find(sesion);
    return it != ListofConnection.end() ? it->second : nullptr;
}

std::shared_ptr<ConexionSesion> TDatosServidor::BorrarInstanciaId(std::int32_t sesion) {
    std::lock_guard guard(lock_);
    auto it = ListofConnection.find(sesion);
    if (it == ListofConnection.end())
        throw ErrorServicio(TipoError::Peticion, "Item not found: la sesión " +
                                                     std::to_string(sesion) +
                                                     " no tiene conexión con una base de datos");
    auto conexion = std::move(it->second);
    ListofConnection.erase(it);
    return conexion;
}

// Unlike BorrarInstanciaId, a session with no connection gets nullptr rather than an error. Its
// parameters are erased either way.
std::shared_ptr<ConexionSesion> TDatosServidor::Desconectar(std::int32_t sesion) {
    std::lock_guard guard(lock_);
    parametros_.erase(sesion);
    auto it = ListofConnection.find(sesion);
    if (it == ListofConnection.end())
        return nullptr;
    auto conexion = std::move(it->second);
    ListofConnection.erase(it);
    return conexion;
}

std::size_t TDatosServidor::conexiones() const {
    std::lock_guard guard(lock_);
    return ListofConnection.size();
}

}  // namespace ledra::service
