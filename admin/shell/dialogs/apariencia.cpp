/*
 * Shared look of the dialogs: the current style's standard message-box pictures, centring a window
 * on its screen or over another window, and command buttons of one common minimum width.
 */
#include "admin/shell/dialogs/apariencia.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace ledra::dialogos {

QPixmap pixmapDe(Imagen imagen, int lado) {
    // The default value ensures sp is set even if the switch matches no case.
    QStyle::StandardPixmap sp = QStyle::SP_MessageBoxInformation;
    switch (imagen) {
        case Imagen::Informacion:
            sp = QStyle::SP_MessageBoxInformation;
            break;
        case Imagen::Aviso:
            sp = QStyle::SP_MessageBoxWarning;
            break;
        case Imagen::Error:
            sp = QStyle::SP_MessageBoxCritical;
            break;
        case Imagen::Pregunta:
            sp = QStyle::SP_MessageBoxQuestion;
            break;
    }
    // A square picture lado by lado pixels, 48 by default.
    return QApplication::style()->standardIcon(sp).pixmap(lado, lado);
}

void centrarEnPantalla(QWidget& ventana) {
    // Uses the window's own screen, otherwise the primary one; with no screen at all the window is
    // not moved.
    QScreen* pantalla = ventana.screen() ? ventana.screen() : QApplication::primaryScreen();
    if (!pantalla)
        return;
    QRect zona = pantalla->availableGeometry();
    QRect marco = ventana.frameGeometry();
    // Frame geometry includes the title bar; for an area of 1920×1040 at the origin and a 400×300
    // frame, the top-left corner becomes (760, 370).
    marco.moveCenter(zona.center());
    ventana.move(marco.topLeft());
}

void centrarSobre(QWidget& ventana, const QWidget* otra) {
    // A null or hidden window falls back to centring on the screen.
    if (!otra || !otra->isVisible()) {
        centrarEnPantalla(ventana);
        return;
    }
    QRect marco = ventana.frameGeometry();
    marco.moveCenter(otra->frameGeometry().center());
    ventana.move(marco.topLeft());
}

QPushButton* nuevoBoton(const QString& texto, QWidget* padre) {
    auto* b = new QPushButton(texto, padre);
    b->setMinimumWidth(kAnchoBoton);
    // Keeps a focused button from becoming the Enter button; only one set with setDefault answers
    // Enter.
    b->setAutoDefault(false);
    return b;
}

}  // namespace ledra::dialogos
