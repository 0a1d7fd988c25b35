/*
 * Cuts incoming bytes into length-prefixed frames, builds outgoing ones and turns a frame's JSON
 * body into a Peticion. LectorTramas collects each frame's body and takes its length from the
 * shared PresupuestoTramas when the header arrives. It hands the body on as a Trama, which gives
 * the reservation back when destroyed. LectorPeticion walks the body with LectorJson, counting
 * every value against kMaximoValoresPeticion, and refuses a malformed request with ErrorServicio.
 * respuestaError writes the error reply around an id that is already JSON text, which idDePeticion
 * can recover even when full parsing failed.
 */
#include "service/protocolo.h"

#include <algorithm>
#include <cmath>

#include "service/json_escritor.h"
#include "service/json_lector.h"

namespace ledra::service {

// The word returned here is what error replies carry as "kind"; Interno, and any value outside the
// listed cases, falls through to "internal".
const char* nombreTipoError(TipoError tipo) noexcept {
    switch (tipo) {
        case TipoError::Protocolo:
            return "protocol";
        case TipoError::Peticion:
            return "request";
        case TipoError::BaseDatos:
            return "database";
        case TipoError::Conflicto:
            return "conflict";
        case TipoError::Limite:
            return "limit";
        case TipoError::Interno:
            break;
    }
    return "internal";
}

// Compare-and-swap loop: the reservation is taken only if the total stays within maximo_. The test
// is written as actual > maximo_ - n so that actual + n never overflows. Example: maximo_ 100,
// actual 70, n 40 gives 70 > 60, so it is refused. A failed exchange reloads actual and the test
// runs again.
bool PresupuestoTramas::reservar(std::size_t n) noexcept {
    std::size_t actual = usado_.load();
    do {
        if (n > maximo_ || actual > maximo_ - n)
            return false;
    } while (!usado_.compare_exchange_weak(actual, actual + n));
    return true;
}

// Nothing is checked here, so callers must give back exactly the amount they reserved.
void PresupuestoTramas::liberar(std::size_t n) noexcept {
    usado_.fetch_sub(n);
}

// The target's own reservation is released before it takes over the source's, and the source is
// zeroed so that its destructor releases nothing. The move constructor relies on this: it starts
// with a null budget, so nothing is released twice.
Trama& Trama::operator=(Trama&& o) noexcept {
    if (this != &o) {
        if (presupuesto_)
            presupuesto_->liberar(reservado_);
        cuerpo_ = std::move(o.cuerpo_);
        presupuesto_ = o.presupuesto_;
        reservado_ = o.reservado_;
        o.presupuesto_ = nullptr;
        o.reservado_ = 0;
    }
    return *this;
}

// The budget stays held for as long as the frame lives, until it has been served.
Trama::~Trama() {
    if (presupuesto_)
        presupuesto_->liberar(reservado_);
}

// A frame still in progress when the reader goes away returns its reservation here. After
// siguiente, reservado_ is 0, so nothing is released twice.
LectorTramas::~LectorTramas() {
    if (presupuesto_)
        presupuesto_->liberar(reservado_);
}

// esperado_ == 0 means the header has not been decoded yet; that marker is sound because a zero
// length is refused. The length is big-endian: header bytes 00 00 01 00 give 256.
std::size_t LectorTramas::anadir(const char* datos, std::size_t n) {
    if (completa_)
        return 0;  // the finished frame must be taken first
    std::size_t usados = 0;
    // The header may arrive split across several calls; each byte is kept until all four are here.
    while (cabeceraLeida_ < kCabeceraTrama && usados < n)
        cabecera_[cabeceraLeida_++] = static_cast<unsigned char>(datos[usados++]);
    // The header is still partial: every byte given was consumed, and there is no body yet.
    if (cabeceraLeida_ < kCabeceraTrama)
        return usados;
    if (esperado_ == 0) {
        const std::uint32_t largo = static_cast<std::uint32_t>(cabecera_[0]) << 24 |
                                    static_cast<std::uint32_t>(cabecera_[1]) << 16 |
                                    static_cast<std::uint32_t>(cabecera_[2]) << 8 |
                                    static_cast<std::uint32_t>(cabecera_[3]);
        if (largo == 0)
            throw ErrorServicio(TipoError::Protocolo, "Mensaje vacío");
        // maximo_ is read only at this point, so limitar changes the limit only for frames whose
        // header has not yet been decoded.
        if (largo > maximo_)
            throw ErrorServicio(TipoError::Limite, "El mensaje de " + std::to_string(largo) +
                                                       " bytes supera el límite de " +
                                                       std::to_string(maximo_) + " bytes");
        // The reservation is taken before any memory is allocated. When it is refused, the header
        // stays consumed, and the stream cannot go on.
        if (presupuesto_) {
            if (!presupuesto_->reservar(largo))
                throw ErrorServicio(TipoError::Limite,
                                    "El servicio no admite más mensajes en curso por ahora: "
                                    "vuelva a intentarlo más tarde");
            reservado_ = largo;
        }
        esperado_ = largo;
        cuerpo_.reserve(largo);
    }
    // Only bytes up to the end of this frame are taken, and the rest is left to the caller.
    // Example: esperado_ 10, 6 bytes held and 8 offered with the header done gives tomar 4, and 4
    // is returned.
    const std::size_t tomar = std::min(n - usados, esperado_ - cuerpo_.size());
    cuerpo_.append(datos + usados, tomar);
    usados += tomar;
    // Once the frame is complete, further anadir calls return 0 until siguiente takes the frame.
    completa_ = cuerpo_.size() == esperado_;
    return usados;
}

// This check changes no state: it joins the header bytes held so far with the first known upcoming
// bytes in a local copy. disponibles includes the header bytes still to come, so only disponibles
// - usados counts toward the body.
bool LectorTramas::completaCon(const unsigned char* proximos, std::size_t nProximos,
                               std::size_t disponibles) const {
    if (completa_)
        return true;
    // The header is already decoded, so every available byte is body.
    if (esperado_ > 0)
        return cuerpo_.size() + disponibles >= esperado_;
    unsigned char cabecera[kCabeceraTrama];
    std::size_t leida = 0;
    for (; leida < cabeceraLeida_; ++leida)
        cabecera[leida] = cabecera_[leida];
    std::size_t usados = 0;
    while (leida < kCabeceraTrama && usados < std::min(nProximos, disponibles))
        cabecera[leida++] = proximos[usados++];
    if (leida < kCabeceraTrama)
        return false;
    const std::size_t largo =
        static_cast<std::size_t>(cabecera[0]) << 24 | static_cast<std::size_t>(cabecera[1]) << 16 |
        static_cast<std::size_t>(cabecera[2]) << 8 | static_cast<std::size_t>(cabecera[3]);
    // A zero length answers false because anadir would refuse that frame anyway.
    return largo > 0 && disponibles - usados >= largo;
}

std::optional<Trama> LectorTramas::siguiente() {
    if (!completa_)
        return std::nullopt;
    // The body and the reservation move into the Trama together. reservado_ is then cleared so
    // that the reader's destructor cannot release the same bytes again.
    Trama t(std::move(cuerpo_), presupuesto_, reservado_);
    // A moved-from string is reset to a known empty state before the next frame is appended to it.
    cuerpo_ = std::string();
    reservado_ = 0;
    esperado_ = 0;
    cabeceraLeida_ = 0;
    completa_ = false;
    return t;
}

// The length goes first, most significant byte first: a 300-byte body starts with 00 00 01 2C.
std::string componerTrama(std::string_view cuerpo) {
    const auto n = static_cast<std::uint32_t>(cuerpo.size());
    std::string t;
    t.reserve(kCabeceraTrama + cuerpo.size());
    t += static_cast<char>(n >> 24 & 0xFF);
    t += static_cast<char>(n >> 16 & 0xFF);
    t += static_cast<char>(n >> 8 & 0xFF);
    t += static_cast<char>(n & 0xFF);
    t += cuerpo;
    return t;
}

namespace {

// Every form error in a request is reported as TipoError::Peticion.
[[noreturn]] void mala(const std::string& mensaje) {
    throw ErrorServicio(TipoError::Peticion, mensaje);
}

// Characters of a valid UTF-8 text (bytes that do not continue one).
std::size_t caracteresUtf8(std::string_view s) {
    // Only bytes that are not of the form 10xxxxxx are counted, so "é" (C3 A9) counts as one
    // character.
    return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0u) != 0x80u;
    }));
}

// This limit counts bytes, not characters, unlike the one on "id".
std::string nombre(std::string n, const char* que) {
    if (n.empty() || n.size() > kMaximoLongitudNombre)
        mala(std::string("Nombre de ") + que + " no válido");
    return n;
}

std::string texto(LectorJson& j, const char* que) {
    if (j.siguiente() != LectorJson::Tipo::Texto)
        mala(std::string("\"") + que + "\" debe ser un texto");
    return j.texto();
}

// Reads a request, counting the values it holds against the request's limit.
class LectorPeticion {
  public:
    explicit LectorPeticion(std::string_view json) : j_(json) {}

    // A JSON value as a database value: integers stay exact, numbers that
    // are whole and safely held by a double become integers, texts stay
    // texts, true/false become 1/0.
    db::Value valor(const std::string& nombre) {
        // The count covers the whole request, nulls and each positional parameter included.
        if (++valores_ > kMaximoValoresPeticion)
            throw ErrorServicio(TipoError::Limite, "La petición lleva demasiados valores");
        switch (j_.siguiente()) {
            case LectorJson::Tipo::Nulo:
                j_.nulo();
                return {};
            case LectorJson::Tipo::Logico:
                return j_.logico() ? 1 : 0;
            case LectorJson::Tipo::Numero: {
                std::int64_t i = 0;
                double d = 0;
                if (j_.numero(i, d))
                    return static_cast<long long>(i);
                // Doubles within 2^53 in magnitude convert exactly. So 3.0 becomes 3, while 2.5
                // and 1e20 stay doubles.
                if (d == std::floor(d) && std::fabs(d) <= 9007199254740992.0)
                    return static_cast<long long>(d);
                return d;
            }
            case LectorJson::Tipo::Texto:
                return j_.texto();
            case LectorJson::Tipo::Arreglo:
            case LectorJson::Tipo::Objeto:
                break;
        }
        // Arrays and objects end up here. mala never returns, so no value is needed after it.
        mala("El valor de " + nombre + " debe ser null, un número, true/false o un texto");
    }

    std::vector<std::pair<std::string, db::Value>> valores(const char* que) {
        std::vector<std::pair<std::string, db::Value>> out;
        const auto t = j_.siguiente();
        // A null list is taken as an empty one, just like a missing member.
        if (t == LectorJson::Tipo::Nulo) {
            j_.nulo();
            return out;
        }
        if (t != LectorJson::Tipo::Objeto)
            mala(std::string("\"") + que + "\" debe ser un objeto");
        j_.objeto([&](std::string&& n) {
            // The limit is checked before the value is read, so at most kMaximoParametros distinct
            // entries are kept.
            if (out.size() >= kMaximoParametros)
                throw ErrorServicio(TipoError::Limite,
                                    std::string("Demasiadas entradas en \"") + que + "\"");
            std::string clave = nombre(std::move(n), "columna o parámetro");
            db::Value v = valor(clave);
            // A repeated name keeps its last value.
            for (auto& [k, anterior] : out)
                if (k == clave) {
                    // The value is replaced in place, so the name keeps the position of its first
                    // appearance.
                    anterior = std::move(v);
                    return;
                }
            out.emplace_back(std::move(clave), std::move(v));
        });
        return out;
    }

    Cambio cambio() {
        if (j_.siguiente() != LectorJson::Tipo::Objeto)
            mala("Cada cambio debe ser un objeto");
        Cambio c;
        std::optional<std::string> accion;
        // Members can come in any order, and unknown ones are skipped. The checks below run only
        // once the whole object has been read.
        j_.objeto([&](std::string&& n) {
            if (n == "action")
                accion = texto(j_, "action");
            else if (n == "values")
                c.valores = valores("values");
            else if (n == "old")
                c.anteriores = valores("old");
            else
                j_.saltar();
        });
        if (!accion)
            mala("\"action\" debe ser un texto");
        if (*accion == "insert")
            c.accion = Cambio::Accion::Insertar;
        else if (*accion == "modify")
            c.accion = Cambio::Accion::Modificar;
        else if (*accion == "delete")
            c.accion = Cambio::Accion::Borrar;
        else
            mala("Acción desconocida \"" + *accion + "\"");
        // A modify with no "values" is not refused here; only insert requires them.
        if (c.accion == Cambio::Accion::Insertar && c.valores.empty())
            mala("Un alta necesita \"values\"");
        if (c.accion != Cambio::Accion::Insertar && c.anteriores.empty())
            mala("Una modificación o una baja necesita \"old\", la fila tal como se leyó");
        return c;
    }

    // The request's "id" as JSON text: a number, a text of at most
    // kMaximoLongitudNombre characters, or null. Anything else is refused
    // (the reply then carries a null id), never silently dropped.
    std::string id() {
        // The id is written again through EscritorJson rather than copied raw, so the echoed text
        // is always well-formed JSON.
        EscritorJson w;
        switch (j_.siguiente()) {
            case LectorJson::Tipo::Texto: {
                const std::string s = j_.texto();
                // Unlike names, the id's limit counts UTF-8 characters.
                if (caracteresUtf8(s) > kMaximoLongitudNombre)
                    mala("\"id\" admite como mucho " + std::to_string(kMaximoLongitudNombre) +
                         " caracteres");
                w.cadena(s);
                break;
            }
            case LectorJson::Tipo::Numero: {
                std::int64_t i = 0;
                double d = 0;
                if (j_.numero(i, d))
                    w.entero(i);
                else
                    w.real(d);
                break;
            }
            case LectorJson::Tipo::Nulo:
                j_.nulo();
                w.nulo();
                break;
            default:
                j_.saltar();
                mala("\"id\" debe ser un número o un texto");
        }
        return std::move(w.texto());
    }

    // Each field is stored as soon as it is read, so p.id is already set if a later member or
    // check throws. A repeated member overrides the earlier one.
    void leer(Peticion& p) {
        if (j_.siguiente() != LectorJson::Tipo::Objeto)
            throw ErrorServicio(TipoError::Protocolo, "El mensaje debe ser un objeto JSON");
        std::optional<std::string> clase, metodo, proveedor, operacion;
        bool paramsArreglo = false, hayCambios = false;
        j_.objeto([&](std::string&& n) {
            if (n == "id") {
                p.id = id();
            } else if (n == "class") {
                clase = texto(j_, "class");
            } else if (n == "method") {
                metodo = texto(j_, "method");
            } else if (n == "provider") {
                proveedor = texto(j_, "provider");
            } else if (n == "operation") {
                operacion = texto(j_, "operation");
            } else if (n == "params") {
                p.parametros.clear();
                if (j_.siguiente() == LectorJson::Tipo::Arreglo) {
                    // Parameters given by position take the method's names later.
                    paramsArreglo = true;
                    j_.arreglo([&](std::size_t i) {
                        if (i >= kMaximoParametros)
                            throw ErrorServicio(TipoError::Limite, "Demasiados parámetros");
                        // Positional parameters get the names "#0", "#1" and so on, in the order
                        // given.
                        p.parametros.emplace_back("#" + std::to_string(i), valor("parameter"));
                    });
                } else {
                    paramsArreglo = false;
                    p.parametros = valores("params");
                }
            } else if (n == "commandText") {
                // Both null and an empty text leave the request with no command text.
                if (j_.siguiente() == LectorJson::Tipo::Nulo) {
                    j_.nulo();
                    p.textoComando.reset();
                } else {
                    p.textoComando = texto(j_, "commandText");
                    if (p.textoComando->empty())
                        p.textoComando.reset();
                }
            } else if (n == "changes") {
                // An empty list still counts as present, so an apply with zero changes passes the
                // check below.
                hayCambios = true;
                p.cambios.clear();
                if (j_.siguiente() != LectorJson::Tipo::Arreglo)
                    mala("\"changes\" debe ser una lista");
                j_.arreglo([&](std::size_t i) {
                    if (i >= kMaximoParametros)
                        throw ErrorServicio(TipoError::Limite,
                                            "Demasiados cambios en una petición");
                    p.cambios.push_back(cambio());
                });
            } else {
                j_.saltar();  // unknown members are ignored, never kept
            }
        });
        j_.fin();

        if (!clase)
            mala("\"class\" debe ser un texto");
        p.clase = nombre(std::move(*clase), "clase");
        // Exactly one of "method" and "provider" must be present.
        if (metodo.has_value() == proveedor.has_value())
            mala("Una petición nombra un \"method\" o un \"provider\"");
        // A method request ignores "operation" and "changes".
        if (metodo) {
            p.operacion = Peticion::Operacion::Metodo;
            p.metodo = nombre(std::move(*metodo), "método");
            return;
        }
        // Positional parameters are accepted only for methods; providers bind theirs by name.
        if (paramsArreglo)
            mala("\"params\" debe ser un objeto");
        p.proveedor = nombre(std::move(*proveedor), "proveedor");
        // A missing "operation" means read.
        const std::string op = operacion.value_or("read");
        if (op == "read")
            p.operacion = Peticion::Operacion::Leer;
        else if (op == "apply")
            p.operacion = Peticion::Operacion::Aplicar;
        else
            mala("Operación desconocida \"" + op + "\"");
        if (p.operacion == Peticion::Operacion::Aplicar && !hayCambios)
            mala("\"changes\" debe ser una lista");
    }

    // Only the top-level "id", everything else skipped.
    std::string soloId() {
        // Anything other than an object yields "null", and an id that fails its checks throws to
        // idDePeticion.
        std::string r = "null";
        if (j_.siguiente() != LectorJson::Tipo::Objeto)
            return r;
        j_.objeto([&](std::string&& n) {
            if (n == "id")
                r = id();
            else
                j_.saltar();
        });
        return r;
    }

  private:
    LectorJson j_;
    std::size_t valores_ = 0;
};

}  // namespace

std::string idDePeticion(std::string_view json) {
    try {
        // Any ErrorServicio, including one for a bad id, turns into "null" here; other exceptions
        // still propagate.
        return LectorPeticion(json).soloId();
    } catch (const ErrorServicio&) {
        return "null";
    }
}

// p is filled in place so that the caller still has p.id when parsing throws.
void analizarPeticion(std::string_view json, Peticion& p) {
    LectorPeticion(json).leer(p);
}

Peticion analizarPeticion(std::string_view json) {
    Peticion p;
    analizarPeticion(json, p);
    return p;
}

std::string respuestaError(std::string_view id, TipoError tipo, std::string_view mensaje,
                           std::int64_t codigo, std::string_view extra) {
    EscritorJson w;
    // id and extra are inserted raw, so both must already be JSON text. The shape is
    // {"id":…,"ok":false,"error":{"kind":…,"code":…,"message":…} followed by extra and the closing
    // brace.
    w.crudo("{\"id\":").crudo(id).crudo(",\"ok\":false,\"error\":{");
    w.clave("kind").cadena(nombreTipoError(tipo)).crudo(",");
    w.clave("code").entero(codigo).crudo(",");
    w.clave("message").cadena(mensaje).crudo("}");
    w.crudo(extra).crudo("}");
    return std::move(w.texto());
}

}  // namespace ledra::service
