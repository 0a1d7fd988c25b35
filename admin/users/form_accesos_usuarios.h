#pragma once

#include <QDialog>
#include <memory>

class QLabel;
class QListWidget;
class QPushButton;

namespace ledra {

class FuenteDatos;
class TAccesosUsuarios;
class TDatos;
class TkvDBGrid;

// "  Accesos de Usuarios por Ejercicio": the users who may enter the
// current year (qAccesoUsuarios), with "Añadir" and "Eliminar".
class TFormAccesosUsuarios : public QDialog {
    Q_OBJECT

  public:
    TFormAccesosUsuarios(TAccesosUsuarios& accesos, TDatos& datos, QWidget* parent = nullptr);
    ~TFormAccesosUsuarios() override;

    TkvDBGrid* Rejilla() const { return rejilla_; }
    QPushButton* BotonAnadir() const { return anadir_; }
    QPushButton* BotonEliminar() const { return eliminar_; }

    void suitempsuiButtonAnadirClick();
    void suitempsuiButtonEliminarClick();

  private:
    TAccesosUsuarios& accesos_;
    TDatos& datos_;
    std::unique_ptr<FuenteDatos> fuente_;
    TkvDBGrid* rejilla_ = nullptr;
    QPushButton* anadir_ = nullptr;
    QPushButton* eliminar_ = nullptr;
};

// " Otorgar Acceso a Usuarios": the users who cannot enter the year yet;
// the selected ones get access with "&Aceptar".
class TFormAccesoUsuarios : public QDialog {
    Q_OBJECT

  public:
    TFormAccesoUsuarios(TAccesosUsuarios& accesos, QWidget* parent = nullptr);

    QListWidget* Lista() const { return lista_; }
    void kvBotonAccesosClick();  // "Todos"
    void kvBoton1Click();        // "Ninguno"
    // Grants the selected users; a failure is shown in the error box and
    // the window stays open with the users still without access.
    void suitempkvBotonConfirmarClick();

  private:
    void recargar();

    TAccesosUsuarios& accesos_;
    QListWidget* lista_ = nullptr;
};

}  // namespace ledra
