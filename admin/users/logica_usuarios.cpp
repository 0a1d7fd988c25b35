/*
 * Connects the users panel's actions to the editing, login and access operations over the current
 * row of tusuarios. Navigator and name-field events go straight to EdicionUsuario. Server sync
 * goes through SincronizarLogins. Total access goes to TAccesosUsuarios. Results reach the user
 * through datos_.interaccion().
 */
#include "admin/users/logica_usuarios.h"

#include "admin/data/datos.h"
#include "admin/users/accesos_usuarios.h"
#include "admin/users/datos_usuarios.h"
#include "admin/users/sincronizar_logins.h"
#include "components/interaccion.h"

namespace ledra {

// Usuario_Anterior is bound to the field inside edicion_, so reading it always gives what
// EdicionUsuario last recorded. datos_ is the same TDatos the users object works on.
TLogicaUsuarios::TLogicaUsuarios(TDatosUsuarios& usuarios, TAccesosUsuarios& accesos)
    : Usuario_Anterior(edicion_.UsuarioAnterior),
      usuarios_(usuarios),
      accesos_(accesos),
      datos_(usuarios.Datos()),
      edicion_(usuarios) {}

bool TLogicaUsuarios::wwNavButtonInsertarClick() {
    return edicion_.Insertar();
}

bool TLogicaUsuarios::wwNavButtonModificarClick() {
    return edicion_.Modificar();
}

bool TLogicaUsuarios::wwNavButtonConfirmarClick() {
    return edicion_.Confirmar();
}

bool TLogicaUsuarios::wwNavButtonCancelarClick() {
    return edicion_.Cancelar();
}

bool TLogicaUsuarios::wwNavButtonEliminarClick() {
    return edicion_.Eliminar();
}

void TLogicaUsuarios::kvDBEditUsuarioEnter() {
    edicion_.NombreAntes();
}

bool TLogicaUsuarios::kvDBEditUsuarioExit() {
    return edicion_.NombreEscrito();
}

// Three outcomes. With no server there is only the notice. With no failures there is a success
// notice. Otherwise there is one error listing every failure, one "name: reason" per line; two
// failures for A and B give "A: r1\nB: r2".
void TLogicaUsuarios::ActualizarUsuariosFB() {
    const SincronizarLogins::Resultado r = SincronizarLogins(usuarios_).Ejecutar();
    if (r.sinServidor) {
        datos_.interaccion().Aviso(kSinLoginsServidor, "");
        return;
    }
    if (r.fallos.empty()) {
        datos_.interaccion().Aviso(
            "Se ha completado la actualización de los usuarios y claves en el sistema.", "");
        return;
    }
    std::string fallos;
    for (const auto& f : r.fallos)
        fallos += (fallos.empty() ? "" : "\n") + f.usuario + ": " + f.motivo;
    datos_.interaccion().AvisoError("No se pudieron actualizar todos los usuarios", fallos);
}

bool TLogicaUsuarios::PuedeAbrirAccesosMenu() {
    // While a row is pending, the menu-access editor would not see the unsaved user.
    if (!datos_.tusuarios.editing())
        return true;
    datos_.interaccion().Aviso("Aviso",
                               "\t\nDebe de Confirmar el Alta o Modificación en el Usuario.");
    return false;
}

void TLogicaUsuarios::LabelAccesoTotalClick() {
    auto& t = datos_.tusuarios;
    // Does nothing without a saved current row; the id and name passed are those of the row under
    // the cursor.
    if (!t.active() || t.isEmpty() || t.editing())
        return;
    accesos_.AccesoTotal(static_cast<int>(t.fieldByName("IDUSUARIOS_USU").asInteger()),
                         t.fieldByName("USUARIO_USU").asString());
}

}  // namespace ledra
