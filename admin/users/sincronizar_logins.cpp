/*
 * Remakes every server login from the USUARIOS table, in id order, through
 * TDatosUsuarios::Modificar_Usuario. Without server logins it only flags sinServidor. It counts
 * successes in hechos and collects each failure's user and message.
 */
#include "admin/users/sincronizar_logins.h"

#include <utility>

#include "admin/data/datos.h"
#include "admin/users/datos_usuarios.h"
#include "platform/db/statement.h"

namespace ledra {

SincronizarLogins::Resultado SincronizarLogins::Ejecutar() {
    Resultado r;
    if (!usuarios_.GestionaLoginsServidor()) {
        r.sinServidor = true;
        return r;
    }
    TDatos& datos = usuarios_.Datos();
    // Every row is read before any login changes; the block ends the statement before
    // Modificar_Usuario runs.
    std::vector<std::pair<std::string, std::string>> usuarios;
    {
        db::Statement q(datos.BDAdministrador, datos.BDTAdministrador,
                        "SELECT USUARIO_USU, CLAVE_USU FROM USUARIOS ORDER BY IDUSUARIOS_USU");
        q.openCursor();
        while (q.fetch())
            usuarios.emplace_back(q.value(0u).isNull() ? std::string() : q.value(0u).asString(),
                                  q.value(1u).isNull() ? std::string() : q.value(1u).asString());
    }
    for (const auto& [nombre, clave] : usuarios) {
        // A SYSDBA row with no password is skipped and counted neither as done nor as failed.
        if (nombre == "SYSDBA" && clave.empty())
            continue;
        // One user's failure is recorded and the rest are still processed.
        try {
            usuarios_.Modificar_Usuario(nombre, clave);
            ++r.hechos;
        } catch (const std::exception& e) {
            r.fallos.push_back({nombre, e.what()});
        }
    }
    return r;
}

}  // namespace ledra
