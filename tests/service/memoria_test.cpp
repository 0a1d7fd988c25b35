// The daemon's memory after a load: what its sessions held goes back to the
// system once they have ended, read from /proc of the real daemon process.
#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <thread>

#include "entorno_servicio.h"
#include "service/cliente/cliente.h"

namespace ledra::test {
namespace {

using service::Cliente;
using namespace std::chrono_literals;

// A line of /proc/PID/status in KiB ("VmRSS", "VmHWM").
long memoria(pid_t pid, const std::string& campo) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string linea;
    while (std::getline(in, linea))
        if (linea.rfind(campo + ":", 0) == 0)
            return std::stol(linea.substr(campo.size() + 1));
    return -1;
}

// One session as a client of the load: logs in, reads four providers.
void sesion(Cliente& c, std::uint16_t puerto, const std::string& ruta) {
    c.conectar("127.0.0.1", puerto, std::chrono::seconds(60));
    c.AbrirBaseDeDatos("SYSDBA", serverEnv().password, ruta);
    c.leer("TDatosComunes", "qEmpresaProvider");
    c.leer("TDatosComunes", "qLibroIvaProvider", {{"PARTIPO", "S"}});
    c.leer("TDatosPlan", "qCuentasAuxiliaresProvider");
    c.leer("TDatosPlan", "qUltimasCuentasProvider", {{"Prefijo", "4"}});
}

TEST(Memoria, WhatALoadTookGoesBackWhenItsSessionsEnd) {
    LEDRA_REQUIRE_SERVER();
    TempDir dir(true);
    const std::string ruta = serverEnv().host + ":" + copiaContabilidad(dir.path(), "m.fdb");
    const std::uint16_t puerto = puertoLibre();
    Proceso d(LEDRA_SERVICE_BIN,
              {"--config", dir.file("none.ini"), "--bind", "127.0.0.1", "--port",
               std::to_string(puerto), "--max-sessions", "400", "--statement-idle", "1"},
              dir.path() / "service.log");
    ASSERT_TRUE(esperarEscucha(puerto, true)) << d.log();
    // The start: the daemon after one session, with the client library loaded.
    {
        Cliente c;
        sesion(c, puerto, ruta);
    }
    std::this_thread::sleep_for(2500ms);
    const long inicio = memoria(d.pid(), "VmRSS");

    // 300 sessions at once, each with its database open and four providers
    // read, held together before they all end.
    constexpr int kSesiones = 300;
    std::vector<std::unique_ptr<Cliente>> clientes(kSesiones);
    std::atomic<int> errores{0};
    {
        std::vector<std::thread> hilos;
        for (int h = 0; h < 6; ++h)
            hilos.emplace_back([&, h] {
                for (int i = h; i < kSesiones; i += 6) {
                    try {
                        clientes[i] = std::make_unique<Cliente>();
                        sesion(*clientes[i], puerto, ruta);
                    } catch (const std::exception& e) {
                        ++errores;
                        ADD_FAILURE() << e.what();
                    }
                }
            });
        for (auto& h : hilos)
            h.join();
    }
    EXPECT_EQ(errores, 0);
    const long carga = memoria(d.pid(), "VmRSS");
    // Idle, the sessions let go of their statements: each holds little more
    // than its connection.
    long ociosas = 0;
    for (int i = 0; i < 25; ++i) {
        std::this_thread::sleep_for(200ms);
        ociosas = memoria(d.pid(), "VmRSS");
        if (ociosas - inicio <= 300L * kSesiones)
            break;
    }
    // (The client library keeps the pages its statements had: some 215 KiB a
    // session stay here, against some 420 while the statements were kept.)
    EXPECT_LE(ociosas - inicio, 300L * kSesiones)
        << (ociosas - inicio) / kSesiones << " KiB a session";
    clientes.clear();

    // Once they have ended, what the daemon holds comes back near the
    // start's size, without any new session to trigger it. (About 2.3 times
    // the start stays: the client library's own allocator keeps what it once
    // took.)
    long despues = 0;
    for (int i = 0; i < 50; ++i) {
        std::this_thread::sleep_for(200ms);
        despues = memoria(d.pid(), "VmRSS");
        if (despues <= 4 * inicio)
            break;
    }
    std::printf(
        "[memoria] start %ld KiB, under load %ld KiB (%.1f KiB a session), idle %ld KiB "
        "(%.1f KiB a session), after %ld KiB\n",
        inicio, carga, static_cast<double>(carga - inicio) / kSesiones, ociosas,
        static_cast<double>(ociosas - inicio) / kSesiones, despues);
    // A guard against growth, not the aim: what stays is mostly the client
    // library's own blocks, which vary with how the sessions interleaved
    // (2.2 to 3.1 times the start seen here) and which malloc_trim cannot
    // hand back.
    EXPECT_LE(despues, 4 * inicio) << "start " << inicio << " KiB, under load " << carga << " KiB";
    d.senal(SIGTERM);
    EXPECT_EQ(d.esperar(), 0) << d.log();
}

}  // namespace
}  // namespace ledra::test
