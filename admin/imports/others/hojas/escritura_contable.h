#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "admin/imports/importador_datos.h"
#include "admin/imports/redondeo.h"
#include "platform/db/value.h"
#include "platform/readers/workbooks/libro_celdas.h"

namespace ledra {

// The first n characters (not bytes) of a UTF-8 text.
std::string Izquierda(const std::string& texto, int n);
// An account code as the spreadsheets give it: every "." removed and every
// "A9" made "90" ("43.000.001" -> "43000001", "A9000001" -> "90000001").
std::string LimpiarCodigoCuenta(std::string codigo);

// The number after the highest one the open-ready statement reads in its
// first column; 1 when it reads nothing or NULL. The cursor is closed again.
long long SiguienteNumero(db::Statement& maximo);
// The key (first column) and name (third column) of the row the statement
// finds, with its parameters already set; 0 and "" when it finds none.
std::pair<std::int64_t, std::string> CuentaHallada(db::Statement& buscar);
bool EmpiezaPor(const std::string& texto, const std::string& prefijo);
db::Value Fecha(const readers::FechaCelda& f);

// The journal a year already has, as seen by an import that marks its lines
// with FICHEROTRASPASO_DIA.
struct DiarioExistente {
    // Entries of series 0 an earlier run with the mark wrote: whole, as
    // batches end between entries.
    std::set<int> Importados;
    // Lines that no such run wrote.
    std::int64_t Ajenos = 0;
};

// The writes of the spreadsheet and text imports into the accounting
// database of the run, on its connection and transaction: each statement
// prepared once and kept for the run, keys taken with RETURNING.
class EscrituraContable {
  public:
    using Fila = std::vector<std::pair<std::string, db::Value>>;

    explicit EscrituraContable(ContextoImportacion& ctx);
    ~EscrituraContable();
    EscrituraContable(const EscrituraContable&) = delete;
    EscrituraContable& operator=(const EscrituraContable&) = delete;

    ContextoImportacion& Contexto() const { return ctx_; }

    // The key of the auxiliary account of that code, if there is one.
    std::optional<std::int64_t> BuscarCuenta(const std::string& codigo);
    // Inserts the account with the four fixed zeros of the statement
    // (NOINCLUIREN347SN_CTA, CUENTATIPOVARIOSSN_CTA, SALDONMENOS2DEBE_CTA,
    // SALDONMENOS2HABER_CTA) unless fila gives them.
    std::int64_t InsertarCuenta(Fila fila);
    void ActualizarCuenta(std::int64_t id, const Fila& fila);
    std::int64_t InsertarDatosAuxiliares(const Fila& fila);
    // "UPDATE EMPRESAS SET NUMERODIGITOSCTA__EMP = n".
    void ActualizarDigitos(int n);
    DiarioExistente LeerDiarioExistente(const std::string& marca);
    // True when the journal may be imported beside the lines the year
    // already has; asked only when it has lines of another origin.
    bool AdmitirDiario(const DiarioExistente& d);
    // A DIARIO row; the key it took.
    std::int64_t InsertarApunte(const Fila& fila);
    std::int64_t InsertarLibroIva(const Fila& fila);
    std::int64_t InsertarBaseLibroIva(const Fila& fila);
    // The VAT type of that percentage (rounded to 2 decimals) and kind; when
    // there is none, one is added named "NACIONAL" with the code that
    // follows *contador ("1" the first time) and the other columns given.
    std::int64_t TipoIva(double porcentaje, const std::string& clase, std::string& contador,
                         const Fila& columnasNuevo);

    // A statement of the run on any SQL (kept prepared).
    db::Statement& Sentencia(const std::string& sql);
    std::int64_t Insertar(const std::string& tabla, const std::string& clave,
                          const std::string& generador, const Fila& fila);
    void Actualizar(const std::string& tabla, const std::string& clave, std::int64_t id,
                    const Fila& fila);

    // The steps after the journal.
    // Lines of entry asiento of accounts beginning with 6 or 7 go to the
    // regularisation journal (TIPODIARIO_TDIA 9) with TIPOASIENTO_DIA 9,
    // those of accounts beginning with 129 to it with TIPOASIENTO_DIA 0.
    void AjustarAsientRegularizacion(int asiento);
    // "EXECUTE PROCEDURE PRRECALCULARSALDOSCTAS;", committed.
    void RecalcularSaldos();
    // Commit, the company's counters from the journal, commit.
    void ActualizarContadores();
    void Confirmar();

  private:
    ContextoImportacion& ctx_;
    std::map<std::string, std::unique_ptr<db::Statement>> sentencias_;
};

}  // namespace ledra
