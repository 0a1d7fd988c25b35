// Load benchmarks of the cloud data service, each against the same
// statement run directly through fbclient in the same run. Both go through
// the Firebird server on 127.0.0.1 (scripts/firebird-server.sh start).
//
//   lecturas: N concurrent sessions (200) each issuing M small provider reads
//             (500) of qUltimasCuentasProvider; target ratio <= 1.2.
//   escala:   2,000 connected sessions with their database open, of which 100
//             read; 0 errors, p99, daemon memory per idle session (<= 150 KiB).
//   ataques:  a normal load of 50 sessions while big frames before and after
//             login and slow byte-at-a-time clients attack; its p99 against the
//             same load without attacks, and no error.
//
//   bench_servicio [--scenario lecturas|escala|ataques|all] [--sessions N] [--requests N]
//   (LEDRA_BENCH_SERVICE=path runs that daemon instead of this build's;
//   LEDRA_BENCH_DIRECT_AFTER=1 runs the direct client once more after the service)
#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/argumentos.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "service/cliente/cliente.h"

namespace fs = std::filesystem;
using Reloj = std::chrono::steady_clock;
using namespace ledra;

namespace {

// The statement of qUltimasCuentasProvider.
const char* kSql =
    "SELECT CODIGO_CTA, NOMBRE_CTA FROM CUENTASAUXILIARES WHERE CODIGO_CTA LIKE :PREFIJO || '%' "
    "ORDER BY CODIGO_CTA";

// Takes the SYSDBA password from ISC_PASSWORD in the environment first. Otherwise it reads the
// server's password file, stripping the prefix and any double quotes (a line ISC_PASSWORD="abc"
// gives abc). Failing both, it uses a fixed default.
std::string password() {
    if (const char* p = std::getenv("ISC_PASSWORD"))
        return p;
    std::ifstream in("/etc/firebird/3.0/SYSDBA.password");
    std::string l;
    while (std::getline(in, l))
        if (l.rfind("ISC_PASSWORD=", 0) == 0) {
            // 13 is the length of "ISC_PASSWORD=".
            l = l.substr(13);
            l.erase(std::remove(l.begin(), l.end(), '"'), l.end());
            return l;
        }
    return "masterkey";
}

// The address is zeroed, so sin_port is 0 and bind lets the kernel pick a free loopback port,
// which getsockname reads back. The socket is closed before returning so the daemon can bind that
// port.
std::uint16_t puertoLibre() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// Reads a process's resident memory in KiB from its status file. atol skips the spaces after
// "VmRSS:" and stops at " kB". A missing file or line, as for an exited process, gives 0.
long rssKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string l;
    while (std::getline(in, l))
        if (l.rfind("VmRSS:", 0) == 0)
            return std::atol(l.c_str() + 6);
    return 0;
}

// CPU time (user + system) of a process, in milliseconds.
double cpuMs(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string todo((std::istreambuf_iterator<char>(in)), {});
    // The name field in parentheses may contain spaces, so fields are counted after the last ')'.
    // fin + 2 skips that parenthesis and the following space, landing on field 3.
    const auto fin = todo.rfind(')');
    // An unreadable stat file, as for pid -1 when no server was found, yields 0, so every CPU
    // difference for it is 0.
    if (fin == std::string::npos)
        return 0;
    std::istringstream campos(todo.substr(fin + 2));
    std::string x;
    unsigned long long ut = 0, st = 0;
    // Fields 14 and 15 are user and system time in clock ticks, and reading stops after field 15.
    for (int i = 3; i <= 15 && campos >> x; ++i) {
        if (i == 14)
            ut = std::stoull(x);
        if (i == 15)
            st = std::stoull(x);
    }
    // Converts ticks to milliseconds. For example, 250 ticks at 100 ticks per second give 2,500
    // ms.
    return static_cast<double>(ut + st) * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The local Firebird server process (its CPU is part of every request), or -1.
pid_t pidServidor() {
    std::error_code ec;
    // The first /proc entry whose comm is exactly "firebird" wins. If /proc cannot be read, ec
    // ends the loop at once and the function returns -1.
    for (const auto& d : fs::directory_iterator("/proc", ec)) {
        std::ifstream in(d.path() / "comm");
        std::string nombre;
        if (std::getline(in, nombre) && nombre == "firebird")
            return static_cast<pid_t>(std::atol(d.path().filename().c_str()));
    }
    return -1;
}

// Takes v by value, so sorting leaves the caller's vector untouched. The index is floor(p * n)
// capped at n - 1: with 10 values, p = 0.5 picks the sixth smallest and p = 0.99 the largest. An
// empty vector gives 0.
double percentil(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// Holds what every scenario needs to reach the test database: clave is the SYSDBA password, dir
// the per-run folder, ruta the server-qualified file path and params the connection parameters.
struct Entorno {
    std::string clave;
    fs::path dir;
    std::string ruta;
    std::vector<std::string> params;
};

// Runs the service daemon as a child on a free loopback port for the object's lifetime, with extra
// appended to its command line.
struct Demonio {
    pid_t pid = -1;
    std::uint16_t puerto = 0;
    Demonio(const std::vector<std::string>& extra) {
        puerto = puertoLibre();
        pid = ::fork();
        if (pid == 0) {
            // The child's stderr goes to /dev/null, so the daemon's output does not mix with the
            // printed results.
            const int nul = ::open("/dev/null", O_WRONLY);
            ::dup2(nul, STDERR_FILENO);
            // LEDRA_BENCH_SERVICE: another build of the daemon, to compare two
            // builds under the same load.
            const char* otro = std::getenv("LEDRA_BENCH_SERVICE");
            // An empty LEDRA_BENCH_SERVICE counts as unset.
            const std::string programa = otro && *otro ? otro : LEDRA_SERVICE_BIN;
            std::vector<std::string> a = {programa,    "--config", "/nonexistent.ini",    "--bind",
                                          "127.0.0.1", "--port",   std::to_string(puerto)};
            a.insert(a.end(), extra.begin(), extra.end());
            std::vector<char*> argv;
            for (auto& x : a)
                argv.push_back(x.data());
            // If execv returns, the child leaves through _exit(127), without flushing or running
            // the parent's exit handlers.
            argv.push_back(nullptr);
            ::execv(programa.c_str(), argv.data());
            ::_exit(127);
        }
        // Waits until the daemon accepts a connection, retrying every 50 ms for at most 200 tries,
        // about 10 s. The constructor returns whether or not a connection succeeded.
        for (int i = 0; i < 200; ++i) {
            service::Cliente c;
            try {
                c.conectar("127.0.0.1", puerto);
                break;
            } catch (const service::ErrorCliente&) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
    }
    // parar sends SIGTERM and waits for the child to exit. It then resets pid, so a second call,
    // such as the destructor after an explicit parar(), does nothing.
    ~Demonio() { parar(); }
    void parar() {
        if (pid <= 0)
            return;
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
};

// CPU (ms) of this process and of the Firebird server over the timed part
// of a run, without the connections and prepares before it.
struct CpuMedida {
    // Both values are in milliseconds, as cpuMs returns them.
    double propia = 0, servidor = 0;
};

// Per-request cost of the statement straight through fbclient with the
// given concurrency, in microseconds.
double directo(const Entorno& e, int hilosN, int peticiones, long& errores,
               CpuMedida* cpu = nullptr, pid_t servidor = -1) {
    // Each thread opens its own connection, read-only read-committed transaction and prepared
    // statement, then spins on salida. This keeps connection and prepare costs outside the timed
    // part.
    std::vector<std::thread> hilos;
    std::atomic<int> listos{0};
    std::atomic<long> fallos{0};
    std::atomic<int> hechos{0};
    std::atomic<bool> salida{false};
    std::mutex m;
    for (int s = 0; s < hilosN; ++s)
        hilos.emplace_back([&] {
            try {
                db::Database d(e.ruta, e.params);
                d.open();
                db::Transaction tr(d, {"read_committed", "rec_version", "read", "nowait"});
                db::Statement st(d, tr, kSql);
                st.prepare();
                ++listos;
                while (!salida)
                    std::this_thread::yield();
                for (int i = 0; i < peticiones; ++i) {
                    st.setParam("PREFIJO", "43");
                    st.openCursor();
                    std::size_t n = 0;
                    while (st.fetch())
                        n += st.value(0u).asString().size();
                    // A read whose rows hold no code text counts as a failure.
                    if (n == 0)
                        ++fallos;
                }
                ++hechos;
            } catch (const db::Error& x) {
                ++fallos;
                ++hechos;
                std::lock_guard g(m);
                std::cerr << "direct: " << x.what() << "\n";
            }
        });
    // Timing starts only once every thread is either ready or failed.
    while (listos + fallos < hilosN)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // CPU is sampled just before the start and again right after the last thread is done, the same
    // window as the wall clock.
    const double propia0 = cpuMs(::getpid()), servidor0 = cpuMs(servidor);
    const auto t0 = Reloj::now();
    salida = true;
    // Each thread detaches once it has read; the detaches are not timed.
    while (hechos < hilosN)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const double propia1 = cpuMs(::getpid()), servidor1 = cpuMs(servidor);
    const auto t1 = Reloj::now();
    // The joins happen after t1, so thread teardown stays outside the measurement.
    for (auto& h : hilos)
        h.join();
    if (cpu)
        *cpu = {propia1 - propia0, servidor1 - servidor0};
    errores = fallos;
    // Converts wall seconds over all requests to µs per request. For example, 200 threads × 500
    // requests in 5 s give 50 µs.
    return std::chrono::duration<double>(t1 - t0).count() /
           (static_cast<double>(hilosN) * peticiones) * 1e6;
}

// Holds the result of one service load: porPeticionUs is the wall time per request in µs,
// latencias each read's time in ms, and errores the failed or wrong-sized reads.
struct Carga {
    double porPeticionUs = 0;
    std::vector<double> latencias;
    long errores = 0;
};

// Each of the clients reads `peticiones` times, all at once.
Carga cargar(std::vector<std::unique_ptr<service::Cliente>>& clientes, std::size_t cuantos,
             int peticiones) {
    // One latency vector per thread, reserved up front, so no two threads share a vector and no
    // lock is needed.
    std::vector<std::vector<double>> lat(cuantos);
    std::atomic<long> errores{0};
    std::atomic<bool> salida{false};
    std::vector<std::thread> hilos;
    for (std::size_t s = 0; s < cuantos; ++s)
        hilos.emplace_back([&, s] {
            lat[s].reserve(static_cast<std::size_t>(peticiones));
            while (!salida)
                std::this_thread::yield();
            for (int i = 0; i < peticiones; ++i) {
                const auto t = Reloj::now();
                try {
                    const auto f = clientes[s]->leer("TDatosPlan", "qUltimasCuentasProvider",
                                                     {{"Prefijo", "43"}});
                    // main inserts 20 accounts starting with 43, so any other row count is an
                    // error.
                    if (f.rows.size() != 20)
                        ++errores;
                } catch (const service::ErrorCliente& e) {
                    // Only the first four errors are printed, which keeps a failing run's output
                    // short.
                    if (++errores < 5)
                        std::cerr << "read: " << e.what() << "\n";
                }
                lat[s].push_back(
                    std::chrono::duration<double, std::milli>(Reloj::now() - t).count());
            }
        });
    // The threads are created before t0 and wait on salida, so their creation is untimed; the
    // joins fall inside the timed part.
    const auto t0 = Reloj::now();
    salida = true;
    for (auto& h : hilos)
        h.join();
    Carga c;
    // Uses the same per-request formula as directo, over cuantos × peticiones reads.
    c.porPeticionUs = std::chrono::duration<double>(Reloj::now() - t0).count() /
                      (static_cast<double>(cuantos) * peticiones) * 1e6;
    for (auto& l : lat)
        c.latencias.insert(c.latencias.end(), l.begin(), l.end());
    c.errores = errores;
    return c;
}

// Opens n sessions one after another, each with a 120 s connect timeout followed by opening the
// database. A client whose connect or open fails still stays in clientes, and the number of
// failures is returned.
long abrirSesiones(const Entorno& e, std::uint16_t puerto, std::size_t n,
                   std::vector<std::unique_ptr<service::Cliente>>& clientes) {
    long errores = 0;
    for (std::size_t s = 0; s < n; ++s) {
        clientes.push_back(std::make_unique<service::Cliente>());
        try {
            clientes.back()->conectar("127.0.0.1", puerto, std::chrono::seconds(120));
            clientes.back()->AbrirBaseDeDatos("SYSDBA", e.clave, e.ruta);
        } catch (const service::ErrorCliente& x) {
            if (++errores < 5)
                std::cerr << "open: " << x.what() << "\n";
        }
    }
    return errores;
}

// The direct fbclient run comes first, before the daemon exists, with the same concurrency as the
// service load that follows.
bool lecturas(const Entorno& e, int sesiones, int peticiones) {
    long erroresDirectos = 0;
    const double total = static_cast<double>(sesiones) * peticiones;
    const pid_t servidor = pidServidor();
    CpuMedida cpuDirecto;
    const double base = directo(e, sesiones, peticiones, erroresDirectos, &cpuDirecto, servidor);
    // CPU ms × 1000 over the total requests gives µs per request. For example, 5,000 ms over
    // 100,000 requests gives 50 µs.
    const double usDirecto = cpuDirecto.propia * 1000.0 / total;
    const double usServidorDirecto = cpuDirecto.servidor * 1000.0 / total;
    // Allows 50 sessions beyond the load as headroom.
    Demonio d({"--max-sessions", std::to_string(sesiones + 50)});
    const long rssInicial = rssKb(d.pid);
    std::vector<std::unique_ptr<service::Cliente>> clientes;
    long errores = abrirSesiones(e, d.puerto, static_cast<std::size_t>(sesiones), clientes);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The difference between this reading and the one before the sessions opened, divided by the
    // session count, is the memory per open session printed below.
    const long rssAbiertas = rssKb(d.pid);
    // CPU of the daemon, this process and the server is read just before the load and again after
    // it, so each figure covers the load alone.
    const double cpuDemonio = cpuMs(d.pid), cpuCliente = cpuMs(::getpid());
    const double cpuServidor = cpuMs(servidor);
    const Carga c = cargar(clientes, clientes.size(), peticiones);
    const double usServidor = (cpuMs(servidor) - cpuServidor) * 1000.0 / total;
    const double usDemonio = (cpuMs(d.pid) - cpuDemonio) * 1000.0 / total;
    const double usCliente = (cpuMs(::getpid()) - cpuCliente) * 1000.0 / total;
    errores += c.errores;
    std::printf("[lecturas] %d sessions x %d reads of qUltimasCuentasProvider (20 rows each)\n",
                sesiones, peticiones);
    std::printf(
        "[lecturas] CPU per request: daemon %.1f us, client library and its JSON %.1f us; "
        "direct fbclient client %.1f us (its reads only)\n",
        usDemonio, usCliente, usDirecto);
    if (servidor > 0)
        std::printf(
            "[lecturas] CPU per request of the Firebird server (pid %d, shared with anything else "
            "using it): %.1f us under the service, %.1f us under the direct client\n",
            static_cast<int>(servidor), usServidor, usServidorDirecto);
    std::printf("[lecturas] service: %.1f us per request, p50 %.2f ms, p99 %.2f ms, errors %ld\n",
                c.porPeticionUs, percentil(c.latencias, 0.50), percentil(c.latencias, 0.99),
                errores);
    std::printf(
        "[lecturas] direct fbclient, same concurrency, same run: %.1f us per request, "
        "errors %ld\n",
        base, erroresDirectos);
    std::printf("[lecturas] daemon memory: %.1f KiB per session with its database open\n",
                static_cast<double>(rssAbiertas - rssInicial) / sesiones);
    // Prints the client library's share of the combined client and daemon CPU. For example, 20 µs
    // of 80 µs prints 25%.
    std::printf(
        "[lecturas] client side's share of the CPU per request: %.0f%% (client library %.1f us "
        "of %.1f us with the daemon's)\n",
        100.0 * usCliente / (usCliente + usDemonio), usCliente, usCliente + usDemonio);
    std::printf("[lecturas] ratio service/direct per request: %.2f (target <= 1.2)\n",
                c.porPeticionUs / base);
    // LEDRA_BENCH_DIRECT_AFTER: the direct client once more after the service
    // has gone, to see whether the order of the two runs weighs.
    if (std::getenv("LEDRA_BENCH_DIRECT_AFTER")) {
        // The sessions are closed and the daemon stopped before the second direct run, so that run
        // competes with none of the service's connections.
        clientes.clear();
        d.parar();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        CpuMedida otra;
        long erroresOtra = 0;
        const double despues = directo(e, sesiones, peticiones, erroresOtra, &otra, servidor);
        erroresDirectos += erroresOtra;
        std::printf(
            "[lecturas] direct fbclient again after the service: %.1f us per request; CPU per "
            "request: client %.1f us, Firebird server %.1f us; ratio service/this %.2f\n",
            despues, otra.propia * 1000.0 / total, otra.servidor * 1000.0 / total,
            c.porPeticionUs / despues);
    }
    // Errors in either the service run or a direct run fail the scenario.
    return errores == 0 && erroresDirectos == 0;
}

// The direct baseline uses activas threads, matching the sessions that read rather than all those
// connected.
bool escala(const Entorno& e, int conectadas, int activas, int peticiones) {
    long erroresDirectos = 0;
    const double base = directo(e, activas, peticiones, erroresDirectos);
    // Allows 100 sessions beyond conectadas as headroom.
    Demonio d({"--max-sessions", std::to_string(conectadas + 100)});
    const long rssInicial = rssKb(d.pid);
    std::vector<std::unique_ptr<service::Cliente>> clientes;
    // Times the sequential opening of every session.
    const auto t0 = Reloj::now();
    long errores = abrirSesiones(e, d.puerto, static_cast<std::size_t>(conectadas), clientes);
    const double apertura = std::chrono::duration<double>(Reloj::now() - t0).count();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long rssAbiertas = rssKb(d.pid);
    // Only the first activas clients read; the others stay connected and idle.
    const Carga c = cargar(clientes, static_cast<std::size_t>(activas), peticiones);
    errores += c.errores;
    std::printf(
        "[escala] %d sessions connected with their database open (in %.1f s), %d of them "
        "reading %d times\n",
        conectadas, apertura, activas, peticiones);
    std::printf("[escala] service: %.1f us per request, p50 %.2f ms, p99 %.2f ms, errors %ld\n",
                c.porPeticionUs, percentil(c.latencias, 0.50), percentil(c.latencias, 0.99),
                errores);
    std::printf("[escala] direct fbclient, %d threads, same run: %.1f us per request\n", activas,
                base);
    std::printf("[escala] ratio service/direct per request: %.2f\n", c.porPeticionUs / base);
    // Prints KiB per idle session. For example, 2,000 sessions with an RSS growth of 200,000 KiB
    // print 100.0.
    std::printf(
        "[escala] daemon memory: %.1f KiB per idle session (target <= 150), %ld KiB in all\n",
        static_cast<double>(rssAbiertas - rssInicial) / conectadas, rssAbiertas);
    return errores == 0 && erroresDirectos == 0;
}

bool ataques(const Entorno& e, int sesiones, int peticiones) {
    // With the 50 sessions main passes, this process holds at most 50 load sessions, 150 slow
    // connections and 4 + 4 big-frame connections, 208 in all, under the 256 limit. 64 << 20 is
    // 67,108,864 bytes.
    Demonio d({"--max-sessions", "256", "--message-memory", std::to_string(64 << 20)});
    std::vector<std::unique_ptr<service::Cliente>> clientes;
    long errores = abrirSesiones(e, d.puerto, static_cast<std::size_t>(sesiones), clientes);
    // The quiet load runs first on the same sessions and gives the reference p99.
    const Carga tranquila = cargar(clientes, clientes.size(), peticiones);
    errores += tranquila.errores;

    // parar is the stop flag shared by every attacker thread, and golpes counts attack rounds
    // across all of them.
    std::atomic<bool> parar{false};
    std::atomic<long> golpes{0};
    std::vector<std::thread> atacantes;
    // Big frames before any login, refused from their header.
    for (int i = 0; i < 4; ++i)
        atacantes.emplace_back([&] {
            // Each round opens a fresh connection, sends four header bytes and 4,096 filler bytes,
            // and waits for a reply. Any client error just starts the next round.
            while (!parar) {
                try {
                    service::Cliente c;
                    c.conectar("127.0.0.1", d.puerto, std::chrono::seconds(5));
                    c.enviarBytes(std::string("\x01\x00\x00\x00", 4) + std::string(4096, '['));
                    (void)c.recibirTrama();
                    ++golpes;
                } catch (const service::ErrorCliente&) {
                }
            }
        });
    // Big frames of logged-in sessions: a 8 MiB array in an ignored member.
    std::string grande = "{\"class\":\"TSesionMetodos\",\"method\":\"Nada\",\"x\":[";
    // Appends "1," until the text reaches 8,388,608 bytes, then closes the array with a final 1 so
    // the JSON stays well formed.
    while (grande.size() < (8u << 20))
        grande += "1,";
    grande += "1]}";
    for (int i = 0; i < 4; ++i)
        atacantes.emplace_back([&] {
            // After logging in, each thread keeps sending the big frame on the same session. When
            // that session fails, it logs in again on a new connection.
            while (!parar) {
                try {
                    service::Cliente c;
                    c.conectar("127.0.0.1", d.puerto, std::chrono::seconds(30));
                    c.AbrirBaseDeDatos("SYSDBA", e.clave, e.ruta);
                    while (!parar) {
                        c.enviarTrama(grande);
                        (void)c.recibirTrama();
                        ++golpes;
                    }
                } catch (const service::ErrorCliente&) {
                }
            }
        });
    // Slow clients: one byte of a frame per second, on 150 connections.
    atacantes.emplace_back([&] {
        // Keeps up to 150 connections open and sends one zero byte on each once a second.
        std::vector<std::unique_ptr<service::Cliente>> lentos;
        while (!parar) {
            // Tops the pool back up to 150 connections, stopping for this pass at the first
            // connect that fails.
            while (lentos.size() < 150) {
                lentos.push_back(std::make_unique<service::Cliente>());
                try {
                    lentos.back()->conectar("127.0.0.1", d.puerto, std::chrono::seconds(5));
                } catch (const service::ErrorCliente&) {
                    lentos.pop_back();
                    break;
                }
            }
            for (auto it = lentos.begin(); it != lentos.end();) {
                try {
                    (*it)->enviarBytes("\x00");
                    ++it;
                } catch (const service::ErrorCliente&) {
                    it = lentos.erase(it);  // closed by the service: open another
                }
            }
            // Counts one round per second, however many connections it touched.
            ++golpes;
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    });
    // Gives the attacks two seconds to get going before the load under attack starts.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const Carga atacada = cargar(clientes, clientes.size(), peticiones);
    errores += atacada.errores;
    // The attackers stop only after the attacked load ends. The slow-client thread sees the flag
    // after its one-second sleep at most.
    parar = true;
    for (auto& t : atacantes)
        t.join();
    long erroresDirectos = 0;
    // The direct baseline runs last, after the attack traffic has stopped but while the daemon is
    // still running.
    const double base = directo(e, sesiones, peticiones, erroresDirectos);
    std::printf(
        "[ataques] normal load: %d sessions x %d reads; attacks: big frames before and "
        "after login, 150 slow clients (%ld attack rounds)\n",
        sesiones, peticiones, golpes.load());
    std::printf("[ataques] normal load without attacks: %.1f us per request, p99 %.2f ms\n",
                tranquila.porPeticionUs, percentil(tranquila.latencias, 0.99));
    std::printf(
        "[ataques] normal load under attack: %.1f us per request, p99 %.2f ms, errors %ld\n",
        atacada.porPeticionUs, percentil(atacada.latencias, 0.99), errores);
    std::printf("[ataques] direct fbclient, same concurrency, same run: %.1f us per request\n",
                base);
    // Prints the p99 ratio. For example, 3.0 ms under attack against 1.5 ms without prints 2.00.
    std::printf(
        "[ataques] ratio under attack/direct per request: %.2f; p99 under attack / "
        "without: %.2f\n",
        atacada.porPeticionUs / base,
        percentil(atacada.latencias, 0.99) / percentil(tranquila.latencias, 0.99));
    return errores == 0 && erroresDirectos == 0;
}

}  // namespace

int main(int argc, char** argv) {
    // These defaults feed lecturas; escala and ataques get fixed session counts below.
    int sesiones = 200, peticiones = 500;
    std::string escenario = "all";
    ledra::bench::Argumentos args(
        argc, argv,
        "uso: bench_servicio [--scenario lecturas|escala|ataques|all] [--sessions N] "
        "[--requests N]\n");
    // An empty result from opcion leaves the default in place.
    if (const std::string s = args.opcion("--sessions"); !s.empty())
        sesiones = static_cast<int>(args.numero(s, "--sessions"));
    if (const std::string r = args.opcion("--requests"); !r.empty())
        peticiones = static_cast<int>(args.numero(r, "--requests"));
    if (const std::string c = args.opcion("--scenario"); !c.empty())
        escenario = c;
    if (escenario != "all" && escenario != "lecturas" && escenario != "escala" &&
        escenario != "ataques")
        args.fallo("--scenario: \"" + escenario + "\" no es lecturas, escala, ataques ni all");
    args.fin();
    Entorno e;
    e.clave = password();
    // Data lives under LEDRA_FB_DATA or a fixed folder, in a per-process subfolder, so concurrent
    // runs do not collide.
    const fs::path datos =
        std::getenv("LEDRA_FB_DATA") ? std::getenv("LEDRA_FB_DATA") : "/var/tmp/ledra-fbdata";
    e.dir = datos / ("bench-service-" + std::to_string(::getpid()));
    fs::create_directories(e.dir);
    // Single quotes keep spaces in the paths from splitting the shell command.
    const std::string build = "'" + std::string(LEDRA_SOURCE_DIR) +
                              "/scripts/build-databases.sh' --force '" + e.dir.string() +
                              "' >/dev/null";
    if (std::system(build.c_str()) != 0) {
        std::cerr << "cannot build the databases\n";
        return 1;
    }
    const fs::path fichero = e.dir / "PLANTILLALEDRA7SQL.FDB";
    // The server opens the database file by path, so the folder and file are handed to the
    // firebird account when that account exists. chown's results are ignored.
    if (const passwd* fb = ::getpwnam("firebird")) {
        [[maybe_unused]] int r = ::chown(e.dir.c_str(), fb->pw_uid, fb->pw_gid);
        r = ::chown(fichero.c_str(), fb->pw_uid, fb->pw_gid);
    }
    // LEDRA_TEST_SERVER names another server ("127.0.0.1/3071"), as for the tests.
    const char* servidor = std::getenv("LEDRA_TEST_SERVER");
    e.ruta = std::string(servidor && *servidor ? servidor : "127.0.0.1") + ":" + fichero.string();
    e.params = {"USER_NAME=SYSDBA", "PASSWORD=" + e.clave, "lc_ctype=ISO8859_1"};
    {
        db::Database d(e.ruta, e.params);
        d.open();
        db::Transaction tr(d);
        // Inserts twenty accounts, 43010000 to 43010019, all matching the prefix 43 that every
        // read uses; cargar checks for exactly these 20 rows.
        for (int i = 0; i < 20; ++i)
            db::executeSql(d, tr,
                           "INSERT INTO CUENTASAUXILIARES (CODIGO_CTA, NOMBRE_CTA) VALUES ('430" +
                               std::to_string(10000 + i) + "', 'CLIENTE " + std::to_string(i) +
                               "')");
        tr.commit();
    }
    bool ok = true;
    // ok sits on the right of &&, so each selected scenario runs even after an earlier one failed.
    if (escenario == "all" || escenario == "lecturas")
        ok = lecturas(e, sesiones, peticiones) && ok;
    if (escenario == "all" || escenario == "escala")
        ok = escala(e, 2000, 100, peticiones) && ok;
    if (escenario == "all" || escenario == "ataques")
        ok = ataques(e, 50, peticiones) && ok;
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing at exit.
    fs::remove_all(e.dir, ec);
    // Exits with 1 if any scenario saw an error.
    return ok ? 0 : 1;
}
