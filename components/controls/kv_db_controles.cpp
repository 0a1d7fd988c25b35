#include "components/controls/kv_db_controles.h"

#include <QKeyEvent>

#include "components/controls/kv_db_edit.h"

namespace ledra {

namespace {

bool sinModificadores(const QKeyEvent* e) {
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
}

void TkvDBDateTimePicker::keyPressEvent(QKeyEvent* e) {
    if (sinModificadores(e) && e->key() == Qt::Key_F3) {
        // The base opens its calendar with F4.
        QKeyEvent f4(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
        QDateEdit::keyPressEvent(&f4);
        return;
    }
    if (EnterToTab && sinModificadores(e)) {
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

void TkvDBDateTimePicker::focusInEvent(QFocusEvent* e) {
    resaltado_.entrar(this, true);
    QDateEdit::focusInEvent(e);
}

void TkvDBDateTimePicker::focusOutEvent(QFocusEvent* e) {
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
            e->accept();
            return;
        }
    }
    QCheckBox::keyPressEvent(e);
}

}  // namespace ledra
