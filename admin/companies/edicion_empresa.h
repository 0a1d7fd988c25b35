#pragma once

namespace ledra {

namespace data {
class DataSet;
}

// The edit of a company's record together with the fiscal year shown in it:
// the company row and the current year row of the two datasets given (the
// company list and that company's years) go into edit mode together, are
// posted or cancelled together, and the company row can be deleted.
//
// Failures of the database are thrown (db::Error); the row that failed
// stays in edit mode with its values, so the user can correct or cancel.
class EdicionEmpresa {
  public:
    EdicionEmpresa(data::DataSet& empresas, data::DataSet& ejercicios)
        : empresas_(empresas), ejercicios_(ejercicios) {}

    // Both rows into edit mode (the year only when the company has one).
    // False when there is no company row or it is already being edited.
    bool Modificar();
    // Posts the company row, then the year row, each only while it is
    // being edited and has its key.
    void Confirmar();
    // Cancels the pending changes of both rows.
    void Cancelar();
    // Deletes the company row IdEmpresa (its years' rows and databases are
    // not touched). Throws std::runtime_error when the current company row
    // is not that company: the caller names the company the user saw.
    void Eliminar(int IdEmpresa);

  private:
    data::DataSet& empresas_;
    data::DataSet& ejercicios_;
};

}  // namespace ledra
