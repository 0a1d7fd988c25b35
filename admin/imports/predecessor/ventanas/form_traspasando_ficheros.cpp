/*
 * Modal window that runs the whole import and shows its progress. Once shown, a start timer waits
 * five ticks and then calls Importar, which runs TDatosImportacion::ImportacionTotalFicheros on
 * the GUI thread, passing this window and two callbacks. One callback shows the current file's
 * name and the other advances the gauge; both process pending events so the window repaints and
 * can react to Stop. Stop, Esc and the close box only set cancelado_. When the run ends, the
 * result label blinks and, five ticks later, the window accepts if the import completed and
 * rejects otherwise.
 */
#include "admin/imports/predecessor/ventanas/form_traspasando_ficheros.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "admin/imports/predecessor/datos_importacion.h"

namespace ledra {

TFormTraspasandoFicheros::TFormTraspasandoFicheros(TDatosImportacion& datos, QWidget* parent)
    : TFormTraspasandoFicheros(datos, Tiempos{}, parent) {}

// The Tiempos value sets the tick and blink intervals.
TFormTraspasandoFicheros::TFormTraspasandoFicheros(TDatosImportacion& datos, Tiempos tiempos,
                                                   QWidget* parent)
    : QDialog(parent), datos_(datos), tiempos_(tiempos) {
    setObjectName("FormTraspasandoFicheros");
    setWindowTitle("Traspasando Ficheros de Ledra7 a Ledra7 SQL");
    setModal(true);
    resize(560, 260);

    auto* raiz = new QVBoxLayout(this);
    auto* fila = new QHBoxLayout;
    auto* titulo = new QLabel("Traspasando fichero :", this);
    titulo->setStyleSheet("font-weight: 600;");
    labelFichero_ = new QLabel("Iniciando..", this);
    labelFichero_->setObjectName("LabelFichero");
    labelFichero_->setStyleSheet("color: #1f3b5a; font-weight: 600;");
    fila->addWidget(titulo);
    fila->addWidget(labelFichero_, 1);
    raiz->addLayout(fila);

    auto* origenDestino = new QHBoxLayout;
    auto* ledra7 = new QLabel("Ledra7", this);
    auto* ledraSql = new QLabel("Ledra7 SQL", this);
    for (QLabel* l : {ledra7, ledraSql})
        l->setStyleSheet("font-size: 15px; font-weight: 700; color: #1f3b5a;");
    animacion_ = new QProgressBar(this);
    animacion_->setObjectName("Animacion");
    // A 0..0 range shows an indeterminate busy bar until Importar sets a real range.
    animacion_->setRange(0, 0);
    animacion_->setTextVisible(false);
    animacion_->setMaximumHeight(12);
    origenDestino->addWidget(ledra7);
    origenDestino->addWidget(animacion_, 1);
    origenDestino->addWidget(ledraSql);
    raiz->addLayout(origenDestino);

    gauge_ = new QProgressBar(this);
    gauge_->setObjectName("Gauge");
    // The steps add their avance to the gauge, which runs up to kMaximoTotal.
    gauge_->setRange(0, TDatosImportacion::kMaximoTotal);
    gauge_->setValue(0);
    raiz->addWidget(gauge_);

    etiquetaCompletado_ = new QLabel(this);
    etiquetaCompletado_->setObjectName("kvEtiquetaCompletado");
    etiquetaCompletado_->setAlignment(Qt::AlignCenter);
    etiquetaCompletado_->setStyleSheet("font-size: 16px; font-weight: 700;");
    etiquetaCompletado_->setVisible(false);
    raiz->addWidget(etiquetaCompletado_);

    detener_ = new QPushButton("Detener", this);
    detener_->setObjectName("BotonDetener");
    detener_->setToolTip(
        "Detiene el traspaso después del registro en curso; lo ya traspasado "
        "queda guardado");
    connect(detener_, &QPushButton::clicked, this, [this] {
        cancelado_ = true;
        // Disabling the button keeps the stop request from being made twice.
        detener_->setEnabled(false);
        labelFichero_->setText(labelFichero_->text() + " (deteniendo...)");
    });
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(detener_);
    raiz->addLayout(botones);

    timerInicio_.setInterval(tiempos_.tic);
    connect(&timerInicio_, &QTimer::timeout, this, &TFormTraspasandoFicheros::TimerInicioTimer);
    timerParpadeo_.setInterval(tiempos_.parpadeo);
    connect(&timerParpadeo_, &QTimer::timeout, this, [this] {
        rojo_ = !rojo_;
        etiquetaCompletado_->setStyleSheet(
            QString("font-size: 16px; font-weight: 700; color: %1;")
                .arg(rojo_ ? "red" : palette().color(QPalette::Button).name()));
    });
    timerCierre_.setInterval(tiempos_.tic);
    connect(&timerCierre_, &QTimer::timeout, this, &TFormTraspasandoFicheros::TimerCierreTimer);
}

void TFormTraspasandoFicheros::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The start timer is started only on the first show, before any run.
    if (ticsInicio_ == 0 && !importando_ && !terminado_)
        timerInicio_.start();
}

void TFormTraspasandoFicheros::reject() {
    // The window closes by itself when the run is over; while it runs,
    // Esc or the close box ask it to stop.
    if (terminado_) {
        QDialog::reject();
        return;
    }
    // While the run is going, closing only asks it to stop; the window stays open.
    cancelado_ = true;
}

void TFormTraspasandoFicheros::paso() {
    // Lets clicks and repaints through while a long step runs.
    QApplication::processEvents();
}

void TFormTraspasandoFicheros::TimerInicioTimer() {
    // The importando_ check keeps a timer event delivered by processEvents inside the run from
    // starting a second import.
    if (++ticsInicio_ < 5 || importando_)
        return;
    timerInicio_.stop();
    Importar();
}

void TFormTraspasandoFicheros::Importar() {
    importando_ = true;
    try {
        completado_ = datos_.ImportacionTotalFicheros(
            *this,
            [this](const TDatosImportacion::PasoTotal& p) {
                labelFichero_->setText(p.nombre);
                QApplication::processEvents();
            },
            [this](const TDatosImportacion::PasoTotal& p) {
                // The gauge is clamped so the sum of the steps' avance cannot go past the maximum.
                gauge_->setValue(std::min(gauge_->maximum(), gauge_->value() + p.avance));
                QApplication::processEvents();
            });
    } catch (const std::exception&) {
        // The steps report their own errors; anything else ends the run as
        // failed.
        completado_ = false;
    }
    importando_ = false;
    terminado_ = true;
    detener_->setEnabled(false);
    // Setting a finite range stops the busy animation.
    animacion_->setRange(0, 1);
    animacion_->setValue(completado_ ? 1 : 0);
    if (completado_) {
        gauge_->setValue(gauge_->maximum());
        etiquetaCompletado_->setText("Traspaso Completado");
    } else {
        // A failed or stopped run resets the gauge to 0; cancelado_ decides which message is
        // shown.
        gauge_->setValue(0);
        etiquetaCompletado_->setText(cancelado_ ? "Traspaso detenido por el usuario"
                                                : "Ocurrió un error en el Traspaso");
    }
    etiquetaCompletado_->setVisible(true);
    timerParpadeo_.start();
    timerCierre_.start();
}

void TFormTraspasandoFicheros::TimerCierreTimer() {
    // The window closes after five ticks, accepting only when the import completed.
    if (++ticsCierre_ < 5)
        return;
    timerCierre_.stop();
    timerParpadeo_.stop();
    if (completado_)
        accept();
    else
        QDialog::reject();
}

}  // namespace ledra
