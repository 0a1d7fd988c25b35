#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "admin/imports/importador_datos.h"
#include "admin/imports/registro_errores.h"
#include "platform/db/charset.h"

namespace ledra {

namespace db {
class Statement;
}
namespace readers {
class DbfTable;
}
class AvanceProceso;
class ConexionContabilidad;

// How the importers of other programs' databases write: each row under a
// savepoint of its own, the transaction committed every
// Politica.RegistrosPorLote rows (or where the importer says a batch may
// end), the row in hand undone on an error with what came before
// committed, and a stop by the user remembered until the next run. Also
// keeps the statements of a run prepared once.
//
// A source record holding a character the database cannot store (one that
// Windows-1252 lacks) is set aside, never a stop of the run: a line naming
// the file, the record and the character goes to the file's log
// (<file>.log beside it), nothing of the record is written, and the run
// goes on with the next one.
class LotesImportacion {
  public:
    LotesImportacion(ConexionContabilidad& conexion, AvanceProceso& avance,
                     const PoliticaConfirmacion& politica);
    ~LotesImportacion();
    LotesImportacion(const LotesImportacion&) = delete;
    LotesImportacion& operator=(const LotesImportacion&) = delete;

    // The statement of this SQL text, prepared on first use.
    db::Statement& Sentencia(const std::string& sql);
    // The next VAT-book number of the year's series 0.
    std::int64_t SiguienteContadorLibroIva();
    // Runs escribir under the savepoint. With confirmarLote false a full
    // batch is left open: the importer commits it where a batch may end.
    template <class F>
    void Registro(F&& escribir, bool confirmarLote = true);
    void Confirmar();
    // The rows that follow, up to the next call or commit, are one journal
    // entry: a full batch is committed first, and a row of the entry that
    // fails undoes the whole entry (an error never leaves half an entry).
    void Asiento();
    bool LoteLleno() const;
    // True once the user has asked to stop (asked again on each call).
    bool Parar();
    bool Detenido() const { return detenido_; }
    // A new run: nothing pending, not stopped, nothing set aside.
    void Reiniciar();

    // The source record in hand, for the log line of a record set aside
    // while it is written (Apartar sets it for a table).
    void Origen(std::filesystem::path fichero, std::uint64_t registro);
    // Checks the given columns of the table's record in hand before
    // anything of it is written: true (the record set aside and logged)
    // when one holds a character the database cannot store.
    bool Apartar(const readers::DbfTable& tabla, const int* columnas, int n);
    // Records set aside in this run, and the message that tells the user.
    std::int64_t Apartados() const { return apartados_; }
    std::string AvisoApartados() const;

  private:
    void CommitRetaining();
    void RollbackRetaining();
    void PuntoGuardado();
    void VolverAlPunto();
    void Anotar(const std::string& motivo);
    void VolverAlAsiento();
    // Undoes the entry in hand and skips its remaining rows.
    void ApartarAsiento();

    ConexionContabilidad& conexion_;
    AvanceProceso& avance_;
    const PoliticaConfirmacion& politica_;
    std::vector<std::unique_ptr<db::Statement>> sentencias_;
    db::Statement* puntoGuardado_ = nullptr;
    db::Statement* volverAlPunto_ = nullptr;
    db::Statement* puntoAsiento_ = nullptr;
    db::Statement* volverAlAsiento_ = nullptr;
    int pendientes_ = 0;
    bool detenido_ = false;
    std::filesystem::path origen_;
    std::uint64_t registro_ = 0;
    std::int64_t apartados_ = 0;
    std::map<std::filesystem::path, std::unique_ptr<RegistroErrores>> logs_;
    std::vector<std::string> sinLog_;  // lines with no log to go to
    bool enAsiento_ = false;
    bool asientoApartado_ = false;  // the entry in hand was set aside whole
};

template <class F>
void LotesImportacion::Registro(F&& escribir, bool confirmarLote) {
    if (politica_.ConfirmarCadaRegistro) {
        try {
            escribir();
        } catch (const db::UnstorableCharacterError& e) {
            // Every record is committed as it is written: undoing the
            // transaction's work undoes this record only.
            RollbackRetaining();
            Anotar(e.what());
            return;
        }
        CommitRetaining();
        return;
    }
    if (asientoApartado_)
        return;  // a row of an entry set aside
    PuntoGuardado();
    try {
        escribir();
    } catch (const db::UnstorableCharacterError& e) {
        VolverAlPunto();
        ApartarAsiento();
        Anotar(std::string(e.what()) + (enAsiento_ ? "; se aparta su asiento entero" : ""));
        return;
    } catch (...) {
        if (enAsiento_)
            VolverAlAsiento();
        else
            VolverAlPunto();
        Confirmar();
        throw;
    }
    ++pendientes_;
    if (confirmarLote && LoteLleno())
        Confirmar();
}

}  // namespace ledra
