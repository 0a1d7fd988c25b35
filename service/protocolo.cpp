#include "service/protocolo.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>

#include "service/json_escritor.h"

namespace ledra::service {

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

void LectorTramas::anadir(const char* datos, std::size_t n) {
    if (inicio_ > 0 && inicio_ == buffer_.size()) {
        buffer_.clear();
        inicio_ = 0;
    } else if (inicio_ > 65536 && inicio_ * 2 > buffer_.size()) {
        buffer_.erase(0, inicio_);
        inicio_ = 0;
    }
    buffer_.append(datos, n);
}

namespace {

std::uint32_t longitud(const std::string& b, std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[i])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[i + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[i + 2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[i + 3]));
}

}  // namespace

std::optional<std::string> LectorTramas::siguiente() {
    const std::size_t disponibles = buffer_.size() - inicio_;
    if (disponibles < kCabeceraTrama)
        return std::nullopt;
    const std::uint32_t n = longitud(buffer_, inicio_);
    if (n == 0)
        throw ErrorServicio(TipoError::Protocolo, "Empty message");
    if (n > maximo_)
        throw ErrorServicio(TipoError::Limite, "Message of " + std::to_string(n) +
                                                   " bytes exceeds the limit of " +
                                                   std::to_string(maximo_) + " bytes");
    if (disponibles - kCabeceraTrama < n)
        return std::nullopt;
    std::string cuerpo = buffer_.substr(inicio_ + kCabeceraTrama, n);
    inicio_ += kCabeceraTrama + n;
    return cuerpo;
}

std::size_t LectorTramas::pendientes() const {
    const std::size_t disponibles = buffer_.size() - inicio_;
    if (disponibles < kCabeceraTrama)
        return kCabeceraTrama - disponibles;
    const std::uint32_t n = longitud(buffer_, inicio_);
    const std::size_t total = kCabeceraTrama + std::min<std::size_t>(n, maximo_);
    return total > disponibles ? total - disponibles : 1;
}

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

[[noreturn]] void mala(const std::string& mensaje) {
    throw ErrorServicio(TipoError::Peticion, mensaje);
}

std::string texto(const QJsonValue& v, const char* que) {
    if (!v.isString())
        mala(std::string("\"") + que + "\" must be a text");
    return v.toString().toStdString();
}

std::string nombre(const QString& s, const char* que) {
    std::string n = s.toStdString();
    if (n.empty() || n.size() > kMaximoLongitudNombre)
        mala(std::string("Invalid ") + que + " name");
    return n;
}

// A JSON value as a database value: numbers that are whole and fit an
// integer stay integers, texts stay texts, true/false become 1/0.
db::Value valorDe(const QJsonValue& v, const std::string& nombre) {
    switch (v.type()) {
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            return {};
        case QJsonValue::Bool:
            return v.toBool() ? 1 : 0;
        case QJsonValue::Double: {
            const double d = v.toDouble();
            const qint64 i = v.toInteger(std::numeric_limits<qint64>::min());
            if (i != std::numeric_limits<qint64>::min() || d == static_cast<double>(i))
                return static_cast<long long>(i);
            if (!std::isfinite(d))
                mala("The value of " + nombre + " is not a finite number");
            return d;
        }
        case QJsonValue::String:
            return v.toString().toStdString();
        case QJsonValue::Array:
        case QJsonValue::Object:
            break;
    }
    mala("The value of " + nombre + " must be null, a number, true/false or a text");
}

std::vector<std::pair<std::string, db::Value>> valores(const QJsonValue& v, const char* que) {
    std::vector<std::pair<std::string, db::Value>> out;
    if (v.isUndefined() || v.isNull())
        return out;
    if (!v.isObject())
        mala(std::string("\"") + que + "\" must be an object");
    const QJsonObject o = v.toObject();
    if (static_cast<std::size_t>(o.size()) > kMaximoParametros)
        throw ErrorServicio(TipoError::Limite, std::string("Too many entries in \"") + que + "\"");
    for (auto it = o.begin(); it != o.end(); ++it) {
        std::string n = nombre(it.key(), "column or parameter");
        db::Value val = valorDe(it.value(), n);
        out.emplace_back(std::move(n), std::move(val));
    }
    return out;
}

QJsonObject objeto(std::string_view json) {
    QJsonParseError err{};
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray(json.data(), static_cast<qsizetype>(json.size())), &err);
    if (err.error != QJsonParseError::NoError)
        throw ErrorServicio(TipoError::Protocolo,
                            "Malformed JSON: " + err.errorString().toStdString() + " at offset " +
                                std::to_string(err.offset));
    if (!doc.isObject())
        throw ErrorServicio(TipoError::Protocolo, "The message must be a JSON object");
    return doc.object();
}

std::string idJson(const QJsonValue& v) {
    EscritorJson w;
    if (v.isString()) {
        const std::string s = v.toString().toStdString();
        if (s.size() <= kMaximoLongitudNombre)
            w.cadena(s);
        else
            w.nulo();
    } else if (v.isDouble()) {
        const double d = v.toDouble();
        if (d == std::floor(d) && std::fabs(d) < 9.0e15)
            w.entero(static_cast<std::int64_t>(d));
        else
            w.real(d);
    } else {
        w.nulo();
    }
    return std::move(w.texto());
}

}  // namespace

std::string idDePeticion(std::string_view json) {
    try {
        return idJson(objeto(json).value("id"));
    } catch (const ErrorServicio&) {
        return "null";
    }
}

Peticion analizarPeticion(std::string_view json) {
    const QJsonObject o = objeto(json);
    Peticion p;
    p.id = idJson(o.value("id"));
    p.clase = nombre(QString::fromStdString(texto(o.value("class"), "class")), "class");

    const QJsonValue metodo = o.value("method");
    const QJsonValue proveedor = o.value("provider");
    if (metodo.isUndefined() == proveedor.isUndefined())
        mala("A request names either a \"method\" or a \"provider\"");

    if (!metodo.isUndefined()) {
        p.operacion = Peticion::Operacion::Metodo;
        p.metodo = nombre(QString::fromStdString(texto(metodo, "method")), "method");
        const QJsonValue params = o.value("params");
        if (params.isArray()) {
            // Parameters given by position take the method's names later.
            const QJsonArray a = params.toArray();
            if (static_cast<std::size_t>(a.size()) > kMaximoParametros)
                throw ErrorServicio(TipoError::Limite, "Too many parameters");
            for (qsizetype i = 0; i < a.size(); ++i)
                p.parametros.emplace_back("#" + std::to_string(i), valorDe(a[i], "parameter"));
        } else {
            p.parametros = valores(params, "params");
        }
        return p;
    }

    p.proveedor = nombre(QString::fromStdString(texto(proveedor, "provider")), "provider");
    const QJsonValue op = o.value("operation");
    const std::string operacion = op.isUndefined() ? "read" : texto(op, "operation");
    if (operacion == "read")
        p.operacion = Peticion::Operacion::Leer;
    else if (operacion == "apply")
        p.operacion = Peticion::Operacion::Aplicar;
    else
        mala("Unknown operation \"" + operacion + "\"");

    p.parametros = valores(o.value("params"), "params");
    const QJsonValue comando = o.value("commandText");
    if (!comando.isUndefined() && !comando.isNull()) {
        p.textoComando = texto(comando, "commandText");
        if (p.textoComando->empty())
            p.textoComando.reset();
    }

    if (p.operacion == Peticion::Operacion::Aplicar) {
        const QJsonValue cambios = o.value("changes");
        if (!cambios.isArray())
            mala("\"changes\" must be an array");
        const QJsonArray a = cambios.toArray();
        if (static_cast<std::size_t>(a.size()) > kMaximoParametros)
            throw ErrorServicio(TipoError::Limite, "Too many changes in one request");
        for (const QJsonValue& c : a) {
            if (!c.isObject())
                mala("Each change must be an object");
            const QJsonObject co = c.toObject();
            Cambio cambio;
            const std::string accion = texto(co.value("action"), "action");
            if (accion == "insert")
                cambio.accion = Cambio::Accion::Insertar;
            else if (accion == "modify")
                cambio.accion = Cambio::Accion::Modificar;
            else if (accion == "delete")
                cambio.accion = Cambio::Accion::Borrar;
            else
                mala("Unknown action \"" + accion + "\"");
            cambio.valores = valores(co.value("values"), "values");
            cambio.anteriores = valores(co.value("old"), "old");
            if (cambio.accion != Cambio::Accion::Borrar && cambio.valores.empty() &&
                cambio.accion == Cambio::Accion::Insertar)
                mala("An insert needs \"values\"");
            if (cambio.accion != Cambio::Accion::Insertar && cambio.anteriores.empty())
                mala("A modify or delete needs \"old\", the row as it was read");
            p.cambios.push_back(std::move(cambio));
        }
    }
    return p;
}

std::string respuestaError(std::string_view id, TipoError tipo, std::string_view mensaje,
                           std::int64_t codigo, std::string_view extra) {
    EscritorJson w;
    w.crudo("{\"id\":").crudo(id).crudo(",\"ok\":false,\"error\":{");
    w.clave("kind").cadena(nombreTipoError(tipo)).crudo(",");
    w.clave("code").entero(codigo).crudo(",");
    w.clave("message").cadena(mensaje).crudo("}");
    w.crudo(extra).crudo("}");
    return std::move(w.texto());
}

}  // namespace ledra::service
