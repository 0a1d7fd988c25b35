#pragma once

#include <QDialog>
#include <QLineEdit>

class QLabel;
class QPushButton;

namespace ledra {

// An edit that takes only the digits 0 to 9; Backspace and the keys that
// move the caret work, every other key is discarded. Pasted text keeps
// its digits only.
class EditSoloDigitos : public QLineEdit {
    Q_OBJECT

  public:
    explicit EditSoloDigitos(QWidget* parent = nullptr);

  protected:
    void keyPressEvent(QKeyEvent* e) override;
};

// Asks for the new code of an account that the chart conversion could not
// convert by itself.
class TFormAvisoCuenta : public QDialog {
    Q_OBJECT

  public:
    explicit TFormAvisoCuenta(QWidget* parent = nullptr);

    void setCuentaAnterior(const QString& codigo);
    QString CuentaNueva() const { return editCuentaNueva_->text(); }

    QLabel* LabelCuentaAnterior() const { return labelCuentaAnterior_; }
    EditSoloDigitos* EditCuentaNueva() const { return editCuentaNueva_; }
    QPushButton* BotonAceptar() const { return botonAceptar_; }
    QPushButton* BotonCancelar() const { return botonCancelar_; }

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    QLabel* labelCuentaAnterior_ = nullptr;
    EditSoloDigitos* editCuentaNueva_ = nullptr;
    QPushButton* botonAceptar_ = nullptr;
    QPushButton* botonCancelar_ = nullptr;
};

}  // namespace ledra
