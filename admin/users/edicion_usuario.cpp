/*
 * Drives the editing of tusuarios for the users panel. Each action checks the dataset's state,
 * asks for confirmation through Interaccion, then changes the row. Posts and deletes run inside
 * IntentarCambio, so refusals raised by the row events become a false result. The sibling product
 * is compared with Revisar_SN raised, which makes those events skip their own sibling step.
 */
#include "admin/users/edicion_usuario.h"

#include <optional>

#include "admin/data/datos.h"
#include "admin/users/aborto.h"
#include "admin/users/datos_usuarios.h"
#include "components/interaccion.h"

namespace ledra {

namespace {

// Runs a change of the users' row; a refusal is false: the row's checks have
// told the user already (AbortoSilencioso), or the database's error is shown.
template <class F>
bool IntentarCambio(TDatos& datos, F&& cambio) {
    // Exceptions other than AbortoSilencioso and db::Error reach the caller.
    try {
        return cambio();
    } catch (const AbortoSilencioso&) {
        return false;
    } catch (const db::Error& e) {
        datos.MostrarError(e);
        return false;
    }
}

}  // namespace

EdicionUsuario::EdicionUsuario(TDatosUsuarios& usuarios)
    : usuarios_(usuarios), datos_(usuarios.Datos()) {}

bool EdicionUsuario::Insertar() {
    auto& t = datos_.tusuarios;
    if (t.editing())
        return false;
    if (!t.active())
        t.open();
    t.append();
    // Cleared so that the first name typed on the new row is always compared by NombreEscrito.
    UsuarioAnterior.clear();
    return true;
}

bool EdicionUsuario::Modificar() {
    auto& t = datos_.tusuarios;
    if (t.editing() || !t.active() || t.isEmpty())
        return false;
    t.edit();
    return true;
}

bool EdicionUsuario::RevisarN7() {
    auto& t = datos_.tusuarios;
    // The row events leave the sibling alone while it is compared here.
    struct Revisando {
        bool& marca;
        // The flag is lowered on every exit, including an exception from the comparison.
        explicit Revisando(bool& m) : marca(m) { marca = true; }
        ~Revisando() { marca = false; }
    } revisando(usuarios_.Revisar_SN);
    std::optional<std::string> r = usuarios_.ActualizarAdministradorN7(
        data::upperText(t.fieldByName("USUARIO_USU").asString()),
        t.fieldByName("CLAVE_USU").asString(), true, false);
    if (!r)
        return false;
    if (*r != t.fieldByName("CLAVE_USU").asString())
        t.fieldByName("CLAVE_USU") = *r;
    return true;
}

bool EdicionUsuario::Confirmar() {
    auto& t = datos_.tusuarios;
    if (!t.editing())
        return false;
    if (!datos_.interaccion().ConfirmarProceso("Aviso de Confirmación",
                                               "\t\n¿Desea Confirmar los Cambios?", 0))
        return false;
    // A refused post leaves the row being edited, so the user can correct it.
    return IntentarCambio(datos_, [&] {
        // Only edited rows are compared here; inserted rows were compared as their name was typed,
        // in NombreEscrito.
        if (t.state() == data::DataSetState::Edit && !RevisarN7())
            return false;
        t.post();
        return true;
    });
}

bool EdicionUsuario::Cancelar() {
    auto& t = datos_.tusuarios;
    if (!t.editing())
        return false;
    if (!datos_.interaccion().ConfirmarProceso("Aviso de Cancelación",
                                               "\t\n¿Desea Cancelar los Cambios?", 0))
        return false;
    t.cancel();
    return true;
}

bool EdicionUsuario::Eliminar() {
    auto& t = datos_.tusuarios;
    if (!t.active() || (t.isEmpty() && !t.editing()))
        return false;
    if (!datos_.interaccion().ConfirmarProceso("Aviso de Eliminación",
                                               "\t\n¿Desea Eliminar el Usuario Seleccionado?", 0))
        return false;
    // A pending insert or edit is cancelled instead of deleted, so the delete event does not run.
    if (t.editing()) {
        t.cancel();
        return true;
    }
    return IntentarCambio(datos_, [&] {
        t.remove();
        return true;
    });
}

void EdicionUsuario::NombreAntes() {
    auto& t = datos_.tusuarios;
    UsuarioAnterior = t.active() ? t.fieldByName("USUARIO_USU").asString() : std::string();
}

bool EdicionUsuario::NombreEscrito() {
    auto& t = datos_.tusuarios;
    if (t.state() != data::DataSetState::Insert)
        return true;
    std::string nombre = t.fieldByName("USUARIO_USU").asString();
    // Each name is compared only once in a row: typing ANA, leaving the field and returning
    // without a change asks nothing.
    if (nombre.empty() || nombre == UsuarioAnterior)
        return true;
    UsuarioAnterior = nombre;
    return RevisarN7();
}

}  // namespace ledra
