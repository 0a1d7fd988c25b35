#pragma once

#include <QDialog>
#include <QTimer>
#include <array>
#include <chrono>

class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace ledra {

// The four-button notice. The caller sets Titulo, Texto, NumeroBotones,
// Imagen and may relabel the buttons; the result is Resultado, the number
// of the button pressed. Left alone it closes after intervalo with
// Resultado 1; closed without a button it keeps Resultado 0.
class TFormMensageAviso : public QDialog {
    Q_OBJECT

  public:
    static constexpr std::chrono::milliseconds kIntervalo{20000};

    explicit TFormMensageAviso(QWidget* parent = nullptr,
                               std::chrono::milliseconds intervalo = kIntervalo);

    QString Titulo = QStringLiteral("Titulo");
    QString Texto;
    int NumeroBotones = 2;
    int Imagen = 0;
    int Resultado = 0;

    // Boton(1) to Boton(4).
    QPushButton* Boton(int numero) const { return botones_.at(numero - 1); }
    QPlainTextEdit* Memo() const { return memo_; }
    // The picture column; its current page is the picture shown.
    QStackedWidget* Iconos() const { return iconos_; }

  public slots:
    void Temporizador1Timer();

  protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

  private:
    void pulsado(int numero);

    QPlainTextEdit* memo_ = nullptr;
    QStackedWidget* iconos_ = nullptr;
    std::array<QPushButton*, 4> botones_{};
    QTimer temporizador_;
};

// How many of the four buttons a NumeroBotones value shows.
int botonesVisibles(int NumeroBotones);

}  // namespace ledra
