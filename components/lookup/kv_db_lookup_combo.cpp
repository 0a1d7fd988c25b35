/*
 * A combo box that lists one field of a lookup dataset and writes the chosen record's key into a
 * linked field. cargarLista fills the items together with claves_, a vector of key values kept
 * aligned by index with the items; mostrarCampo selects the item whose key matches the linked
 * field, and escribir, run on user activation or Elegir, writes the key back. Keys are compared by
 * their string form. mostrando_ is raised while the combo itself changes its index or a dataset,
 * so the signals this causes are not taken as user choices or as outside changes to show.
 */
#include "components/lookup/kv_db_lookup_combo.h"

#include <QKeyEvent>

#include "components/controls/fuente_datos.h"
#include "components/controls/kv_db_edit.h"
#include "components/controls/modelo_dataset.h"

namespace ledra {

TkvDBLookupCombo::TkvDBLookupCombo(QWidget* parent) : QComboBox(parent) {
    // QComboBox emits activated only on a user choice, so programmatic setCurrentIndex calls never
    // write back into the dataset.
    connect(this, &QComboBox::activated, this, &TkvDBLookupCombo::escribir);
}

void TkvDBLookupCombo::setLookupTable(FuenteDatos* LookupTable, std::string LookupField,
                                      std::string LookupDisplay) {
    if (lista_)
        disconnect(lista_, nullptr, this, nullptr);
    lista_ = LookupTable;
    campoClave_ = std::move(LookupField);
    campoMostrar_ = std::move(LookupDisplay);
    if (lista_)
        connect(lista_, &FuenteDatos::datosCambiados, this, &TkvDBLookupCombo::cargarLista);
    cargarLista();
}

void TkvDBLookupCombo::setDataSource(FuenteDatos* DataSource, std::string DataField) {
    if (fuente_)
        disconnect(fuente_, nullptr, this, nullptr);
    fuente_ = DataSource;
    campo_ = std::move(DataField);
    if (fuente_) {
        connect(fuente_, &FuenteDatos::datosCambiados, this, &TkvDBLookupCombo::mostrarCampo);
        connect(fuente_, &FuenteDatos::registroCambiado, this, &TkvDBLookupCombo::mostrarCampo);
        connect(fuente_, &FuenteDatos::estadoCambiado, this, &TkvDBLookupCombo::mostrarCampo);
    }
    mostrarCampo();
}

void TkvDBLookupCombo::cargarLista() {
    // The flag keeps mostrarCampo from running while the items are half loaded; it is called once
    // at the end instead.
    mostrando_ = true;
    clear();
    claves_.clear();
    if (lista_ && lista_->DataSet().active()) {
        auto& ds = lista_->DataSet();
        data::Field* clave = ds.findField(campoClave_);
        data::Field* mostrar = ds.findField(campoMostrar_);
        if (clave && mostrar && !ds.isEmpty()) {
            FuenteDatos::SinDesplazamiento sin(ds);
            // The current record is saved and restored after the loop, so filling the list leaves
            // the list dataset where it was.
            const data::Bookmark antes = ds.bookmark();
            for (ds.first(); !ds.eof(); ds.next()) {
                claves_.push_back(clave->value());
                addItem(textoValor(mostrar->value(), mostrar->kind()));
            }
            ds.gotoBookmark(antes);
        }
    }
    mostrando_ = false;
    mostrarCampo();
}

void TkvDBLookupCombo::mostrarCampo() {
    if (mostrando_ || !fuente_ || campo_.empty())
        return;
    auto& ds = fuente_->DataSet();
    data::Field* f = ds.active() && !ds.isEmpty() ? ds.findField(campo_) : nullptr;
    int indice = -1;
    if (f) {
        const std::string v = f->asString();
        // Comparison is by string, so a numeric 5 matches a text "5"; a NULL field matches no key,
        // and when several keys are equal the last one wins.
        for (std::size_t i = 0; i < claves_.size(); ++i)
            if (!f->isNull() && claves_[i].asString() == v)
                indice = static_cast<int>(i);
    }
    mostrando_ = true;
    // Index -1 leaves the combo showing no item.
    setCurrentIndex(indice);
    mostrando_ = false;
}

void TkvDBLookupCombo::escribir(int indice) {
    if (mostrando_ || indice < 0 || indice >= static_cast<int>(claves_.size()))
        return;
    const db::Value clave = claves_[static_cast<std::size_t>(indice)];
    // Makes the chosen record the list dataset's current one.
    if (lista_ && lista_->DataSet().active())
        lista_->DataSet().locate(campoClave_, {clave});
    if (fuente_ && fuente_->DataSet().active() && !campo_.empty()) {
        auto& ds = fuente_->DataSet();
        // Entering edit mode emits a state change; the flag stops mostrarCampo from resetting the
        // index meanwhile.
        mostrando_ = true;
        if (!ds.editing() && !ds.isEmpty())
            ds.edit();
        mostrando_ = false;
        if (ds.editing())
            ds.fieldByName(campo_).setValue(clave);
    }
    emit Elegido();
}

db::Value TkvDBLookupCombo::Valor() const {
    const int i = currentIndex();
    // Index -1, or any index beyond the keys, gives a NULL value.
    return i >= 0 && i < static_cast<int>(claves_.size()) ? claves_[static_cast<std::size_t>(i)]
                                                          : db::Value();
}

bool TkvDBLookupCombo::Elegir(const db::Value& clave) {
    for (std::size_t i = 0; i < claves_.size(); ++i) {
        // Unlike mostrarCampo and Mostrar, the first matching key wins here, and the choice goes
        // through escribir as a user's would.
        if (claves_[i].asString() == clave.asString()) {
            setCurrentIndex(static_cast<int>(i));
            escribir(static_cast<int>(i));
            return true;
        }
    }
    return false;
}

void TkvDBLookupCombo::Mostrar(const db::Value& clave) {
    int indice = -1;
    for (std::size_t i = 0; i < claves_.size(); ++i)
        if (!clave.isNull() && claves_[i].asString() == clave.asString())
            indice = static_cast<int>(i);
    mostrando_ = true;
    setCurrentIndex(indice);
    mostrando_ = false;
}

void TkvDBLookupCombo::keyPressEvent(QKeyEvent* e) {
    // Enter moves the focus on only with EnterToTab; otherwise the combo handles it as usual.
    if (EnterToTab && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
        moverFoco(this, true);
        e->accept();
        return;
    }
    QComboBox::keyPressEvent(e);
}

void TkvDBLookupCombo::focusInEvent(QFocusEvent* e) {
    QComboBox::focusInEvent(e);
    resaltado_.entrar(nullptr);
}

void TkvDBLookupCombo::focusOutEvent(QFocusEvent* e) {
    QComboBox::focusOutEvent(e);
    resaltado_.salir(nullptr);
}

}  // namespace ledra
