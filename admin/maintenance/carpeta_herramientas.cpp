/*
 * Finds the server tools' folder from three sources in order: the servidor text given by the
 * caller, a text value read through Registro, and the folder of the gbak found on the PATH.
 */
#include "admin/maintenance/carpeta_herramientas.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <variant>

#include "platform/system/registro.h"

namespace ledra {

namespace {

std::string SinBarraFinal(std::string c) {
    // Trailing slashes are dropped but a lone "/" stays; "/opt/tools//" becomes "/opt/tools".
    while (c.size() > 1 && c.back() == '/')
        c.pop_back();
    return c;
}

}  // namespace

std::optional<std::string> CarpetaHerramientas(const std::string& servidor,
                                               const Registro* registro) {
    if (!servidor.empty())
        return SinBarraFinal(servidor);
    if (registro) {
        ValorRegistro v =
            registro->LeerClaveRegistroWindows(kClaveHerramientas, kValorCarpetaHerramientas);
        // An empty text, or a value of another type, falls through to the PATH search.
        if (const auto* texto = std::get_if<std::string>(&v); texto && !texto->empty())
            return SinBarraFinal(*texto);
    }
    QString gbak = QStandardPaths::findExecutable("gbak");
    if (gbak.isEmpty())
        return std::nullopt;
    return QFileInfo(gbak).absolutePath().toStdString();
}

}  // namespace ledra
