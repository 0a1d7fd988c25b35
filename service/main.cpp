// Ledra7_Service: the cloud data service. Runs in the foreground (systemd
// starts it); SIGTERM/SIGINT stop it, SIGUSR1 pauses it (the TCP server stops
// listening and its sessions end), SIGUSR2 continues it. Logs go to stderr.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "platform/db/error.h"
#include "service/configuracion.h"
#include "service/datos_servidor.h"
#include "service/datos_sesion.h"
#include "service/ledra7_service.h"
#include "service/registro_log.h"

using namespace ledra::service;

namespace {

constexpr const char* kUso =
    "usage: Ledra7_Service [--config FILE] [--install-dir DIR] [--bind ADDR] [--port N]\n"
    "                      [--max-message BYTES] [--max-sessions N] [--idle-timeout SECONDS]\n"
    "                      [--login-timeout SECONDS] [--message-timeout SECONDS]\n"
    "                      [--request-timeout SECONDS] [--message-memory BYTES] [--workers N]\n"
    "                      [--key-file FILE] [--allow-local-paths] [--admin-server HOST]\n";

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const auto& a : args)
        if (a == "--help" || a == "-h") {
            std::fputs(kUso, stdout);
            return 0;
        }

    // Every thread started from here on inherits this mask: the signals are
    // taken only by the sigwait loop below.
    sigset_t senales;
    sigemptyset(&senales);
    for (int s : {SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGUSR2})
        sigaddset(&senales, s);
    pthread_sigmask(SIG_BLOCK, &senales, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    try {
        const ConfiguracionServicio config = leerConfiguracion(args, carpetaEjecutable());
        // The modules in their order: session module, server module, service.
        TDatosSesion DatosSesion(config.carpetaInstalacion, config.servidorAdministrador);
        TDatosServidor DatosServidor;
        TLedra7_Service servicio(config, DatosSesion, DatosServidor);
        servicio.ServiceStart();

        for (;;) {
            int s = 0;
            if (sigwait(&senales, &s) != 0)
                continue;
            if (s == SIGTERM || s == SIGINT) {
                escribirLog(Nivel::Info, "Parando");
                servicio.ServiceStop();
                break;
            }
            if (s == SIGUSR1) {
                escribirLog(Nivel::Info, "En pausa");
                servicio.ServicePause();
            } else if (s == SIGUSR2) {
                escribirLog(Nivel::Info, "Continuando");
                try {
                    servicio.ServiceContinue();
                } catch (const std::exception& e) {
                    escribirLog(Nivel::Error, std::string("No se puede continuar: ") + e.what());
                }
            }
        }
        return 0;
    } catch (const ledra::db::Error& e) {
        escribirLog(Nivel::Error, std::string("Error de la base de datos: ") + e.what());
    } catch (const std::exception& e) {
        escribirLog(Nivel::Error, e.what());
    }
    return 1;
}
