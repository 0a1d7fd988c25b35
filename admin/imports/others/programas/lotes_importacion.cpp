/*
 * Gives importers one write path over the connection's transaction. Statements are cached by SQL
 * text in sentencias_, which owns them until destruction; the savepoint statements come from the
 * same cache. pendientes_ counts rows since the last commit, and Confirmar commits and resets it.
 * Asiento opens an entry savepoint that Registro rolls back to on failure. Anotar counts set-aside
 * rows and sends each line to a per-source log, or to sinLog_. Reiniciar starts a run, and Asiento
 * must come before an entry's rows.
 */
#include "admin/imports/others/programas/lotes_importacion.h"

#include <algorithm>
#include <stdexcept>

#include "admin/data/conexion_contabilidad.h"
#include "components/avance_proceso.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "platform/readers/dbase/dbase_table.h"

namespace ledra {

LotesImportacion::LotesImportacion(ConexionContabilidad& conexion, AvanceProceso& avance,
                                   const PoliticaConfirmacion& politica)
    : conexion_(conexion), avance_(avance), politica_(politica) {}

LotesImportacion::~LotesImportacion() = default;

db::Statement& LotesImportacion::Sentencia(const std::string& sql) {
    // A linear search on the exact text. References stay valid as the vector grows, since each
    // Statement lives behind its own unique_ptr.
    for (auto& s : sentencias_)
        if (s->sql() == sql)
            return *s;
    sentencias_.push_back(
        std::make_unique<db::Statement>(conexion_.BD(), conexion_.Transaccion(), sql));
    sentencias_.back()->prepare();
    return *sentencias_.back();
}

std::int64_t LotesImportacion::SiguienteContadorLibroIva() {
    // The next number is computed inside the current transaction. An empty series gives 1.
    db::Statement& c =
        Sentencia("SELECT COALESCE(MAX(CONTADOR_LIVA), 0) + 1 FROM LIBROIVA WHERE TIPOX_LIVA = 0");
    c.openCursor();
    c.fetch();
    const std::int64_t n = c.value(0u).asInt();
    c.closeCursor();
    return n;
}

void LotesImportacion::Confirmar() {
    // Counters are reset even with no active transaction. A commit ends any entry savepoint, so
    // enAsiento_ is cleared too.
    if (conexion_.Transaccion().active())
        conexion_.Transaccion().commit();
    pendientes_ = 0;
    enAsiento_ = false;
}

void LotesImportacion::Asiento() {
    // When every record is committed on its own, entries get no savepoint.
    if (politica_.ConfirmarCadaRegistro)
        return;
    // A full batch is committed before the savepoint, so an entry never spans two commits.
    if (LoteLleno())
        Confirmar();
    if (!puntoAsiento_) {
        puntoAsiento_ = &Sentencia("SAVEPOINT IMPORTACION_ASIENTO");
        volverAlAsiento_ = &Sentencia("ROLLBACK TO SAVEPOINT IMPORTACION_ASIENTO");
    }
    puntoAsiento_->execute();
    enAsiento_ = true;
    asientoApartado_ = false;
}

void LotesImportacion::VolverAlAsiento() {
    volverAlAsiento_->execute();
}

void LotesImportacion::ApartarAsiento() {
    // Inside an entry the rows already written go too, and those that
    // follow are not written: the books keep whole entries only.
    if (enAsiento_ && !asientoApartado_) {
        VolverAlAsiento();
        asientoApartado_ = true;
    }
}

bool LotesImportacion::LoteLleno() const {
    // A RegistrosPorLote of 0 or less still commits after each row.
    return pendientes_ >= std::max(1, politica_.RegistrosPorLote);
}

bool LotesImportacion::Parar() {
    // Once set, the flag stays until Reiniciar, and cancellation is no longer polled.
    if (!detenido_ && avance_.cancelado())
        detenido_ = true;
    return detenido_;
}

void LotesImportacion::Reiniciar() {
    pendientes_ = 0;
    detenido_ = false;
    // Open logs are dropped. Prepared statements are kept for the next run.
    origen_.clear();
    registro_ = 0;
    apartados_ = 0;
    logs_.clear();
    sinLog_.clear();
    enAsiento_ = false;
    asientoApartado_ = false;
}

void LotesImportacion::Origen(std::filesystem::path fichero, std::uint64_t registro) {
    origen_ = std::move(fichero);
    registro_ = registro;
}

bool LotesImportacion::Apartar(const readers::DbfTable& tabla, const int* columnas, int n) {
    Origen(tabla.file(), tabla.recordNumber());
    for (int i = 0; i < n; ++i) {
        // Negative column numbers are skipped. Only the first offending column is reported, and it
        // returns true although nothing was written.
        if (columnas[i] < 0)
            continue;
        // Only text can hold such a character: numbers, dates and logicals
        // are read (and their errors found) by the importer.
        const char tipo = tabla.fields()[static_cast<std::size_t>(columnas[i])].type;
        if (tipo != 'C' && tipo != 'M' && tipo != 'V')
            continue;
        const std::string_view fuera = db::firstUnstorableCharacter(tabla.text(columnas[i]));
        if (fuera.empty())
            continue;
        ApartarAsiento();
        Anotar("El campo " + tabla.fields()[static_cast<std::size_t>(columnas[i])].name +
               " tiene el carácter " + db::describeCharacter(fuera) +
               ", que la base de datos no puede guardar" +
               (enAsiento_ ? "; se aparta su asiento entero" : ""));
        return true;
    }
    return false;
}

void LotesImportacion::Anotar(const std::string& motivo) {
    ++apartados_;
    std::string linea = "Registro no importado";
    // The line names the source file and record only when Origen was set.
    if (!origen_.empty())
        linea += ": " + origen_.filename().string() + ", registro " + std::to_string(registro_);
    linea += " / Motivo: " + motivo;
    if (!origen_.empty()) {
        // "CLIENTES.DBF" logs to "CLIENTES.DBF.log". One writer per log path is opened on first
        // use.
        const std::filesystem::path log(origen_.string() + ".log");
        auto& r = logs_[log];
        if (!r)
            r = std::make_unique<RegistroErrores>(log, false);
        try {
            r->Escribir(linea);
            return;
        } catch (const std::runtime_error&) {
            // A source folder that cannot be written to (a read-only
            // share): the line goes in the message at the end.
        }
    }
    sinLog_.push_back(std::move(linea));
}

std::string LotesImportacion::AvisoApartados() const {
    std::string ficheros;
    for (const auto& [log, r] : logs_)
        if (r->Lineas() > 0)
            ficheros += (ficheros.empty() ? "" : ", ") + log.string();
    std::string aviso =
        std::to_string(apartados_) +
        (apartados_ == 1 ? " registro no se ha importado porque tiene"
                         : " registros no se han importado porque tienen") +
        " caracteres que la base de datos no puede guardar" +
        (ficheros.empty() ? std::string(".") : "; se detallan en " + ficheros + ".");
    constexpr std::size_t kMostrados = 10;
    // At most ten lines without a log are listed. With 13, ten are shown and "(y 3 más)" is added.
    for (std::size_t i = 0; i < sinLog_.size() && i < kMostrados; ++i)
        aviso += "\n" + sinLog_[i];
    if (sinLog_.size() > kMostrados)
        aviso += "\n(y " + std::to_string(sinLog_.size() - kMostrados) + " más)";
    return aviso;
}

void LotesImportacion::CommitRetaining() {
    conexion_.Transaccion().commitRetaining();
}

void LotesImportacion::RollbackRetaining() {
    conexion_.Transaccion().rollbackRetaining();
}

void LotesImportacion::PuntoGuardado() {
    // Prepared on first use, then reused for every row.
    if (!puntoGuardado_) {
        puntoGuardado_ = &Sentencia("SAVEPOINT IMPORTACION_REG");
        volverAlPunto_ = &Sentencia("ROLLBACK TO SAVEPOINT IMPORTACION_REG");
    }
    puntoGuardado_->execute();
}

void LotesImportacion::VolverAlPunto() {
    volverAlPunto_->execute();
}

}  // namespace ledra
