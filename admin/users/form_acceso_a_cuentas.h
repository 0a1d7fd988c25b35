#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "admin/data/conexion_contabilidad.h"
#include "admin/users/acceso_cuentas.h"

class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTableView;

namespace ledra {

class TDatos;
class ModeloAccesoCuentas;

// The window "  Acceso A Cuentas": a user's permissions on the accounts of
// one company's year. Its work is done by EditorAccesoCuentas, on a
// connection of its own to the year's database.
class TFormAccesoACuentas : public QDialog {
    Q_OBJECT

  public:
    TFormAccesoACuentas(TDatos& datos, std::int64_t IdUsuario, const std::string& Usuario,
                        QWidget* parent = nullptr);
    ~TFormAccesoACuentas() override;

    // "&Aceptar": loads the accounts of the chosen year.
    void suitempsuiButtonAceptarClick();
    // "  Confirmar Cambios".
    void suitempsuiButtonUsuariosConfirmarClick();
    // " &Cerrar" (Cancelar first).
    void suitempsuiButtonCerrarClick();
    // The column menu of a permission column (1 to 3).
    void MarcarDesmarcarTodo(int columna);
    // A double click on a cell: the group question.
    void kvDBGridAccesosACuentasDblClick(int fila, int columna);
    // Asks and drops unsaved marks; false when the user kept them.
    bool Cancelar();

    EditorAccesoCuentas* Editor() const { return editor_.get(); }
    QTableView* Rejilla() const { return rejilla_; }
    QComboBox* ComboEmpresa() const { return empresa_; }
    QComboBox* ComboEjercicio() const { return ejercicio_; }
    QLabel* LabelTotal() const { return total_; }
    QMenu* MenuColumna() const { return menu_; }
    // The permission field chosen for a whole column.
    std::string FieldName;

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    void LlenarEmpresas(std::int64_t actual);
    void kvDBEditLookupEmpresaConfirmarCambios();
    void Refrescar();
    void Proteger(const std::function<void()>& f);

    TDatos& datos_;
    std::int64_t idUsuario_;
    ConexionContabilidad conexion_;
    std::unique_ptr<EditorAccesoCuentas> editor_;
    ModeloAccesoCuentas* modelo_ = nullptr;
    QComboBox* empresa_ = nullptr;
    QComboBox* ejercicio_ = nullptr;
    QTableView* rejilla_ = nullptr;
    QLabel* total_ = nullptr;
    QMenu* menu_ = nullptr;
    int columnaMenu_ = 0;
};

// "Acceso a Cuentas" of the users panel: while the user's record is being
// added or edited it only says it must be confirmed first; otherwise it
// shows the window for the current user.
void kvBotonAccesosACuentasClick(TDatos& datos, QWidget* parent);

}  // namespace ledra
