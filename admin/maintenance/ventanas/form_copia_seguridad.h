#pragma once

#include <QDialog>
#include <functional>

#include "admin/maintenance/copia_seguridad.h"
#include "admin/maintenance/ventanas/form_copy_progress_ib.h"

class QLineEdit;
class QPushButton;

namespace ledra {

// The window "Copia de Seguridad": the database of the current fiscal year
// and its backup file, with the buttons that back up and restore through
// the server's gbak. Its work is done by TCopiaDeSeguridad.
class TFormCopiaDeSeguridad : public QDialog {
    Q_OBJECT

  public:
    TFormCopiaDeSeguridad(TDatos& datos, const Registro* registro = nullptr,
                          QWidget* parent = nullptr);

    TCopiaDeSeguridad& Copia() { return copia_; }
    QLineEdit* EditBaseDatos() const { return baseDatos_; }
    QLineEdit* EditGuardarEn() const { return guardarEn_; }
    QPushButton* BotonCrearCopia() const { return crear_; }
    QPushButton* BotonRestaurarCopia() const { return restaurar_; }
    QPushButton* BotonVerificarCopia() const { return verificar_; }
    QPushButton* BotonTerminar() const { return terminar_; }

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    // Runs a button's work on the fields typed; an error goes to the error
    // box and the window stays usable.
    void Ejecutar(const std::function<void()>& trabajo);
    void TomarCampos();
    void MostrarCampos();

    TDatos& datos_;
    VentanaProgresoIBQt ventanaProgreso_;
    TCopiaDeSeguridad copia_;
    QLineEdit* baseDatos_ = nullptr;
    QLineEdit* guardarEn_ = nullptr;
    QPushButton* crear_ = nullptr;
    QPushButton* restaurar_ = nullptr;
    QPushButton* verificar_ = nullptr;
    QPushButton* terminar_ = nullptr;
};

// Shows the window modally for the current fiscal year (CrearCopiaSeguridad).
void CrearCopiaSeguridad(TDatos& datos, const Registro* registro = nullptr,
                         QWidget* parent = nullptr);

}  // namespace ledra
