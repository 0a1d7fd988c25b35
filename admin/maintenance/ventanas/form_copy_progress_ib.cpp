/*
 * A modal window that starts a TThreadCopy worker once it is on screen, lists its messages, and
 * records how it ended. The constructor installs the worker's alMensaje and alTerminar callbacks,
 * which queue their work onto this window's thread and check a QPointer, so calls that arrive
 * after the window is gone do nothing. FinDelHilo waits for the worker, reads its result, runs
 * alAcabar and clears the callbacks, then either closes the window or turns the button into
 * "&Aceptar". VentanaProgresoIBQt::Ejecutar builds one such window for each run and returns its
 * Resultado.
 */
#include "admin/maintenance/ventanas/form_copy_progress_ib.h"

#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace ledra {

TFCopyProgressIB::TFCopyProgressIB(QWidget* parent, const QString& titulo, TThreadCopy& hilo,
                                   bool cerrarAlFinal, std::function<void()> alAcabar)
    : QDialog(parent), hilo_(&hilo), cerrarAlFinal_(cerrarAlFinal), alAcabar_(std::move(alAcabar)) {
    setWindowTitle(titulo);
    setModal(true);
    resize(560, 340);
    auto* capa = new QVBoxLayout(this);
    etiqueta_ = new QLabel("Progreso", this);
    lista_ = new QListWidget(this);
    lista_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    lista_->setUniformItemSizes(true);
    lista_->setTextElideMode(Qt::ElideNone);
    boton_ = new QPushButton("&Cancelar", this);
    capa->addWidget(etiqueta_);
    capa->addWidget(lista_, 1);
    auto* fila = new QHBoxLayout;
    fila->addStretch(1);
    fila->addWidget(boton_);
    capa->addLayout(fila);
    connect(boton_, &QPushButton::clicked, this, [this] { BotonClick(); });

    // The worker's messages and its end reach this window on its own
    // thread, in the order they were sent.
    QPointer<TFCopyProgressIB> yo(this);
    // The message is captured by value, so the queued call does not depend on the worker's copy.
    hilo_->alMensaje = [yo](const MensajeHilo& m) {
        QMetaObject::invokeMethod(
            yo.data(),
            [yo, m] {
                if (yo)
                    yo->Mensaje(m);
            },
            Qt::QueuedConnection);
    };
    hilo_->alTerminar = [yo] {
        QMetaObject::invokeMethod(
            yo.data(),
            [yo] {
                if (yo)
                    yo->FinDelHilo();
            },
            Qt::QueuedConnection);
    };
}

void TFCopyProgressIB::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // iniciado_ ensures the worker is resumed only on the first show and not on later ones.
    if (!iniciado_) {
        iniciado_ = true;
        // The tool starts once the window is on screen.
        QTimer::singleShot(0, this, [this] { hilo_->Resume(); });
    }
}

void TFCopyProgressIB::Mensaje(const MensajeHilo& m) {
    // A final message clears the list and stays alone at the top, bold at 10 points.
    if (m.final) {
        lista_->clear();
        auto* item = new QListWidgetItem(QString::fromStdString(m.texto));
        QFont f = item->font();
        f.setBold(true);
        f.setPointSize(10);
        item->setFont(f);
        lista_->insertItem(0, item);
    } else {
        // Row 0 keeps the newest message on top.
        lista_->insertItem(0, QString::fromStdString(m.texto));
    }
    lista_->scrollToTop();
}

void TFCopyProgressIB::FinDelHilo() {
    // Waits for the worker before its result and flags are read.
    hilo_->Esperar();
    resultado_ = hilo_->opresult();
    // An error or a cancel from either side closes the window at once, with Accepted only when
    // Resultado is true.
    const bool cerrar = hilo_->endedwitherror() || cancelat_ || hilo_->cancelat();
    cancelat_ = cancelat_ || hilo_->cancelat();
    // From here a press of the button closes instead of cancelling.
    docancel_ = true;
    terminado_ = true;
    if (alAcabar_)
        alAcabar_();
    // Cleared so that the worker keeps no callbacks into this window.
    hilo_->alMensaje = nullptr;
    hilo_->alTerminar = nullptr;
    if (cerrar) {
        done(Resultado() ? Accepted : Rejected);
        return;
    }
    boton_->setText("&Aceptar");
    // After a failure the window stays, so that the tool's own reason can
    // be read before it is closed.
    if (cerrarAlFinal_ && Resultado())
        QTimer::singleShot(0, this, [this] { done(Accepted); });
}

void TFCopyProgressIB::BotonClick() {
    // The first press cancels: resultado_ of -1 makes Resultado false, and the window then waits
    // for FinDelHilo. Once docancel_ is set, a press closes with the current result.
    if (!docancel_) {
        docancel_ = true;
        cancelat_ = true;
        resultado_ = -1;
        hilo_->Cancelar();
        return;
    }
    done(Resultado() ? Accepted : Rejected);
}

void TFCopyProgressIB::closeEvent(QCloseEvent* e) {
    // A close request is refused until the worker has ended.
    if (!terminado_) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void TFCopyProgressIB::reject() {
    // Esc and other rejects are ignored until the worker has ended.
    if (terminado_)
        QDialog::reject();
}

bool VentanaProgresoIBQt::Ejecutar(const std::string& titulo, TThreadCopy& hilo, bool cerrarAlFinal,
                                   const std::function<void()>& alAcabar) {
    // Blocks in exec until the window closes, then returns Resultado.
    TFCopyProgressIB ventana(parent_, QString::fromStdString(titulo), hilo, cerrarAlFinal,
                             alAcabar);
    ventana.exec();
    return ventana.Resultado();
}

}  // namespace ledra
