#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

#include "admin/imports/importador_datos.h"
#include "admin/imports/others/programas/lotes_importacion.h"
#include "admin/imports/redondeo.h"

namespace ledra {

namespace db {
class Statement;
}
namespace readers {
class DbfTable;
}

// A source that cannot be imported as it is: a file missing, a table
// without a column the import reads. Nothing has been written when it is
// thrown; the message names what is missing.
class ErrorOrigenImportacion : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What the user chose in the ContaPlus window.
struct OpcionesContaPlus {
    std::filesystem::path FicheroDiario;      // "Diario" table; empty for none
    std::filesystem::path FicheroSubCuentas;  // "SubCta" table; empty for none
    int IdTipoDiario = 0;
    std::optional<int> AsientoApertura;
    std::optional<int> AsientoCierre;
    std::optional<int> AsientoRegularizacion;
};

// What a run did.
struct ResultadoContaPlus {
    bool Terminado = false;  // every step ran
    bool Detenido = false;   // the user stopped it
    std::string Error;       // why it stopped, when it did on an error
    std::int64_t Cuentas = 0;
    std::int64_t Apuntes = 0;   // journal lines written
    std::int64_t Omitidos = 0;  // rows with debit and credit both 0,00
    // Rows set aside for a character the database cannot store (logged).
    std::int64_t Rechazados = 0;
    std::int64_t RegistrosIva = 0;
    // Entries an earlier run of the same import had already written whole:
    // left as they are, with their lines.
    std::int64_t AsientosYaImportados = 0;
    std::int64_t LineasYaImportadas = 0;
};

// The import of a ContaPlus company (its journal and subaccount dBASE
// tables) into an accounting database, without a window: the window, the
// tests and the benchmark drive it alike.
//
// The sources are opened and checked before anything is written. Each row
// is written under a savepoint of its own and the work is committed every
// Politica.RegistrosPorLote rows and at the end of each step, so a stop or
// an error keeps every row before it and nothing of the row in hand.
class ImportacionContaPlus {
  public:
    ImportacionContaPlus(ConexionContabilidad& conexion, Interaccion& ui, AvanceProceso& avance);
    ~ImportacionContaPlus();
    ImportacionContaPlus(const ImportacionContaPlus&) = delete;
    ImportacionContaPlus& operator=(const ImportacionContaPlus&) = delete;

    int IDSYSDBA = 0;
    PoliticaConfirmacion Politica;

    // "Iniciar Proceso": every step in order, the messages of the run
    // through the Interaccion.
    ResultadoContaPlus Ejecutar(const OpcionesContaPlus& opciones);

    // The last VAT-type codes this object gave, by kind (the counters go on
    // from one run to the next).
    const std::string& CodIvaSopor() const { return codIvaSopor_; }
    const std::string& CodIvaReper() const { return codIvaReper_; }

    // The steps, public for the tests.
    void AbrirOrigen(const OpcionesContaPlus& opciones);
    void EliminarPredefinidos();
    void CargarSubCuentas();
    void IniciarProcesoDiario();
    void InsertarAsientoApertura(int numero);
    void InsertarAsientoCierre(int numero);
    void AjustarAsientRegularizacion(int numero);
    void AjustarCuentasIva();
    void RecalcularSaldos();

  private:
    struct Origen;
    void InsertarApunte();
    void InsertarApunteLibroIva(std::int64_t idDiario, const std::string& tipo);
    void ControlLibroIva(std::int64_t asiento);
    void SaldosDeAsiento(int numero, const char* columnaDebe, const char* columnaHaber);
    void Ejecutar(const std::string& sql);

    ConexionContabilidad& conexion_;
    Interaccion& ui_;
    AvanceProceso& avance_;
    LotesImportacion lotes_{conexion_, avance_, Politica};
    std::unique_ptr<Origen> origen_;
    int idTipoDiario_ = 0;
    // Says whether the year may take the import: its journal lines that an
    // earlier run of this import did not write make the user be asked.
    bool DestinoAdmitido();
    std::int64_t asientoAnterior_ = 0;
    // Entries already written by an earlier run (whole, as batches end
    // between entries): skipped, so running again completes the import.
    std::set<std::int64_t> yaImportados_;
    int linea_ = 0;
    // The entry in hand has a VAT-book record to reconcile.
    bool asientoConIva_ = false;
    std::string codIvaSopor_;
    std::string codIvaReper_;
    ResultadoContaPlus resultado_;
};

// Helpers of the database-file imports, public for the tests.
// "A-12/B3" -> "A-/B/123": the non-digits, "/", the digits; the digits
// alone when there are no others.
std::string DocumentoContaPlus(const std::string& documento);
// The VAT kind of a ContaPlus VAT line from its account and contra account.
std::string TipoIvaContaPlus(const std::string& subcta, const std::string& contra);

}  // namespace ledra
