#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "service/cifrado.h"

namespace ledra::service {

inline constexpr const char* kFicheroConfiguracion = "Config_Nexa7_Cloud.ini";
inline constexpr const char* kFicheroClavePredeterminado = "/etc/ledra7/cloud.key";
// Where the Debian package keeps the configuration and the installation.
inline constexpr const char* kFicheroConfiguracionSistema = "/etc/ledra7/Config_Nexa7_Cloud.ini";
inline constexpr const char* kCarpetaInstalacionSistema = "/var/lib/ledra7/Administrador";

// The service's settings: the command line over section "SERVICIO" of the
// configuration file over the defaults.
struct ConfiguracionServicio {
    std::filesystem::path ficheroIni;          // Config_Nexa7_Cloud.ini
    std::filesystem::path carpetaInstalacion;  // where the executable lies, unless set
    std::string direccion = "0.0.0.0";
    std::uint16_t puerto = 216;
    std::size_t tamanoMaximoMensaje = 16u << 20;
    unsigned maximoSesiones = 256;
    std::chrono::seconds tiempoInactividad{1800};
    std::chrono::seconds tiempoSinBaseDatos{30};
    std::chrono::seconds tiempoMensaje{60};
    std::chrono::seconds tiempoMaximoPeticion{600};
    std::chrono::seconds tiempoSentenciasOciosas{30};
    std::size_t memoriaMensajes = std::size_t{256} << 20;
    unsigned hilosTrabajo = 16;
    std::optional<std::filesystem::path> ficheroClave;  // set explicitly
    bool permitirRutasLocales = false;
    // Server through which the administrator database is opened; empty: the
    // file itself (embedded engine).
    std::string servidorAdministrador;
};

// An executable installed under /usr (the Debian package) reads its settings
// from /etc/ledra7 and serves the installation in /var/lib/ledra7; one in any
// other folder (a build, a copied installation) reads Config_Nexa7_Cloud.ini
// beside itself and serves that folder.
bool instaladoEnSistema(const std::filesystem::path& carpetaEjecutable);
std::filesystem::path ficheroConfiguracionPredeterminado(
    const std::filesystem::path& carpetaEjecutable);
std::filesystem::path carpetaInstalacionPredeterminada(
    const std::filesystem::path& carpetaEjecutable);

// Reads the command line (argv without the program name) and the settings
// of the configuration file. Throws std::runtime_error on a bad option or
// setting.
ConfiguracionServicio leerConfiguracion(const std::vector<std::string>& args,
                                        const std::filesystem::path& carpetaEjecutable);

// The cipher key: the key file named by the settings, else the default key
// file if it exists, else the built-in default. usadaPredeterminada tells
// the caller to warn. A key file that others than its owner may read is
// used, with a warning in the log.
ClaveBlowfish cargarClave(const std::optional<std::filesystem::path>& fichero,
                          bool& usadaPredeterminada);

// The folder of the running executable.
std::filesystem::path carpetaEjecutable();

}  // namespace ledra::service
