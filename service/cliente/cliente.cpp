/*
 * Exchanges requests and replies with the service over one TCP connection, each message a frame of
 * a four-byte big-endian length followed by a JSON body. conectar opens the socket and sets a
 * receive timeout. llamar gives a request object an id, sends it, reads one frame and throws
 * ErrorCliente for an error reply. leer writes its request text directly and tries the row reader
 * leerFilas first, falling back to Qt's JSON parser when that reader declines. Received bytes wait
 * in entrada_ between inicio_ and fin_ across frames, and cerrar resets those positions. Cells
 * stay as CeldaRemota until a Qt value is asked for.
 */
#include "service/cliente/cliente.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QJsonDocument>

#include "service/cliente/lector_filas.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace ledra::service {

namespace {

// The largest body a frame may announce, 2^30 bytes (1 GiB); recibirTrama rejects a larger length
// before allocating anything for it.
constexpr std::size_t kMaximoRespuesta = 1u << 30;

// s as a JSON string, appended to out.
void cadenaJson(std::string& out, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            const char u[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
            out.append(u, sizeof u);
        } else {
            out += ch;
        }
    }
    out += '"';
}

// The reply as an object; ErrorCliente when it is an error reply.
QJsonObject objetoRespuesta(const std::string& cuerpo) {
    // Parsed in place: the document keeps its own copy of what it needs.
    const QJsonDocument doc = QJsonDocument::fromJson(
        QByteArray::fromRawData(cuerpo.data(), static_cast<qsizetype>(cuerpo.size())));
    // A body that is not JSON, or not an object, gives an empty object here; it has no "ok", so it
    // is thrown below as kind "protocol" with the default message.
    const QJsonObject r = doc.object();
    if (!r.value("ok").toBool()) {
        const QJsonObject e = r.value("error").toObject();
        // Each member of "error" that is absent takes the default given, and the whole reply
        // travels with the exception.
        throw ErrorCliente(e.value("kind").toString("protocol").toStdString(),
                           e.value("message").toString("Respuesta mal formada").toStdString(),
                           e.value("code").toInteger(), r);
    }
    return r;
}

}  // namespace

int FilasRemotas::indice(std::string_view columna) const {
    // Names are compared character by character with std::toupper on both sides, so "nombre" finds
    // a column called "NOMBRE"; when two names differ only in case the lower index wins.
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name.size() == columna.size() &&
            std::equal(columna.begin(), columna.end(), columns[i].name.begin(),
                       [](char a, char b) { return std::toupper(a) == std::toupper(b); }))
            return static_cast<int>(i);
    return -1;
}

const CeldaRemota* FilasRemotas::celda(std::size_t fila, std::string_view columna) const {
    const int i = indice(columna);
    // A row may hold fewer cells than there are columns, so the index is also checked against this
    // row's own length.
    if (i < 0 || fila >= rows.size() || static_cast<std::size_t>(i) >= rows[fila].size())
        return nullptr;
    return &rows[fila][static_cast<std::size_t>(i)];
}

QJsonValue FilasRemotas::valor(std::size_t fila, std::string_view columna) const {
    const CeldaRemota* c = celda(fila, columna);
    return c ? c->json() : QJsonValue(QJsonValue::Undefined);
}

std::int64_t CeldaRemota::entero() const noexcept {
    if (tipo_ == Tipo::Entero)
        return entero_;
    // The bounds keep the cast inside the range of a 64-bit integer (about ±9.22e18); larger
    // magnitudes, and NaN, for which both comparisons are false, give 0. The cast truncates toward
    // zero: 3.9 gives 3 and -3.9 gives -3.
    if (tipo_ == Tipo::Real && real_ > -9.3e18 && real_ < 9.3e18)
        return static_cast<std::int64_t>(real_);
    return 0;
}

double CeldaRemota::real() const noexcept {
    if (tipo_ == Tipo::Entero)
        return static_cast<double>(entero_);
    // A boolean is stored in entero_ but is not a number here, so it gives 0 like null and text.
    return tipo_ == Tipo::Real ? real_ : 0;
}

QJsonValue CeldaRemota::json() const {
    switch (tipo_) {
        case Tipo::Logico:
            // Booleans are kept as 0 or 1 in entero_.
            return entero_ != 0;
        case Tipo::Entero:
            return static_cast<qint64>(entero_);
        case Tipo::Real:
            return real_;
        case Tipo::Texto:
            return QString::fromUtf8(texto_.data(), static_cast<qsizetype>(texto_.size()));
        case Tipo::Nulo:
            break;
    }
    return QJsonValue(QJsonValue::Null);
}

std::string CeldaRemota::textoJson() const {
    switch (tipo_) {
        case Tipo::Logico:
            return entero_ != 0 ? "true" : "false";
        case Tipo::Entero:
            return std::to_string(entero_);
        case Tipo::Real: {
            // The shortest text that reads back as the same number.
            char b[32];
            // With no format or precision given, std::to_chars picks the shortest round-trip form,
            // so 0.1 comes out as "0.1"; 32 bytes are more than any double needs this way.
            const auto r = std::to_chars(b, b + sizeof b, real_);
            return std::string(b, r.ptr);
        }
        case Tipo::Texto: {
            std::string out;
            cadenaJson(out, texto_);
            return out;
        }
        case Tipo::Nulo:
            break;
    }
    return "null";
}

QJsonValue FilaRemota::at(std::size_t i) const {
    return i < celdas_.size() ? celdas_[i].json() : QJsonValue(QJsonValue::Undefined);
}

QJsonArray FilaRemota::json() const {
    QJsonArray a;
    for (const CeldaRemota& c : celdas_)
        a.append(c.json());
    return a;
}

namespace {

// A value of Qt's reader as a cell (replies the row reader leaves alone;
// a row holds no arrays or objects, they read as null).
CeldaRemota celdaDeJson(const QJsonValue& v) {
    switch (v.type()) {
        case QJsonValue::Bool:
            return CeldaRemota(v.toBool());
        case QJsonValue::Double:
            // A whole number that fits in 64 bits stays exact.
            if (v.toInteger(1) == v.toInteger(2))
                return CeldaRemota(static_cast<std::int64_t>(v.toInteger()));
            return CeldaRemota(v.toDouble());
        case QJsonValue::String:
            return CeldaRemota(v.toString().toStdString());
        default:
            return CeldaRemota();
    }
}

}  // namespace

Cliente::~Cliente() {
    cerrar();
}

void Cliente::conectar(const std::string& host, std::uint16_t port,
                       std::chrono::milliseconds timeout) {
    // Closing first drops any earlier connection and its buffered bytes, and leaves fd_ at -1,
    // which the check after the loop relies on.
    cerrar();
    timeout_ = timeout;
    addrinfo pista{};
    pista.ai_family = AF_UNSPEC;
    pista.ai_socktype = SOCK_STREAM;
    addrinfo* lista = nullptr;
    const std::string puerto = std::to_string(port);
    if (::getaddrinfo(host.c_str(), puerto.c_str(), &pista, &lista) != 0)
        throw ErrorCliente("connection", "No se encuentra el servidor " + host);
    std::string error = "no address";
    // Addresses are tried in the order getaddrinfo returns them and the first that connects is
    // kept; error keeps the reason of the last failed connect, or "no address" when no connect was
    // attempted.
    for (addrinfo* a = lista; a; a = a->ai_next) {
        // SOCK_CLOEXEC keeps the descriptor from being inherited across exec.
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            // TCP_NODELAY sends each small frame at once instead of holding it to merge with later
            // data.
            const int uno = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &uno, sizeof uno);
            // A read that waits longer than the timeout fails with EAGAIN.
            timeval tv{};
            // Split into seconds and microseconds: 1500 ms gives 1 s and 500000 µs. A timeout of 0
            // gives a zero timeval, which for SO_RCVTIMEO means reads never time out.
            tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
            tv.tv_usec = static_cast<suseconds_t>(timeout.count() % 1000 * 1000);
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            fd_ = fd;
            break;
        }
        error = std::strerror(errno);
        ::close(fd);
    }
    ::freeaddrinfo(lista);
    if (fd_ < 0)
        throw ErrorCliente("connection",
                           "No se puede conectar con " + host + ":" + puerto + ": " + error);
}

void Cliente::cerrar() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    // The read-ahead positions are reset so bytes left from this connection are never served on
    // the next one; the buffer itself is kept for reuse.
    inicio_ = fin_ = 0;
}

void Cliente::enviarBytes(std::string_view bytes) {
    if (fd_ < 0)
        throw ErrorCliente("connection", "No hay conexión con el servicio");
    while (!bytes.empty()) {
        // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE instead of raising SIGPIPE.
        // send may take only part of the bytes, so the loop advances past what was sent and
        // retries on EINTR.
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw ErrorCliente("connection",
                               std::string("Error al enviar: ") + std::strerror(errno));
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void Cliente::enviarTrama(std::string_view body) {
    // The length goes first as four bytes, most significant first: a 300-byte body is preceded by
    // 00 00 01 2C. Header and body are joined so they go out in as few sends as possible.
    const auto n = static_cast<std::uint32_t>(body.size());
    std::string t;
    t.reserve(4 + body.size());
    t += static_cast<char>(n >> 24 & 0xFF);
    t += static_cast<char>(n >> 16 & 0xFF);
    t += static_cast<char>(n >> 8 & 0xFF);
    t += static_cast<char>(n & 0xFF);
    t += body;
    enviarBytes(t);
}

bool Cliente::leerExacto(char* p, std::size_t n) {
    // The 64 KiB buffer is allocated on first use.
    if (entrada_.empty())
        entrada_.resize(64 * 1024);
    std::size_t hecho = 0;
    while (hecho < n) {
        // Bytes already read ahead are served first.
        if (inicio_ < fin_) {
            const std::size_t k = std::min(fin_ - inicio_, n - hecho);
            std::memcpy(p + hecho, entrada_.data() + inicio_, k);
            inicio_ += k;
            hecho += k;
            continue;
        }
        // What is left of a large body goes straight to its place.
        const bool directo = n - hecho >= entrada_.size();
        char* destino = directo ? p + hecho : entrada_.data();
        // For example, 200000 bytes wanted with 10000 buffered: those 10000 are copied, and since
        // 190000 ≥ 65536 the rest is received into p. Smaller remainders go through the buffer, so
        // any bytes of a following frame stay there for the next call.
        const std::size_t cabe = directo ? n - hecho : entrada_.size();
        const ssize_t k = ::recv(fd_, destino, cabe, 0);
        if (k < 0 && errno == EINTR)
            continue;
        // A receive that outlasts the timeout becomes a connection error.
        if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            throw ErrorCliente("connection", "El servicio no ha respondido a tiempo");
        // recv returning 0 means the peer closed. That is a clean end only when nothing of this
        // read was taken yet; partway through it is an error.
        if (k <= 0) {
            if (hecho == 0)
                return false;
            throw ErrorCliente("connection", "El servicio cerró la conexión a mitad de un mensaje");
        }
        if (directo) {
            hecho += static_cast<std::size_t>(k);
        } else {
            inicio_ = 0;
            fin_ = static_cast<std::size_t>(k);
        }
    }
    return true;
}

std::optional<std::string> Cliente::recibirTrama() {
    if (fd_ < 0)
        throw ErrorCliente("connection", "No hay conexión con el servicio");
    auto leer = [&](char* p, std::size_t n) { return leerExacto(p, n); };
    unsigned char cab[4];
    // A close before any header byte is the only case that yields no frame.
    if (!leer(reinterpret_cast<char*>(cab), 4))
        return std::nullopt;
    // Big-endian, as enviarTrama writes it: 00 00 01 2C gives 300.
    const std::size_t n =
        static_cast<std::size_t>(cab[0]) << 24 | cab[1] << 16 | cab[2] << 8 | cab[3];
    if (n > kMaximoRespuesta)
        throw ErrorCliente("connection", "La respuesta es demasiado grande");
    std::string cuerpo(n, '\0');
    // An empty body needs no read. Otherwise a close before its first byte is an error too, since
    // the header already arrived.
    if (n > 0 && !leer(cuerpo.data(), n))
        throw ErrorCliente("connection", "El servicio cerró la conexión a mitad de un mensaje");
    return cuerpo;
}

QJsonObject Cliente::llamar(QJsonObject request) {
    // An id the caller set is kept; otherwise the next value of the counter that leer also draws
    // from is used.
    if (!request.contains("id"))
        request.insert("id", static_cast<qint64>(++siguienteId_));
    enviarTrama(QJsonDocument(request).toJson(QJsonDocument::Compact).toStdString());
    const auto cuerpo = recibirTrama();
    if (!cuerpo)
        throw ErrorCliente("connection", "El servicio cerró la conexión");
    return objetoRespuesta(*cuerpo);
}

std::string Cliente::AbrirBaseDeDatos(const std::string& Usuario, const std::string& Pass,
                                      const std::string& RutaBaseDatos) {
    QJsonObject params{{"Usuario", QString::fromStdString(Usuario)},
                       {"Pass", QString::fromStdString(Pass)},
                       {"RutaBaseDatos", QString::fromStdString(RutaBaseDatos)}};
    const QJsonObject r = llamar(QJsonObject{
        {"class", "TSesionMetodos"}, {"method", "AbrirBaseDeDatos"}, {"params", params}});
    // A missing or non-string result gives an empty string.
    return r.value("result").toString().toStdString();
}

void Cliente::BorrarInstanciaId() {
    llamar(QJsonObject{{"class", "TSesionMetodos"}, {"method", "BorrarInstanciaId"}});
}

FilasRemotas Cliente::leer(const std::string& clase, const std::string& proveedor,
                           const QJsonObject& params,
                           const std::optional<std::string>& commandText) {
    // The request written once, as text; the reply read straight into rows.
    std::string req = "{\"id\":" + std::to_string(++siguienteId_) + ",\"class\":";
    cadenaJson(req, clase);
    req += ",\"provider\":";
    cadenaJson(req, proveedor);
    req += ",\"operation\":\"read\",\"params\":";
    // Empty params are written directly as {}.
    if (params.isEmpty()) {
        req += "{}";
    } else {
        const QByteArray p = QJsonDocument(params).toJson(QJsonDocument::Compact);
        req.append(p.constData(), static_cast<std::size_t>(p.size()));
    }
    if (commandText) {
        req += ",\"commandText\":";
        cadenaJson(req, *commandText);
    }
    req += '}';
    enviarTrama(req);
    const auto cuerpo = recibirTrama();
    if (!cuerpo)
        throw ErrorCliente("connection", "El servicio cerró la conexión");
    // leerFilas gives nothing for an error reply, for "ok" not true, or for any shape it does not
    // expect. The parse below then either throws the service's error or reads the reply through
    // Qt.
    if (auto filas = leerFilas(*cuerpo))
        return std::move(*filas);
    // An error reply, or one of a shape the row reader leaves alone.
    const QJsonObject r = objetoRespuesta(*cuerpo);
    FilasRemotas f;
    // Missing members take Qt's defaults (empty text, 0, false), so nullable and readOnly end up
    // false here, unlike the ColumnaRemota defaults; leerFilas presets the same values to match.
    for (const QJsonValue& c : r.value("columns").toArray()) {
        const QJsonObject o = c.toObject();
        ColumnaRemota col;
        col.name = o.value("name").toString().toStdString();
        col.type = o.value("type").toString().toStdString();
        col.origin = o.value("origin").toString().toStdString();
        col.size = o.value("size").toInt();
        col.scale = o.value("scale").toInt();
        col.subType = o.value("subType").toInt();
        col.nullable = o.value("nullable").toBool();
        col.key = o.value("key").toBool();
        col.readOnly = o.value("readOnly").toBool();
        f.columns.push_back(std::move(col));
    }
    for (const QJsonValue& fila : r.value("rows").toArray()) {
        std::vector<CeldaRemota> celdas;
        for (const QJsonValue& v : fila.toArray())
            celdas.push_back(celdaDeJson(v));
        // Rows keep whatever width the reply gave, which need not match the number of columns.
        f.rows.emplace_back(std::move(celdas));
    }
    return f;
}

QJsonObject Cliente::aplicar(const std::string& clase, const std::string& proveedor,
                             const QJsonArray& changes) {
    // Going through llamar gives the request an id and turns an error reply into ErrorCliente.
    return llamar(QJsonObject{{"class", QString::fromStdString(clase)},
                              {"provider", QString::fromStdString(proveedor)},
                              {"operation", "apply"},
                              {"changes", changes}});
}

}  // namespace ledra::service
