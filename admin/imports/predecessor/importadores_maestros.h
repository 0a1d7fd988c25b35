#pragma once

#include <string>

#include "admin/imports/importador_datos.h"

namespace ledra {

// Ledger accounts, "XCTASMAY.TXT": code and name; an existing code is
// renamed.
class TImportadorCtasMayor final : public TImportadorDatos {
  public:
    explicit TImportadorCtasMayor(ContextoImportacion& contexto);

  protected:
    void Iniciar() override;
    void ImportarRegistro() override;
    TextosRechazo Rechazo() const override;
    std::string TextoRegistro() const override;

  private:
    db::Statement* buscar_ = nullptr;
    db::Statement* insertar_ = nullptr;
    db::Statement* actualizar_ = nullptr;
};

// Auxiliary accounts with their customer or supplier, "XSUBCTAS.TXT".
class TImportadorCtasAux final : public TImportadorDatos {
  public:
    explicit TImportadorCtasAux(ContextoImportacion& contexto);

  protected:
    void Iniciar() override;
    void ImportarRegistro() override;
    TextosRechazo Rechazo() const override;
    std::string TextoRegistro() const override;

  private:
    db::Statement* buscar_ = nullptr;
    db::Statement* buscarDatos_ = nullptr;
    db::Statement* insertarDatos_ = nullptr;
    db::Statement* actualizarDatos_ = nullptr;
    std::string nombre_;
};

// Concepts, journal types and portfolio types: a code and a name, matched
// by the code.
class TImportadorCodigoNombre : public TImportadorDatos {
  public:
    struct Tabla {
        std::string nombre;         // CONCEPTOS
        std::string clave;          // IDCONCEPTO_CON
        std::string generador;      // GENIDCONCEPTOS
        std::string codigo;         // CODIGO_CON
        std::string columnaNombre;  // NOMBRE_CON
        std::string textoLargo;     // "Error en el traspaso de Conceptos. Codigo: "
        std::string textoCorto;     // "Conceptos : Codigo = "
    };
    TImportadorCodigoNombre(ContextoImportacion& contexto, Tabla tabla);

  protected:
    void Iniciar() override;
    void ImportarRegistro() override;
    TextosRechazo Rechazo() const override;
    // Columns the table adds to the record's (the journal type's kind).
    virtual void Completar(Fila&) const {}

  private:
    Tabla tabla_;
    db::Statement* buscar_ = nullptr;
};

class TImportadorConceptos final : public TImportadorCodigoNombre {
  public:
    explicit TImportadorConceptos(ContextoImportacion& contexto);
};

class TImportadorTiposDiario final : public TImportadorCodigoNombre {
  public:
    explicit TImportadorTiposDiario(ContextoImportacion& contexto);

  protected:
    void Completar(Fila& fila) const override;
};

class TImportadorTiposCartera final : public TImportadorCodigoNombre {
  public:
    explicit TImportadorTiposCartera(ContextoImportacion& contexto);
};

// VAT types, "XTIPOIVA.TXT": a VAT type is the six values name, kind,
// percentages, class and deductible together.
class TImportadorTiposIva final : public TImportadorDatos {
  public:
    explicit TImportadorTiposIva(ContextoImportacion& contexto);

  protected:
    void Iniciar() override;
    void ImportarRegistro() override;
    TextosRechazo Rechazo() const override;

  private:
    db::Statement* buscar_ = nullptr;
    db::Statement* maximo_ = nullptr;
};

// The name of an auxiliary account or of its holder as the accounting
// program keeps it: upper case, without ( ) " * + { [ ], accented capital
// vowels without accent, and the predecessor's ¥ back to Ñ.
std::string LimpiarNombre(const std::string& nombre);

}  // namespace ledra
