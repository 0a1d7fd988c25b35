/*
 * Provides the focus movement shared by the own controls, plus the line edit's key and focus
 * handling. moverFoco walks the focus chain itself to the next widget in the same window that
 * accepts Tab focus. The edit uses it for Enter and the arrow keys and rewrites typed decimal
 * separators. It switches the focus look through ResaltadoEtiquetas or, with Tag 9999, only the
 * bold font.
 */
#include "components/controls/kv_db_edit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QTimer>

namespace ledra {

void moverFoco(QWidget* w, bool adelante) {
    // The synthetic Tab the window would get from the keyboard.
    QKeyEvent tab(QEvent::KeyPress, adelante ? Qt::Key_Tab : Qt::Key_Backtab,
                  adelante ? Qt::NoModifier : Qt::ShiftModifier);
    // The window is the reference both for visibility and for keeping the move inside one window.
    QWidget* destino = w->window() ? w->window() : w;
    QWidget* siguiente = adelante ? w->nextInFocusChain() : w->previousInFocusChain();
    // Skip the controls that do not take the focus by Tab.
    for (int i = 0; siguiente && siguiente != w && i < 1000; ++i) {
        if (siguiente->isVisibleTo(destino) && siguiente->isEnabled() &&
            (siguiente->focusPolicy() & Qt::TabFocus) && siguiente->focusProxy() == nullptr &&
            siguiente->window() == destino)
            break;
        siguiente = adelante ? siguiente->nextInFocusChain() : siguiente->previousInFocusChain();
    }
    if (siguiente && siguiente != w)
        siguiente->setFocus(adelante ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

TkvDBEdit::TkvDBEdit(QWidget* parent) : QLineEdit(parent) {}

void TkvDBEdit::keyPressEvent(QKeyEvent* e) {
    const auto modificadores = e->modifiers() & ~Qt::KeypadModifier;
    if (EnterToTab && modificadores == Qt::NoModifier) {
        switch (e->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Down:
                moverFoco(this, true);
                e->accept();
                return;
            case Qt::Key_Up:
                moverFoco(this, false);
                e->accept();
                return;
            default:
                break;
        }
    }
    if (decimal_ && (e->text() == "." || e->text() == ",")) {
        const QString separador = QLocale().decimalPoint();
        QString sinSeleccion = text();
        // Selected text is left out, since typing replaces it: with "1,5" fully selected, a new
        // comma is accepted.
        if (hasSelectedText())
            sinSeleccion.remove(selectionStart(), selectedText().size());
        if (sinSeleccion.contains(separador)) {
            e->accept();  // refused: the text has one already
            return;
        }
        // The key is resent with the locale's separator as its text, so in a comma locale a typed
        // '.' inserts ','.
        QKeyEvent otro(e->type(), e->key(), e->modifiers(), separador);
        QLineEdit::keyPressEvent(&otro);
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void TkvDBEdit::focusInEvent(QFocusEvent* e) {
    resaltado_.entrar(Tag == kTagSinColor ? nullptr : this);
    if (Tag == kTagSinColor) {
        QFont f = font();
        f.setBold(true);
        setFont(f);
    }
    QLineEdit::focusInEvent(e);
    if (enRejilla_)
        QTimer::singleShot(0, this, &QLineEdit::selectAll);
}

void TkvDBEdit::focusOutEvent(QFocusEvent* e) {
    resaltado_.salir(Tag == kTagSinColor ? nullptr : this);
    if (Tag == kTagSinColor) {
        QFont f = font();
        f.setBold(false);
        setFont(f);
    }
    QLineEdit::focusOutEvent(e);
}

}  // namespace ledra
