#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "admin/imports/importador_datos.h"
#include "admin/imports/others/hojas/recorrido_filas.h"
#include "platform/readers/workbooks/libro_celdas.h"

namespace ledra {

class EscrituraContable;
class RegistroErrores;

// The entries of the source that become balances: 0 = not given.
struct AsientosEspeciales {
    int Apertura = 0;
    int Cierre = 0;
    int Regularizacion = 0;
};

// The columns of a sheet found by their row of headers: header -> column.
class CabecerasHoja {
  public:
    // Reads the headers of fila in columns 1..hasta, stopping at the first
    // empty one; mayusculas compares them upper-cased.
    CabecerasHoja(const readers::HojaCeldas& hoja, int fila, int hasta, bool mayusculas);
    std::optional<int> Columna(const std::string& cabecera) const;
    // The column of a header that the layout needs; FicheroNoValido naming
    // the sheet and the header when it is not there (or not at columna,
    // when given).
    int Exigir(const std::string& cabecera, int columna = 0) const;

  private:
    const readers::HojaCeldas& hoja_;
    int fila_;
    std::map<std::string, int> columnas_;
};

// "Importación Excel: DIARIO y CUENTAS" without its window: the journal of
// one workbook, one row per line with the account names, into the selected
// year. The account pass creates or renames the auxiliary accounts and
// turns the rows of the opening, closing and regularisation entries into
// their balances; the journal pass writes the lines. Rows go under the
// import's guarantees (RecorridoFilas); a cell that does not read as the
// layout expects rejects its row with its place in the log.
class ImportacionExcel {
  public:
    explicit ImportacionExcel(ContextoImportacion& ctx);
    ~ImportacionExcel();

    int IdTipoDiario = 0;
    AsientosEspeciales Asientos;
    // Log of rejected rows; empty: the workbook's name with ".log" added.
    std::filesystem::path FicheroLog;
    // The last code given to a VAT type created by this import.
    std::string CodIvaReper;
    std::string CodIvaSopor;
    // Lines are marked with it: a run again after a stop or a kill skips
    // the entries already written and completes the rest.
    static constexpr const char* kMarca = "HOJA DIARIO";
    // The user refused to add the journal to the lines the year already
    // had: nothing was written.
    bool Rehusado = false;

    // "Iniciar Proceso  ": false, after the notice, when no journal type
    // was chosen. Otherwise the account pass, the journal pass, the
    // regularisation, the balances, the counters and the final message.
    // FicheroNoValido and readers::ErrorLibro reach the caller before
    // anything is written.
    bool IniciarProceso(const std::filesystem::path& libro);
    // "Solo Cuentas": the account pass alone.
    void SoloCuentas(const std::filesystem::path& libro);

    // The passes over a sheet already read.
    ResultadoPase CargarSubCuentas(const readers::HojaCeldas& hoja, bool fecha1904);
    ResultadoPase IniciarProcesoDiario(const readers::HojaCeldas& hoja, bool fecha1904);

    const ResultadoPase& ResultadoCuentas() const { return cuentas_; }
    const ResultadoPase& ResultadoDiario() const { return diario_; }
    std::filesystem::path LogUsado() const { return log_; }

    // The date of a FECHA cell: a date or a number is a date serial; a text
    // without "." is a serial when it is a number, or a date whose month
    // may be written "ENE".."DIC" and whose parts may be joined by "-"; a
    // text with "." is a date joined by ".". None for an empty cell or the
    // zero date; FilaRechazada for anything else.
    static std::optional<readers::FechaCelda> LeerFecha(const CeldasFila& c, int columna);

  private:
    readers::LibroCeldas Cargar(const std::filesystem::path& libro);
    void ComprobarCabeceras(const readers::HojaCeldas& hoja) const;
    RegistroErrores& Log();

    ContextoImportacion& ctx_;
    std::unique_ptr<EscrituraContable> esc_;
    std::unique_ptr<RegistroErrores> registro_;
    std::filesystem::path log_;
    std::string fichero_;
    ResultadoPase cuentas_;
    ResultadoPase diario_;
    std::set<int> yaImportados_;
};

}  // namespace ledra
