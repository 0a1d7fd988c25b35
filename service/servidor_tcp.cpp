#include "service/servidor_tcp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/db/master.h"
#include "service/registro_log.h"

namespace ledra::service {

struct DSServer::Conexion final : ObservadorPeticion {
    int fd = -1;  // owned: closed after the thread has been joined
    std::int32_t id = 0;
    std::string par;  // the peer's address, for the log
    std::thread hilo;
    std::atomic<bool> terminada{false};
    std::atomic<bool> conBase{false};    // has its database open
    std::atomic<bool> expulsada{false};  // closed to make room for another
    std::chrono::steady_clock::time_point llegada = std::chrono::steady_clock::now();

    // The attachment the session's request is working on, while it is; only
    // touched under the lock, so a cancellation never reaches an attachment
    // that the session has gone on to use for something else.
    std::mutex lockTrabajo;
    Firebird::IAttachment* trabajo = nullptr;
    std::chrono::steady_clock::time_point desde;
    MotivoCancelacion motivo = MotivoCancelacion::Ninguno;

    void trabajando(db::Database& bd) noexcept override {
        std::lock_guard g(lockTrabajo);
        trabajo = bd.isOpen() ? bd.attachment() : nullptr;
        desde = std::chrono::steady_clock::now();
        motivo = MotivoCancelacion::Ninguno;
    }
    MotivoCancelacion terminado() noexcept override {
        std::lock_guard g(lockTrabajo);
        trabajo = nullptr;
        return std::exchange(motivo, MotivoCancelacion::Ninguno);
    }
    // Under lockTrabajo.
    void cancelar(MotivoCancelacion m) noexcept {
        if (!trabajo || motivo != MotivoCancelacion::Ninguno)
            return;
        motivo = m;
        try {
            db::Status st;
            trabajo->cancelOperation(&st, fb_cancel_raise);
        } catch (const Firebird::FbException&) {
            // Nothing was running any more.
        }
    }

    ~Conexion() {
        if (hilo.joinable())
            hilo.join();
        if (fd >= 0)
            ::close(fd);
    }
};

namespace {

std::string textoError() {
    return std::strerror(errno);
}

// Writes one frame: header and body without copying the body; false when
// the peer went or the send timed out.
bool enviarTrama(int fd, std::string_view cuerpo) {
    const auto n = static_cast<std::uint32_t>(cuerpo.size());
    const unsigned char cabecera[kCabeceraTrama] = {
        static_cast<unsigned char>(n >> 24), static_cast<unsigned char>(n >> 16),
        static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)};
    const std::size_t total = kCabeceraTrama + cuerpo.size();
    std::size_t hecho = 0;
    while (hecho < total) {
        iovec partes[2];
        int cuantas = 0;
        if (hecho < kCabeceraTrama)
            partes[cuantas++] = {const_cast<unsigned char*>(cabecera) + hecho,
                                 kCabeceraTrama - hecho};
        const std::size_t delCuerpo = hecho > kCabeceraTrama ? hecho - kCabeceraTrama : 0;
        if (delCuerpo < cuerpo.size())
            partes[cuantas++] = {const_cast<char*>(cuerpo.data()) + delCuerpo,
                                 cuerpo.size() - delCuerpo};
        msghdr m{};
        m.msg_iov = partes;
        m.msg_iovlen = static_cast<std::size_t>(cuantas);
        const ssize_t w = ::sendmsg(fd, &m, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        hecho += static_cast<std::size_t>(w);
    }
    return true;
}

std::string direccionPar(const sockaddr_in& a) {
    char buf[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &a.sin_addr, buf, sizeof buf);
    return std::string(buf) + ":" + std::to_string(ntohs(a.sin_port));
}

}  // namespace

DSServer::DSServer(TDatosServidor& datos, OpcionesServidor opciones)
    : datos_(datos), opciones_(std::move(opciones)), presupuesto_(opciones_.memoriaMensajes) {
    opciones_.sesion.tiempoMaximoPeticion = opciones_.tiempoMaximoPeticion;
}

DSServer::~DSServer() {
    Stop();
}

void DSServer::Start() {
    if (activo())
        return;
    sockaddr_in dir{};
    dir.sin_family = AF_INET;
    dir.sin_port = htons(opciones_.puerto);
    if (::inet_pton(AF_INET, opciones_.direccion.c_str(), &dir.sin_addr) != 1)
        throw std::runtime_error("Dirección de escucha no válida: " + opciones_.direccion);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("socket: " + textoError());
    const int uno = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &uno, sizeof uno);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&dir), sizeof dir) != 0 || ::listen(fd, 128) != 0) {
        const std::string e = textoError();
        ::close(fd);
        throw std::runtime_error("No se puede escuchar en " + opciones_.direccion + ":" +
                                 std::to_string(opciones_.puerto) + ": " + e);
    }
    socklen_t len = sizeof dir;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&dir), &len);
    puertoReal_ = ntohs(dir.sin_port);
    if (::pipe2(despertar_, O_CLOEXEC | O_NONBLOCK) != 0) {
        ::close(fd);
        throw std::runtime_error("pipe: " + textoError());
    }
    escucha_ = fd;
    pararVigilante_ = false;
    vigilante_ = std::thread([this] { vigilar(); });
    aceptador_ = std::thread([this] { aceptar(); });
    escribirLog(Nivel::Info,
                "Escuchando en " + opciones_.direccion + ":" + std::to_string(puertoReal_));
}

void DSServer::Stop() {
    if (!activo())
        return;
    const char c = 'x';
    [[maybe_unused]] const auto w = ::write(despertar_[1], &c, 1);
    aceptador_.join();
    ::close(escucha_);
    ::close(despertar_[0]);
    ::close(despertar_[1]);
    escucha_ = -1;
    despertar_[0] = despertar_[1] = -1;
    {
        std::lock_guard guard(lock_);
        for (auto& c : conexiones_) {
            ::shutdown(c->fd, SHUT_RDWR);
            std::lock_guard g(c->lockTrabajo);
            c->cancelar(MotivoCancelacion::ClienteDesconectado);
        }
    }
    {
        std::lock_guard g(lockVigilante_);
        pararVigilante_ = true;
    }
    despertarVigilante_.notify_all();
    vigilante_.join();
    recoger(true);
    escribirLog(Nivel::Info, "Ya no se escucha en el puerto " + std::to_string(puertoReal_));
}

std::size_t DSServer::sesionesActivas() const {
    std::lock_guard guard(lock_);
    std::size_t n = 0;
    for (const auto& c : conexiones_)
        n += c->terminada ? 0 : 1;
    return n;
}

void DSServer::recoger(bool todas) {
    std::list<std::unique_ptr<Conexion>> fuera;
    {
        std::lock_guard guard(lock_);
        for (auto it = conexiones_.begin(); it != conexiones_.end();) {
            if (todas || (*it)->terminada) {
                fuera.push_back(std::move(*it));
                it = conexiones_.erase(it);
            } else {
                ++it;
            }
        }
    }
    fuera.clear();  // joins the threads and closes their sockets
}

void DSServer::vigilar() {
    std::unique_lock espera(lockVigilante_);
    while (!despertarVigilante_.wait_for(espera, std::chrono::milliseconds(200),
                                         [this] { return pararVigilante_; })) {
        const auto ahora = std::chrono::steady_clock::now();
        std::lock_guard guard(lock_);
        for (auto& c : conexiones_) {
            std::lock_guard g(c->lockTrabajo);
            if (!c->trabajo)
                continue;
            pollfd p{c->fd, POLLRDHUP, 0};
            if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))) {
                escribirLog(Nivel::Aviso, "Sesión " + std::to_string(c->id) +
                                              ": el cliente se ha ido; se cancela su petición");
                c->cancelar(MotivoCancelacion::ClienteDesconectado);
            } else if (ahora - c->desde > opciones_.tiempoMaximoPeticion) {
                escribirLog(Nivel::Aviso, "Sesión " + std::to_string(c->id) +
                                              ": la petición supera el tiempo máximo; se cancela");
                c->cancelar(MotivoCancelacion::TiempoMaximo);
            }
        }
    }
}

void DSServer::hacerSitio() {
    // A quarter of the places is kept for sessions that have opened a
    // database: past the rest, the connection without a database that has
    // waited longest is closed to make room for the new one, so that
    // connections that never log in cannot hold the service.
    const unsigned reserva = opciones_.maximoSesiones / 4;
    std::lock_guard guard(lock_);
    unsigned sinBase = 0;
    Conexion* masAntigua = nullptr;
    for (auto& c : conexiones_) {
        if (c->terminada || c->conBase || c->expulsada)
            continue;
        ++sinBase;
        if (!masAntigua || c->llegada < masAntigua->llegada)
            masAntigua = c.get();
    }
    if (masAntigua && sinBase >= opciones_.maximoSesiones - reserva) {
        escribirLog(Nivel::Aviso, "Sesión " + std::to_string(masAntigua->id) +
                                      " cerrada para dejar sitio: no había abierto ninguna base "
                                      "de datos");
        ::shutdown(masAntigua->fd, SHUT_RDWR);
        masAntigua->expulsada = true;  // its thread ends by itself
    }
}

void DSServer::aceptar() {
    for (;;) {
        pollfd fds[2] = {{escucha_, POLLIN, 0}, {despertar_[0], POLLIN, 0}};
        const int r = ::poll(fds, 2, 1000);
        recoger(false);
        if (r < 0 && errno != EINTR) {
            escribirLog(Nivel::Error, "poll: " + textoError());
            return;
        }
        if (fds[1].revents)
            return;
        if (r <= 0 || !(fds[0].revents & POLLIN))
            continue;
        sockaddr_in par{};
        socklen_t len = sizeof par;
        const int fd = ::accept4(escucha_, reinterpret_cast<sockaddr*>(&par), &len, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno != EINTR && errno != EAGAIN && errno != ECONNABORTED) {
                escribirLog(Nivel::Error, "accept: " + textoError());
                // Out of descriptors: wait a moment instead of spinning.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            continue;
        }
        const int uno = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &uno, sizeof uno);

        timeval envio{};
        const auto msEnvio = opciones_.tiempoMensaje.count();
        envio.tv_sec = static_cast<time_t>(msEnvio / 1000);
        envio.tv_usec = static_cast<suseconds_t>(msEnvio % 1000 * 1000);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &envio, sizeof envio);

        const unsigned activas = static_cast<unsigned>(sesionesActivas());
        std::string rechazo;
        if (activas >= opciones_.maximoSesiones)
            rechazo = "Demasiadas sesiones: el servicio atiende como mucho " +
                      std::to_string(opciones_.maximoSesiones);
        else
            hacerSitio();
        if (!rechazo.empty()) {
            timeval corto{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &corto, sizeof corto);
            enviarTrama(fd, respuestaError("null", TipoError::Limite, rechazo));
            ::close(fd);
            escribirLog(Nivel::Aviso, "Rechazada " + direccionPar(par) + ": " + rechazo);
            continue;
        }
        auto c = std::make_unique<Conexion>();
        c->fd = fd;
        c->id = ++siguienteId_;
        c->par = direccionPar(par);
        Conexion& ref = *c;
        {
            std::lock_guard guard(lock_);
            conexiones_.push_back(std::move(c));
        }
        try {
            ref.hilo = std::thread([this, &ref] { atender(ref); });
        } catch (const std::system_error& e) {
            escribirLog(Nivel::Error,
                        std::string("No se pudo empezar el hilo de una conexión: ") + e.what());
            ::shutdown(fd, SHUT_RDWR);
            ref.terminada = true;
        }
    }
}

void DSServer::atender(Conexion& c) {
    using Reloj = std::chrono::steady_clock;
    escribirLog(Nivel::Info, "Sesión " + std::to_string(c.id) + " conectada desde " + c.par);
    const std::size_t maximo = opciones_.sesion.tamanoMaximoMensaje;
    const std::size_t maximoSinBase = std::min(maximo, kMaximoMensajeSinBaseDatos);
    std::string motivo = "desconectada";
    bool conBase = false;
    try {
        Sesion sesion(c.id, datos_, opciones_.sesion, c.par, &c);
        LectorTramas lector(maximoSinBase, &presupuesto_);
        std::vector<char> buffer(64 * 1024);
        auto sinBaseDesde = Reloj::now();  // since when no database has been open
        auto ultimaPeticion = sinBaseDesde;
        auto inicioTrama = sinBaseDesde;
        bool seguir = true;
        while (seguir) {
            // Whichever deadline comes first closes the connection.
            auto limite = ultimaPeticion + opciones_.tiempoInactividad;
            const char* porque = "por inactividad";
            if (!conBase && sinBaseDesde + opciones_.tiempoSinBaseDatos < limite) {
                limite = sinBaseDesde + opciones_.tiempoSinBaseDatos;
                porque = "sin haber abierto una base de datos a tiempo";
            }
            if (lector.enCurso() && inicioTrama + opciones_.tiempoMensaje < limite) {
                limite = inicioTrama + opciones_.tiempoMensaje;
                porque = "porque un mensaje no llegó entero a tiempo";
            }
            const auto espera =
                std::chrono::duration_cast<std::chrono::milliseconds>(limite - Reloj::now());
            if (espera.count() <= 0) {
                motivo = std::string("cerrada ") + porque;
                break;
            }
            pollfd p{c.fd, POLLIN, 0};
            const int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(espera.count() + 1,
                                                                             3600LL * 1000)));
            if (r <= 0)
                continue;  // EINTR, or a deadline: checked above
            const ssize_t n = ::recv(c.fd, buffer.data(), buffer.size(), 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            std::size_t hecho = 0;
            try {
                while (seguir && hecho < static_cast<std::size_t>(n)) {
                    if (!lector.enCurso()) {
                        inicioTrama = Reloj::now();
                        lector.limitar(conBase ? maximo : maximoSinBase);
                    }
                    hecho += lector.anadir(buffer.data() + hecho, static_cast<std::size_t>(n) - hecho);
                    auto trama = lector.siguiente();
                    if (!trama)
                        continue;
                    std::string respuesta = sesion.atender(trama->cuerpo());
                    if (respuesta.size() > maximo)
                        respuesta = respuestaError(idDePeticion(trama->cuerpo()), TipoError::Limite,
                                                   "La respuesta supera el límite de los mensajes");
                    trama.reset();  // the request's memory goes before the reply is sent
                    ultimaPeticion = Reloj::now();
                    const bool ahora = sesion.conBaseDatos();
                    if (ahora != conBase) {
                        conBase = ahora;
                        c.conBase = conBase;
                        if (!conBase)
                            sinBaseDesde = ultimaPeticion;
                    }
                    if (!enviarTrama(c.fd, respuesta))
                        seguir = false;
                }
            } catch (const ErrorServicio& e) {
                // A frame that cannot be read leaves the stream out of step:
                // say why, then close.
                enviarTrama(c.fd, respuestaError("null", e.tipo(), e.what()));
                motivo = std::string("cerrada: ") + e.what();
                seguir = false;
            }
        }
    } catch (const std::exception& e) {
        motivo = std::string("terminada por un error: ") + e.what();
    }
    ::shutdown(c.fd, SHUT_RDWR);
    escribirLog(Nivel::Info, "Sesión " + std::to_string(c.id) + " " + motivo);
    c.terminada = true;
}

}  // namespace ledra::service
