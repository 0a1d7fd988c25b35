/*
 * Reads the machine-wide server settings to find the administrator's program folder and to map
 * installation paths onto the server's view of them.
 */
#include "admin/data/instalacion_servidor.h"

#include <variant>

#include "platform/system/registro.h"

namespace ledra {

namespace fs = std::filesystem;

namespace {

std::string Texto(const Registro& registro, const char* valor) {
    ValorRegistro v = registro.LeerClaveRegistroWindows(kClaveInstalacion, valor);
    // A missing value, or one that is not text, reads as empty.
    return std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : std::string();
}

std::string SinBarraFinal(std::string s) {
    // Trailing slashes are removed, but a lone "/" is kept.
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

}  // namespace

std::vector<Montaje> MontajesInstalacion(const Registro& registro,
                                         const fs::path& carpetaPrograma) {
    const std::string servidor = Texto(registro, kValorServidor);
    if (servidor.empty())
        return {};
    // /opt/l/Administrador/ normalises with its trailing slash and has no filename, so it becomes
    // /opt/l/Administrador. Its parent, /opt/l, is the installation folder.
    fs::path programa = fs::absolute(carpetaPrograma).lexically_normal();
    if (!programa.has_filename())
        programa = programa.parent_path();
    const std::string local = SinBarraFinal(programa.parent_path().string());
    std::string remota = SinBarraFinal(Texto(registro, kValorCarpetaServidor));
    if (remota.empty())
        remota = local;
    return {Montaje{servidor, remota, local}};
}

fs::path CarpetaProgramaArranque(const std::string& opcion, const char* variable,
                                 const Registro& registro, const fs::path& carpetaEjecutable) {
    if (!opcion.empty())
        return fs::absolute(opcion);
    if (variable && *variable)
        return fs::absolute(variable);
    if (const std::string ajuste = Texto(registro, kValorCarpetaPrograma); !ajuste.empty())
        return fs::absolute(ajuste);
    return carpetaEjecutable;
}

}  // namespace ledra
