/*
 * Builds the descriptors from the declared fields on the first open and zeroes the numeric fields
 * of each new record after the base step. estadoAnterior_ takes 1 or 2 as the table enters insert
 * or edit and again before each post; a failed descriptor build is reported and the base open
 * still runs.
 */
#include "components/kv_rx_memory_data.h"

#include <iostream>

#include "components/interaccion.h"

namespace ledra {

using data::DataSetState;
using data::FieldKind;

TkvRxMemoryData::TkvRxMemoryData(std::string name)
    : data::MemoryData(std::move(name)), TkvDescriptores(static_cast<data::DataSet&>(*this)) {
    // Set in the constructor, before any open, so SetkvCampo gives kind 6 its date mask.
    memoria_ = true;
}

void TkvRxMemoryData::doBeforeOpen() {
    if (PrimeraApertura()) {
        try {
            ConstruirLista(declaredFields());
        } catch (const std::exception& e) {
            std::string texto = std::string("Error en DoBeforeOpen: ") + e.what();
            if (interaccion_)
                interaccion_->mensaje(texto);
            else
                std::cerr << texto << '\n';
        }
    }
    data::MemoryData::doBeforeOpen();
}

void TkvRxMemoryData::doOnNewRecord() {
    data::MemoryData::doOnNewRecord();
    for (unsigned i = 0; i < fieldCount(); ++i) {
        FieldKind k = fieldDefs()[i].kind;
        // Set after the base step, so these zeros replace anything written there.
        if (k == FieldKind::Float)
            editBuffer()[i] = 0.0;
        else if (k == FieldKind::SmallInt)
            editBuffer()[i] = 0;
    }
}

void TkvRxMemoryData::doBeforePost() {
    estadoAnterior_ = state() == DataSetState::Insert ? 1 : state() == DataSetState::Edit ? 2 : 0;
    data::MemoryData::doBeforePost();
}

void TkvRxMemoryData::doAfterInsert() {
    estadoAnterior_ = 1;
    data::MemoryData::doAfterInsert();
}

void TkvRxMemoryData::doAfterEdit() {
    estadoAnterior_ = 2;
    data::MemoryData::doAfterEdit();
}

void TkvRxMemoryData::doBeforeDelete() {
    // Deleting from an empty table does nothing, not even the base step.
    if (isEmpty())
        return;
    if (editing())
        cancel();
    data::MemoryData::doBeforeDelete();
}

}  // namespace ledra
