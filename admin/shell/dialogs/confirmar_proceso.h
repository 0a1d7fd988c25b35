#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace ledra {

// A question with the question picture, a word-wrapped text, "Aceptar"
// (default) and "Cancelar" (Esc).
class TFormConfirmarProceso : public QDialog {
    Q_OBJECT

  public:
    explicit TFormConfirmarProceso(QWidget* parent = nullptr);

    QLabel* LabelMensaje() const { return labelMensaje_; }
    QPushButton* BotonAceptar() const { return botonAceptar_; }
    QPushButton* BotonCancelar() const { return botonCancelar_; }

    // 0 aligns the text left, 1 centres it; other values leave it as it is.
    void setPosicionTexto(int posicion);

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    QLabel* labelMensaje_ = nullptr;
    QPushButton* botonAceptar_ = nullptr;
    QPushButton* botonCancelar_ = nullptr;
};

}  // namespace ledra
