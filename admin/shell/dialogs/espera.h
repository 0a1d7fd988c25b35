#pragma once

#include <QDialog>
#include <QTimer>
#include <chrono>

class QLabel;

namespace ledra {

// A bar of segments that fill from the left one at a time, with a caption
// over it; when full it starts again.
class BarraAnimada : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kSegmentos = 28;

    explicit BarraAnimada(QWidget* parent = nullptr);

    int posicion() const { return posicion_; }
    void avanzar();
    void reiniciar();
    void setTexto(const QString& t);
    QString texto() const { return texto_; }

    QSize sizeHint() const override { return {400, 22}; }

  protected:
    void paintEvent(QPaintEvent* e) override;

  private:
    int posicion_ = 0;
    QString texto_;
};

// The window shown while a process that cannot count its steps runs: an
// animated bar and LabelTabla, which says what is being processed. It has
// no system buttons; the caller closes it.
class TFormEspera : public QDialog {
    Q_OBJECT

  public:
    static constexpr std::chrono::milliseconds kIntervalo{200};

    explicit TFormEspera(QWidget* parent = nullptr,
                         std::chrono::milliseconds intervalo = kIntervalo);

    QLabel* LabelTabla() const { return labelTabla_; }
    BarraAnimada* Barra() const { return barra_; }
    bool animando() const { return temporizador_.isActive(); }

    // Switches the bar's animation on or off.
    void Animar(bool AnimarBarra);

  public slots:
    void TimerAnimacionTimer();

  protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void reject() override {}  // Esc does not close it

  private:
    BarraAnimada* barra_ = nullptr;
    QLabel* labelTabla_ = nullptr;
    QTimer temporizador_;
};

}  // namespace ledra
