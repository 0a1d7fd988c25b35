/*
 * Two AvanceProceso displays built on Qt windows: a progress bar that counts steps and can be
 * cancelled, and an animated wait window that cannot. Each holds its window through QPointer,
 * which becomes null once the window is deleted, so terminar and the destructor can both run
 * without a second delete.
 */
#include "admin/shell/dialogs/avance_ventanas.h"

#include <QCoreApplication>
#include <QLabel>

namespace ledra {

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

AvanceVentanaProgreso::~AvanceVentanaProgreso() {
    terminar();
}

void AvanceVentanaProgreso::iniciar(const std::string& texto, int total) {
    // Closes any earlier window first, so only one exists, and clears the cancel from a previous
    // run.
    terminar();
    cancelado_ = false;
    // Closing the window sets cancelado_, which the caller reads through cancelado().
    ventana_ = new TFormProgreso(padre_, [this] { cancelado_ = true; });
    ventana_->setMensaje(q(texto));
    ventana_->setMaximo(total);
    ventana_->show();
}

void AvanceVentanaProgreso::paso() {
    // Once the window is hidden, for example closed by the user, steps only keep events flowing.
    if (ventana_ && ventana_->isVisible())
        ventana_->Paso();
    else
        QCoreApplication::processEvents();
}

void AvanceVentanaProgreso::texto(const std::string& texto) {
    if (ventana_)
        ventana_->setMensaje(q(texto));
}

void AvanceVentanaProgreso::terminar() {
    if (ventana_) {
        ventana_->Cerrar();
        // After the delete the QPointer reads null, so a second terminar does nothing.
        delete ventana_.data();
    }
}

AvanceVentanaEspera::~AvanceVentanaEspera() {
    terminar();
}

void AvanceVentanaEspera::iniciar(const std::string& texto, int) {
    // The window is reused across calls to iniciar; the total is ignored.
    if (!ventana_)
        ventana_ = new TFormEspera(padre_, intervalo_);
    ventana_->LabelTabla()->setText(q(texto));
    ventana_->show();
    ventana_->Animar(true);
    // Lets the window paint before the caller's work holds the thread.
    QCoreApplication::processEvents();
}

void AvanceVentanaEspera::paso() {
    // No count is kept; each step only processes pending events.
    QCoreApplication::processEvents();
}

void AvanceVentanaEspera::texto(const std::string& texto) {
    if (!ventana_)
        return;
    ventana_->LabelTabla()->setText(q(texto));
    QCoreApplication::processEvents();
}

void AvanceVentanaEspera::terminar() {
    if (ventana_) {
        ventana_->Animar(false);
        delete ventana_.data();
    }
}

}  // namespace ledra
