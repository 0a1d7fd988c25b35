/*
 * Drives the editable dataset's transaction from the base class's hooks: edits, posts and deletes
 * set modificado_, and Commit and Rollback reach the server only while the transaction is active,
 * modificado_ is set and ControlTransacciones is on. Both use the retaining calls, so the
 * transaction stays open, count each success in confirmaciones_ and report failures through
 * avisarFallo. The insert, edit and post hooks record estadoAnterior_, which Rollback reads to
 * drop an undone insert.
 */
#include "components/kv_ib_dataset.h"

#include <iostream>

#include "components/interaccion.h"
#include "platform/db/error.h"

namespace ledra {

using data::DataSetState;
using data::FieldKind;

TkvIBDataSet::TkvIBDataSet(db::Database& db, db::Transaction& tr, std::string name)
    : data::IBDataSet(db, tr, std::move(name)),
      TkvDescriptores(static_cast<data::DataSet&>(*this)) {}

bool TkvIBDataSet::preguntar(const std::string& texto) {
    // Without an Interaccion every question is answered yes, so the commit or rollback goes ahead.
    return interaccion_ ? interaccion_->preguntarSiNo(texto) : true;
}

void TkvIBDataSet::cursor(bool espera) {
    if (interaccion_)
        interaccion_->cursorEspera(espera);
}

bool TkvIBDataSet::Commit(bool Aviso) {
    // Nothing pending counts as success here, while Rollback returns false in the same case.
    if (!transaction().active() || !modificado_ || !ControlTransacciones)
        return true;
    if (Aviso && !TextoAvisoCommit.empty() && !preguntar(TextoAvisoCommit)) {
        // A refused confirmation undoes the pending work instead, without a second question.
        Rollback(false);
        return false;
    }
    try {
        transaction().commitRetaining();
        ++confirmaciones_;
        cursor(false);
        modificado_ = false;
        return true;
    } catch (const std::exception& e) {
        // The changes are not kept: the user hears why, the caller gets false.
        cursor(false);
        avisarFallo("No se pudieron guardar los cambios", e);
        return false;
    }
}

bool TkvIBDataSet::Rollback(bool Aviso) {
    if (!transaction().active() || !modificado_ || !ControlTransacciones)
        return false;
    if (Aviso && !TextoAvisoRollback.empty() && !preguntar(TextoAvisoRollback))
        return false;
    try {
        transaction().rollbackRetaining();
        ++confirmaciones_;
        cursor(false);
        modificado_ = false;
        // The insert just undone on the server leaves the dataset too.
        if (estadoAnterior_ == 1)
            dropCurrent();
    } catch (const std::exception& e) {
        // Not undone: the changes are still pending in the transaction.
        cursor(false);
        avisarFallo("No se pudieron deshacer los cambios", e);
        return false;
    }
    return true;
}

void TkvIBDataSet::avisarFallo(const std::string& que, const std::exception& e) {
    const std::string texto = que + ": " + e.what();
    if (interaccion_)
        interaccion_->mensaje(texto);
    else
        std::cerr << texto << '\n';
}

void TkvIBDataSet::Borrado() {
    modificado_ = true;
    if (CommitOnDelete && ControlTransacciones)
        Commit(false);
}

bool TkvIBDataSet::ExistenCamposAuditoria() const {
    for (const auto& d : fieldDefs())
        if (d.name == "USUARIOALTA" || d.name == "USUARIOMODIFICACION")
            return true;
    return false;
}

void TkvIBDataSet::doBeforeOpen() {
    // Only the first open prepares and builds the descriptors; a failure is just reported, so the
    // base open still runs and PrimeraApertura stays true for the next try.
    if (PrimeraApertura()) {
        cursor(true);
        try {
            prepare();
            ConstruirLista(data::fieldDefsOf(layout()));
        } catch (const std::exception& e) {
            if (interaccion_)
                interaccion_->mensaje(e.what());
            else
                std::cerr << e.what() << '\n';
        }
    }
    data::IBDataSet::doBeforeOpen();
}

void TkvIBDataSet::doAfterOpen() {
    data::IBDataSet::doAfterOpen();
    // Ends the wait cursor that the first open turned on; a freshly opened dataset has nothing
    // pending.
    cursor(false);
    modificado_ = false;
}

void TkvIBDataSet::doAfterClose() {
    unprepare();
    data::IBDataSet::doAfterClose();
    // Closing commits whatever the transaction holds, with no question and whatever modificado_
    // says.
    if (transaction().active() && ControlTransacciones) {
        transaction().commitRetaining();
        ++confirmaciones_;
    }
}

void TkvIBDataSet::doOnNewRecord() {
    for (unsigned i = 0; i < fieldCount(); ++i) {
        // Only floating fields still NULL get 0.0, before the base new-record step runs.
        if (fieldDefs()[i].isFloating() && editBuffer()[i].isNull())
            editBuffer()[i] = 0.0;
    }
    data::IBDataSet::doOnNewRecord();
}

void TkvIBDataSet::doBeforeInsert() {
    // Without commit on post, an insert alone leaves modificado_ as it was.
    if (ControlTransacciones && CommitOnPost)
        modificado_ = true;
    data::IBDataSet::doBeforeInsert();
}

void TkvIBDataSet::doBeforeEdit() {
    modificado_ = true;
    // modificado_ was set just before so that Commit does not return early; work pending from
    // earlier is committed without a question, and success clears the flag again.
    if (ControlTransacciones && CommitOnPost)
        Commit(false);
    data::IBDataSet::doBeforeEdit();
}

void TkvIBDataSet::doAfterInsert() {
    estadoAnterior_ = 1;
    data::IBDataSet::doAfterInsert();
}

void TkvIBDataSet::doAfterEdit() {
    estadoAnterior_ = 2;
    data::IBDataSet::doAfterEdit();
}

void TkvIBDataSet::EscribirAuditoria() {
    if (!ExistenCamposAuditoria())
        return;
    if (state() == DataSetState::Insert) {
        // Insert stamps the creation pair, edit the modification pair; any other state writes
        // nothing.
        fieldByName("UsuarioAlta").setValue(IdUsuarioActivo);
        fieldByName("FechaAlta").setValue(db::DateTime::now());
    } else if (state() == DataSetState::Edit) {
        fieldByName("UsuarioModificacion").setValue(IdUsuarioActivo);
        fieldByName("FechaModificacion").setValue(db::DateTime::now());
    }
}

void TkvIBDataSet::doBeforePost() {
    modificado_ = true;
    for (unsigned i = 0; i < fieldCount(); ++i) {
        const data::FieldDef& d = fieldDefs()[i];
        db::Value& v = editBuffer()[i];
        // Only a text value that is present and empty becomes NULL.
        if (d.kind == FieldKind::Text && v.text() && v.text()->empty())
            v = db::Value();
    }
    // 1 insert, 2 edit, 0 otherwise; Rollback drops the current record when it is 1.
    estadoAnterior_ = state() == DataSetState::Insert ? 1 : state() == DataSetState::Edit ? 2 : 0;
    if (ControlAuditoria)
        EscribirAuditoria();
    data::IBDataSet::doBeforePost();
}

void TkvIBDataSet::doAfterPost() {
    cursor(false);
    // Asks first only when AvisoCommit is set and TextoAvisoCommit is not empty; a refusal rolls
    // back.
    if (ControlTransacciones && CommitOnPost)
        Commit(AvisoCommit);
    data::IBDataSet::doAfterPost();
}

void TkvIBDataSet::doBeforeDelete() {
    // An open edit is cancelled and earlier work committed so the delete is its own unit;
    // borrando_ keeps doBeforeScroll from committing until doAfterDelete clears it.
    if (editing())
        cancel();
    borrando_ = true;
    modificado_ = true;
    if (ControlTransacciones)
        Commit(false);
    data::IBDataSet::doBeforeDelete();
}

void TkvIBDataSet::doAfterDelete() {
    cursor(false);
    // Borrado commits the delete itself only when CommitOnDelete is on.
    Borrado();
    borrando_ = false;
    data::IBDataSet::doAfterDelete();
}

void TkvIBDataSet::doBeforeScroll() {
    data::IBDataSet::doBeforeScroll();
    if (CommitOnScroll && ControlTransacciones && !borrando_)
        Commit(AvisoCommit);
}

void TkvIBDataSet::doBeforeCancel() {
    // Clears the pending flag without calling the server.
    modificado_ = false;
    data::IBDataSet::doBeforeCancel();
}

}  // namespace ledra
