#pragma once

#include <memory>

#include "admin/shell/paneles/panel_trabajo.h"
#include "admin/users/logica_usuarios.h"

class QLabel;
class QPushButton;

namespace ledra {

class FuenteDatos;
class TAccesosUsuarios;
class TDatosUsuarios;
class TkvDBEdit;
class TkvDBGrid;

// The users work area of the main window: the users as a list or a
// record, the navigator, and the buttons of their rights. Its work is in
// TLogicaUsuarios.
class TPanelUsuarios : public PanelTrabajo {
    Q_OBJECT

  public:
    TPanelUsuarios(TDatosUsuarios& usuarios, TAccesosUsuarios& accesos, QWidget* parent = nullptr);
    ~TPanelUsuarios() override;

    TLogicaUsuarios& Logica() { return logica_; }
    TkvDBGrid* Rejilla() const { return rejilla_; }
    TkvDBEdit* EditUsuario() const { return editUsuario_; }
    TkvDBEdit* EditClave() const { return editClave_; }
    // "Acceso a Cuentas": enabled when the account access editor exists.
    QPushButton* BotonAccesoCuentas() const { return accesoCuentas_; }
    QLabel* LabelAccesoTotal() const { return labelAccesoTotal_; }

    void kvBotonAccesosAlMenuClick();

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void Insertar() override;
    void Modificar() override;
    void Confirmar() override;
    void Cancelar() override;
    void Eliminar() override;
    // Back to the list, a pending edit is cancelled.
    void AlCambiarVista(int tag) override;
    bool Editando() const override;
    void ActualizarEstado() override;
    void TrasManejador() override { ActualizarEstado(); }

  private:
    TDatosUsuarios& usuarios_;
    TAccesosUsuarios& accesos_;
    TLogicaUsuarios logica_;
    std::unique_ptr<FuenteDatos> fuente_;
    // The control being typed in writes its field (a click on a button may
    // not take the focus from it first).
    TkvDBGrid* rejilla_ = nullptr;
    TkvDBEdit* editUsuario_ = nullptr;
    TkvDBEdit* editClave_ = nullptr;
    QPushButton* accesoCuentas_ = nullptr;
    QLabel* labelAccesoTotal_ = nullptr;
};

}  // namespace ledra
