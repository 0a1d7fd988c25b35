/*
 * Builds the shared body of the notices: picture and bold short text on top, a read-only detail
 * text in the middle, and a row with "Detalles", "Aceptar" and an optional "Cancelar". Callers
 * fill fMensajeCorto and fMensajeLargo before showing; showEvent copies them into the widgets,
 * opens the dialog expanded and starts the one-shot timer only if setTemporizador(true) was
 * called. hideEvent stops the timer, and the timeout also checks visibility before accepting.
 */
#include "admin/shell/dialogs/dialogo_detalles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace ledra {

using namespace dialogos;

DialogoDetalles::DialogoDetalles(QWidget* parent, Imagen imagen, bool conCancelar,
                                 std::chrono::milliseconds intervalo)
    : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    auto* picture = new QLabel(this);
    picture->setObjectName("Imagen");
    picture->setPixmap(pixmapDe(imagen));
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    picture->setFixedWidth(56);

    labelCorto_ = new QLabel(this);
    labelCorto_->setObjectName("LabelMensajeCorto");
    labelCorto_->setWordWrap(true);
    labelCorto_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    labelCorto_->setTextFormat(Qt::PlainText);
    labelCorto_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont f = labelCorto_->font();
    f.setBold(true);
    // The short text is 10% larger than the label's default size; 9 pt becomes 9.9 pt.
    f.setPointSizeF(f.pointSizeF() * 1.1);
    labelCorto_->setFont(f);

    textoLargo_ = new QTextEdit(this);
    textoLargo_->setObjectName("RichEditMensajeLargo");
    textoLargo_->setReadOnly(true);
    textoLargo_->setAcceptRichText(false);

    // The caption of "Detalles" is left empty here; ponerExpandido writes it on every switch.
    botonDetalles_ = nuevoBoton(QString(), this);
    botonDetalles_->setObjectName("BotonDetalles");
    botonAceptar_ = nuevoBoton(QStringLiteral("&Aceptar"), this);
    botonAceptar_->setObjectName("BotonAceptar");
    botonAceptar_->setDefault(true);
    // Without Cancelar botonCancelar_ stays null, so BotonCancelar() returns null and the button
    // row holds only two buttons.
    if (conCancelar) {
        botonCancelar_ = nuevoBoton(QStringLiteral("&Cancelar"), this);
        botonCancelar_->setObjectName("BotonCancelar");
        connect(botonCancelar_, &QPushButton::clicked, this, &QDialog::reject);
    }
    connect(botonAceptar_, &QPushButton::clicked, this, &QDialog::accept);
    connect(botonDetalles_, &QPushButton::clicked, this, &DialogoDetalles::BotonDetallesClick);

    auto* cabecera = new QHBoxLayout;
    cabecera->setSpacing(kMargen);
    cabecera->addWidget(picture);
    cabecera->addWidget(labelCorto_, 1);

    auto* botones = new QHBoxLayout;
    botones->setSpacing(kEspacio);
    botones->addWidget(botonDetalles_);
    botones->addStretch(1);
    botones->addWidget(botonAceptar_);
    if (botonCancelar_)
        botones->addWidget(botonCancelar_);

    auto* todo = new QVBoxLayout(this);
    todo->setContentsMargins(kMargen, kMargen, kMargen, kMargen);
    todo->setSpacing(kMargen);
    todo->addLayout(cabecera);
    todo->addWidget(textoLargo_, 1);
    todo->addLayout(botones);

    // Single-shot: at most one timeout per showing, started in showEvent only when the caller has
    // switched the timer on.
    temporizador_.setSingleShot(true);
    temporizador_.setInterval(intervalo);
    connect(&temporizador_, &QTimer::timeout, this, &DialogoDetalles::Temporizador1Timer);
}

void DialogoDetalles::ponerExpandido(bool expandido) {
    expandido_ = expandido;
    textoLargo_->setVisible(expandido);
    botonDetalles_->setText(expandido ? QStringLiteral("<< D&etalles")
                                      : QStringLiteral(">> D&etalles"));
    // The window switches between 520x460 and 520x150; the collapsed height hides the detail text
    // and keeps the header and buttons.
    setFixedSize(kAncho, expandido ? kAltoExpandido : kAltoRecogido);
    botonAceptar_->setFocus();
}

void DialogoDetalles::BotonDetallesClick() {
    ponerExpandido(!expandido_);
}

void DialogoDetalles::Temporizador1Timer() {
    temporizador_.stop();
    // Accepting only while visible keeps a timeout that arrives after the dialog was hidden from
    // closing anything.
    if (isVisible())
        accept();
}

void DialogoDetalles::showEvent(QShowEvent* e) {
    // The texts are copied on every showing, so changes made through the setters before show()
    // appear; changes after showing wait for the next show.
    labelCorto_->setText(fMensajeCorto);
    textoLargo_->setPlainText(fMensajeLargo);
    // Each showing starts expanded, however the dialog was left last time.
    ponerExpandido(true);
    QDialog::showEvent(e);
    centrarEnPantalla(*this);
    // Starting the timer after centring counts the interval from the moment the dialog appears.
    if (temporizadorActivo_)
        temporizador_.start();
}

void DialogoDetalles::hideEvent(QHideEvent* e) {
    temporizador_.stop();
    QDialog::hideEvent(e);
}

}  // namespace ledra
