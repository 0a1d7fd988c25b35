#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ledra::db {
class Database;
}

namespace ledra {

// The three permissions of an account, each with the value that marks it
// (the text stored in PERMUSUARIO_CTAS.TIPOPERMISO_PCTAS).
enum class PermisoCuenta { SoloLectura = 1, ControlTotal = 2, Denegar = 3 };

// One row of the editing table (RxCuentasMayor): a ledger or auxiliary
// account with its permission. Each permission field holds its marked value
// or 0; at most one is marked, none marked means full control when saved.
struct CuentaAcceso {
    std::string Cuenta;
    std::string NombreCuenta;
    int SoloLectura = 0;
    int ControlTotal = 0;
    int Denegar = 0;
    // IDPERMUSUARIO_PCTAS of the stored row; none without one.
    std::optional<std::int64_t> IdPermUsuario;

    int Valor(PermisoCuenta p) const;
    // The permission that would be saved: 1, 2 or 3.
    int TipoPermiso() const;
};

// The work of the window "  Acceso A Cuentas" (TFormAccesoACuentas): the
// permissions of one user on every account of one fiscal year's database
// (PERMUSUARIO_CTAS), loaded into a table, marked and saved.
class EditorAccesoCuentas {
  public:
    // bd: the accounting database of the year, open.
    EditorAccesoCuentas(db::Database& bd, std::int64_t IdUsuario);

    // "&Aceptar": every ledger account (CUENTASMAYOR) and auxiliary account
    // (CUENTASAUXILIARES) with the user's stored permission, or full control
    // without one, sorted by account. Modificar becomes true.
    void Cargar();

    const std::vector<CuentaAcceso>& Filas() const { return filas_; }
    // The index of an account, or none.
    std::optional<std::size_t> Buscar(const std::string& cuenta) const;

    // Sets one permission of a row (RxCuentasMayorControlTotalChange):
    // marking one clears the other two; 0 changes nothing else.
    void Poner(std::size_t fila, PermisoCuenta p, int valor);
    // "Marcar Todos como" / "Desmarcar Todos como" for one column.
    void MarcarTodos(PermisoCuenta p);
    void DesmarcarTodos(PermisoCuenta p);

    // True for a row whose account, read as a number, is below 99 (a group
    // of one or two digits). Throws std::invalid_argument for an account
    // that is not a number.
    bool EsGrupo(std::size_t fila) const;
    // The value a double click on the row's cell of p gives the group: 0
    // when it is marked, else its marked value.
    int ValorAlternado(std::size_t fila, PermisoCuenta p) const;
    // ConfirmarCambiosGrupoCuentas: sets p to Valor in every account of the
    // table whose code begins with Cuenta and that has a stored permission
    // row for the user.
    void ConfirmarCambiosGrupoCuentas(const std::string& Cuenta, PermisoCuenta p, int Valor);

    // "  Confirmar Cambios" (ConfirmarCambiosCuentasMayor): writes every row
    // in one transaction (an existing permission row is updated, a new one
    // added), then loads again. On a failure nothing is written and the
    // error (db::Error) is thrown; the marks stay in the table.
    void ConfirmarCambiosCuentasMayor();

    // " Total Reg.  " + the number of rows as "#,###" + " ".
    std::string TotalRegistros() const;

    // True while the table holds marks that may be unsaved.
    bool Modificar = false;

  private:
    db::Database& bd_;
    std::int64_t idUsuario_;
    std::vector<CuentaAcceso> filas_;
};

// A number written as "#,###" with the Spanish thousands separator: 1234 is
// "1.234", 0 is empty.
std::string FormatoMiles(std::int64_t n);

}  // namespace ledra
