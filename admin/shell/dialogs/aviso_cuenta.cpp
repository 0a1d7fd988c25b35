/*
 * EditSoloDigitos admits only the digits 0 to 9, filtering typed keys in keyPressEvent and pasted
 * or dropped text through a validator. TFormAvisoCuenta shows an old account code in bold next to
 * an edit for the new one; the caller sets the old code with setCuentaAnterior, runs the dialog,
 * and reads CuentaNueva after an accept.
 */
#include "admin/shell/dialogs/aviso_cuenta.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "admin/shell/dialogs/apariencia.h"

namespace ledra {

using namespace dialogos;

EditSoloDigitos::EditSoloDigitos(QWidget* parent) : QLineEdit(parent) {
    // Keeps pasted or dropped text to digits too.
    setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
}

void EditSoloDigitos::keyPressEvent(QKeyEvent* e) {
    const QString t = e->text();
    // A digit means exactly one character from 0 to 9: '5' counts, while 'a' or the empty text of
    // Shift does not.
    const bool digito = t.size() == 1 && t[0] >= QLatin1Char('0') && t[0] <= QLatin1Char('9');
    // Editing and movement keys go to the base edit; any key outside this list that is not a
    // digit, such as Delete or Ctrl+V, is dropped below.
    switch (e->key()) {
        case Qt::Key_Backspace:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            QLineEdit::keyPressEvent(e);
            return;
        default:
            break;
    }
    // A digit typed with Ctrl or Alt is dropped, so shortcuts do not type into the field.
    if (digito && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    // Accepted here so the key is neither typed nor passed on to the dialog.
    e->accept();  // discarded
}

TFormAvisoCuenta::TFormAvisoCuenta(QWidget* parent) : QDialog(parent) {
    setObjectName("FormAvisoCuenta");
    // A fixed-size dialog with only a title and a close button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("  Aviso:   Cuenta no Modificada"));

    auto* picture = new QLabel(this);
    picture->setPixmap(pixmapDe(Imagen::Aviso));
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    picture->setFixedWidth(56);

    auto* info =
        new QLabel(QStringLiteral("No se ha podido modificar automáticamente la cuenta.\n\n"
                                  "Ajustar manualmente el código de la nueva cuenta \n"
                                  "atendiendo al número de dígitos utilizado."),
                   this);
    info->setObjectName("LabelInformacion");
    info->setWordWrap(true);

    labelCuentaAnterior_ = new QLabel(this);
    labelCuentaAnterior_->setObjectName("LabelCuentaAnterior");
    QFont negrita = labelCuentaAnterior_->font();
    negrita.setBold(true);
    labelCuentaAnterior_->setFont(negrita);

    editCuentaNueva_ = new EditSoloDigitos(this);
    editCuentaNueva_->setObjectName("EditCuentaNueva");
    // At most 20 digits.
    editCuentaNueva_->setMaxLength(20);

    auto* datos = new QFormLayout;
    datos->setHorizontalSpacing(kEspacio);
    datos->setVerticalSpacing(kEspacio);
    datos->addRow(QStringLiteral("Código Cuenta anterior: "), labelCuentaAnterior_);
    datos->addRow(QStringLiteral("Ajustar el nuevo Código:"), editCuentaNueva_);

    auto* derecha = new QVBoxLayout;
    derecha->setSpacing(kMargen);
    derecha->addWidget(info);
    derecha->addLayout(datos);

    auto* cuerpo = new QHBoxLayout;
    cuerpo->setSpacing(kMargen);
    cuerpo->addWidget(picture);
    cuerpo->addLayout(derecha, 1);

    botonAceptar_ = nuevoBoton(QStringLiteral("&Aceptar"), this);
    botonAceptar_->setObjectName("BotonAceptar");
    // Enter accepts.
    botonAceptar_->setDefault(true);
    botonCancelar_ = nuevoBoton(QStringLiteral(" &Cancelar"), this);
    botonCancelar_->setObjectName("BotonCancelar");
    connect(botonAceptar_, &QPushButton::clicked, this, &QDialog::accept);
    connect(botonCancelar_, &QPushButton::clicked, this, &QDialog::reject);

    auto* botones = new QHBoxLayout;
    botones->setSpacing(kEspacio);
    botones->addStretch(1);
    botones->addWidget(botonAceptar_);
    botones->addWidget(botonCancelar_);

    auto* todo = new QVBoxLayout(this);
    todo->setContentsMargins(kMargen, kMargen, kMargen, kMargen);
    todo->setSpacing(kMargen + 4);
    todo->addLayout(cuerpo, 1);
    todo->addLayout(botones);
}

void TFormAvisoCuenta::setCuentaAnterior(const QString& codigo) {
    labelCuentaAnterior_->setText(codigo);
}

void TFormAvisoCuenta::showEvent(QShowEvent* e) {
    // Fixed to its size hint but at least 460 wide; a hint of 400×200 gives 460×200. This is done
    // on each show, after the caller has set the texts.
    setFixedSize(sizeHint().expandedTo(QSize(460, 0)));
    editCuentaNueva_->setFocus();
    QDialog::showEvent(e);
    // Centred after the base show, when the frame size is known.
    centrarEnPantalla(*this);
}

}  // namespace ledra
