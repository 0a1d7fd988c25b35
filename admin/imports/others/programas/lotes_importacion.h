#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "admin/imports/importador_datos.h"

namespace ledra {

namespace db {
class Statement;
}
class AvanceProceso;
class ConexionContabilidad;

// How the importers of other programs' databases write: each row under a
// savepoint of its own, the transaction committed every
// Politica.RegistrosPorLote rows (or where the importer says a batch may
// end), the row in hand undone on an error with what came before
// committed, and a stop by the user remembered until the next run. Also
// keeps the statements of a run prepared once.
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
    // A new run: nothing pending, not stopped.
    void Reiniciar();

  private:
    void CommitRetaining();
    void PuntoGuardado();
    void VolverAlPunto();
    void VolverAlAsiento();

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
    bool enAsiento_ = false;
};

template <class F>
void LotesImportacion::Registro(F&& escribir, bool confirmarLote) {
    if (politica_.ConfirmarCadaRegistro) {
        escribir();
        CommitRetaining();
        return;
    }
    PuntoGuardado();
    try {
        escribir();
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
