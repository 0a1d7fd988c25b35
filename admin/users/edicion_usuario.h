#pragma once

#include <string>

namespace ledra {

class TDatos;
class TDatosUsuarios;

// Editing the users table (tusuarios): a new user, changes to one, their
// confirmation, cancellation and deletion, each asked through the data
// module's Interaccion, and the comparison of the user with the sibling
// product's database when his name is typed or his row confirmed. The
// row's checks and the server login are the table's own events (see
// TDatosUsuarios). Needs no window: the users panel calls it.
class EdicionUsuario {
  public:
    explicit EdicionUsuario(TDatosUsuarios& usuarios);

    // A new row unless one is being edited or inserted; true when added.
    bool Insertar();
    // Edits the current row; true when editing started.
    bool Modificar();
    // Asks, compares an edited user with the sibling product and posts.
    // True when the row was written; otherwise it stays being edited.
    bool Confirmar();
    // Asks and cancels; true when cancelled.
    bool Cancelar();
    // Asks, then cancels a pending row or deletes the current one. True
    // when something was cancelled or deleted.
    bool Eliminar();

    // The name of the row as it was when its name began to be typed.
    void NombreAntes();
    // The name typed on a row being inserted: when the sibling product
    // knows that name with another password, asks which to keep. False
    // when the user cancelled (the row stays being inserted).
    bool NombreEscrito();

    // The name NombreAntes kept (the described Usuario_Anterior).
    std::string UsuarioAnterior;

  private:
    // Compares the row's user with the sibling product; false when the
    // user cancelled.
    bool RevisarN7();

    TDatosUsuarios& usuarios_;
    TDatos& datos_;
};

}  // namespace ledra
