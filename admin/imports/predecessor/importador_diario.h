#pragma once

#include <map>
#include <set>
#include <string>

#include "admin/imports/importador_datos.h"

namespace ledra {

// The journal, "XDIARIO.TXT", into DIARIO, with the conversion table
// CONVERSIONL7 through which the VAT-book and portfolio importers find the
// journal line of each of their records.
//
// Imported lines carry FICHEROTRASPASO_DIA = "XDIARIO.TXT". A second import
// of the same file finds them by series, predecessor's entry number and
// line (the index IXDIARIO_ASIENTO), writes no second copy and gives their
// entries' later lines the entry's number; so importing again completes an
// import that was stopped or killed. Entries that do not come from an
// import (typed in the accounting program) make the importer ask whether
// the imported entries may be given new numbers after theirs.
class TImportadorDiario final : public TImportadorDatos {
  public:
    static constexpr const char* kMarcaTraspaso = "XDIARIO.TXT";

    explicit TImportadorDiario(ContextoImportacion& contexto);

    bool ExistenApuntes = false;
    std::int64_t ContadorApunte0 = 0;
    std::int64_t ContadorApunte1 = 0;
    std::int64_t Actual = -1;
    std::int64_t linea = -1;

  protected:
    void Iniciar() override;
    void ImportarRegistro() override;
    TextosRechazo Rechazo() const override;
    void RegistroDeshecho() override;
    void Terminar() override;
    std::string TextoRegistro() const override;
    std::optional<std::string> ClaveAsiento() const override;

  private:
    std::int64_t TipoDiario(const std::string& codigo);
    void Concepto(const std::string& codigo, const std::string& nombre);

    bool hayImportados_ = false;
    std::int64_t numeroAsiento_ = 0;
    std::map<std::string, std::int64_t> tipos_;
    std::set<std::string> conceptos_;
    db::Statement* buscarLinea_ = nullptr;
    db::Statement* buscarTipo_ = nullptr;
    db::Statement* insertarTipo_ = nullptr;
    db::Statement* buscarConcepto_ = nullptr;
    db::Statement* insertarConcepto_ = nullptr;
    db::Statement* insertarDiario_ = nullptr;
    db::Statement* insertarConversion_ = nullptr;
    // What the record in hand gave the journal insert, for its error texts.
    std::string numeroDado_, fechaDada_, cuentaDada_;
};

}  // namespace ledra
