/*
 * Builds a frameless, fixed-size sign-in dialog. Its user field is fixed to SYSDBA, so the
 * password is its only input. The background is painted and the form sits on the right. An event
 * filter on the password field accepts the dialog on Enter, or when Tab moves the focus out, as
 * long as the field holds text. The caller reads password() after exec.
 */
#include "admin/shell/principal/form_login.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace ledra {

TFormLogin::TFormLogin(QWidget* parent) : QDialog(parent) {
    setObjectName("TFormLogin");
    setWindowTitle("Control de Acceso");
    // With no frame there is no title-bar close button, so ImagenCerrar takes its place.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // The size is fixed because paintEvent draws its texts at fixed coordinates.
    setFixedSize(913, 563);

    auto* cerrar = new QToolButton(this);
    cerrar->setObjectName("ImagenCerrar");
    cerrar->setText("✕");
    cerrar->setToolTip("Cerrar");
    // NoFocus keeps the close picture out of the Tab order.
    cerrar->setFocusPolicy(Qt::NoFocus);
    cerrar->setAutoRaise(true);
    cerrar->setStyleSheet(
        "QToolButton { color: white; font-size: 18px; border: none; padding: 6px; }"
        "QToolButton:hover { color: #ffb0b0; }");
    connect(cerrar, &QToolButton::clicked, this, &QDialog::reject);

    auto* titulo = new QLabel("Iniciar Sesión", this);
    titulo->setStyleSheet("color: #1f3b5a; font-size: 26px; font-weight: 600;");

    auto* etiquetaUsuario = new QLabel("Usuario", this);
    usuario_ = new QLineEdit("SYSDBA", this);
    // Read-only and unfocusable, so Tab only moves between the password field and LOGIN.
    usuario_->setReadOnly(true);
    usuario_->setFocusPolicy(Qt::NoFocus);
    auto* etiquetaClave = new QLabel("Contraseña", this);
    password_ = new QLineEdit(this);
    password_->setObjectName("EditPassword");
    password_->setEchoMode(QLineEdit::Password);
    password_->setPlaceholderText("Contraseña");
    // eventFilter sees this field's keys and focus changes before the field handles them.
    password_->installEventFilter(this);
    for (QLineEdit* e : {usuario_, password_}) {
        e->setMinimumHeight(34);
        e->setStyleSheet(
            "QLineEdit { border: 1px solid #9fb3c8; border-radius: 4px; padding: 4px 8px;"
            " font-size: 14px; background: white; }"
            "QLineEdit:focus { border: 2px solid #2f6fb0; }"
            "QLineEdit:read-only { background: #eef2f6; color: #44556a; }");
    }
    for (QLabel* l : {etiquetaUsuario, etiquetaClave})
        l->setStyleSheet("color: #44556a;");

    auto* login = new QPushButton("LOGIN", this);
    login->setObjectName("BotonLogin");
    // Tab from the password goes here, which accepts the window.
    login->setFocusPolicy(Qt::TabFocus);
    login->setMinimumHeight(38);
    login->setCursor(Qt::PointingHandCursor);
    login->setStyleSheet(
        "QPushButton { background: #2f6fb0; color: white; font-weight: 600;"
        " font-size: 14px; border: none; border-radius: 4px; }"
        "QPushButton:hover { background: #255a91; }");
    connect(login, &QPushButton::clicked, this, &QDialog::accept);

    auto* info = new QLabel(
        "Administrador Ledra7 SQL\nGestión de empresas, ejercicios, usuarios y bases de datos.\n"
        "Acceso con la contraseña del usuario SYSDBA del servidor Firebird.",
        this);
    info->setStyleSheet("color: #5d6d7e; font-size: 11px;");
    info->setWordWrap(true);

    // The form sits on the right half; the left half carries the picture.
    auto* formulario = new QWidget(this);
    formulario->setObjectName("PanelFormulario");
    formulario->setStyleSheet(
        "#PanelFormulario { background: rgba(255,255,255,235); border-radius: 8px; }");
    auto* f = new QVBoxLayout(formulario);
    f->setContentsMargins(36, 32, 36, 28);
    f->setSpacing(10);
    f->addWidget(titulo);
    f->addSpacing(14);
    f->addWidget(etiquetaUsuario);
    f->addWidget(usuario_);
    f->addSpacing(6);
    f->addWidget(etiquetaClave);
    f->addWidget(password_);
    f->addSpacing(16);
    f->addWidget(login);
    f->addStretch();
    f->addWidget(info);
    // Fixed at 380 by 430 inside the 913 by 563 window, with 60 pixels to the right edge; this
    // leaves the left side to the painted texts.
    formulario->setFixedSize(380, 430);

    auto* arriba = new QHBoxLayout;
    arriba->addStretch();
    arriba->addWidget(cerrar);
    auto* centro = new QHBoxLayout;
    centro->addStretch();
    centro->addWidget(formulario);
    centro->addSpacing(60);
    auto* raiz = new QVBoxLayout(this);
    // The bottom margin of 40 and the stretch above push the form toward the lower right.
    raiz->setContentsMargins(8, 4, 8, 40);
    raiz->addLayout(arriba);
    raiz->addStretch();
    raiz->addLayout(centro);
}

QString TFormLogin::password() const {
    return password_->text();
}

void TFormLogin::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Runs on each show, so the password field always starts with the focus.
    password_->setFocus(Qt::OtherFocusReason);
}

void TFormLogin::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // A diagonal gradient from the top-left corner to the bottom-right corner.
    QLinearGradient g(0, 0, width(), height());
    g.setColorAt(0, QColor("#173a5e"));
    g.setColorAt(1, QColor("#3d7cb8"));
    p.fillRect(rect(), g);
    p.setPen(QColor(255, 255, 255, 230));
    QFont big = font();
    big.setPointSize(34);
    big.setBold(true);
    p.setFont(big);
    // Both texts sit on the left, from x 48 to about 470, clear of the form on the right.
    p.drawText(QRect(48, 150, 420, 70), Qt::AlignLeft | Qt::AlignVCenter, "Ledra7 SQL");
    QFont small = font();
    small.setPointSize(13);
    p.setFont(small);
    p.setPen(QColor(255, 255, 255, 190));
    p.drawText(QRect(50, 220, 420, 60), Qt::AlignLeft | Qt::TextWordWrap,
               "Administrador de empresas y ejercicios");
}

bool TFormLogin::eventFilter(QObject* o, QEvent* e) {
    if (o == password_ && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
            if (!password_->text().isEmpty())
                accept();
            // Enter is consumed even when the field is empty, so it reaches neither the field nor
            // the dialog.
            return true;
        }
    }
    if (o == password_ && e->type() == QEvent::FocusOut) {
        // Leaving the field for another control of this window accepts;
        // the window losing the focus to another one does not.
        // An empty field is not sent, as with Enter.
        auto r = static_cast<QFocusEvent*>(e)->reason();
        if ((r == Qt::TabFocusReason || r == Qt::BacktabFocusReason) &&
            !password_->text().isEmpty())
            accept();
    }
    // Every other event goes on as usual.
    return QDialog::eventFilter(o, e);
}

}  // namespace ledra
