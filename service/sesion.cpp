#include "service/sesion.h"

#include "platform/db/error.h"
#include "platform/db/login.h"
#include "service/json_escritor.h"
#include "service/registro_log.h"

namespace ledra::service {

bool esRutaLocal(std::string_view ruta) noexcept {
    const auto dosPuntos = ruta.find(':');
    if (dosPuntos == std::string_view::npos)
        return true;
    // "C:\..." is a drive letter, not a server; a server part never holds "/" or "\"
    // except in its "host/port" form.
    if (dosPuntos <= 1)
        return true;
    const std::string_view servidor = ruta.substr(0, dosPuntos);
    return servidor.find('\\') != std::string_view::npos || servidor.front() == '/';
}

namespace {

// A client's text for the log, at most 256 bytes of it: a location may be as
// long as a frame.
std::string recortadoParaLog(const std::string& texto) {
    constexpr std::size_t kMaximo = 256;
    if (texto.size() <= kMaximo)
        return texto;
    return texto.substr(0, kMaximo) + "... (" + std::to_string(texto.size()) + " bytes)";
}

}  // namespace

std::string TSesionMetodos::AbrirBaseDeDatos(const std::string& Usuario, const std::string& Pass,
                                             const std::string& RutaBaseDatos) {
    // What reaches the server's login is checked first: some names stop the
    // database server itself, and an empty one would make the client library
    // take a login from the service's own environment.
    std::optional<std::string> rechazo = db::invalidLogin(Usuario, Pass);
    if (!rechazo && Usuario.empty())
        rechazo = "Falta el nombre de usuario";
    if (rechazo) {
        escribirLog(Nivel::Aviso, "Sesión " + std::to_string(sesion_.id()) +
                                      ": inicio de sesión rechazado desde " + sesion_.par() + ": " +
                                      *rechazo);
        throw ErrorServicio(TipoError::Peticion, *rechazo);
    }
    if (!sesion_.opciones().permitirRutasLocales && esRutaLocal(RutaBaseDatos))
        throw ErrorServicio(TipoError::Peticion,
                            "La ubicación de la base de datos debe nombrar su servidor "
                            "(SERVIDOR:/ruta/fichero.fdb)");
    ParametrosConexion p{RutaBaseDatos, Usuario, Pass};
    TDatosServidor& servidor = sesion_.servidor();
    servidor.GuardarParametros(sesion_.id(), p);
    auto conexion = servidor.GetConnection(sesion_.id());
    // An open connection stays as it is until BorrarInstanciaId; one that
    // never opened (a failed attempt, or a provider used before this call)
    // takes the parameters just given.
    if (!conexion->database.isOpen()) {
        sesion_.liberarModulos();
        conexion->configurar(p);
    }
    try {
        conexion->abrir();
    } catch (const ErrorServicio& e) {
        // The login and where it came from, never the password.
        escribirLog(Nivel::Aviso, "Sesión " + std::to_string(sesion_.id()) + ": no se pudo abrir " +
                                      recortadoParaLog(RutaBaseDatos) + " como \"" + Usuario +
                                      "\" desde " + sesion_.par() + ": " + e.what());
        throw;
    }
    return "Executed";
}

void TSesionMetodos::BorrarInstanciaId() {
    auto conexion = sesion_.servidor().BorrarInstanciaId(sesion_.id());
    sesion_.liberarModulos();
    conexion.reset();  // the connection closes here, outside the map's lock
}

Sesion::Sesion(std::int32_t id, TDatosServidor& servidor, const OpcionesSesion& opciones,
               std::string par, ObservadorPeticion* observador)
    : id_(id),
      servidor_(servidor),
      opciones_(opciones),
      par_(std::move(par)),
      observador_(observador) {}

bool Sesion::conBaseDatos() const {
    const auto c = servidor_.ConexionExistente(id_);
    return c && c->database.isOpen();
}

Sesion::~Sesion() {
    liberarModulos();
    datosComunes_.reset();
    datosPlan_.reset();
    auto conexion = servidor_.Desconectar(id_);
    conexion.reset();
}

void Sesion::liberarModulos() noexcept {
    if (datosComunes_)
        datosComunes_->liberar();
    if (datosPlan_)
        datosPlan_->liberar();
}

void Sesion::soltarSentencias() noexcept {
    if (datosComunes_)
        datosComunes_->soltarSentencias();
    if (datosPlan_)
        datosPlan_->soltarSentencias();
}

ModuloDatos& Sesion::modulo(const std::string& clase) {
    if (clase == "TDatosComunes") {
        if (!datosComunes_)
            datosComunes_ = std::make_unique<TDatosComunes>();
        return *datosComunes_;
    }
    if (clase == "TDatosPlan") {
        if (!datosPlan_)
            datosPlan_ = std::make_unique<TDatosPlan>();
        return *datosPlan_;
    }
    throw ErrorServicio(TipoError::Peticion, "Clase de servidor desconocida: " + clase);
}

namespace {

// A method parameter by name, or by position when the request gave an array.
std::string parametro(const Peticion& p, const char* nombre, std::size_t posicion) {
    const std::string porPosicion = "#" + std::to_string(posicion);
    for (const auto& [n, v] : p.parametros)
        if (n == nombre || n == porPosicion) {
            if (v.isNull())
                return {};
            if (!v.text())
                throw ErrorServicio(TipoError::Peticion,
                                    std::string("El parámetro ") + nombre + " debe ser un texto");
            return *v.text();
        }
    throw ErrorServicio(TipoError::Peticion, std::string("Falta el parámetro ") + nombre);
}

}  // namespace

std::string Sesion::atenderPeticion(const Peticion& p) {
    if (p.clase == "TSesionMetodos") {
        if (p.operacion != Peticion::Operacion::Metodo)
            throw ErrorServicio(TipoError::Peticion, "TSesionMetodos no tiene proveedores");
        if (!sesionMetodos_)
            sesionMetodos_ = std::make_unique<TSesionMetodos>(*this);
        if (p.metodo == "AbrirBaseDeDatos") {
            const std::string r = sesionMetodos_->AbrirBaseDeDatos(
                parametro(p, "Usuario", 0), parametro(p, "Pass", 1),
                parametro(p, "RutaBaseDatos", 2));
            EscritorJson w;
            w.crudo("{\"id\":").crudo(p.id).crudo(",\"ok\":true,\"result\":").cadena(r).crudo("}");
            return std::move(w.texto());
        }
        if (p.metodo == "BorrarInstanciaId") {
            sesionMetodos_->BorrarInstanciaId();
            return "{\"id\":" + p.id + ",\"ok\":true,\"result\":null}";
        }
        throw ErrorServicio(TipoError::Peticion, "Método desconocido: TSesionMetodos." + p.metodo);
    }
    ModuloDatos& m = modulo(p.clase);
    if (p.operacion == Peticion::Operacion::Metodo)
        throw ErrorServicio(TipoError::Peticion, p.clase + " ofrece proveedores, no métodos");
    if (!m.proveedor(p.proveedor))
        throw ErrorServicio(TipoError::Peticion,
                            "Proveedor desconocido: " + p.proveedor + " en " + p.clase);
    // The module takes its connection from the map on every request, so a
    // connection replaced after BorrarInstanciaId is picked up.
    auto conexion = servidor_.GetConnection(id_);
    m.enlazar(conexion);
    // From here the request's work on the database may be cancelled from
    // outside; terminarTrabajo ends that before anything else uses it.
    trabajando_ = &conexion->database;
    if (observador_)
        observador_->trabajando(conexion->database);
    if (p.operacion == Peticion::Operacion::Leer)
        return m.leer(p, opciones_.tamanoMaximoMensaje);
    return m.aplicar(p);
}

MotivoCancelacion Sesion::terminarTrabajo() noexcept {
    if (!trabajando_)
        return MotivoCancelacion::Ninguno;
    db::Database* bd = trabajando_;
    trabajando_ = nullptr;
    const MotivoCancelacion m = observador_ ? observador_->terminado() : MotivoCancelacion::Ninguno;
    // A cancellation that arrived after the last call of the request would
    // stop the next one: a ping takes it.
    if (m != MotivoCancelacion::Ninguno)
        bd->ping();
    return m;
}

namespace {

constexpr std::int64_t kIscCancelada = 335544794;  // isc_cancelled

}  // namespace

std::string Sesion::atender(std::string_view cuerpo) {
    Peticion p;
    auto error = [&](TipoError tipo, const std::string& mensaje, std::int64_t codigo) {
        const MotivoCancelacion m = terminarTrabajo();
        if (m == MotivoCancelacion::TiempoMaximo && codigo == kIscCancelada)
            return respuestaError(
                p.id, TipoError::Limite,
                "La petición se canceló al superar el tiempo máximo de " +
                    std::to_string(opciones_.tiempoMaximoPeticion.count() / 1000) + " s");
        return respuestaError(p.id, tipo, mensaje, codigo);
    };
    try {
        analizarPeticion(cuerpo, p);
        std::string r = atenderPeticion(p);
        terminarTrabajo();
        return r;
    } catch (const ErrorServicio& e) {
        return error(e.tipo(), e.what(), e.codigo());
    } catch (const db::Error& e) {
        return error(TipoError::BaseDatos, e.what(), e.code());
    } catch (const std::bad_alloc&) {
        return error(TipoError::Limite, "Sin memoria", 0);
    } catch (const std::exception& e) {
        return error(TipoError::Interno, e.what(), 0);
    }
}

}  // namespace ledra::service
