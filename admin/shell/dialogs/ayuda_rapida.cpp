/*
 * A fixed-size help window: a bold title over a read-only plain-text area that the caller fills
 * with AnadirLinea, and a "Cerrar" button that rejects. Each show scrolls the text back to its
 * start and centres the window on its screen.
 */
#include "admin/shell/dialogs/ayuda_rapida.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>

#include "admin/shell/dialogs/apariencia.h"

namespace ledra {

using namespace dialogos;

TFormAyudaRapida::TFormAyudaRapida(QWidget* parent) : QDialog(parent) {
    setObjectName("FormAyudaRapida");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("  Pantalla de Ayuda"));
    // Fixed size: long help scrolls inside the text area.
    setFixedSize(496, 566);

    titulo_ = new QLabel(QStringLiteral("Ayuda Importación EUROWIN"), this);
    titulo_->setObjectName("fcLabelTitulo");
    titulo_->setAlignment(Qt::AlignCenter);
    QFont f = titulo_->font();
    f.setBold(true);
    // 1.3 times the inherited size; a 9-point font becomes 11.7 points.
    f.setPointSizeF(f.pointSizeF() * 1.3);
    titulo_->setFont(f);

    texto_ = new QTextEdit(this);
    texto_->setObjectName("TextoAyuda");
    texto_->setReadOnly(true);
    // Pasted rich text is taken as plain text.
    texto_->setAcceptRichText(false);

    botonCerrar_ = nuevoBoton(QStringLiteral(" &Cerrar"), this);
    botonCerrar_->setObjectName("BotonCerrar");
    botonCerrar_->setDefault(true);
    connect(botonCerrar_, &QPushButton::clicked, this, &QDialog::reject);

    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    botones->addWidget(botonCerrar_);

    auto* todo = new QVBoxLayout(this);
    todo->setContentsMargins(kMargen, kMargen, kMargen, kMargen);
    todo->setSpacing(kMargen);
    todo->addWidget(titulo_);
    todo->addWidget(texto_, 1);
    todo->addLayout(botones);
}

void TFormAyudaRapida::setTitulo(const QString& titulo) {
    titulo_->setText(titulo);
}

void TFormAyudaRapida::AnadirLinea(const QString& linea) {
    // Inserted as plain text: a line that looks like markup stays as typed.
    QTextCursor c(texto_->document());
    c.movePosition(QTextCursor::End);
    // A new block goes before every line but the first, so the text never starts with an empty
    // line; "a" then "b" gives two lines.
    if (!primeraLinea_)
        c.insertBlock();
    c.insertText(linea);
    primeraLinea_ = false;
}

void TFormAyudaRapida::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The text opens at its beginning, however much was added.
    texto_->moveCursor(QTextCursor::Start);
    // Moving the cursor alone may not reset the scroll position, so the bar is also set to the
    // top.
    texto_->verticalScrollBar()->setValue(0);
    // Focus on Cerrar, so Enter or Esc closes the window.
    botonCerrar_->setFocus();
    centrarEnPantalla(*this);
}

}  // namespace ledra
