/*
 * Key, mouse and focus handling of the own combo box, date picker and check box. Each one, with
 * EnterToTab, routes Enter (and arrows for the picker and check box) through moverFoco; the combo
 * box and picker also notify their ResaltadoEtiquetas on focus in and out. The picker collects
 * typed digits and separators in tecleado_ and shows them raw. It turns them into a date through
 * LeerFechaTecleada in aceptarTecleado only on leave, a click or a key that does not type.
 * Read-only mode makes it swallow every key except those that move the focus.
 */
#include "components/controls/kv_db_controles.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWheelEvent>
#include <utility>

#include "components/controls/fecha_tecleada.h"
#include "components/controls/kv_db_edit.h"

namespace ledra {

namespace {

bool sinModificadores(const QKeyEvent* e) {
    // The keypad flag is ignored, so the keypad's Enter counts as plain Enter.
    return (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool esEnter(const QKeyEvent* e) {
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

}  // namespace

TkvDBComboBox::TkvDBComboBox(QWidget* parent) : QComboBox(parent) {}

void TkvDBComboBox::keyPressEvent(QKeyEvent* e) {
    if (EnterToTab && sinModificadores(e) && esEnter(e)) {
        moverFoco(this, true);
        e->accept();
        return;
    }
    QComboBox::keyPressEvent(e);
}

void TkvDBComboBox::focusInEvent(QFocusEvent* e) {
    // No widget is passed, so only the labels change and the combo box keeps its own colours, as a
    // TkvDBEdit with Tag 9999 does.
    resaltado_.entrar(nullptr);
    QComboBox::focusInEvent(e);
}

void TkvDBComboBox::focusOutEvent(QFocusEvent* e) {
    resaltado_.salir(nullptr);
    QComboBox::focusOutEvent(e);
}

TkvDBDateTimePicker::TkvDBDateTimePicker(QWidget* parent) : QDateEdit(parent) {
    setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    setCalendarPopup(true);
    // A day chosen in the calendar replaces whatever was being typed.
    connect(calendarWidget(), &QCalendarWidget::clicked, this, [this] { tecleado_.clear(); });
    connect(calendarWidget(), &QCalendarWidget::activated, this, [this] { tecleado_.clear(); });
}

void TkvDBDateTimePicker::setSoloLectura(bool soloLectura) {
    soloLectura_ = soloLectura;
    setReadOnly(soloLectura);
    // Nothing that looks like it could be opened or stepped.
    setCalendarPopup(!soloLectura);
    setButtonSymbols(soloLectura ? QAbstractSpinBox::NoButtons : QAbstractSpinBox::UpDownArrows);
    // Pending typing is dropped, so a picker switched to read-only can never commit it later.
    tecleado_.clear();
}

bool TkvDBDateTimePicker::aceptarTecleado() {
    if (tecleado_.isEmpty())
        return true;
    // std::exchange empties tecleado_ before setDate, so any handler that runs on the date change
    // sees nothing pending.
    const QString texto = std::exchange(tecleado_, QString());
    const auto fecha = LeerFechaTecleada(texto);
    // A date outside the picker's range is treated the same as text that is not a date.
    if (fecha && *fecha >= minimumDate() && *fecha <= maximumDate()) {
        setDate(*fecha);
        // The text is set explicitly, since the line edit still shows the raw typed characters.
        lineEdit()->setText(fecha->toString(displayFormat()));
        return true;
    }
    // Not a date: the whole previous value, not a part of it.
    lineEdit()->setText(date().toString(displayFormat()));
    QApplication::beep();
    return false;
}

void TkvDBDateTimePicker::keyPressEvent(QKeyEvent* e) {
    const bool libre = sinModificadores(e);
    if (soloLectura_) {
        // Moving on is all a read-only picker does.
        if (EnterToTab && libre && (esEnter(e) || e->key() == Qt::Key_Down)) {
            moverFoco(this, true);
            e->accept();
        } else if (EnterToTab && libre && e->key() == Qt::Key_Up) {
            moverFoco(this, false);
            e->accept();
        } else if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) {
            QDateEdit::keyPressEvent(e);
        } else {
            e->accept();
        }
        return;
    }
    const QString t = e->text();
    // Shift is allowed, so digits or separators that need it on some layouts still count. Typing
    // '1', '/' and '5' in a row builds "1/5".
    const bool tecla = t.size() == 1 &&
                       (t[0].isDigit() || t[0] == '/' || t[0] == '-' || t[0] == '.') &&
                       (e->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) == 0;
    if (tecla) {
        // Ten characters hold "dd/mm/yyyy", and an eleventh only beeps.
        if (tecleado_.size() < 10) {
            tecleado_ += t;
            lineEdit()->setText(tecleado_);
            lineEdit()->setCursorPosition(static_cast<int>(tecleado_.size()));
        } else {
            QApplication::beep();
        }
        e->accept();
        return;
    }
    if (!tecleado_.isEmpty() && libre && e->key() == Qt::Key_Backspace) {
        tecleado_.chop(1);
        // Erasing the last typed character shows the stored date again.
        lineEdit()->setText(tecleado_.isEmpty() ? date().toString(displayFormat()) : tecleado_);
        e->accept();
        return;
    }
    if (!tecleado_.isEmpty() && libre && e->key() == Qt::Key_Escape) {
        tecleado_.clear();
        lineEdit()->setText(date().toString(displayFormat()));
        e->accept();
        return;
    }
    // Any key that arrives with pending text commits that text first. Only a failed read together
    // with Enter or Down keeps the focus here; any other key goes on to the handling below.
    if (!tecleado_.isEmpty() && !aceptarTecleado() && libre &&
        (esEnter(e) || e->key() == Qt::Key_Down)) {
        e->accept();  // stays, with the previous value, for another try
        return;
    }
    if (libre && e->key() == Qt::Key_F3) {
        // The base opens its calendar with F4.
        QKeyEvent f4(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
        QDateEdit::keyPressEvent(&f4);
        return;
    }
    if (EnterToTab && libre) {
        if (esEnter(e) || e->key() == Qt::Key_Down) {
            moverFoco(this, true);
            e->accept();
            return;
        }
        if (e->key() == Qt::Key_Up) {
            moverFoco(this, false);
            e->accept();
            return;
        }
    }
    QDateEdit::keyPressEvent(e);
}

void TkvDBDateTimePicker::mousePressEvent(QMouseEvent* e) {
    if (soloLectura_) {
        e->accept();
        // A click still focuses a read-only picker when it takes focus, so its labels are
        // highlighted and tab order continues from it.
        if (focusPolicy() != Qt::NoFocus)
            setFocus(Qt::MouseFocusReason);
        return;
    }
    // Pending typing is read before the base handles the click, so stepping with the arrows starts
    // from the typed date.
    aceptarTecleado();
    QDateEdit::mousePressEvent(e);
}

void TkvDBDateTimePicker::wheelEvent(QWheelEvent* e) {
    if (soloLectura_) {
        // The ignored wheel event goes on to the parent, which can scroll instead.
        e->ignore();
        return;
    }
    QDateEdit::wheelEvent(e);
}

void TkvDBDateTimePicker::focusInEvent(QFocusEvent* e) {
    tecleado_.clear();
    resaltado_.entrar(this, true);
    QDateEdit::focusInEvent(e);
}

void TkvDBDateTimePicker::focusOutEvent(QFocusEvent* e) {
    // What was typed becomes the date before the base tells that editing ended.
    aceptarTecleado();
    resaltado_.salir(this);
    QDateEdit::focusOutEvent(e);
}

TkvDBCheckBox::TkvDBCheckBox(const QString& texto, QWidget* parent) : QCheckBox(texto, parent) {}

void TkvDBCheckBox::keyPressEvent(QKeyEvent* e) {
    if (EnterToTab && sinModificadores(e)) {
        if (esEnter(e) || e->key() == Qt::Key_Down) {
            moverFoco(this, true);
            e->accept();
            return;
        }
        if (e->key() == Qt::Key_Up) {
            // Up is swallowed rather than moving back, unlike in the edit and the picker.
            e->accept();
            return;
        }
    }
    QCheckBox::keyPressEvent(e);
}

}  // namespace ledra
