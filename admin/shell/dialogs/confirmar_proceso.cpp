/*
 * Builds the exit confirmation dialog: a question picture beside a word-wrapped message, with
 * "Aceptar" wired to accept and "Cancelar" to reject, so the caller reads the answer from exec().
 * The constructor only builds and lays out the widgets. setPosicionTexto changes nothing but the
 * message alignment. showEvent fixes the size and places the focus each time the dialog opens, so
 * texts set through LabelMensaje() before showing are measured.
 */
#include "admin/shell/dialogs/confirmar_proceso.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "admin/shell/dialogs/apariencia.h"

namespace ledra {

using namespace dialogos;

TFormConfirmarProceso::TFormConfirmarProceso(QWidget* parent) : QDialog(parent) {
    setObjectName("FormConfirmarProceso");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    auto* picture = new QLabel(this);
    picture->setObjectName("Imagen");
    picture->setPixmap(pixmapDe(Imagen::Pregunta));
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    picture->setFixedWidth(56);

    // The leading line break moves the question one line down so it sits lower beside the picture;
    // plain text keeps a message set later through LabelMensaje() from being read as markup.
    labelMensaje_ = new QLabel(QStringLiteral("\n¿Desea Salir de la aplicacion?"), this);
    labelMensaje_->setObjectName("LabelMensaje");
    labelMensaje_->setWordWrap(true);
    labelMensaje_->setTextFormat(Qt::PlainText);
    labelMensaje_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    labelMensaje_->setMinimumWidth(300);

    botonAceptar_ = nuevoBoton(QStringLiteral("&Aceptar"), this);
    botonAceptar_->setObjectName("BotonAceptar");
    botonAceptar_->setDefault(true);
    botonCancelar_ = nuevoBoton(QStringLiteral("&Cancelar"), this);
    botonCancelar_->setObjectName("BotonCancelar");
    connect(botonAceptar_, &QPushButton::clicked, this, &QDialog::accept);
    connect(botonCancelar_, &QPushButton::clicked, this, &QDialog::reject);

    auto* cuerpo = new QHBoxLayout;
    cuerpo->setSpacing(kMargen);
    cuerpo->addWidget(picture);
    cuerpo->addWidget(labelMensaje_, 1);

    auto* botones = new QHBoxLayout;
    botones->setSpacing(kEspacio);
    botones->addStretch(1);
    botones->addWidget(botonAceptar_);
    botones->addWidget(botonCancelar_);

    auto* todo = new QVBoxLayout(this);
    // The bottom margin is 4 pixels smaller than the other three, because the button row closes
    // the window.
    todo->setContentsMargins(kMargen + 4, kMargen + 4, kMargen + 4, kMargen);
    todo->setSpacing(kMargen + 4);
    todo->addLayout(cuerpo, 1);
    todo->addLayout(botones);
}

void TFormConfirmarProceso::setPosicionTexto(int posicion) {
    if (posicion == 0)
        labelMensaje_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    else if (posicion == 1)
        labelMensaje_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
}

void TFormConfirmarProceso::showEvent(QShowEvent* e) {
    // The size is fixed at show time, not in the constructor, so it follows the current text: the
    // hint grows with the message but never drops below 420 by 150; a hint of 380x120 gives
    // 420x150, one of 500x120 gives 500x150.
    setFixedSize(sizeHint().expandedTo(QSize(420, 150)));
    // Focus goes to "Aceptar" on every showing, so Enter confirms.
    botonAceptar_->setFocus();
    QDialog::showEvent(e);
    // Centring comes after the base showEvent, once the fixed size is in place.
    centrarEnPantalla(*this);
}

}  // namespace ledra
