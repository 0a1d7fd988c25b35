/*
 * Wait window for processes that cannot count their steps. TFormEspera holds a BarraAnimada, a
 * caption label and a repeating timer; while Animar(true) holds, each tick calls avanzar.
 * BarraAnimada keeps only the number of filled segments, posicion_, and paints that many segments
 * with its caption on top. Hiding or closing the window stops the timer, and reject is emptied so
 * Esc does nothing.
 */
#include "admin/shell/dialogs/espera.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "admin/shell/dialogs/apariencia.h"

namespace ledra {

BarraAnimada::BarraAnimada(QWidget* parent) : QWidget(parent) {
    setObjectName("BarraAnimada");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(22);
}

void BarraAnimada::avanzar() {
    // posicion_ ranges from 0 to 28; after a full bar the next step goes to 1, not 0, so the bar
    // shows empty again only after reiniciar.
    posicion_ = posicion_ >= kSegmentos ? 1 : posicion_ + 1;
    update();
}

void BarraAnimada::reiniciar() {
    posicion_ = 0;
    update();
}

void BarraAnimada::setTexto(const QString& t) {
    texto_ = t;
    update();
}

void BarraAnimada::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect marco = rect().adjusted(0, 0, -1, -1);
    p.setPen(palette().color(QPalette::Mid));
    p.setBrush(palette().color(QPalette::Base));
    p.drawRect(marco);

    // The inner area leaves a 2-pixel gap on the left and top inside the frame.
    const QRect dentro = marco.adjusted(2, 2, -1, -1);
    // The width is split into 28 fractional parts; with 400 pixels each is about 14.29, so segment
    // 0 spans left to left+12 and segment 1 spans left+14 to left+26, leaving a 2-pixel gap
    // between segments.
    const double ancho = double(dentro.width()) / kSegmentos;
    const QColor lleno = palette().color(QPalette::Highlight);
    for (int i = 0; i < posicion_; ++i) {
        const int x0 = dentro.left() + int(i * ancho);
        const int x1 = dentro.left() + int((i + 1) * ancho) - 2;
        p.fillRect(QRect(QPoint(x0, dentro.top()), QPoint(x1, dentro.bottom())), lleno);
    }
    if (!texto_.isEmpty()) {
        p.setPen(palette().color(QPalette::Text));
        // The caption is centred over the whole frame and drawn on top of the filled segments.
        p.drawText(marco, Qt::AlignCenter, texto_);
    }
}

TFormEspera::TFormEspera(QWidget* parent, std::chrono::milliseconds intervalo) : QDialog(parent) {
    setObjectName("FormEspera");
    // CustomizeWindowHint with only the title hint leaves no close or system buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Operacion en Proceso, espere ..."));
    setFixedSize(600, 62);

    barra_ = new BarraAnimada(this);
    barra_->setTexto(QStringLiteral("Abriendo base de datos ..."));
    labelTabla_ = new QLabel(this);
    labelTabla_->setObjectName("LabelTabla");
    labelTabla_->setAlignment(Qt::AlignCenter);
    labelTabla_->setTextFormat(Qt::PlainText);

    auto* todo = new QVBoxLayout(this);
    todo->setContentsMargins(dialogos::kMargen, 8, dialogos::kMargen, 8);
    todo->setSpacing(4);
    todo->addWidget(barra_);
    todo->addWidget(labelTabla_);

    // Not single-shot: the timer repeats every interval, 200 ms by default, until Animar(false).
    temporizador_.setInterval(intervalo);
    connect(&temporizador_, &QTimer::timeout, this, &TFormEspera::TimerAnimacionTimer);
}

void TFormEspera::Animar(bool AnimarBarra) {
    if (AnimarBarra) {
        // The isActive check stops a repeated Animar(true) from restarting the timer and delaying
        // the next tick.
        if (!temporizador_.isActive())
            temporizador_.start();
    } else {
        temporizador_.stop();
    }
}

void TFormEspera::TimerAnimacionTimer() {
    barra_->avanzar();
}

void TFormEspera::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    dialogos::centrarEnPantalla(*this);
}

void TFormEspera::closeEvent(QCloseEvent* e) {
    Animar(false);
    // Closed by the program; the dialog's own handling would ask reject(),
    // which this window ignores.
    QWidget::closeEvent(e);
}

void TFormEspera::hideEvent(QHideEvent* e) {
    // A hide without a close also stops the animation, so no ticks run while the window is unseen.
    Animar(false);
    QDialog::hideEvent(e);
}

}  // namespace ledra
