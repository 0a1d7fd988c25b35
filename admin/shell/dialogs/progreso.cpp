/*
 * Progress window for a loop. The bar starts with the range 0 to 100; the caller sets the maximum
 * with setMaximo and calls Paso once per item. Paso and showEvent process pending events, so the
 * window repaints and takes close input while the caller's loop runs. reject tells a user close
 * from Cerrar through cerrandoPorPrograma_ and runs alCerrar only for the user.
 */
#include "admin/shell/dialogs/progreso.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "admin/shell/dialogs/apariencia.h"

namespace ledra {

TFormProgreso::TFormProgreso(QWidget* parent, std::function<void()> alCerrar)
    : QDialog(parent), alCerrar_(std::move(alCerrar)) {
    setObjectName("FormProgreso");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("  Estado del Progreso"));

    labelMensaje_ = new QLabel(this);
    labelMensaje_->setObjectName("LabelMensaje");
    labelMensaje_->setAlignment(Qt::AlignCenter);
    labelMensaje_->setWordWrap(true);
    labelMensaje_->setTextFormat(Qt::PlainText);

    barra_ = new QProgressBar(this);
    barra_->setObjectName("Barra");
    barra_->setFormat(QStringLiteral("%p%"));
    barra_->setAlignment(Qt::AlignCenter);
    barra_->setRange(0, 100);

    auto* todo = new QVBoxLayout(this);
    todo->setContentsMargins(dialogos::kMargen + 4, dialogos::kMargen, dialogos::kMargen + 4,
                             dialogos::kMargen + 4);
    todo->setSpacing(dialogos::kMargen);
    todo->addWidget(labelMensaje_);
    todo->addWidget(barra_);
    setFixedSize(440, 110);
}

void TFormProgreso::setMaximo(int maximo) {
    // The maximum is at least 1: 0 or a negative value gives 1, so the bar never has an empty
    // range.
    barra_->setMaximum(maximo > 0 ? maximo : 1);
}

void TFormProgreso::setMensaje(const QString& texto) {
    labelMensaje_->setText(texto);
}

void TFormProgreso::setPosicion(int posicion) {
    // Only the top is clamped; with maximum 50, a step from 50 stays at 50, shown as 100%.
    barra_->setValue(std::min(posicion, barra_->maximum()));
}

void TFormProgreso::Paso() {
    setPosicion(barra_->value() + 1);
    // Processing events here lets the bar repaint and lets Esc or the close command reach reject
    // between items.
    QCoreApplication::processEvents();
}

void TFormProgreso::Cerrar() {
    // The flag is raised around close() because the reject that close() leads to must not run
    // alCerrar.
    cerrandoPorPrograma_ = true;
    close();
    cerrandoPorPrograma_ = false;
}

void TFormProgreso::showEvent(QShowEvent* e) {
    // Each showing starts the bar again at 0.
    barra_->setValue(0);
    barra_->setVisible(true);
    QDialog::showEvent(e);
    dialogos::centrarEnPantalla(*this);
    // Painting and processing events now draws the window before the caller's loop starts working.
    repaint();
    QCoreApplication::processEvents();
}

void TFormProgreso::reject() {
    // The visibility check stops a reject on an already hidden window from running alCerrar again.
    if (!cerrandoPorPrograma_ && isVisible() && alCerrar_)
        alCerrar_();
    QDialog::reject();
}

}  // namespace ledra
