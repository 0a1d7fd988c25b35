#pragma once

#include <QDialog>

class QFileSystemModel;
class QLineEdit;
class QPushButton;
class QTreeView;

namespace ledra {

// Picks a folder from the folder tree Direccion. "Aceptar" and "Salir"
// (Esc) both close with OK; only the title bar's close gives Cancel. The
// caller takes DireccionSeleccionada() when the result is OK.
class TFormSeleccionarDirectorio : public QDialog {
    Q_OBJECT

  public:
    explicit TFormSeleccionarDirectorio(QWidget* parent = nullptr,
                                        const QString& inicial = QString());

    // The folder selected in the tree; empty when none.
    QString DireccionSeleccionada() const;
    // Selects a folder in the tree, as a click on it does.
    void Seleccionar(const QString& carpeta);

    QTreeView* Direccion() const { return arbol_; }
    QLineEdit* EditDirectorio() const { return edit_; }
    QPushButton* BotonAceptar() const { return botonAceptar_; }
    QPushButton* BotonSalir() const { return botonSalir_; }

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

  private:
    QFileSystemModel* modelo_ = nullptr;
    QTreeView* arbol_ = nullptr;
    QLineEdit* edit_ = nullptr;
    QPushButton* botonAceptar_ = nullptr;
    QPushButton* botonSalir_ = nullptr;
};

}  // namespace ledra
