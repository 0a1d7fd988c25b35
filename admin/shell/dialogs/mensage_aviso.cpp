/*
 * Four-button notice. The constructor makes the four picture pages and four buttons once;
 * showEvent reads the public fields Titulo, Texto, NumeroBotones and Imagen on every showing and
 * decides what is visible. A button sets Resultado to its number, 1 to 4, and accepts; the
 * one-shot timer, started on every showing, sets Resultado to 1 and accepts. hideEvent stops the
 * timer.
 */
#include "admin/shell/dialogs/mensage_aviso.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "admin/shell/dialogs/apariencia.h"

namespace ledra {

using namespace dialogos;

// Only 1, 3 and 4 are taken as given; any other value, 0, negative or above 4 included, shows two
// buttons.
int botonesVisibles(int NumeroBotones) {
    switch (NumeroBotones) {
        case 1:
            return 1;
        case 3:
            return 3;
        case 4:
            return 4;
        default:
            return 2;
    }
}

TFormMensageAviso::TFormMensageAviso(QWidget* parent, std::chrono::milliseconds intervalo)
    : QDialog(parent) {
    setObjectName("FormMensageAviso");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(Titulo);

    iconos_ = new QStackedWidget(this);
    iconos_->setObjectName("Iconos");
    iconos_->setFixedWidth(56);
    // The page order fixes the Imagen numbers: 1 Aviso, 2 Pregunta, 3 Error, 4 Informacion.
    const dialogos::Imagen imagenes[] = {dialogos::Imagen::Aviso, dialogos::Imagen::Pregunta,
                                         dialogos::Imagen::Error, dialogos::Imagen::Informacion};
    for (int i = 0; i < 4; ++i) {
        auto* l = new QLabel(iconos_);
        l->setObjectName(QStringLiteral("Icono%1").arg(i + 1));
        l->setPixmap(pixmapDe(imagenes[i]));
        l->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        iconos_->addWidget(l);
    }

    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName("Memo");
    memo_->setReadOnly(true);
    memo_->setFrameShape(QFrame::NoFrame);
    QPalette p = memo_->palette();
    p.setColor(QPalette::Base, palette().color(QPalette::Window));
    memo_->setPalette(p);

    // The fourth button has no caption until the caller relabels it through Boton(4).
    const char* titulos[] = {"Aceptar", "Cancelar", "Si a Todo", ""};
    auto* columna = new QVBoxLayout;
    columna->setSpacing(kEspacio);
    for (int i = 0; i < 4; ++i) {
        botones_[i] = nuevoBoton(QString::fromUtf8(titulos[i]), this);
        botones_[i]->setObjectName(QStringLiteral("Boton%1").arg(i + 1));
        botones_[i]->setMinimumWidth(kAnchoBoton + 8);
        // i is captured by value, so each button reports its own number; the third button calls
        // pulsado(3).
        connect(botones_[i], &QPushButton::clicked, this, [this, i] { pulsado(i + 1); });
        columna->addWidget(botones_[i]);
    }
    botones_[0]->setDefault(true);
    columna->addStretch(1);

    auto* todo = new QHBoxLayout(this);
    todo->setContentsMargins(kMargen, kMargen, kMargen, kMargen);
    todo->setSpacing(kMargen);
    todo->addWidget(iconos_);
    todo->addWidget(memo_, 1);
    todo->addLayout(columna);

    temporizador_.setSingleShot(true);
    temporizador_.setInterval(intervalo);
    connect(&temporizador_, &QTimer::timeout, this, &TFormMensageAviso::Temporizador1Timer);
}

void TFormMensageAviso::pulsado(int numero) {
    temporizador_.stop();
    // Resultado is written only here and on timeout; nothing resets it when the dialog is shown
    // again.
    Resultado = numero;
    accept();
}

void TFormMensageAviso::Temporizador1Timer() {
    temporizador_.stop();
    if (!isVisible())
        return;
    // The timeout answers as if the first button had been pressed.
    Resultado = 1;
    accept();
}

void TFormMensageAviso::showEvent(QShowEvent* e) {
    setWindowTitle(Titulo);
    memo_->setPlainText(Texto);
    const int visibles = botonesVisibles(NumeroBotones);
    for (int i = 0; i < 4; ++i)
        botones_[i]->setVisible(i < visibles);
    // Imagen outside 1 to 4, the default 0 included, hides the picture column; Imagen 3 shows page
    // 2, the Error picture.
    const bool conImagen = Imagen >= 1 && Imagen <= 4;
    iconos_->setVisible(conImagen);
    if (conImagen)
        iconos_->setCurrentIndex(Imagen - 1);
    // The size is 480x180 whatever the text; longer text scrolls inside the read-only memo.
    setFixedSize(QSize(480, 180));
    botones_[0]->setFocus();
    QDialog::showEvent(e);
    // Centres over the parent's top-level window, passing null when there is no parent.
    centrarSobre(*this, parentWidget() ? parentWidget()->window() : nullptr);
    // The timer starts on every showing, so the notice closes itself after intervalo unless a
    // button is pressed first.
    temporizador_.start();
}

void TFormMensageAviso::hideEvent(QHideEvent* e) {
    temporizador_.stop();
    QDialog::hideEvent(e);
}

}  // namespace ledra
