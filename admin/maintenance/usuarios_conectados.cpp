#include "admin/maintenance/usuarios_conectados.h"

#include <cstdint>
#include <optional>

#include "admin/data/datos.h"
#include "components/interaccion.h"

namespace ledra {

namespace {

std::optional<std::int64_t> IdConexion(db::Database& bd) {
    db::Transaction tr(bd, {"read", "read_committed", "rec_version", "nowait"});
    db::Statement q(bd, tr, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
    q.openCursor();
    std::optional<std::int64_t> id;
    if (q.fetch())
        id = q.value(0u).asInt();
    q.closeCursor();
    tr.commit();
    return id;
}

// The same database reached by two location texts (forms of one path).
bool MismaBase(const std::string& a, const std::string& b) {
    return DividirUbicacion(a) == DividirUbicacion(b);
}

}  // namespace

UsuariosConectados::UsuariosConectados(std::string ubicacion, Credenciales credenciales)
    : ubicacion_(std::move(ubicacion)), credenciales_(std::move(credenciales)) {}

std::vector<UsuarioConectado> UsuariosConectados::Lista(db::Database* propia) const {
    db::Database bd(ubicacion_, credenciales_.ParametrosConexion());
    bd.open();  // a failure to connect reaches the caller
    // Read only: nothing to keep; the transaction and the connection end
    // when they go, also after an error.
    db::Transaction tr(bd, {"read", "read_committed", "rec_version", "nowait"});

    std::vector<UsuarioConectado> otros;
    try {
        std::optional<std::int64_t> programa;
        if (propia && propia->isOpen() && MismaBase(propia->location(), ubicacion_))
            programa = IdConexion(*propia);
        db::Statement q(bd, tr,
                        "SELECT MON$USER AS USUARIO, TRIM(MON$REMOTE_ADDRESS) AS EQUIPO, "
                        "MON$ATTACHMENT_ID FROM MON$ATTACHMENTS "
                        "WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0 "
                        "ORDER BY MON$ATTACHMENT_ID");
        q.openCursor();
        while (q.fetch()) {
            if (programa && q.value(2u).asInt() == *programa)
                continue;
            UsuarioConectado u;
            u.usuario = q.value(0u).isNull() ? std::string() : q.value(0u).asString();
            while (!u.usuario.empty() && u.usuario.back() == ' ')
                u.usuario.pop_back();
            u.equipo = q.value(1u).isNull() ? std::string() : q.value(1u).asString();
            // Firebird 3 writes the client's port after the address.
            if (auto barra = u.equipo.rfind('/'); barra != std::string::npos)
                u.equipo.erase(barra);
            otros.push_back(std::move(u));
        }
    } catch (const db::Error&) {
        // The described behaviour: a server that cannot answer (no
        // monitoring tables) counts as nobody else attached. A restore is
        // still guarded by the full shutdown, which refuses while anyone is
        // attached.
        return {};
    }
    return otros;
}

bool VerUsuariosConectados(TDatos& datos, const std::string& nombre, const std::string& ruta,
                           bool Tipo) {
    std::vector<UsuarioConectado> otros =
        UsuariosConectados(ruta, datos.CredencialesSesion()).Lista(&datos.BDContabilidad);
    std::string lista;
    for (const auto& u : otros)
        lista += u.Linea() + "\r\n";
    const std::string titulo = "Usuarios conectados a: " + nombre + "\r\n" + ruta;
    if (Tipo) {
        if (!otros.empty())
            datos.interaccion().Aviso(
                titulo, "Cerrar todas las conexiones existentes a este ejercicio.\r\n\r\n" + lista);
    } else {
        datos.interaccion().Aviso(
            titulo,
            otros.empty() ? "No hay ningún otro usuario conectado a este ejercicio." : lista);
    }
    return !otros.empty();
}

bool VerUsuariosConectados(TDatos& datos, bool Tipo) {
    auto& e = datos.tEjercicios;
    return VerUsuariosConectados(datos, e.fieldByName("NOMBRE").asString(),
                                 e.fieldByName("RUTA").asString(), Tipo);
}

void BotonVerUsuariosConectadosClick(TDatos& datos) {
    try {
        VerUsuariosConectados(datos, false);
    } catch (const std::exception& e) {
        datos.MostrarError(e);
    }
}

}  // namespace ledra
