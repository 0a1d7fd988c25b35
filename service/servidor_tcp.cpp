#include "service/servidor_tcp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/db/master.h"
#include "service/grupo_hilos.h"
#include "service/registro_log.h"

namespace ledra::service {

namespace {

using Reloj = std::chrono::steady_clock;

std::string textoError() {
    return std::strerror(errno);
}

std::string direccionPar(const sockaddr_in& a) {
    char buf[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &a.sin_addr, buf, sizeof buf);
    return std::string(buf) + ":" + std::to_string(ntohs(a.sin_port));
}

// One reply on its way out: header and body sent without joining them.
struct Salida {
    unsigned char cabecera[kCabeceraTrama] = {};
    std::string cuerpo;
    std::size_t enviado = 0;  // bytes of header and body already sent
    bool activa = false;
    Reloj::time_point desde;

    bool pendiente() const { return activa && enviado < kCabeceraTrama + cuerpo.size(); }
    void poner(std::string c) {
        const auto n = static_cast<std::uint32_t>(c.size());
        cabecera[0] = static_cast<unsigned char>(n >> 24);
        cabecera[1] = static_cast<unsigned char>(n >> 16);
        cabecera[2] = static_cast<unsigned char>(n >> 8);
        cabecera[3] = static_cast<unsigned char>(n);
        cuerpo = std::move(c);
        enviado = 0;
        activa = true;
        desde = Reloj::now();
    }
    // Sends what the socket takes; false when the peer has gone.
    bool enviar(int fd) {
        while (pendiente()) {
            iovec partes[2];
            int cuantas = 0;
            if (enviado < kCabeceraTrama)
                partes[cuantas++] = {cabecera + enviado, kCabeceraTrama - enviado};
            const std::size_t delCuerpo = enviado > kCabeceraTrama ? enviado - kCabeceraTrama : 0;
            if (delCuerpo < cuerpo.size())
                partes[cuantas++] = {cuerpo.data() + delCuerpo, cuerpo.size() - delCuerpo};
            msghdr m{};
            m.msg_iov = partes;
            m.msg_iovlen = static_cast<std::size_t>(cuantas);
            const ssize_t w = ::sendmsg(fd, &m, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return true;
            if (w <= 0)
                return false;
            enviado += static_cast<std::size_t>(w);
        }
        cuerpo = std::string();  // its memory goes at once
        activa = false;
        return true;
    }
};

}  // namespace

// One client connection and its session. The loop thread owns everything
// here except the session while a worker serves one of its requests
// (ocupada); the cancellation fields are shared under lockTrabajo.
struct Conexion final : ObservadorPeticion {
    Conexion(std::int32_t id_, int fd_, std::string par_, TDatosServidor& datos,
             const OpcionesSesion& opciones, std::size_t maximo, PresupuestoTramas* presupuesto)
        : fd(fd_),
          id(id_),
          par(std::move(par_)),
          lector(maximo, presupuesto),
          sesion(std::make_unique<Sesion>(id_, datos, opciones, par, this)) {}
    ~Conexion() {
        if (fd >= 0)
            ::close(fd);
    }

    int fd;
    std::int32_t id;
    std::string par;
    Reloj::time_point llegada = Reloj::now();
    Reloj::time_point sinBaseDesde = llegada;  // since when no database has been open
    Reloj::time_point ultimaPeticion = llegada;
    Reloj::time_point inicioTrama = llegada;
    bool conBase = false;
    LectorTramas lector;
    std::deque<Trama> pendientes;  // complete frames waiting for their turn
    bool ocupada = false;          // a worker serves one of its frames
    Salida salida;
    bool cerrarTrasEnviar = false;  // the stream is out of step: close after errorFinal
    std::string errorFinal;         // the reply that says why
    bool cerrando = false;          // gone: only waits for its worker, then goes
    std::uint32_t eventos = 0;      // what epoll watches for it now
    std::unique_ptr<Sesion> sesion;

    std::mutex lockTrabajo;
    Firebird::IAttachment* trabajo = nullptr;
    Reloj::time_point desde;
    MotivoCancelacion motivo = MotivoCancelacion::Ninguno;

    void trabajando(db::Database& bd) noexcept override {
        std::lock_guard g(lockTrabajo);
        trabajo = bd.isOpen() ? bd.attachment() : nullptr;
        desde = Reloj::now();
        motivo = MotivoCancelacion::Ninguno;
    }
    MotivoCancelacion terminado() noexcept override {
        std::lock_guard g(lockTrabajo);
        trabajo = nullptr;
        return std::exchange(motivo, MotivoCancelacion::Ninguno);
    }
    void cancelar(MotivoCancelacion m) noexcept {
        std::lock_guard g(lockTrabajo);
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
    bool trabajandoDesde(Reloj::time_point& t) {
        std::lock_guard g(lockTrabajo);
        t = desde;
        return trabajo != nullptr;
    }
};

class DSServer::Bucle {
  public:
    Bucle(DSServer& s, int escucha)
        : s_(s), escucha_(escucha), presupuesto_(s.opciones_.memoriaMensajes) {
        epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
        despertar_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (epoll_ < 0 || despertar_ < 0)
            throw std::runtime_error("epoll: " + textoError());
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.ptr = &escucha_;
        ::epoll_ctl(epoll_, EPOLL_CTL_ADD, escucha_, &e);
        e.data.ptr = &despertar_;
        ::epoll_ctl(epoll_, EPOLL_CTL_ADD, despertar_, &e);
        trabajadores_ = std::make_unique<GrupoHilos>(s.opciones_.hilosTrabajo);
        hilo_ = std::thread([this] { correr(); });
    }
    ~Bucle() {
        parar_ = true;
        avisar();
        hilo_.join();
        trabajadores_.reset();
        ::close(epoll_);
        ::close(despertar_);
        ::close(escucha_);
    }

  private:
    struct Hecho {
        Conexion* c;
        Salida salida;  // what the worker could not send at once
        bool vivo;      // false: the client has gone
        bool conBase;
    };

    void avisar() {
        const std::uint64_t uno = 1;
        [[maybe_unused]] const auto w = ::write(despertar_, &uno, sizeof uno);
    }

    void vigilar(Conexion& c) {
        std::uint32_t ev = EPOLLRDHUP;
        if (c.salida.pendiente())
            ev |= EPOLLOUT;
        // One frame queued at most while another is served: the client's
        // pipelining cannot pile up memory here.
        else if (c.pendientes.empty() && !c.cerrarTrasEnviar)
            ev |= EPOLLIN;
        if (ev == c.eventos)
            return;
        epoll_event e{};
        e.events = ev;
        e.data.ptr = &c;
        ::epoll_ctl(epoll_, c.eventos ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, c.fd, &e);
        c.eventos = ev;
    }

    void correr() {
        std::vector<epoll_event> ev(256);
        auto ultimaRevision = Reloj::now();
        while (!parar_) {
            const int n = ::epoll_wait(epoll_, ev.data(), static_cast<int>(ev.size()), 200);
            if (n < 0 && errno != EINTR) {
                escribirLog(Nivel::Error, "epoll_wait: " + textoError());
                break;
            }
            for (int i = 0; i < n; ++i) {
                void* p = ev[static_cast<std::size_t>(i)].data.ptr;
                const std::uint32_t r = ev[static_cast<std::size_t>(i)].events;
                if (p == &escucha_) {
                    aceptar();
                } else if (p == &despertar_) {
                    std::uint64_t v = 0;
                    [[maybe_unused]] const auto l = ::read(despertar_, &v, sizeof v);
                    recogerHechos();
                } else {
                    atenderEventos(*static_cast<Conexion*>(p), r);
                }
            }
            recogerHechos();
            if (Reloj::now() - ultimaRevision >= std::chrono::milliseconds(200)) {
                ultimaRevision = Reloj::now();
                revisarPlazos();
            }
            liberarRetiradas();
        }
        terminarTodo();
        liberarRetiradas();
    }

    void aceptar() {
        for (;;) {
            sockaddr_in par{};
            socklen_t len = sizeof par;
            const int fd = ::accept4(escucha_, reinterpret_cast<sockaddr*>(&par), &len,
                                     SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) {
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                    escribirLog(Nivel::Error, "accept: " + textoError());
                return;
            }
            const int uno = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &uno, sizeof uno);
            const auto& o = s_.opciones_;
            if (conexiones_.size() >= o.maximoSesiones) {
                const std::string rechazo = "Demasiadas sesiones: el servicio atiende como mucho " +
                                            std::to_string(o.maximoSesiones);
                Salida sal;
                sal.poner(respuestaError("null", TipoError::Limite, rechazo));
                sal.enviar(fd);  // a small reply into an empty socket buffer
                ::close(fd);
                escribirLog(Nivel::Aviso, "Rechazada " + direccionPar(par) + ": " + rechazo);
                continue;
            }
            hacerSitio();
            const std::int32_t id = ++siguienteId_;
            auto c = std::make_unique<Conexion>(
                id, fd, direccionPar(par), s_.datos_, o.sesion,
                std::min(o.sesion.tamanoMaximoMensaje, kMaximoMensajeSinBaseDatos), &presupuesto_);
            escribirLog(Nivel::Info, "Sesión " + std::to_string(id) + " conectada desde " + c->par);
            Conexion& ref = *c;
            conexiones_.emplace(&ref, std::move(c));
            s_.activas_ = conexiones_.size();
            vigilar(ref);
        }
    }

    // A quarter of the places is kept for sessions that have opened a
    // database: past the rest, the connection without a database that has
    // waited longest is closed to make room for the new one, so that
    // connections that never log in cannot hold the service.
    void hacerSitio() {
        const unsigned reserva = s_.opciones_.maximoSesiones / 4;
        unsigned sinBase = 0;
        Conexion* masAntigua = nullptr;
        for (auto& [p, c] : conexiones_) {
            if (c->cerrando || c->conBase || c->ocupada)
                continue;
            ++sinBase;
            if (!masAntigua || c->llegada < masAntigua->llegada)
                masAntigua = c.get();
        }
        if (masAntigua && sinBase >= s_.opciones_.maximoSesiones - reserva)
            cerrar(*masAntigua, "cerrada para dejar sitio: no había abierto ninguna base de datos");
    }

    void atenderEventos(Conexion& c, std::uint32_t r) {
        if (c.cerrando)
            return;
        if (r & (EPOLLERR | EPOLLHUP | EPOLLRDHUP)) {
            if (c.ocupada)
                escribirLog(Nivel::Aviso, "Sesión " + std::to_string(c.id) +
                                              ": el cliente se ha ido; se cancela su petición");
            cerrar(c, "desconectada");
            return;
        }
        if (r & EPOLLOUT)
            escribir(c);
        else if (r & EPOLLIN)
            leer(c);
    }

    void leer(Conexion& c) {
        const auto& o = s_.opciones_;
        while (!c.cerrando && c.pendientes.empty() && !c.salida.pendiente() &&
               !c.cerrarTrasEnviar) {
            const ssize_t n = ::recv(c.fd, buffer_, sizeof buffer_, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            if (n <= 0) {
                cerrar(c, "desconectada");
                return;
            }
            std::size_t hecho = 0;
            try {
                while (hecho < static_cast<std::size_t>(n)) {
                    if (!c.lector.enCurso()) {
                        c.inicioTrama = Reloj::now();
                        c.lector.limitar(c.conBase ? o.sesion.tamanoMaximoMensaje
                                                   : std::min(o.sesion.tamanoMaximoMensaje,
                                                              kMaximoMensajeSinBaseDatos));
                    }
                    hecho += c.lector.anadir(buffer_ + hecho, static_cast<std::size_t>(n) - hecho);
                    if (auto t = c.lector.siguiente())
                        c.pendientes.push_back(std::move(*t));
                }
            } catch (const ErrorServicio& e) {
                // A frame that cannot be read leaves the stream out of step:
                // say why, then close.
                c.pendientes.clear();
                c.cerrarTrasEnviar = true;
                c.errorFinal = respuestaError("null", e.tipo(), e.what());
                if (!c.ocupada) {
                    escribir(c);
                    return;
                }
                break;
            }
        }
        despachar(c);
        if (!c.cerrando)
            vigilar(c);
    }

    void despachar(Conexion& c) {
        if (c.cerrando || c.ocupada || c.pendientes.empty() || c.salida.pendiente())
            return;
        c.ocupada = true;
        auto trama = std::make_shared<Trama>(std::move(c.pendientes.front()));
        c.pendientes.pop_front();
        Conexion* pc = &c;
        const std::size_t maximo = s_.opciones_.sesion.tamanoMaximoMensaje;
        trabajadores_->encargar([this, pc, trama, maximo] {
            Hecho h{pc, {}, true, false};
            std::string respuesta = pc->sesion->atender(trama->cuerpo());
            if (respuesta.size() > maximo)
                respuesta = respuestaError(idDePeticion(trama->cuerpo()), TipoError::Limite,
                                           "La respuesta supera el límite de los mensajes");
            h.conBase = pc->sesion->conBaseDatos();
            *trama = Trama();  // the request's memory goes before the reply waits
            // The reply goes out from here as far as the socket takes it at
            // once (the loop never writes while a worker serves the session);
            // the loop sends the rest.
            h.salida.poner(std::move(respuesta));
            h.vivo = h.salida.enviar(pc->fd);
            {
                std::lock_guard g(lockHechos_);
                hechos_.push_back(std::move(h));
            }
            avisar();
        });
    }

    void recogerHechos() {
        std::vector<Hecho> listos;
        {
            std::lock_guard g(lockHechos_);
            listos.swap(hechos_);
        }
        for (auto& h : listos) {
            Conexion& c = *h.c;
            c.ocupada = false;
            if (c.cerrando) {
                retirar(c);
                continue;
            }
            c.ultimaPeticion = Reloj::now();
            if (h.conBase != c.conBase) {
                c.conBase = h.conBase;
                if (!c.conBase)
                    c.sinBaseDesde = c.ultimaPeticion;
            }
            c.salida = std::move(h.salida);
            if (!h.vivo) {
                cerrar(c, "desconectada");
                continue;
            }
            escribir(c);
        }
    }

    void escribir(Conexion& c) {
        if (!c.salida.enviar(c.fd)) {
            cerrar(c, "desconectada");
            return;
        }
        if (c.salida.pendiente()) {
            vigilar(c);
            return;
        }
        if (c.cerrarTrasEnviar) {
            if (c.errorFinal.empty()) {
                cerrar(c, "cerrada tras un mensaje que no se podía leer");
            } else {
                c.salida.poner(std::exchange(c.errorFinal, {}));
                escribir(c);
            }
            return;
        }
        despachar(c);
        if (!c.ocupada)
            leer(c);  // what arrived while the reply was written
        else
            vigilar(c);
    }

    // The connection goes: its running work is cancelled; the session and
    // its database connection are released on a worker (a detach may wait
    // on the network).
    void cerrar(Conexion& c, const std::string& motivo) {
        if (c.cerrando)
            return;
        c.cerrando = true;
        escribirLog(Nivel::Info, "Sesión " + std::to_string(c.id) + " " + motivo);
        if (c.eventos)
            ::epoll_ctl(epoll_, EPOLL_CTL_DEL, c.fd, nullptr);
        c.eventos = 0;
        ::shutdown(c.fd, SHUT_RDWR);
        c.pendientes.clear();
        if (c.ocupada)
            c.cancelar(MotivoCancelacion::ClienteDesconectado);
        else
            retirar(c);
    }

    void retirar(Conexion& c) {
        auto it = conexiones_.find(&c);
        if (it == conexiones_.end())
            return;
        // Released after the events of this turn of the loop, which may still
        // name it, on a worker.
        retiradas_.push_back(std::move(it->second));
        conexiones_.erase(it);
        s_.activas_ = conexiones_.size();
    }

    void liberarRetiradas() {
        for (auto& c : retiradas_)
            trabajadores_->encargar([fuera = std::move(c)]() mutable { fuera.reset(); });
        retiradas_.clear();
    }

    void revisarPlazos() {
        const auto& o = s_.opciones_;
        const auto ahora = Reloj::now();
        std::vector<std::pair<Conexion*, const char*>> vencidas;
        for (auto& [p, c] : conexiones_) {
            if (c->cerrando)
                continue;
            Reloj::time_point desde;
            if (c->ocupada) {
                if (c->trabajandoDesde(desde) && ahora - desde > o.tiempoMaximoPeticion) {
                    escribirLog(Nivel::Aviso, "Sesión " + std::to_string(c->id) +
                                                  ": la petición supera el tiempo máximo; se "
                                                  "cancela");
                    c->cancelar(MotivoCancelacion::TiempoMaximo);
                }
                continue;
            }
            if (c->salida.pendiente()) {
                if (ahora - c->salida.desde > o.tiempoMensaje)
                    vencidas.emplace_back(c.get(),
                                          "porque el cliente no recogió la respuesta a "
                                          "tiempo");
                continue;
            }
            if (c->lector.enCurso() && ahora - c->inicioTrama > o.tiempoMensaje)
                vencidas.emplace_back(c.get(), "porque un mensaje no llegó entero a tiempo");
            else if (!c->conBase && ahora - c->sinBaseDesde > o.tiempoSinBaseDatos)
                vencidas.emplace_back(c.get(), "sin haber abierto una base de datos a tiempo");
            else if (ahora - c->ultimaPeticion > o.tiempoInactividad)
                vencidas.emplace_back(c.get(), "por inactividad");
        }
        for (auto [c, porque] : vencidas)
            cerrar(*c, std::string("cerrada ") + porque);
    }

    void terminarTodo() {
        std::vector<Conexion*> todas;
        for (auto& [p, c] : conexiones_)
            todas.push_back(c.get());
        for (Conexion* c : todas)
            cerrar(*c, "cerrada: el servicio deja de escuchar");
        // Wait for the requests being served; each then releases its session.
        while (!conexiones_.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            recogerHechos();
        }
    }

    DSServer& s_;
    int escucha_;
    int epoll_ = -1;
    int despertar_ = -1;
    PresupuestoTramas presupuesto_;
    std::atomic<bool> parar_{false};
    std::unordered_map<Conexion*, std::shared_ptr<Conexion>> conexiones_;
    std::vector<std::shared_ptr<Conexion>> retiradas_;
    std::int32_t siguienteId_ = 0;
    std::mutex lockHechos_;
    std::vector<Hecho> hechos_;
    std::unique_ptr<GrupoHilos> trabajadores_;
    char buffer_[64 * 1024];
    std::thread hilo_;
};

DSServer::DSServer(TDatosServidor& datos, OpcionesServidor opciones)
    : datos_(datos), opciones_(std::move(opciones)) {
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
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        throw std::runtime_error("socket: " + textoError());
    const int uno = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &uno, sizeof uno);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&dir), sizeof dir) != 0 || ::listen(fd, 1024) != 0) {
        const std::string e = textoError();
        ::close(fd);
        throw std::runtime_error("No se puede escuchar en " + opciones_.direccion + ":" +
                                 std::to_string(opciones_.puerto) + ": " + e);
    }
    socklen_t len = sizeof dir;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&dir), &len);
    puertoReal_ = ntohs(dir.sin_port);
    bucle_ = std::make_unique<Bucle>(*this, fd);
    escribirLog(Nivel::Info,
                "Escuchando en " + opciones_.direccion + ":" + std::to_string(puertoReal_));
}

void DSServer::Stop() {
    if (!activo())
        return;
    bucle_.reset();
    activas_ = 0;
    escribirLog(Nivel::Info, "Ya no se escucha en el puerto " + std::to_string(puertoReal_));
}

}  // namespace ledra::service
