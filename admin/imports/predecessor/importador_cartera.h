#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "admin/imports/importador_datos.h"

namespace ledra {

// The portfolio, "XCARTERA.TXT": one record per due date; consecutive
// records with the same key, issue date and account are one document, a
// CARTERA record with a VTOSCARTERA row per due date. The document is tied
// to its journal line through the conversion table of the last journal
// import, and its key is recorded there.
//
// A document already imported is found through its conversion row, else by
// its journal line (a journal imported again empties the conversion table),
// else, for a document without journal line, by its series, kind, key,
// issue date and account; it is then updated and its due dates replaced,
// so importing again duplicates nothing. Portfolio types and concepts the
// due dates name and the database lacks are created.
class TImportadorCartera final : public TImportadorDatos {
  public:
    explicit TImportadorCartera(ContextoImportacion& contexto);

  protected:
    void Iniciar() override;
    void ImportarRegistro() override;
    TextosRechazo Rechazo() const override;
    void RegistroDeshecho() override;
    std::string TextoRegistro() const override;

  private:
    // Series, kind, key, issue date and account of a document.
    using ClaveDocumento =
        std::tuple<std::int64_t, std::string, std::int64_t, db::DateTime, std::string>;
    struct Conversion {
        std::int64_t id = 0;
        std::optional<std::int64_t> diario;
        std::optional<std::int64_t> cartera;
    };
    struct Documento {
        std::int64_t clave = -1;
        std::optional<db::DateTime> emision;
        std::string cuenta;
        std::optional<std::int64_t> id;
        std::optional<std::int64_t> diario;
    };

    std::int64_t AbrirDocumento(const ClaveDocumento& clave, const std::string& cartera,
                                double importeFactura);
    std::int64_t TipoCartera(const std::string& codigo);
    void Concepto(const std::string& codigo, const std::string& nombre);

    Documento actual_;
    std::map<ClaveDocumento, Conversion> conversion_;
    std::map<std::int64_t, std::int64_t> porDiario_;    // journal line -> document
    std::map<ClaveDocumento, std::int64_t> sinDiario_;  // documents without journal line
    std::map<std::string, std::int64_t> tipos_;
    std::map<std::string, bool> conceptos_;
    // What to undo in the state when the record in hand is rolled back.
    std::vector<std::function<void()>> deshacer_;
    db::Statement* fijarCartera_ = nullptr;
    db::Statement* insertarConversion_ = nullptr;
    db::Statement* borrarVtos_ = nullptr;
    db::Statement* existeCartera_ = nullptr;
    db::Statement* buscarTipo_ = nullptr;
    db::Statement* buscarConcepto_ = nullptr;
    db::Statement* insertarConcepto_ = nullptr;
    // The values last given to the document and due-date statements.
    std::string tipox_, cartera_, emision_, importeFactura_, numeroVto_, cuenta_, pagare_,
        fechaVto_, importeVto_, estado_;
};

}  // namespace ledra
