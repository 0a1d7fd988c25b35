/*
 * Offers a choice between two products for a user: each of the first two buttons sets UsuarioL7
 * and accepts, while "Cancelar" rejects and leaves UsuarioL7 as it was. The caller fills the
 * read-only text through Mensaje() before showing the dialog.
 */
#include "admin/shell/dialogs/aviso_usuario.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "admin/shell/dialogs/apariencia.h"

namespace ledra {

using namespace dialogos;

TFormAvisoUsuario::TFormAvisoUsuario(QWidget* parent) : QDialog(parent) {
    setObjectName("FormAvisoUsuario");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("  Aviso Usuario "));

    auto* picture = new QLabel(this);
    picture->setPixmap(pixmapDe(Imagen::Pregunta));
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    picture->setFixedWidth(56);

    // The text stays "Mensaje" until the caller replaces it.
    mensaje_ = new QPlainTextEdit(QStringLiteral("Mensaje"), this);
    mensaje_->setObjectName("Mensaje");
    mensaje_->setReadOnly(true);

    botonNexa7_ = nuevoBoton(QStringLiteral("&Nexa7 SQL"), this);
    botonNexa7_->setObjectName("BotonNexa7");
    botonNexa7_->setDefault(true);
    botonLedra7_ = nuevoBoton(QStringLiteral("L&edra7 SQL"), this);
    botonLedra7_->setObjectName("BotonLedra7");
    botonCancelar_ = nuevoBoton(QStringLiteral("&Cancelar"), this);
    botonCancelar_->setObjectName("BotonCancelar");

    connect(botonNexa7_, &QPushButton::clicked, this, [this] {
        // UsuarioL7 is set before accept, so it is ready when exec returns.
        UsuarioL7 = false;
        accept();
    });
    connect(botonLedra7_, &QPushButton::clicked, this, [this] {
        UsuarioL7 = true;
        accept();
    });
    // A cancel leaves UsuarioL7 as it was, false by default, so the caller must check the result
    // of exec.
    connect(botonCancelar_, &QPushButton::clicked, this, &QDialog::reject);

    auto* cuerpo = new QHBoxLayout;
    cuerpo->setSpacing(kMargen);
    cuerpo->addWidget(picture);
    cuerpo->addWidget(mensaje_, 1);

    auto* botones = new QHBoxLayout;
    botones->setSpacing(kEspacio);
    botones->addStretch(1);
    botones->addWidget(botonNexa7_);
    botones->addWidget(botonLedra7_);
    botones->addWidget(botonCancelar_);

    auto* todo = new QVBoxLayout(this);
    todo->setContentsMargins(kMargen, kMargen, kMargen, kMargen);
    todo->setSpacing(kMargen);
    todo->addLayout(cuerpo, 1);
    todo->addLayout(botones);
}

void TFormAvisoUsuario::showEvent(QShowEvent* e) {
    // The size is fixed again on every show.
    setFixedSize(480, 220);
    // Focus goes to the default button, so Enter picks it.
    botonNexa7_->setFocus();
    QDialog::showEvent(e);
    centrarEnPantalla(*this);
}

}  // namespace ledra
