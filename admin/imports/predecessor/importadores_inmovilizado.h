#pragma once

#include <optional>
#include <string>

#include "admin/imports/importador_datos.h"

namespace ledra {

// The four files of operating accounts and fixed assets, imported only in
// the selective import and in this order. Each record is found by its code
// and inserted or updated, so a file can be imported again.

// Reading rules the four share.
class TImportadorInmovilizadoBase : public TImportadorDatos {
  public:
    using TImportadorDatos::TImportadorDatos;

  protected:
    // The field upper-cased and without any blank.
    std::string CodigoLimpio(int n) const;
    // A "dd/mm/yyyy" date with a year after 1900; none when the field is
    // not one. Day, month or year positions holding other characters than
    // digits and blanks reject the record.
    std::optional<db::DateTime> FechaValida(int n) const;
    // The field rounded to 3 decimals; 0 when it is not a number.
    double Importe(int n) const;
    // The field as an integer; 0 when it is not one.
    std::int64_t Cuenta(int n) const;
    // 1 for "S", else 0.
    int Marca(int n) const;
    // The key of the row whose code column equals codigo exactly; none.
    std::optional<std::int64_t> BuscarCodigo(db::Statement& q, const std::string& codigo) const;
};

// Operating accounts, "XEXPLOTA.TXT": code, name, forty debit and forty
// credit account prefixes. An account imported again keeps its name and
// gets exactly the prefixes of the file.
class TImportadorCuentasExplotacion final : public TImportadorInmovilizadoBase {
  public:
    static constexpr int kPrefijosDebe = 40;
    static constexpr int kPrefijosHaber = 40;

    explicit TImportadorCuentasExplotacion(ContextoImportacion& contexto);

  protected:
    void Iniciar() override;
    void ImportarRegistro() override;
    TextosRechazo Rechazo() const override;

  private:
    std::string NombrePrefijo(const std::string& codigo);

    db::Statement* buscar_ = nullptr;
    db::Statement* borrarPrefijos_ = nullptr;
    db::Statement* nombreMayor_ = nullptr;
    db::Statement* nombreAuxiliar_ = nullptr;
};

// Depreciation tables, "TABLAMOR.TXT", with the business activities they
// name. A table whose kind is not 1 (not an imported one) is left alone.
class TImportadorTablaAmortizacion final : public TImportadorInmovilizadoBase {
  public:
    explicit TImportadorTablaAmortizacion(ContextoImportacion& contexto);

  protected:
    void Iniciar() override;
    void ImportarRegistro() override;
    TextosRechazo Rechazo() const override;
    std::string TextoRegistro() const override;

  private:
    db::Statement* buscarActividad_ = nullptr;
    db::Statement* buscar_ = nullptr;
};

// Fixed-asset cards, "INMOVIL.TXT", with the premises, departments and
// depreciation tables they name.
class TImportadorInmovilizado final : public TImportadorInmovilizadoBase {
  public:
    explicit TImportadorInmovilizado(ContextoImportacion& contexto);

  protected:
    void Iniciar() override;
    void ImportarRegistro() override;
    TextosRechazo Rechazo() const override;
    std::string TextoRegistro() const override;

  private:
    db::Statement* buscarLocal_ = nullptr;
    db::Statement* buscarDepartamento_ = nullptr;
    db::Statement* buscarTabla_ = nullptr;
    db::Statement* buscar_ = nullptr;
};

// Depreciation lines of the cards, "LINMOVIL.TXT": one per card and date.
class TImportadorLineasInmovilizado final : public TImportadorInmovilizadoBase {
  public:
    explicit TImportadorLineasInmovilizado(ContextoImportacion& contexto);

  protected:
    void Iniciar() override;
    void ImportarRegistro() override;
    TextosRechazo Rechazo() const override;
    std::string TextoRegistro() const override;

  private:
    db::Statement* buscarFicha_ = nullptr;
    db::Statement* buscar_ = nullptr;
};

}  // namespace ledra
