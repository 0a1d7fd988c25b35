// Load benchmark of the cloud data service: 200 concurrent sessions on
// loopback, each issuing 500 small provider reads (qUltimasCuentasProvider),
// against the same statement run directly through fbclient by 200 threads of
// this process in the same run. Both go through the Firebird server on
// 127.0.0.1 (scripts/firebird-server.sh start).
//
//   bench_servicio [--sessions N] [--requests N]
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
#include <string>
#include <thread>
#include <vector>

#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "service/cliente/cliente.h"

namespace fs = std::filesystem;
using Reloj = std::chrono::steady_clock;
using namespace ledra;

namespace {

const char* kSql =
    "SELECT CODIGO_CTA, NOMBRE_CTA FROM CUENTASAUXILIARES WHERE CODIGO_CTA STARTING WITH :PREFIJO "
    "ORDER BY CODIGO_CTA";

std::string password() {
    if (const char* p = std::getenv("ISC_PASSWORD"))
        return p;
    std::ifstream in("/etc/firebird/3.0/SYSDBA.password");
    std::string l;
    while (std::getline(in, l))
        if (l.rfind("ISC_PASSWORD=", 0) == 0) {
            l = l.substr(13);
            l.erase(std::remove(l.begin(), l.end(), '"'), l.end());
            return l;
        }
    return "masterkey";
}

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

long rssKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string l;
    while (std::getline(in, l))
        if (l.rfind("VmRSS:", 0) == 0)
            return std::atol(l.c_str() + 6);
    return 0;
}

double percentil(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
    int sesiones = 200, peticiones = 500;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--sessions")
            sesiones = std::atoi(argv[i + 1]);
        else if (std::string(argv[i]) == "--requests")
            peticiones = std::atoi(argv[i + 1]);
    }
    const std::string clave = password();
    const fs::path datos =
        std::getenv("LEDRA_FB_DATA") ? std::getenv("LEDRA_FB_DATA") : "/var/tmp/ledra-fbdata";
    const fs::path dir = datos / ("bench-service-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string build = "'" + std::string(LEDRA_SOURCE_DIR) +
                              "/scripts/build-databases.sh' --force '" + dir.string() +
                              "' >/dev/null";
    if (std::system(build.c_str()) != 0) {
        std::cerr << "cannot build the databases\n";
        return 1;
    }
    const fs::path fichero = dir / "PLANTILLALEDRA7SQL.FDB";
    if (const passwd* fb = ::getpwnam("firebird")) {
        [[maybe_unused]] int r = ::chown(dir.c_str(), fb->pw_uid, fb->pw_gid);
        r = ::chown(fichero.c_str(), fb->pw_uid, fb->pw_gid);
    }
    const std::string ruta = "127.0.0.1:" + fichero.string();
    const std::vector<std::string> params = {"USER_NAME=SYSDBA", "PASSWORD=" + clave,
                                             "lc_ctype=ISO8859_1"};
    {
        db::Database d(ruta, params);
        d.open();
        db::Transaction tr(d);
        for (int i = 0; i < 20; ++i)
            db::executeSql(d, tr,
                           "INSERT INTO CUENTASAUXILIARES (CODIGO_CTA, NOMBRE_CTA) VALUES ('430" +
                               std::to_string(10000 + i) + "', 'CLIENTE " + std::to_string(i) +
                               "')");
        tr.commit();
    }
    const long total = static_cast<long>(sesiones) * peticiones;

    // Baseline: the same statement straight through fbclient, same concurrency.
    std::atomic<long> erroresDirectos{0};
    double directo = 0;
    {
        std::vector<std::thread> hilos;
        std::atomic<int> listos{0};
        std::atomic<bool> salida{false};
        Reloj::time_point t0;
        std::mutex m;
        for (int s = 0; s < sesiones; ++s)
            hilos.emplace_back([&] {
                try {
                    db::Database d(ruta, params);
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
                        if (n == 0)
                            ++erroresDirectos;
                    }
                } catch (const db::Error& e) {
                    ++erroresDirectos;
                    std::lock_guard g(m);
                    std::cerr << "direct: " << e.what() << "\n";
                }
            });
        while (listos + erroresDirectos < sesiones)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        t0 = Reloj::now();
        salida = true;
        for (auto& h : hilos)
            h.join();
        directo = std::chrono::duration<double>(Reloj::now() - t0).count();
    }

    // The service: the real daemon process.
    const std::uint16_t puerto = puertoLibre();
    const pid_t demonio = ::fork();
    if (demonio == 0) {
        const int nul = ::open("/dev/null", O_WRONLY);
        ::dup2(nul, STDERR_FILENO);
        const std::string p = std::to_string(puerto), max = std::to_string(sesiones + 50);
        ::execl(LEDRA_SERVICE_BIN, LEDRA_SERVICE_BIN, "--config", "/nonexistent.ini", "--bind",
                "127.0.0.1", "--port", p.c_str(), "--max-sessions", max.c_str(), nullptr);
        ::_exit(127);
    }
    for (int i = 0; i < 200; ++i) {
        service::Cliente c;
        try {
            c.conectar("127.0.0.1", puerto);
            break;
        } catch (const service::ErrorCliente&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    const long rssInicial = rssKb(demonio);
    std::vector<std::unique_ptr<service::Cliente>> clientes;
    for (int s = 0; s < sesiones; ++s) {
        clientes.push_back(std::make_unique<service::Cliente>());
        clientes.back()->conectar("127.0.0.1", puerto, std::chrono::seconds(120));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const long rssConectadas = rssKb(demonio);
    std::atomic<long> errores{0};
    for (auto& c : clientes) {
        try {
            c->AbrirBaseDeDatos("SYSDBA", clave, ruta);
            c->leer("TDatosPlan", "qUltimasCuentasProvider", {{"Prefijo", "43"}});
        } catch (const service::ErrorCliente& e) {
            ++errores;
            std::cerr << "open: " << e.what() << "\n";
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const long rssAbiertas = rssKb(demonio);

    std::vector<std::vector<double>> latencias(static_cast<std::size_t>(sesiones));
    std::atomic<bool> salida{false};
    std::vector<std::thread> hilos;
    for (int s = 0; s < sesiones; ++s)
        hilos.emplace_back([&, s] {
            auto& lat = latencias[static_cast<std::size_t>(s)];
            lat.reserve(static_cast<std::size_t>(peticiones));
            while (!salida)
                std::this_thread::yield();
            for (int i = 0; i < peticiones; ++i) {
                const auto t = Reloj::now();
                try {
                    const auto f = clientes[static_cast<std::size_t>(s)]->leer(
                        "TDatosPlan", "qUltimasCuentasProvider", {{"Prefijo", "43"}});
                    if (f.rows.size() != 20)
                        ++errores;
                } catch (const service::ErrorCliente& e) {
                    ++errores;
                }
                lat.push_back(std::chrono::duration<double, std::milli>(Reloj::now() - t).count());
            }
        });
    const auto t0 = Reloj::now();
    salida = true;
    for (auto& h : hilos)
        h.join();
    const double servicio = std::chrono::duration<double>(Reloj::now() - t0).count();
    clientes.clear();
    ::kill(demonio, SIGTERM);
    ::waitpid(demonio, nullptr, 0);
    std::error_code ec;
    fs::remove_all(dir, ec);

    std::vector<double> todas;
    for (auto& l : latencias)
        todas.insert(todas.end(), l.begin(), l.end());
    const double porPeticionServicio = servicio / static_cast<double>(total) * 1e6;
    const double porPeticionDirecta = directo / static_cast<double>(total) * 1e6;
    std::printf("sessions %d x requests %d = %ld reads of qUltimasCuentasProvider (20 rows each)\n",
                sesiones, peticiones, total);
    std::printf(
        "service: %.0f requests/s, %.1f us per request, p50 %.2f ms, p99 %.2f ms, errors %ld\n",
        static_cast<double>(total) / servicio, porPeticionServicio, percentil(todas, 0.50),
        percentil(todas, 0.99), errores.load());
    std::printf(
        "direct fbclient (same concurrency, same run): %.0f requests/s, %.1f us per request, "
        "errors %ld\n",
        static_cast<double>(total) / directo, porPeticionDirecta, erroresDirectos.load());
    std::printf(
        "daemon memory: %.1f KiB per connected idle session, %.1f KiB per idle session with "
        "its database open\n",
        static_cast<double>(rssConectadas - rssInicial) / sesiones,
        static_cast<double>(rssAbiertas - rssInicial) / sesiones);
    std::printf("ratio service/direct per request: %.2f (target <= 2)\n",
                porPeticionServicio / porPeticionDirecta);
    return errores == 0 && erroresDirectos == 0 ? 0 : 1;
}
