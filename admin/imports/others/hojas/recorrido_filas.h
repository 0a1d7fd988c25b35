#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "admin/imports/importador_datos.h"
#include "platform/readers/workbooks/libro_celdas.h"

namespace ledra {

class RegistroErrores;

// A row (or a line of a text file) that cannot be imported as it stands;
// the message names the place: sheet, row and column.
class FilaRechazada : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The file of an import cannot be used at all (not a workbook, a sheet or
// a column missing): told before anything is written.
class FicheroNoValido : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The cells of one row read strictly: a cell holding text where a number
// or a date is expected rejects the row, naming the sheet, row and column,
// never counts as 0.
class CeldasFila {
  public:
    CeldasFila(const readers::HojaCeldas& hoja, int fila, bool fecha1904)
        : hoja_(hoja), fila_(fila), fecha1904_(fecha1904) {}

    const readers::Celda& Celda(int columna) const { return hoja_.celda(fila_, columna); }
    bool Vacia(int columna) const { return Celda(columna).vacia(); }
    std::string Texto(int columna) const { return readers::TextoCelda(Celda(columna)); }
    // The number of the cell; none when it is empty; a text that is not a
    // number throws FilaRechazada.
    std::optional<double> Numero(int columna, const std::string& que) const;
    double NumeroOCero(int columna, const std::string& que) const {
        return Numero(columna, que).value_or(0.0);
    }
    // A date serial of the 1900 system from a date cell or a number (in
    // the workbook's own date system); none for an empty cell; a text
    // throws, the layouts that read dates from text do so themselves.
    std::optional<double> Serie(int columna, const std::string& que) const;
    std::string Lugar(int columna) const { return readers::LugarCelda(hoja_, fila_, columna); }
    int Fila() const { return fila_; }
    bool Fecha1904() const { return fecha1904_; }

  private:
    const readers::HojaCeldas& hoja_;
    int fila_;
    bool fecha1904_;
};

// What a pass over the rows of a sheet or the lines of a file did.
struct ResultadoPase {
    std::int64_t Leidas = 0;
    std::int64_t Importadas = 0;    // rows that wrote what they hold
    std::int64_t Rechazadas = 0;    // rows in the log, and the rows of their entries
    std::int64_t Omitidas = 0;      // rows with nothing to write (zero amounts...)
    std::int64_t YaImportadas = 0;  // rows an earlier run of the import wrote
    bool Detenido = false;
};

// The import's guarantees for rows: every row is written under a savepoint
// of its own and a row that fails is undone alone; the transaction is
// committed every RegistrosPorLote rows, after a rejected row (before the
// dialog waits), when the user stops and at the end. A rejected row is one
// line in the log and, when the context asks, the dialog of rejected
// records (Cancelar ends the pass).
//
// Rows that make journal entries (or invoices with their continuation
// rows) name their entry with Asiento() before they write anything. Then
// the entry is the unit: a batch is committed and a stop takes effect only
// when a new entry begins, so a stop or a killed process leaves whole
// entries; a row that fails undoes its whole entry (one line in the log)
// and the entry's later rows are counted as rejected without being read.
class RecorridoFilas {
  public:
    enum class Paso { Seguir, Omitir, YaImportada, Terminar };
    // Writes the row; returns Terminar at the end of the data. Any
    // exception rejects the row.
    using Fila = std::function<Paso(int fila)>;
    // The short text of the dialog for the row in hand.
    using Texto = std::function<std::string(int fila)>;

    RecorridoFilas(ContextoImportacion& ctx, RegistroErrores& log, std::string titulo,
                   std::string fichero);
    ~RecorridoFilas();

    ResultadoPase Recorrer(int desde, int hasta, const Fila& fila, const Texto& texto);
    // The row in hand belongs to the entry of that key; called by the row
    // before it writes. Between entries it may commit the batch or stop the
    // pass; in an entry already rejected it skips the row.
    void Asiento(const std::string& clave);
    // Told when a row's writes were undone (forget what was kept of it).
    std::function<void()> alDeshacer;

  private:
    void Confirmar();

    ContextoImportacion& ctx_;
    RegistroErrores& log_;
    std::string titulo_;
    std::string fichero_;
    std::unique_ptr<db::Statement> punto_;
    std::unique_ptr<db::Statement> volver_;
    std::unique_ptr<db::Statement> puntoAsiento_;
    std::unique_ptr<db::Statement> volverAsiento_;
    bool anotarSinPreguntar_ = false;
    int pendientes_ = 0;
    // The entry open (none before the first row that names one), whether
    // it was rejected, and how many of its rows were written.
    std::optional<std::string> asiento_;
    bool asientoRechazado_ = false;
    std::int64_t filasAsiento_ = 0;
};

}  // namespace ledra
