#include "service/servidor_tcp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "service/registro_log.h"

namespace ledra::service {

struct DSServer::Conexion {
    int fd = -1;  // owned: closed after the thread has been joined
    std::int32_t id = 0;
    std::string par;  // the peer's address, for the log
    std::thread hilo;
    std::atomic<bool> terminada{false};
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

// Writes all of data; false when the peer went or the send timed out.
bool enviarTodo(int fd, const std::string& data) {
    std::size_t hecho = 0;
    while (hecho < data.size()) {
        const ssize_t n = ::send(fd, data.data() + hecho, data.size() - hecho, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        hecho += static_cast<std::size_t>(n);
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
    : datos_(datos), opciones_(std::move(opciones)) {}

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
        throw std::runtime_error("Invalid listening address " + opciones_.direccion);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("socket: " + textoError());
    const int uno = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &uno, sizeof uno);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&dir), sizeof dir) != 0 || ::listen(fd, 128) != 0) {
        const std::string e = textoError();
        ::close(fd);
        throw std::runtime_error("Cannot listen on " + opciones_.direccion + ":" +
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
    aceptador_ = std::thread([this] { aceptar(); });
    escribirLog(Nivel::Info,
                "Listening on " + opciones_.direccion + ":" + std::to_string(puertoReal_));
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
        for (auto& c : conexiones_)
            ::shutdown(c->fd, SHUT_RDWR);
    }
    recoger(true);
    escribirLog(Nivel::Info, "Stopped listening on port " + std::to_string(puertoReal_));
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
        const auto ms = opciones_.tiempoInactividad.count();
        envio.tv_sec = static_cast<time_t>(ms / 1000);
        envio.tv_usec = static_cast<suseconds_t>(ms % 1000 * 1000);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &envio, sizeof envio);

        if (sesionesActivas() >= opciones_.maximoSesiones) {
            const std::string trama =
                componerTrama(respuestaError("null", TipoError::Limite,
                                             "Too many sessions: the service serves at most " +
                                                 std::to_string(opciones_.maximoSesiones)));
            timeval corto{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &corto, sizeof corto);
            enviarTodo(fd, trama);
            ::close(fd);
            escribirLog(Nivel::Aviso, "Refused " + direccionPar(par) + ": session limit reached");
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
            escribirLog(Nivel::Error, std::string("Cannot start a connection thread: ") + e.what());
            ::shutdown(fd, SHUT_RDWR);
            ref.terminada = true;
        }
    }
}

void DSServer::atender(Conexion& c) {
    escribirLog(Nivel::Info, "Session " + std::to_string(c.id) + " connected from " + c.par);
    const auto inactividad = static_cast<int>(
        std::min<long long>(opciones_.tiempoInactividad.count(), 24LL * 3600 * 1000));
    std::string motivo = "disconnected";
    try {
        Sesion sesion(c.id, datos_, opciones_.sesion);
        LectorTramas lector(opciones_.sesion.tamanoMaximoMensaje);
        std::string buffer(64 * 1024, '\0');
        bool seguir = true;
        while (seguir) {
            pollfd p{c.fd, POLLIN, 0};
            const int r = ::poll(&p, 1, inactividad);
            if (r < 0 && errno == EINTR)
                continue;
            if (r == 0) {
                motivo = "closed after " + std::to_string(inactividad / 1000) + " s idle";
                break;
            }
            const ssize_t n = ::recv(c.fd, buffer.data(), buffer.size(), 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            lector.anadir(buffer.data(), static_cast<std::size_t>(n));
            try {
                while (auto cuerpo = lector.siguiente()) {
                    std::string respuesta = sesion.atender(*cuerpo);
                    if (respuesta.size() > opciones_.sesion.tamanoMaximoMensaje)
                        respuesta = respuestaError(idDePeticion(*cuerpo), TipoError::Limite,
                                                   "The reply exceeds the message limit");
                    if (!enviarTodo(c.fd, componerTrama(respuesta))) {
                        seguir = false;
                        break;
                    }
                }
            } catch (const ErrorServicio& e) {
                // A frame that cannot be read leaves the stream out of step:
                // say why, then close.
                enviarTodo(c.fd, componerTrama(respuestaError("null", e.tipo(), e.what())));
                motivo = std::string("closed: ") + e.what();
                seguir = false;
            }
        }
    } catch (const std::exception& e) {
        motivo = std::string("ended by an error: ") + e.what();
    }
    ::shutdown(c.fd, SHUT_RDWR);
    escribirLog(Nivel::Info, "Session " + std::to_string(c.id) + " " + motivo);
    c.terminada = true;
}

}  // namespace ledra::service
