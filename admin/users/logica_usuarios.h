#pragma once

#include <string>

#include "admin/users/edicion_usuario.h"

namespace ledra {

class TDatos;
class TDatosUsuarios;
class TAccesosUsuarios;

// What the users panel says in an installation whose databases are opened
// without a server.
inline constexpr const char* kSinLoginsServidor =
    "Instalación sin servidor de bases de datos: los usuarios y sus claves se guardan sólo en "
    "las bases de datos de Ledra7. Los usuarios del Firebird de este equipo no se crean ni se "
    "modifican.";

// The handlers of the users panel, over tusuarios: the navigator's buttons,
// the name field's focus events and "Actualizar Usuarios". The panel's
// widgets call these; each calls its operation (EdicionUsuario,
// SincronizarLogins, TAccesosUsuarios::AccesoTotal) in one line.
class TLogicaUsuarios {
  public:
    TLogicaUsuarios(TDatosUsuarios& usuarios, TAccesosUsuarios& accesos);

    // The user name the name field held when it took the focus.
    std::string& Usuario_Anterior;

    // "Añadir Registro": appends a row unless one is being edited or
    // inserted. True when the row was appended (the name field becomes
    // writable and takes the focus).
    bool wwNavButtonInsertarClick();
    // "Modificar registro": edits the current row. True when editing
    // started (the name field becomes read-only).
    bool wwNavButtonModificarClick();
    // "Confirmar Cambios": asks, compares an edited user with the sibling
    // product and posts. True when the row was written.
    bool wwNavButtonConfirmarClick();
    // "Cancelar Cambios": asks and cancels. True when cancelled.
    bool wwNavButtonCancelarClick();
    // "Eliminar Registro": asks, then cancels a pending row or deletes the
    // current one. True when something was cancelled or deleted.
    bool wwNavButtonEliminarClick();

    void kvDBEditUsuarioEnter();
    // The name field loses the focus while a row is inserted: a name that
    // the sibling product knows with another password asks which to keep.
    // False when the user cancelled (the row stays being inserted).
    bool kvDBEditUsuarioExit();

    // "Actualizar Usuarios": every login made again with its password; in
    // an installation without a server, only the notice that there are
    // no logins to keep.
    void ActualizarUsuariosFB();
    // "Accesos al Menú": false, with a notice, while the row is being
    // inserted or edited.
    bool PuedeAbrirAccesosMenu();
    // "Usuario de Acceso Total al Menú" for the current user.
    void LabelAccesoTotalClick();

  private:
    TDatosUsuarios& usuarios_;
    TAccesosUsuarios& accesos_;
    TDatos& datos_;
    EdicionUsuario edicion_;
};

}  // namespace ledra
