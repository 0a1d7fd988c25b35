/*
 * Finds the administrator database file under the installation folder and opens the service's own
 * connection to it, directly or through a server.
 */
#include "service/datos_sesion.h"

#include <algorithm>

#include "service/registro_log.h"
#include "service/sql_texto.h"

namespace ledra::service {

std::filesystem::path rutaAdministrador(const std::filesystem::path& carpeta) {
    std::string texto = carpeta.string();
    // Trailing slashes are cut, keeping a lone "/". So "/opt/Nexa7SQL/" becomes "/opt/Ledra7SQL",
    // and the result is "/opt/Ledra7SQL/ADMINISTRADORLEDRA7SQL.GDB".
    while (texto.size() > 1 && texto.back() == '/')
        texto.pop_back();
    const std::string de = "Nexa7SQL", a = "Ledra7SQL";
    // The search resumes after the inserted text, so a replacement is never scanned again.
    for (auto pos = texto.find(de); pos != std::string::npos; pos = texto.find(de, pos + a.size()))
        texto.replace(pos, de.size(), a);
    const std::filesystem::path dir(texto);
    std::filesystem::path ruta = dir / kBaseDatosAdministrador;
    std::error_code ec;
    // Errors from exists or from the folder listing are ignored. When neither the exact name nor a
    // case-insensitive match is found, the exact path is returned anyway.
    if (!std::filesystem::exists(ruta, ec)) {
        for (const auto& e : std::filesystem::directory_iterator(dir, ec))
            if (mayusculas(e.path().filename().string()) == kBaseDatosAdministrador)
                return e.path();
    }
    return ruta;
}

void TDatosSesion::AbrirBaseDatosAdministrador(const std::string& Usuario,
                                               const std::string& Password) {
    const std::string ruta = rutaAdministrador(carpeta_).string();
    // The old connection is released before the new one opens, so if open throws,
    // AdministradorConnection() returns null rather than the previous connection. With a server
    // set, the location is "server:path".
    AdministradorConnection_.reset();
    auto db = std::make_unique<db::Database>(
        servidor_.empty() ? ruta : servidor_ + ":" + ruta,
        std::vector<std::string>{"USER_NAME=" + Usuario, "PASSWORD=" + Password,
                                 "lc_ctype=ISO8859_1"});
    db->open();
    AdministradorConnection_ = std::move(db);
    escribirLog(Nivel::Info,
                "Base de datos del administrador abierta: " + AdministradorConnection_->location());
}

}  // namespace ledra::service
