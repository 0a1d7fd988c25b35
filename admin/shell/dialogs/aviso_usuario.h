#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace ledra {

// Asks which product a user known to both belongs to: "Nexa7 SQL"
// (default) or "Ledra7 SQL" close with OK and set UsuarioL7; "Cancelar"
// closes with Cancel.
class TFormAvisoUsuario : public QDialog {
    Q_OBJECT

  public:
    explicit TFormAvisoUsuario(QWidget* parent = nullptr);

    bool UsuarioL7 = false;

    QPlainTextEdit* Mensaje() const { return mensaje_; }
    QPushButton* BotonNexa7() const { return botonNexa7_; }
    QPushButton* BotonLedra7() const { return botonLedra7_; }
    QPushButton* BotonCancelar() const { return botonCancelar_; }

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    QPlainTextEdit* mensaje_ = nullptr;
    QPushButton* botonNexa7_ = nullptr;
    QPushButton* botonLedra7_ = nullptr;
    QPushButton* botonCancelar_ = nullptr;
};

}  // namespace ledra
