/*
 * Builds the service from its configuration and loads the administrator credentials.
 * opcionesServidor copies the listening, timeout, memory, worker and session settings into the TCP
 * server's options, and the constructor hands them to DSServer1 before it runs CargarFicheroIni.
 * The load reads the [USUARIO] values from the INI file and deciphers them with the installation
 * key. It opens the administrator database only when both the user and the password come out
 * non-empty. The start, stop, pause and continue calls in the header only forward to the server.
 */
#include "service/ledra7_service.h"

#include "platform/db/charset.h"
#include "service/fichero_ini.h"
#include "service/registro_log.h"

namespace ledra::service {

OpcionesServidor opcionesServidor(const ConfiguracionServicio& c) {
    OpcionesServidor o;
    o.direccion = c.direccion;
    o.puerto = c.puerto;
    o.maximoSesiones = c.maximoSesiones;
    o.tiempoInactividad = c.tiempoInactividad;
    o.tiempoSinBaseDatos = c.tiempoSinBaseDatos;
    o.tiempoMensaje = c.tiempoMensaje;
    o.tiempoMaximoPeticion = c.tiempoMaximoPeticion;
    o.tiempoSentenciasOciosas = c.tiempoSentenciasOciosas;
    o.memoriaMensajes = c.memoriaMensajes;
    o.hilosTrabajo = c.hilosTrabajo;
    o.sesion.tamanoMaximoMensaje = c.tamanoMaximoMensaje;
    o.sesion.permitirRutasLocales = c.permitirRutasLocales;
    return o;
}

TLedra7_Service::TLedra7_Service(const ConfiguracionServicio& config, TDatosSesion& DatosSesion,
                                 TDatosServidor& DatosServidor)
    : config_(config),
      DatosSesion_(DatosSesion),
      DSServer1(DatosServidor, opcionesServidor(config)) {
    CargarFicheroIni();
}

void TLedra7_Service::CargarFicheroIni() {
    // Without the file the service still starts, with no credentials loaded and Conectado_ left
    // false.
    if (!std::filesystem::exists(config_.ficheroIni)) {
        escribirLog(Nivel::Aviso,
                    "No hay fichero de configuración " + config_.ficheroIni.string() +
                        ": el servicio funciona sin la base de datos del administrador");
        return;
    }
    const FicheroIni ini = FicheroIni::leer(config_.ficheroIni);
    bool predeterminada = false;
    // cargarClave sets predeterminada when it falls back to the built-in key; that case is only
    // logged, never refused.
    const CifradoBlowfish cifrado(cargarClave(config_.ficheroClave, predeterminada));
    if (predeterminada)
        escribirLog(Nivel::Aviso,
                    "Se usa la clave de cifrado incorporada: indique en FicheroClave la clave de "
                    "esta instalación");
    // The plain bytes are Windows-1252 text. A value that cannot be deciphered
    // (missing ones included) ends the start; the error says which file and
    // how to write the values.
    try {
        Usuario_ =
            db::fromWindows1252(cifrado.descifrar(ini.valor("USUARIO", "kvDBEditUsuario", "")));
        Password_ =
            db::fromWindows1252(cifrado.descifrar(ini.valor("USUARIO", "kvDBEditPassword", "")));
    } catch (const ErrorCifrado& e) {
        const std::string fichero = config_.ficheroIni.string();
        // The rethrown error keeps the deciphering message and adds the file and the command that
        // rewrites its values, so building the service fails with it.
        throw ErrorCifrado(std::string(e.what()) + ": las credenciales de [USUARIO] de " + fichero +
                           " no se pueden descifrar; escríbalas con ledra7-cloud-ini write " +
                           fichero);
    }
    // If either value is empty, the database is not opened and the service runs without it.
    if (!Usuario_.empty() && !Password_.empty()) {
        DatosSesion_.AbrirBaseDatosAdministrador(Usuario_, Password_);
        Conectado_ = true;
    }
}

}  // namespace ledra::service
