#pragma once

#include <exception>

#include <string>

#include "components/kv_campo.h"
#include "platform/dataset/ib_dataset.h"

namespace ledra {

class Interaccion;

// The editable dataset of every window: an IBDataSet that commits (keeping
// its transaction open) after posts and deletes when told to, turns empty
// texts into NULL, starts floating-point fields at zero, can fill audit
// columns, and keeps one descriptor per field.
//
// Commit and Rollback never raise: they report with their result, false
// when nothing was done or the server refused; a refusal is also told to
// the user (through the Interaccion, or standard error without one).
class TkvIBDataSet : public data::IBDataSet, public TkvDescriptores {
  public:
    TkvIBDataSet(db::Database& db, db::Transaction& tr, std::string name = {});

    bool ControlTransacciones = false;
    bool CommitOnPost = false;
    bool CommitOnDelete = false;
    bool CommitOnScroll = false;
    bool AvisoCommit = false;
    std::string TextoAvisoCommit;
    std::string TextoAvisoRollback;
    bool ControlAuditoria = false;
    int IdUsuarioActivo = -1;

    void setInteraccion(Interaccion* i) { interaccion_ = i; }

    bool Commit(bool Aviso);
    bool Rollback(bool Aviso);
    void Borrado();
    void EstadoModificado() { modificado_ = true; }
    bool GetEstadoModificado() const { return modificado_; }
    void SetEstadoModificado(bool Estado) { modificado_ = Estado; }
    void ComenzarTransaccion() {}
    bool ExistenCamposAuditoria() const;
    // 0 none, 1 the last post or change was an insert, 2 an edit.
    int EstadoAnterior() const { return estadoAnterior_; }

    // Counts server commits and rollbacks made by this dataset (for tests
    // and diagnostics).
    int Confirmaciones() const { return confirmaciones_; }

  protected:
    void doBeforeOpen() override;
    void doAfterOpen() override;
    void doAfterClose() override;
    void doOnNewRecord() override;
    void doBeforeInsert() override;
    void doBeforeEdit() override;
    void doAfterInsert() override;
    void doAfterEdit() override;
    void doBeforePost() override;
    void doAfterPost() override;
    void doBeforeDelete() override;
    void doAfterDelete() override;
    void doBeforeScroll() override;
    void doBeforeCancel() override;

  private:
    void avisarFallo(const std::string& que, const std::exception& e);
    bool preguntar(const std::string& texto);
    void cursor(bool espera);
    void EscribirAuditoria();

    Interaccion* interaccion_ = nullptr;
    bool modificado_ = false;
    int estadoAnterior_ = 0;
    bool borrando_ = false;
    int confirmaciones_ = 0;
};

}  // namespace ledra
