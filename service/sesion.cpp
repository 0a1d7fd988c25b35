#include "service/sesion.h"

#include "platform/db/error.h"
#include "service/json_escritor.h"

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

std::string TSesionMetodos::AbrirBaseDeDatos(const std::string& Usuario, const std::string& Pass,
                                             const std::string& RutaBaseDatos) {
    if (!sesion_.opciones().permitirRutasLocales && esRutaLocal(RutaBaseDatos))
        throw ErrorServicio(TipoError::Peticion,
                            "The database location must name its server (SERVER:/path/file.fdb)");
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
    conexion->abrir();
    return "Executed";
}

void TSesionMetodos::BorrarInstanciaId() {
    auto conexion = sesion_.servidor().BorrarInstanciaId(sesion_.id());
    sesion_.liberarModulos();
    conexion.reset();  // the connection closes here, outside the map's lock
}

Sesion::Sesion(std::int32_t id, TDatosServidor& servidor, const OpcionesSesion& opciones)
    : id_(id), servidor_(servidor), opciones_(opciones) {}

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
    throw ErrorServicio(TipoError::Peticion, "Unknown server class " + clase);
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
                                    std::string("The parameter ") + nombre + " must be a text");
            return *v.text();
        }
    throw ErrorServicio(TipoError::Peticion, std::string("Missing parameter ") + nombre);
}

}  // namespace

std::string Sesion::atenderPeticion(const Peticion& p) {
    if (p.clase == "TSesionMetodos") {
        if (p.operacion != Peticion::Operacion::Metodo)
            throw ErrorServicio(TipoError::Peticion, "TSesionMetodos has no providers");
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
        throw ErrorServicio(TipoError::Peticion, "Unknown method TSesionMetodos." + p.metodo);
    }
    ModuloDatos& m = modulo(p.clase);
    if (p.operacion == Peticion::Operacion::Metodo)
        throw ErrorServicio(TipoError::Peticion, p.clase + " offers providers, not methods");
    if (!m.proveedor(p.proveedor))
        throw ErrorServicio(TipoError::Peticion,
                            "Unknown provider " + p.proveedor + " in " + p.clase);
    // The module takes its connection from the map on every request, so a
    // connection replaced after BorrarInstanciaId is picked up.
    m.enlazar(servidor_.GetConnection(id_));
    if (p.operacion == Peticion::Operacion::Leer)
        return m.leer(p, opciones_.tamanoMaximoMensaje);
    return m.aplicar(p);
}

std::string Sesion::atender(std::string_view cuerpo) {
    Peticion p;
    try {
        p = analizarPeticion(cuerpo);
        return atenderPeticion(p);
    } catch (const ErrorServicio& e) {
        const std::string id = p.clase.empty() ? idDePeticion(cuerpo) : p.id;
        return respuestaError(id, e.tipo(), e.what(), e.codigo());
    } catch (const db::Error& e) {
        return respuestaError(p.id, TipoError::BaseDatos, e.what(), e.code());
    } catch (const std::bad_alloc&) {
        return respuestaError(p.id, TipoError::Limite, "Out of memory");
    } catch (const std::exception& e) {
        return respuestaError(p.id, TipoError::Interno, e.what());
    }
}

}  // namespace ledra::service
