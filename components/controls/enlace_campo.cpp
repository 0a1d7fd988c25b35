/*
 * Binds one Qt input control to one field of a FuenteDatos's dataset in both directions. mostrar
 * copies the field's value into the control whenever the source signals a change of data, record
 * or state; escribir copies the control's value into the field when the user finishes an edit,
 * then calls notificar. The mostrando_ flag keeps escribir from running while mostrar sets the
 * control and the control emits its own signals. The object is a child of the control, so it goes
 * when the control does, and control_ is checked before each use.
 */
#include "components/controls/enlace_campo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

#include "components/controls/kv_db_controles.h"
#include "components/controls/kv_db_edit.h"
#include "components/controls/modelo_dataset.h"
#include "components/interaccion.h"

namespace ledra {

EnlaceCampo::EnlaceCampo(FuenteDatos& fuente, std::string campo, QWidget* control,
                         Interaccion* interaccion)
    : QObject(control),
      fuente_(fuente),
      campo_(std::move(campo)),
      control_(control),
      interaccion_(interaccion) {
    connect(&fuente_, &FuenteDatos::datosCambiados, this, &EnlaceCampo::mostrar);
    connect(&fuente_, &FuenteDatos::registroCambiado, this, &EnlaceCampo::mostrar);
    connect(&fuente_, &FuenteDatos::estadoCambiado, this, &EnlaceCampo::mostrar);

    if (auto* e = qobject_cast<QLineEdit*>(control)) {
        // Only a text the user changed is written; mostrar clears the modified mark, so leaving an
        // untouched field writes nothing.
        connect(e, &QLineEdit::editingFinished, this, [this] {
            if (qobject_cast<QLineEdit*>(control_.data())->isModified())
                escribir();
        });
    } else if (auto* c = qobject_cast<QComboBox*>(control)) {
        // activated fires on a choice by the user, not when mostrar sets the index.
        connect(c, &QComboBox::activated, this, [this] { escribir(); });
    } else if (auto* d = qobject_cast<QDateEdit*>(control)) {
        connect(d, &QDateEdit::editingFinished, this, [this] { escribir(); });
    } else if (auto* b = qobject_cast<QCheckBox*>(control)) {
        connect(b, &QCheckBox::clicked, this, [this] { escribir(); });
    }
    if (auto* e = qobject_cast<TkvDBEdit*>(control)) {
        auto* f = buscarCampo();
        // The decimal mode is set here and again in mostrar, since the field may only be found
        // once the dataset is open.
        e->setCampoDecimal(
            f && (f->kind() == data::FieldKind::Float || f->kind() == data::FieldKind::Decimal));
    }
    mostrar();
}

data::Field* EnlaceCampo::buscarCampo() const {
    auto& ds = fuente_.DataSet();
    // With a closed dataset no field is found, and mostrar then disables the control.
    return ds.active() ? ds.findField(campo_) : nullptr;
}

bool EnlaceCampo::editable() const {
    const auto& ds = fuente_.DataSet();
    // A control marked for inserts only is editable while a new record is being inserted, not
    // while an existing one is edited.
    if (soloAlInsertar_)
        return ds.state() == data::DataSetState::Insert;
    return ds.editing();
}

void EnlaceCampo::mostrar() {
    if (!control_ || mostrando_)
        return;
    mostrando_ = true;
    auto* f = buscarCampo();
    // An empty dataset shows a null value even though the field exists.
    const bool hay = f && !fuente_.DataSet().isEmpty();
    const db::Value v = hay ? f->value() : db::Value();
    const auto tipo = f ? f->kind() : data::FieldKind::Text;
    if (auto* e = qobject_cast<QLineEdit*>(control_.data())) {
        if (auto* k = qobject_cast<TkvDBEdit*>(e); k && f)
            k->setCampoDecimal(tipo == data::FieldKind::Float || tipo == data::FieldKind::Decimal);
        e->setText(textoValor(v, tipo));
        e->setModified(false);
        e->setReadOnly(!editable());
    } else if (auto* c = qobject_cast<QComboBox*>(control_.data())) {
        const QString t = textoValor(v, tipo);
        const int i = c->findText(t);
        if (i >= 0)
            c->setCurrentIndex(i);
        else if (c->isEditable())
            c->setEditText(t);
        else
            c->setCurrentIndex(-1);
    } else if (auto* d = qobject_cast<QDateEdit*>(control_.data())) {
        // A NULL date shows empty: the lowest date stands for it.
        d->setSpecialValueText(QStringLiteral(" "));
        if (v.isNull()) {
            // Setting the minimum date makes the special value text show, which is a blank.
            d->setDate(d->minimumDate());
        } else {
            const auto dt = v.asDateTime();
            d->setDate(QDate(dt.year, dt.month, dt.day));
        }
        const auto* picker = qobject_cast<TkvDBDateTimePicker*>(d);
        d->setReadOnly(!editable() || (picker && picker->soloLectura()));
    } else if (auto* b = qobject_cast<QCheckBox*>(control_.data())) {
        b->setChecked(!v.isNull() && v.asInt() != 0);
    }
    if (control_)
        control_->setEnabled(f != nullptr);
    mostrando_ = false;
}

bool EnlaceCampo::escribir() {
    auto* f = buscarCampo();
    if (!control_ || !f || mostrando_)
        return false;
    if (!editable()) {
        // Only "Modificar registro" or an insert start editing.
        mostrar();
        return false;
    }
    try {
        db::Value v;
        if (auto* e = qobject_cast<QLineEdit*>(control_.data())) {
            v = valorDeTexto(e->text(), f->kind());
        } else if (auto* c = qobject_cast<QComboBox*>(control_.data())) {
            v = valorDeTexto(c->currentText(), f->kind());
        } else if (auto* d = qobject_cast<QDateEdit*>(control_.data())) {
            // A read-only picker, or one whose day did not change, writes
            // nothing (and keeps the time of day the field holds).
            const QDate q = d->date();
            const db::Value actual = f->value();
            if (d->isReadOnly())
                return false;
            if (!actual.isNull()) {
                // The same day keeps the time the field holds.
                const auto dt = actual.asDateTime();
                if (QDate(dt.year, dt.month, dt.day) == q)
                    return true;
            }
            // The minimum date stands for empty, so choosing it leaves v as the default db::Value,
            // the same value mostrar shows when there is no record.
            if (q != d->minimumDate())
                v = db::Value(db::DateTime{q.year(), q.month(), q.day()});
        } else if (auto* b = qobject_cast<QCheckBox*>(control_.data())) {
            v = db::Value(b->isChecked() ? 1 : 0);
        }
        f->setValue(v);
        fuente_.notificar();
        return true;
    } catch (const std::exception& e) {
        if (interaccion_)
            interaccion_->AvisoError("Error", e.what());
        mostrar();
        return false;
    }
}

}  // namespace ledra
