#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QProgressBar;

namespace ledra {

// The progress window of a loop: a centred message and a bar showing the
// percentage done. The caller sets the maximum, steps once per item and
// closes it with Cerrar. When the user closes it (the window's close
// command or Esc) alCerrar runs: the data module clears its "continue"
// flag there, and the loop stops after the item in hand.
class TFormProgreso : public QDialog {
    Q_OBJECT

  public:
    explicit TFormProgreso(QWidget* parent = nullptr, std::function<void()> alCerrar = {});

    void setAlCerrar(std::function<void()> f) { alCerrar_ = std::move(f); }
    void setMaximo(int maximo);
    void setMensaje(const QString& texto);
    // One item done: advances the bar and lets the window take input.
    void Paso();
    void setPosicion(int posicion);
    // Closes the window without touching the flag.
    void Cerrar();

    QLabel* LabelMensaje() const { return labelMensaje_; }
    QProgressBar* Barra() const { return barra_; }

  protected:
    void showEvent(QShowEvent* e) override;
    // Esc and the window's close command end here.
    void reject() override;

  private:
    QLabel* labelMensaje_ = nullptr;
    QProgressBar* barra_ = nullptr;
    std::function<void()> alCerrar_;
    bool cerrandoPorPrograma_ = false;
};

}  // namespace ledra
