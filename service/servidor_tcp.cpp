#include "service/servidor_tcp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/db/master.h"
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

// One client connection and its session. At any moment one thread holds its
// input and output: a worker, from the readiness event (epoll, one-shot)
// that handed it the connection until it arms the connection again. That
// worker reads and cuts frames, serves them in order, writes the replies and
// re-arms the connection itself; the loop thread is not woken per request.
// The loop watches every connection for a hang-up, applies the deadlines and
// removes closed connections. State both read is guarded by `lock`; the
// session is used only by the worker that holds the connection.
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

    const int fd;
    const std::int32_t id;
    const std::string par;
    const Reloj::time_point llegada = Reloj::now();
    bool vigiladaPorBucle = false;  // registered in the loop's epoll (loop thread only)

    std::mutex lock;
    Reloj::time_point sinBaseDesde = llegada;  // since when no database has been open
    Reloj::time_point ultimaPeticion = llegada;
    Reloj::time_point inicioTrama = llegada;
    bool conBase = false;
    LectorTramas lector;
    std::deque<Trama> pendientes;  // complete frames waiting for their turn
    bool ocupada = false;          // a request is being served
    Salida salida;
    bool cerrarTrasEnviar = false;  // the stream is out of step: close after errorFinal
    std::string errorFinal;         // the reply that says why
    bool cerrando = false;          // gone: the worker that holds it ends it
    bool conSentencias = false;     // its session may hold prepared statements

    std::unique_ptr<Sesion> sesion;

    std::mutex lockTrabajo;
    Firebird::IAttachment* trabajo = nullptr;
    Reloj::time_point desde;
    MotivoCancelacion motivo = MotivoCancelacion::Ninguno;
    bool clienteIdo = false;  // work that starts from now on is cancelled at once

    void trabajando(db::Database& bd) noexcept override {
        std::lock_guard g(lockTrabajo);
        trabajo = bd.isOpen() ? bd.attachment() : nullptr;
        desde = Reloj::now();
        motivo = MotivoCancelacion::Ninguno;
        // The client went between taking the request and starting its work.
        if (clienteIdo)
            cancelarYa(MotivoCancelacion::ClienteDesconectado);
    }
    MotivoCancelacion terminado() noexcept override {
        std::lock_guard g(lockTrabajo);
        trabajo = nullptr;
        return std::exchange(motivo, MotivoCancelacion::Ninguno);
    }
    void cancelar(MotivoCancelacion m) noexcept {
        std::lock_guard g(lockTrabajo);
        if (m == MotivoCancelacion::ClienteDesconectado)
            clienteIdo = true;
        cancelarYa(m);
    }
    // With lockTrabajo held.
    void cancelarYa(MotivoCancelacion m) noexcept {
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
    // With lock held: true when a whole request of the client has arrived,
    // read or still in the socket, and has not been answered yet.
    bool peticionLlegada() {
        if (ocupada || !pendientes.empty() || salida.pendiente() || cerrarTrasEnviar)
            return true;
        int disponibles = 0;
        if (::ioctl(fd, FIONREAD, &disponibles) != 0 || disponibles < 0)
            disponibles = 0;
        unsigned char proximos[kCabeceraTrama] = {};
        const ssize_t n =
            disponibles > 0 ? ::recv(fd, proximos, sizeof proximos, MSG_PEEK | MSG_DONTWAIT) : 0;
        return lector.completaCon(proximos, n > 0 ? static_cast<std::size_t>(n) : 0,
                                  static_cast<std::size_t>(disponibles));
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
        epollTrabajo_ = ::epoll_create1(EPOLL_CLOEXEC);
        despertar_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        pararTrabajo_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (epoll_ < 0 || epollTrabajo_ < 0 || despertar_ < 0 || pararTrabajo_ < 0)
            throw std::runtime_error("epoll: " + textoError());
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.ptr = &escucha_;
        ::epoll_ctl(epoll_, EPOLL_CTL_ADD, escucha_, &e);
        e.data.ptr = &despertar_;
        ::epoll_ctl(epoll_, EPOLL_CTL_ADD, despertar_, &e);
        // Never read: once written, it wakes every worker for good.
        e.data.ptr = &pararTrabajo_;
        ::epoll_ctl(epollTrabajo_, EPOLL_CTL_ADD, pararTrabajo_, &e);
        const unsigned n = std::max(1u, s.opciones_.hilosTrabajo);
        for (unsigned i = 0; i < n; ++i)
            trabajadores_.emplace_back([this] { trabajar(); });
        hilo_ = std::thread([this] { correr(); });
    }
    ~Bucle() {
        parar_ = true;
        avisar();
        hilo_.join();  // every connection has ended
        const std::uint64_t uno = 1;
        [[maybe_unused]] const auto w = ::write(pararTrabajo_, &uno, sizeof uno);
        for (auto& t : trabajadores_)
            t.join();
        ::close(epoll_);
        ::close(epollTrabajo_);
        ::close(despertar_);
        ::close(pararTrabajo_);
        ::close(escucha_);
    }

  private:
    void avisar() {
        const std::uint64_t uno = 1;
        [[maybe_unused]] const auto w = ::write(despertar_, &uno, sizeof uno);
    }

    // ---- Loop thread -------------------------------------------------------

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
                if (p == &escucha_) {
                    aceptar();
                } else if (p == &despertar_) {
                    std::uint64_t v = 0;
                    [[maybe_unused]] const auto l = ::read(despertar_, &v, sizeof v);
                } else {
                    colgada(*static_cast<Conexion*>(p));
                }
            }
            recogerTerminadas();
            if (Reloj::now() - ultimaRevision >= std::chrono::milliseconds(200)) {
                ultimaRevision = Reloj::now();
                revisarPlazos();
            }
            retiradas_.clear();
            devolverMemoria();
        }
        terminarTodo();
        retiradas_.clear();
    }

    // The memory that ended sessions freed goes back to the system, at most
    // once every two seconds: a daemon that once served a peak does not keep
    // it for ever. (The C library keeps freed memory in its arenas otherwise.)
    void devolverMemoria() {
        if (liberadasSinDevolver_ == 0)
            return;
        const auto ahora = Reloj::now();
        if (ahora - ultimaDevolucion_ < std::chrono::seconds(2))
            return;
        ultimaDevolucion_ = ahora;
        liberadasSinDevolver_ = 0;
        ::malloc_trim(0);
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
            if (conexiones_.size() >= o.maximoSesiones && abiertas() >= o.maximoSesiones) {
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
            // The loop hears only of a hang-up (also while a request is
            // served, to cancel it); the workers hear of input.
            epoll_event e{};
            e.events = EPOLLRDHUP;
            e.data.ptr = &ref;
            ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &e);
            ref.vigiladaPorBucle = true;
            e.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
            ::epoll_ctl(epollTrabajo_, EPOLL_CTL_ADD, fd, &e);
        }
    }

    // Connections not on their way out (those still wait for their worker
    // to release them).
    std::size_t abiertas() {
        std::size_t n = 0;
        for (auto& [p, c] : conexiones_) {
            std::lock_guard g(c->lock);
            n += c->cerrando ? 0 : 1;
        }
        return n;
    }

    // A quarter of the places is kept for sessions that have opened a
    // database: when the other places are all held by connections without
    // one, the one of them that has waited longest is closed to make room for
    // the new one, so that connections that never log in cannot hold the
    // service. A connection whose request (its login) has arrived whole is
    // never the one closed: it is about to have its database, or to hear why
    // not; the next oldest goes instead, and none when all have one.
    void hacerSitio() {
        const unsigned reserva = s_.opciones_.maximoSesiones / 4;
        std::vector<Conexion*> sinBase;
        for (auto& [p, c] : conexiones_) {
            std::lock_guard g(c->lock);
            if (!c->cerrando && !c->conBase)
                sinBase.push_back(c.get());
        }
        if (sinBase.size() < s_.opciones_.maximoSesiones - reserva)
            return;
        std::sort(sinBase.begin(), sinBase.end(),
                  [](const Conexion* a, const Conexion* b) { return a->llegada < b->llegada; });
        for (Conexion* c : sinBase) {
            {
                std::lock_guard g(c->lock);
                if (c->cerrando || c->conBase || c->peticionLlegada())
                    continue;
            }
            cerrar(*c, "cerrada para dejar sitio: no había abierto ninguna base de datos");
            return;
        }
    }

    void colgada(Conexion& c) {
        bool ocupada = false;
        {
            std::lock_guard g(c.lock);
            ocupada = c.ocupada && !c.cerrando;
        }
        if (ocupada)
            escribirLog(Nivel::Aviso, "Sesión " + std::to_string(c.id) +
                                          ": el cliente se ha ido; se cancela su petición");
        cerrar(c, "desconectada");
    }

    // The connection goes: its running work is cancelled and its socket shut,
    // which hands it to a worker (or tells the worker that holds it); that
    // worker releases the session and gives the connection back here.
    void cerrar(Conexion& c, const std::string& motivo) {
        if (c.vigiladaPorBucle) {
            ::epoll_ctl(epoll_, EPOLL_CTL_DEL, c.fd, nullptr);
            c.vigiladaPorBucle = false;
        }
        {
            std::lock_guard g(c.lock);
            if (c.cerrando)
                return;
            c.cerrando = true;
        }
        escribirLog(Nivel::Info, "Sesión " + std::to_string(c.id) + " " + motivo);
        ::shutdown(c.fd, SHUT_RDWR);
        c.cancelar(MotivoCancelacion::ClienteDesconectado);
    }

    void recogerTerminadas() {
        std::vector<Conexion*> listas;
        {
            std::lock_guard g(lockTerminadas_);
            listas.swap(terminadas_);
        }
        for (Conexion* c : listas) {
            if (c->vigiladaPorBucle) {
                ::epoll_ctl(epoll_, EPOLL_CTL_DEL, c->fd, nullptr);
                c->vigiladaPorBucle = false;
            }
            auto it = conexiones_.find(c);
            if (it == conexiones_.end())
                continue;
            // Freed after the events of this turn of the loop, which may
            // still name it.
            retiradas_.push_back(std::move(it->second));
            conexiones_.erase(it);
            ++liberadasSinDevolver_;
        }
        s_.activas_ = conexiones_.size();
    }

    void revisarPlazos() {
        const auto& o = s_.opciones_;
        const auto ahora = Reloj::now();
        std::vector<std::pair<Conexion*, const char*>> vencidas;
        std::vector<Conexion*> largas;
        for (auto& [p, c] : conexiones_) {
            std::lock_guard g(c->lock);
            if (c->cerrando)
                continue;
            // An idle session lets go of its prepared statements. No worker
            // uses the session meanwhile: one that serves it marks it busy
            // under this lock first, and one woken by its input waits here.
            if (c->conSentencias && !c->ocupada && c->pendientes.empty() &&
                ahora - c->ultimaPeticion > o.tiempoSentenciasOciosas) {
                c->sesion->soltarSentencias();
                c->conSentencias = false;
                ++liberadasSinDevolver_;
            }
            Reloj::time_point desde;
            if (c->ocupada) {
                if (c->trabajandoDesde(desde) && ahora - desde > o.tiempoMaximoPeticion)
                    largas.push_back(c.get());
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
        for (Conexion* c : largas) {
            escribirLog(Nivel::Aviso, "Sesión " + std::to_string(c->id) +
                                          ": la petición supera el tiempo máximo; se cancela");
            c->cancelar(MotivoCancelacion::TiempoMaximo);
        }
        for (auto [c, porque] : vencidas)
            cerrar(*c, std::string("cerrada ") + porque);
    }

    void terminarTodo() {
        for (auto& [p, c] : conexiones_)
            cerrar(*c, "cerrada: el servicio deja de escuchar");
        // Wait for the workers to end them (the requests being served are
        // cancelled).
        while (!conexiones_.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            recogerTerminadas();
        }
    }

    // ---- Workers -----------------------------------------------------------

    void trabajar() {
        std::vector<char> buffer(64 * 1024);
        for (;;) {
            epoll_event e{};
            const int n = ::epoll_wait(epollTrabajo_, &e, 1, -1);
            if (n <= 0)
                continue;  // EINTR
            if (e.data.ptr == &pararTrabajo_)
                return;
            atender(*static_cast<Conexion*>(e.data.ptr), buffer);
        }
    }

    // Called from a readiness event: this worker holds the connection until
    // it arms it again or ends it.
    void atender(Conexion& c, std::vector<char>& buffer) {
        std::unique_lock g(c.lock);
        bool respondida = false;  // a reply went out whole in this turn
        for (;;) {
            if (c.cerrando) {
                g.unlock();
                terminar(c);
                return;
            }
            if (c.salida.pendiente()) {
                if (!c.salida.enviar(c.fd)) {
                    marcarCierre(c, "desconectada");
                    continue;
                }
                if (c.salida.pendiente()) {
                    armar(c, EPOLLOUT);  // the client takes its reply slowly
                    return;
                }
                respondida = true;
            }
            if (c.cerrarTrasEnviar) {
                if (c.errorFinal.empty())
                    marcarCierre(c, "cerrada tras un mensaje que no se podía leer");
                else
                    c.salida.poner(std::exchange(c.errorFinal, {}));
                continue;
            }
            if (!c.pendientes.empty()) {
                servir(c, g);
                continue;
            }
            // A client that waits for each reply has sent nothing more yet:
            // arm at once instead of a read that would find nothing (input
            // already there makes the connection ready again at once).
            if (respondida) {
                armar(c, EPOLLIN);
                return;
            }
            // Only read when nothing is queued or waiting to go out: a
            // client's pipelining cannot pile up memory here.
            const ssize_t n = ::recv(c.fd, buffer.data(), buffer.size(), 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                armar(c, EPOLLIN);
                return;
            }
            if (n <= 0) {
                marcarCierre(c, "desconectada");
                continue;
            }
            cortar(c, buffer.data(), static_cast<std::size_t>(n));
        }
    }

    // With c.lock held.
    void cortar(Conexion& c, const char* datos, std::size_t n) {
        const auto& o = s_.opciones_;
        std::size_t hecho = 0;
        try {
            while (hecho < n) {
                if (!c.lector.enCurso()) {
                    c.inicioTrama = Reloj::now();
                    c.lector.limitar(c.conBase ? o.sesion.tamanoMaximoMensaje
                                               : std::min(o.sesion.tamanoMaximoMensaje,
                                                          kMaximoMensajeSinBaseDatos));
                }
                hecho += c.lector.anadir(datos + hecho, n - hecho);
                if (auto t = c.lector.siguiente())
                    c.pendientes.push_back(std::move(*t));
            }
        } catch (const ErrorServicio& e) {
            // A frame that cannot be read leaves the stream out of step: say
            // why, then close.
            c.pendientes.clear();
            c.cerrarTrasEnviar = true;
            c.errorFinal = respuestaError("null", e.tipo(), e.what());
        }
    }

    // Serves the first queued frame; the lock is let go meanwhile so that
    // the loop can check deadlines and cancel.
    void servir(Conexion& c, std::unique_lock<std::mutex>& g) {
        Trama trama = std::move(c.pendientes.front());
        c.pendientes.pop_front();
        c.ocupada = true;
        g.unlock();
        std::string respuesta = c.sesion->atender(trama.cuerpo());
        if (respuesta.size() > s_.opciones_.sesion.tamanoMaximoMensaje)
            respuesta = respuestaError(idDePeticion(trama.cuerpo()), TipoError::Limite,
                                       "La respuesta supera el límite de los mensajes");
        const bool conBase = c.sesion->conBaseDatos();
        trama = Trama();  // the request's memory goes before the reply waits
        g.lock();
        c.ocupada = false;
        c.conSentencias = true;
        c.ultimaPeticion = Reloj::now();
        if (conBase != c.conBase) {
            c.conBase = conBase;
            if (!conBase)
                c.sinBaseDesde = c.ultimaPeticion;
        }
        c.salida.poner(std::move(respuesta));
    }

    // With c.lock held.
    void marcarCierre(Conexion& c, const char* motivo) {
        c.cerrando = true;
        escribirLog(Nivel::Info, "Sesión " + std::to_string(c.id) + " " + motivo);
    }

    // With c.lock held: the next event of the connection goes to a worker.
    void armar(Conexion& c, std::uint32_t evento) {
        epoll_event e{};
        e.events = evento | EPOLLRDHUP | EPOLLONESHOT;
        e.data.ptr = &c;
        ::epoll_ctl(epollTrabajo_, EPOLL_CTL_MOD, c.fd, &e);
    }

    // The connection has ended: its session and database connection are
    // released here (a detach may wait on the network), then the loop
    // forgets it. No event can hand it to another worker any more.
    void terminar(Conexion& c) {
        c.sesion.reset();
        {
            std::lock_guard g(lockTerminadas_);
            terminadas_.push_back(&c);
        }
        avisar();
    }

    DSServer& s_;
    int escucha_;
    int epoll_ = -1;         // the loop's: listening socket, wake-ups, hang-ups
    int epollTrabajo_ = -1;  // the workers': input and output of the connections
    int despertar_ = -1;
    int pararTrabajo_ = -1;
    PresupuestoTramas presupuesto_;
    std::atomic<bool> parar_{false};
    std::unordered_map<Conexion*, std::unique_ptr<Conexion>> conexiones_;
    std::vector<std::unique_ptr<Conexion>> retiradas_;
    std::int32_t siguienteId_ = 0;
    std::size_t liberadasSinDevolver_ =
        0;  // sessions ended or made idle since the last malloc_trim
    Reloj::time_point ultimaDevolucion_{};
    std::mutex lockTerminadas_;
    std::vector<Conexion*> terminadas_;
    std::vector<std::thread> trabajadores_;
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
