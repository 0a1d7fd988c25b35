#pragma once

#include <optional>
#include <string>

namespace ledra {

class AvanceProceso;
class ConexionContabilidad;
class Interaccion;

// The new code of an auxiliary account whose ledger prefix changes from
// anterior to nuevo (DevolverNuevoCodigo): the same rest after the new
// prefix, dropping the leading zeros (one, or two for a prefix two digits
// longer) that a longer prefix takes, or padding a shorter prefix with
// zeros (at most three) to keep the code's length. None when that cannot
// be done without losing a digit other than a zero.
std::optional<std::string> DevolverNuevoCodigo(const std::string& codigo,
                                               const std::string& anterior,
                                               const std::string& nuevo);

// What a conversion did.
struct ResultadoConversionNIC {
    int CuentasMayor = 0;        // ledger accounts loaded from the template
    int CuentasVisitadas = 0;    // auxiliary accounts visited (conversion rows)
    int CuentasRenombradas = 0;  // of them, those that took a new code
    int CuentasFusionadas = 0;   // accounts deleted because another took their code
    int Inmovilizado = 0;        // fixed assets updated
    int TiposBalances = 0;       // report layouts copied
};

// Converts an accounting database to the 2008 chart of accounts (the
// chart based on the international standards, NIC) from the template:
// replaces the ledger accounts, renumbers the auxiliary accounts whose
// ledger prefix changed (asking through the account-code window when a code
// cannot be converted by itself), carries each new code into every table
// that stores account codes, converts the fixed assets' account references
// and copies the annual-report layouts.
//
// Everything runs in the destination's transaction and is committed once
// at the end: a failure at any point rolls back the whole conversion and
// the database stays as it was. The template is only read.
class ConversionPlanNIC {
  public:
    ConversionPlanNIC(ConexionContabilidad& destino, ConexionContabilidad& plantilla,
                      AvanceProceso& avance, Interaccion& ui);

    // Runs the four steps and commits. On any error the work is rolled back
    // and the error thrown (db::Error, or std::runtime_error naming the step);
    // a failed rollback is added to the message. Cancelling the progress
    // rolls back too and returns none.
    std::optional<ResultadoConversionNIC> Ejecutar();

    // False leaves the report layouts out (the user cancelled the balances
    // window).
    bool TraspasarBalances = true;

  private:
    void actualizarMayor();
    void actualizarAuxiliares();
    void convertirCuenta(int id, const std::string& codigo, const std::string& nombre,
                         const std::string& anterior, const std::string& nuevo, bool hayDiario);
    void ModificarCuentas(const std::string& anterior, const std::string& nuevo);
    void convertirInmovilizado();
    void traspasarBalances();
    void comprobarCancelado() const;

    ConexionContabilidad& destino_;
    ConexionContabilidad& plantilla_;
    AvanceProceso& avance_;
    Interaccion& ui_;
    ResultadoConversionNIC resultado_;
};

}  // namespace ledra
