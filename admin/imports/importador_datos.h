#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "admin/imports/campo.h"
#include "platform/db/statement.h"
#include "platform/db/value.h"
#include "platform/readers/text_exports/regional_settings.h"

namespace ledra {

class AvanceProceso;
class ConexionContabilidad;
class Interaccion;
class RegistroErrores;

// When the work of an import is committed. Each record is written under a
// savepoint of its own, so a record that fails is undone alone; the
// transaction is committed every RegistrosPorLote records, after every
// rejected record, when the user stops and at the end. A process killed
// halfway thus loses at most the records since the last commit, and
// importing the files again completes them (the importers match the rows
// already there).
struct PoliticaConfirmacion {
    int RegistrosPorLote = 2000;
    // The old way, kept to measure it: no savepoint, a commit-retaining
    // after every record.
    bool ConfirmarCadaRegistro = false;
};

// What the importers of one run share.
struct ContextoImportacion {
    ContextoImportacion(ConexionContabilidad& conexion, Interaccion& ui, AvanceProceso& avance)
        : Conexion(conexion), Ui(ui), Avance(avance) {}

    ConexionContabilidad& Conexion;
    Interaccion& Ui;
    AvanceProceso& Avance;
    // IDUSUARIOS_USU of SYSDBA in the accounting database: the creating
    // user of every imported row that has one.
    int IDSYSDBA = 0;
    // True during the all-in-one import: the progress label is not
    // rewritten per record and the logs go to "ErroresTotal.log".
    bool ImportacionTotal = false;
    readers::RegionalSettings Regional = readers::RegionalSettings::spain();
    PoliticaConfirmacion Politica;
    // False: rejected records go to the log without a dialog (the
    // unattended mode).
    bool PreguntarRechazos = true;
};

// The texts of a rejected record: the dialog's caption and short text, and
// the long text that becomes its line in the log.
struct TextosRechazo {
    std::string Titulo = "Error en el traspaso";
    std::string Corto;
    std::string Largo;
};

// The user refused to go on (the journal's renumbering question).
class ProcesoAbortado : public std::runtime_error {
  public:
    ProcesoAbortado() : std::runtime_error("Proceso Abortado por el Usuario") {}
};

// What the import of one file did.
struct ResultadoFichero {
    std::int64_t Leidos = 0;      // records read (good or bad)
    std::int64_t Importados = 0;  // records written
    std::int64_t Rechazados = 0;  // records in the log, and the other lines of their entries
    std::int64_t Avisos = 0;      // records written with a note in the log
    bool Detenido = false;        // the user stopped it
    // Bytes after the last line end, not imported (a cut file).
    std::uint64_t BytesSinFinDeLinea = 0;
};

// The base of every importer of a text export: the declared fields, the
// current record and the reading of a whole file under the commit policy.
// A concrete importer declares its fields in its constructor, prepares its
// statements in Iniciar and writes one record in ImportarRegistro; any
// exception there rejects the record, whose texts come from Rechazo.
class TImportadorDatos {
  public:
    using Fila = std::vector<std::pair<std::string, db::Value>>;

    explicit TImportadorDatos(ContextoImportacion& contexto);
    virtual ~TImportadorDatos();
    TImportadorDatos(const TImportadorDatos&) = delete;
    TImportadorDatos& operator=(const TImportadorDatos&) = delete;

    // Reads the whole file into the accounting database. Errors of a record
    // go to log (and to the dialog, when the context asks); errors of the
    // file itself (missing, unreadable) and ProcesoAbortado reach the
    // caller, after what was written has been committed.
    ResultadoFichero ImportarFichero(const std::filesystem::path& NombreFicheroAImportar,
                                     RegistroErrores& log);

    void AgregarCampo(std::string NombreCampo, int TipoCampo, bool TipoEspecial = false);
    const std::vector<TCampo>& RegistroN7SQL() const { return campos_; }
    const std::vector<std::string>& RegistroN7() const { return registro_; }
    const std::string& CamposN7() const { return texto_; }
    // Line of the file of the record in hand.
    std::uint64_t Linea() const { return linea_; }

    // The generic mapping of the record onto its declared columns: the
    // columns to write, with their values. A record with more values than
    // declared fields is an error.
    Fila ImportarCamposNormales() const;

  protected:
    // Once, before the first record: prepare statements, ask questions.
    // May throw ProcesoAbortado.
    virtual void Iniciar() {}
    // Writes the record in hand.
    virtual void ImportarRegistro() = 0;
    // The texts that report the record in hand.
    virtual TextosRechazo Rechazo() const = 0;
    // The writes of the record in hand were undone: forget whatever was
    // kept about rows it created.
    virtual void RegistroDeshecho() {}
    // After the last record (also after a stop): counters and the like.
    virtual void Terminar() {}
    // The progress text of the record in hand, empty for none.
    virtual std::string TextoRegistro() const { return {}; }
    // The journal entry the record in hand belongs to; none for files whose
    // records stand alone. With entries, the entry is the unit: a batch is
    // committed and a stop takes effect only between entries, a record that
    // fails (or a line that cannot be read) rejects its whole entry, and an
    // entry cut by the end of a cut file is not kept.
    virtual std::optional<std::string> ClaveAsiento() const { return std::nullopt; }

    // Field n of the record (1 for the first); empty when the record is
    // shorter.
    const std::string& Campo(int n) const;
    // Field n read with the regional settings; a missing or unreadable
    // field throws an error that names it.
    std::int64_t Entero(int n) const;
    double Decimal(int n) const;
    db::DateTime Fecha(int n) const;
    std::optional<std::int64_t> EnteroSiEs(int n) const;
    std::optional<double> DecimalSiEs(int n) const;
    std::optional<db::DateTime> FechaSiEs(int n) const;

    // A note about the record in hand, which is written all the same (a
    // value left out): one line in the log once the record is in.
    void Aviso(std::string texto) { avisos_.push_back(std::move(texto)); }

    ContextoImportacion& Contexto() const { return ctx_; }
    db::Database& BD() const;
    db::Transaction& TR() const;
    // A statement on the import's connection and transaction, owned by the
    // importer and kept prepared for the whole file.
    db::Statement& Sentencia(std::string sql);
    // Inserts fila into tabla with the key from generador, stepped inside
    // the statement, and returns that key (RETURNING: the insert itself
    // says which key it took, whoever else inserts at the same time).
    std::int64_t InsertarFila(const std::string& tabla, const std::string& clave,
                              const std::string& generador, const Fila& fila);
    // Updates the columns of fila in the row of tabla whose clave is id.
    void ActualizarFila(const std::string& tabla, const std::string& clave, std::int64_t id,
                        const Fila& fila);

  private:
    db::Statement& Escritura(const std::string& sql);
    void Guardar();
    void Rechazar(const std::string& motivo, const TextosRechazo& textos, RegistroErrores& log,
                  const std::string& fichero, ResultadoFichero& r);

    ContextoImportacion& ctx_;
    std::vector<TCampo> campos_;
    std::vector<std::string> registro_;
    std::string texto_;
    std::uint64_t linea_ = 0;
    std::vector<std::unique_ptr<db::Statement>> sentencias_;
    // Insert and update statements of InsertarFila and ActualizarFila, by
    // their text.
    std::vector<std::pair<std::string, db::Statement*>> escrituras_;
    std::unique_ptr<db::Statement> puntoGuardado_;
    std::unique_ptr<db::Statement> volverAlPunto_;
    std::unique_ptr<db::Statement> puntoAsiento_;
    std::unique_ptr<db::Statement> volverAlAsiento_;
    bool anotarSinPreguntar_ = false;
    std::vector<std::string> avisos_;
};

// Commits what an import did before an error and returns the error's text;
// when that commit fails too, the text says so (what was done since the
// last commit is lost) rather than let the user think it was kept.
std::string ConfirmarTrasError(const std::string& error, const std::function<void()>& confirmar);

// The key of the USUARIOS row of SYSDBA in the accounting database; 0 when
// there is none.
int LeerIDSYSDBA(db::Database& bd, db::Transaction& tr);

}  // namespace ledra
