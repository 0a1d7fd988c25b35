#pragma once

#include <QWidget>
#include <memory>

#include "admin/users/logica_usuarios.h"

class QLabel;
class QPushButton;
class QStackedWidget;

namespace ledra {

class EnlaceCampo;
class FuenteDatos;
class TAccesosUsuarios;
class TDatos;
class TDatosUsuarios;
class TkvDBEdit;
class TkvDBGrid;

// The users work area of the main window: the users as a list or a
// record, the navigator, and the buttons of their rights. Its work is in
// TLogicaUsuarios.
class TPanelUsuarios : public QWidget {
    Q_OBJECT

  public:
    TPanelUsuarios(TDatosUsuarios& usuarios, TAccesosUsuarios& accesos, QWidget* parent = nullptr);
    ~TPanelUsuarios() override;

    TLogicaUsuarios& Logica() { return logica_; }
    TkvDBGrid* Rejilla() const { return rejilla_; }
    TkvDBEdit* EditUsuario() const { return editUsuario_; }
    TkvDBEdit* EditClave() const { return editClave_; }
    QPushButton* Boton(const char* nombre) const;
    // "Acceso a Cuentas": enabled when the account access editor exists.
    QPushButton* BotonAccesoCuentas() const { return accesoCuentas_; }
    QLabel* LabelAccesoTotal() const { return labelAccesoTotal_; }

    // Lista (1) or Ficha (2).
    void MostrarVista(int tag);
    void kvBotonAccesosAlMenuClick();

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    QPushButton* boton(const QString& texto, const char* nombre, const QString& pista = {});
    void actualizarEstado();
    template <class F>
    void proteger(F&& f);

    TDatosUsuarios& usuarios_;
    TAccesosUsuarios& accesos_;
    TDatos& datos_;
    TLogicaUsuarios logica_;
    std::unique_ptr<FuenteDatos> fuente_;
    // The control being typed in writes its field (a click on a button may
    // not take the focus from it first).
    void escribirEnFoco();
    std::vector<std::pair<EnlaceCampo*, QWidget*>> enlaces_;
    QStackedWidget* vistas_ = nullptr;
    TkvDBGrid* rejilla_ = nullptr;
    TkvDBEdit* editUsuario_ = nullptr;
    TkvDBEdit* editClave_ = nullptr;
    QPushButton* accesoCuentas_ = nullptr;
    QLabel* labelAccesoTotal_ = nullptr;
};

}  // namespace ledra
