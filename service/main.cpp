// Ledra7_Service: the cloud data service. Runs in the foreground (systemd
// starts it); SIGTERM/SIGINT stop it, SIGUSR1 pauses it (the TCP server stops
// listening and its sessions end), SIGUSR2 continues it. Logs go to stderr.
#include <malloc.h>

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
    "uso: Ledra7_Service [OPCIÓN...]\n"
    "\n"
    "Servicio de datos de Ledra7: atiende por TCP a los clientes remotos que leen y\n"
    "actualizan las bases de datos de contabilidad. Cada opción prevalece sobre el\n"
    "ajuste de la sección [SERVICIO] del fichero de configuración.\n"
    "\n"
    "  --config FICHERO           fichero de configuración (Config_Nexa7_Cloud.ini)\n"
    "  --install-dir CARPETA      carpeta de la instalación (CarpetaInstalacion)\n"
    "  --bind DIRECCIÓN           dirección en la que escucha (Direccion; 0.0.0.0)\n"
    "  --port N                   puerto (Puerto; 216)\n"
    "  --max-message BYTES        tamaño máximo de un mensaje (TamanoMaximoMensaje; 16 MiB)\n"
    "  --max-sessions N           sesiones a la vez (MaximoSesiones; 256)\n"
    "  --idle-timeout SEGUNDOS    sesión inactiva que se cierra (TiempoInactividad; 1800)\n"
    "  --login-timeout SEGUNDOS   plazo para abrir una base de datos (TiempoSinBaseDatos; 30)\n"
    "  --message-timeout SEGUNDOS plazo para recibir un mensaje entero (TiempoMaximoMensaje; 60)\n"
    "  --request-timeout SEGUNDOS tiempo máximo de una petición (TiempoMaximoPeticion; 600)\n"
    "  --statement-idle SEGUNDOS  sesión sin peticiones cuyas sentencias preparadas se\n"
    "                             liberan (TiempoSentenciasOciosas; 30)\n"
    "  --message-memory BYTES     memoria total de los mensajes pendientes (MemoriaMensajes; 256 "
    "MiB)\n"
    "  --workers N                hilos de trabajo (HilosTrabajo; 16)\n"
    "  --key-file FICHERO         clave de cifrado de la instalación (FicheroClave)\n"
    "  --allow-local-paths        admite rutas locales de bases de datos (PermitirRutasLocales)\n"
    "  --admin-server SERVIDOR    servidor de la base de datos del administrador\n"
    "                             (ServidorAdministrador; vacío: el fichero, motor embebido)\n"
    "\n"
    "Señales: SIGTERM o SIGINT paran el servicio; SIGUSR1 lo pone en pausa y SIGUSR2\n"
    "lo reanuda.\n";

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const auto& a : args)
        if (a == "--help" || a == "-h") {
            std::fputs(kUso, stdout);
            return 0;
        }

    // Large blocks (big frames and replies) always get pages of their own that
    // go back to the system when freed: the C library would otherwise raise
    // this threshold after the first such block and keep the next ones in its
    // arenas for good.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);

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
