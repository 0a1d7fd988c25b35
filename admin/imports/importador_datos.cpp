/*
 * Drives the import of one text export file into the accounting database: it reads records, hands
 * each to the importer's ImportarRegistro and commits in batches. Writes go through Escritura,
 * which prepares one statement per distinct SQL text for the whole run. Without per-record
 * confirmation, savepoints fence one record and one entry, and records sharing a ClaveAsiento form
 * an entry that is kept or rejected whole, with batches committed only between entries. Rejections
 * are counted, logged and optionally put to the user, and the counts come back in a
 * ResultadoFichero.
 */
#include "admin/imports/importador_datos.h"

#include "admin/data/conexion_contabilidad.h"
#include "admin/imports/escritura_filas.h"
#include "admin/imports/registro_errores.h"
#include "components/avance_proceso.h"
#include "components/interaccion.h"
#include "platform/db/error.h"
#include "platform/readers/text_exports/text_export_reader.h"

namespace ledra {

namespace {

// How often the display hears of the loop: a progress step, a repaint and
// a look at the user's input every so many records.
constexpr int kRegistrosPorAviso = 64;

// Returned by reference for a field number out of range, so it has to outlive every call.
const std::string kVacio;

// Splits a system time point into calendar fields: floor gives the day, even before the epoch, and
// the remainder the hours, minutes and seconds.
db::DateTime aDateTime(std::chrono::sys_seconds t) {
    auto dias = std::chrono::floor<std::chrono::days>(t);
    std::chrono::year_month_day ymd(dias);
    std::chrono::hh_mm_ss hms(t - dias);
    db::DateTime d;
    d.year = static_cast<int>(ymd.year());
    d.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    d.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    d.hour = static_cast<int>(hms.hours().count());
    d.minute = static_cast<int>(hms.minutes().count());
    d.second = static_cast<int>(hms.seconds().count());
    return d;
}

std::string nombreCampo(int n) {
    return "campo " + std::to_string(n);
}

}  // namespace

TImportadorDatos::TImportadorDatos(ContextoImportacion& contexto) : ctx_(contexto) {}

TImportadorDatos::~TImportadorDatos() = default;

db::Database& TImportadorDatos::BD() const {
    return ctx_.Conexion.BD();
}
db::Transaction& TImportadorDatos::TR() const {
    return ctx_.Conexion.Transaccion();
}

// Each call prepares a new statement and keeps it in sentencias_, so the reference returned stays
// valid while the importer lives.
db::Statement& TImportadorDatos::Sentencia(std::string sql) {
    sentencias_.push_back(std::make_unique<db::Statement>(BD(), TR(), std::move(sql)));
    sentencias_.back()->prepare();
    return *sentencias_.back();
}

// Linear search by exact text: the first request for an SQL prepares it, and later ones reuse that
// statement with new parameters.
db::Statement& TImportadorDatos::Escritura(const std::string& sql) {
    for (auto& [texto, sentencia] : escrituras_)
        if (texto == sql)
            return *sentencia;
    db::Statement& s = Sentencia(sql);
    escrituras_.emplace_back(sql, &s);
    return s;
}

std::int64_t TImportadorDatos::InsertarFila(const std::string& tabla, const std::string& clave,
                                            const std::string& generador, const Fila& fila) {
    return InsertarFilaTabla(
        [this](const std::string& sql) -> db::Statement& { return Escritura(sql); }, tabla, clave,
        generador, fila);
}

void TImportadorDatos::ActualizarFila(const std::string& tabla, const std::string& clave,
                                      std::int64_t id, const Fila& fila) {
    ActualizarFilaTabla([this](const std::string& sql) -> db::Statement& { return Escritura(sql); },
                        tabla, clave, id, fila);
}

void TImportadorDatos::AgregarCampo(std::string NombreCampo, int TipoCampo, bool TipoEspecial) {
    campos_.push_back({std::move(NombreCampo), TipoCampo, TipoEspecial});
}

// Field numbers start at 1; zero, negative or past the record's end give an empty text instead of
// throwing, so a short line reads as blank trailing fields.
const std::string& TImportadorDatos::Campo(int n) const {
    if (n < 1 || static_cast<std::size_t>(n) > registro_.size())
        return kVacio;
    return registro_[static_cast<std::size_t>(n - 1)];
}

// The SiEs readers return nullopt when the text does not parse under the regional settings;
// Entero, Decimal and Fecha throw a message naming the field and its text instead.
std::optional<std::int64_t> TImportadorDatos::EnteroSiEs(int n) const {
    return ctx_.Regional.parseInteger(Campo(n));
}

std::optional<double> TImportadorDatos::DecimalSiEs(int n) const {
    return ctx_.Regional.parseDecimal(Campo(n));
}

std::optional<db::DateTime> TImportadorDatos::FechaSiEs(int n) const {
    auto t = ctx_.Regional.parseDateTime(Campo(n));
    if (!t)
        return std::nullopt;
    return aDateTime(*t);
}

std::int64_t TImportadorDatos::Entero(int n) const {
    if (auto v = EnteroSiEs(n))
        return *v;
    throw std::runtime_error("El " + nombreCampo(n) + " (\"" + Campo(n) +
                             "\") no es un número entero");
}

double TImportadorDatos::Decimal(int n) const {
    if (auto v = DecimalSiEs(n))
        return *v;
    throw std::runtime_error("El " + nombreCampo(n) + " (\"" + Campo(n) + "\") no es un número");
}

db::DateTime TImportadorDatos::Fecha(int n) const {
    if (auto v = FechaSiEs(n))
        return *v;
    throw std::runtime_error("El " + nombreCampo(n) + " (\"" + Campo(n) + "\") no es una fecha");
}

// Maps fields to columns by position, and fields past the last declared one are an error. Fillers
// and special fields are left to ImportarRegistro. An empty integer or date writes nothing, an
// unparsable integer writes 0, an unparsable date writes NULL, and a decimal is always written,
// with 0 when it does not parse.
TImportadorDatos::Fila TImportadorDatos::ImportarCamposNormales() const {
    if (registro_.size() > campos_.size())
        throw std::runtime_error("La línea tiene " + std::to_string(registro_.size()) +
                                 " campos y el fichero sólo tiene " +
                                 std::to_string(campos_.size()));
    Fila fila;
    for (std::size_t i = 0; i < registro_.size(); ++i) {
        const TCampo& c = campos_[i];
        if (c.EsRelleno() || c.Especial)
            continue;
        const std::string& v = registro_[i];
        switch (c.Tipo) {
            case 1:
                if (!v.empty())
                    fila.emplace_back(c.Nombre,
                                      db::Value(ctx_.Regional.parseInteger(v).value_or(0)));
                break;
            case 2:
                fila.emplace_back(c.Nombre, db::Value(ctx_.Regional.parseDecimal(v).value_or(0.0)));
                break;
            case 3:
            case 5:
            case 6:
                fila.emplace_back(c.Nombre, db::Value(v));
                break;
            case 4:
                if (!v.empty()) {
                    auto t = ctx_.Regional.parseDateTime(v);
                    fila.emplace_back(c.Nombre, t ? db::Value(aDateTime(*t)) : db::Value());
                }
                break;
            default:
                fila.emplace_back(c.Nombre, db::Value());
                break;
        }
    }
    return fila;
}

void TImportadorDatos::Guardar() {
    // Commits only when a transaction is active, so it can be called at any batch edge.
    if (TR().active())
        TR().commit();
}

void TImportadorDatos::Rechazar(const std::string& motivo, const TextosRechazo& textos,
                                RegistroErrores& log, const std::string& fichero,
                                ResultadoFichero& r) {
    // Every rejection is counted and logged; the user is asked only when the context asks for it
    // and no earlier answer chose to log without asking, and Cancelar stops the file after this
    // line is logged.
    ++r.Rechazados;
    RespuestaRechazo respuesta = RespuestaRechazo::Aceptar;
    if (ctx_.PreguntarRechazos && !anotarSinPreguntar_)
        respuesta = ctx_.Ui.AvisoRegistroRechazado(textos.Titulo, textos.Corto, motivo);
    log.Escribir(textos.Largo + " / Motivo: " + motivo + " / " + fichero + ", línea " +
                 std::to_string(linea_));
    if (respuesta == RespuestaRechazo::AnotarSinPreguntar)
        anotarSinPreguntar_ = true;
    if (respuesta == RespuestaRechazo::Cancelar) {
        log.Escribir("Importación de " + fichero + " detenida por el usuario en la línea " +
                     std::to_string(linea_));
        r.Detenido = true;
    }
}

ResultadoFichero TImportadorDatos::ImportarFichero(
    const std::filesystem::path& NombreFicheroAImportar, RegistroErrores& log) {
    ResultadoFichero r;
    const std::string fichero = NombreFicheroAImportar.filename().string();
    readers::TextExportReader lector(NombreFicheroAImportar);
    // With ConfirmarCadaRegistro each good record is committed on its own; otherwise records are
    // committed in batches of at least one, even if the policy gives zero or less.
    const bool cadaRegistro = ctx_.Politica.ConfirmarCadaRegistro;
    const int lote = std::max(1, ctx_.Politica.RegistrosPorLote);
    if (!cadaRegistro) {
        // Created only in batch mode; entries are tracked only in that mode too, so no path below
        // runs these statements when each record is committed.
        puntoGuardado_ = std::make_unique<db::Statement>(BD(), TR(), "SAVEPOINT IMPORTACION_REG");
        volverAlPunto_ =
            std::make_unique<db::Statement>(BD(), TR(), "ROLLBACK TO SAVEPOINT IMPORTACION_REG");
        puntoAsiento_ =
            std::make_unique<db::Statement>(BD(), TR(), "SAVEPOINT IMPORTACION_ASIENTO");
        volverAlAsiento_ = std::make_unique<db::Statement>(
            BD(), TR(), "ROLLBACK TO SAVEPOINT IMPORTACION_ASIENTO");
    }

    // Whatever Iniciar writes is committed before the first record is read.
    Iniciar();
    Guardar();

    AvanceProceso& avance = ctx_.Avance;
    int pendientes = 0;
    int porcentaje = 0;
    // The entry open (none before the first record that names one), whether
    // it was rejected, and how many of its lines were written.
    std::optional<std::string> asiento;
    bool asientoRechazado = false;
    std::int64_t lineasAsiento = 0;
    // The line of a line that could not be read, until the next good one:
    // it may have been the first line of the entry that begins there.
    std::uint64_t ilegible = 0;
    // Undoes the open entry; the text that tells it, for the log.
    auto deshacerAsiento = [&]() -> std::string {
        volverAlAsiento_->execute();
        RegistroDeshecho();
        asientoRechazado = true;
        r.Importados -= lineasAsiento;
        r.Rechazados += lineasAsiento;
        std::string t = "; se rechaza el asiento " + *asiento + " entero";
        if (lineasAsiento == 1)
            t += " (se deshace su línea anterior)";
        else if (lineasAsiento > 1)
            t += " (se deshacen sus " + std::to_string(lineasAsiento) + " líneas anteriores)";
        lineasAsiento = 0;
        return t;
    };
    readers::TextRecord rec;
    try {
        while (!r.Detenido) {
            // Inside entries the stop is looked at when the next one begins.
            if (!asiento && avance.cancelado()) {
                r.Detenido = true;
                break;
            }
            if (!lector.next(rec))
                break;
            ++r.Leidos;
            linea_ = rec.line;
            // Every 64 records the bar advances one step per percent of bytes read, catching up
            // when several have passed: from 40 to 43 percent gives three steps; an empty size
            // skips the division.
            if (r.Leidos % kRegistrosPorAviso == 0 && lector.size() > 0) {
                int ahora = static_cast<int>(lector.bytesRead() * 100 / lector.size());
                for (; porcentaje < ahora; ++porcentaje)
                    avance.paso();
            }
            if (!rec.error.empty()) {
                // The previous record's fields and text are cleared so nothing of them is taken
                // for this line.
                registro_.clear();
                texto_.clear();
                TextosRechazo t;
                t.Corto = fichero + ", línea " + std::to_string(rec.line);
                t.Largo = "Error en la lectura de " + fichero;
                // A line that cannot be read is taken as a line of the entry
                // being read: the entry would not balance without it.
                std::string motivo = rec.error;
                if (asiento && !asientoRechazado && !cadaRegistro)
                    motivo += deshacerAsiento();
                // Kept so that the entry starting on the next readable line is rejected as well.
                ilegible = rec.line;
                Guardar();
                pendientes = 0;
                Rechazar(motivo, t, log, fichero, r);
                continue;
            }
            registro_ = std::move(rec.fields);
            texto_ = std::move(rec.text);
            // Shown on the first record of each group of 64, and never during a total import.
            if (!ctx_.ImportacionTotal && r.Leidos % kRegistrosPorAviso == 1) {
                std::string texto = TextoRegistro();
                if (!texto.empty())
                    avance.texto(texto);
            }
            // In per-record mode there are no entries, so every record stands alone.
            const std::optional<std::string> clave = cadaRegistro ? std::nullopt : ClaveAsiento();
            if (clave && clave != asiento) {
                // Between two entries: the only place where a batch ends or a
                // stop takes effect.
                if (asiento && avance.cancelado()) {
                    --r.Leidos;
                    r.Detenido = true;
                    break;
                }
                // A batch is committed only as a new entry begins, so no entry is split across
                // commits.
                if (pendientes >= lote) {
                    Guardar();
                    pendientes = 0;
                }
                // The entry's savepoint; each of its lines sets the record savepoint inside it.
                puntoAsiento_->execute();
                asiento = clave;
                asientoRechazado = false;
                lineasAsiento = 0;
                if (ilegible > 0) {
                    // The entry that begins after an unreadable line may
                    // have lost its first line there: not kept either.
                    const std::string motivo = "sigue a la línea " + std::to_string(ilegible) +
                                               ", que no se ha podido leer y puede ser suya" +
                                               deshacerAsiento();
                    ilegible = 0;
                    Guardar();
                    pendientes = 0;
                    Rechazar(motivo, Rechazo(), log, fichero, r);
                    continue;
                }
            } else if (clave && asientoRechazado) {
                // The unreadable line is past, so it must not be blamed on a later entry.
                ilegible = 0;
                ++r.Rechazados;  // a line of an entry already rejected and logged
                continue;
            }
            ilegible = 0;
            std::string motivo;
            bool escrito = false;
            // A record with more fields than declared is rejected before anything is written, so
            // there is nothing to undo for it.
            if (registro_.size() > campos_.size()) {
                motivo = "La línea tiene " + std::to_string(registro_.size()) +
                         " campos y el fichero sólo tiene " + std::to_string(campos_.size());
            } else {
                try {
                    if (!cadaRegistro)
                        puntoGuardado_->execute();
                    escrito = true;
                    // Warnings from ImportarRegistro do not reject the record: the record counts
                    // once in Avisos and each warning gets its own log line.
                    avisos_.clear();
                    ImportarRegistro();
                    ++r.Importados;
                    if (!avisos_.empty()) {
                        ++r.Avisos;
                        const std::string largo = Rechazo().Largo;
                        for (const auto& a : avisos_)
                            log.Escribir(largo + " / Aviso: " + a + " / " + fichero + ", línea " +
                                         std::to_string(linea_));
                        avisos_.clear();
                    }
                    if (clave)
                        ++lineasAsiento;
                    if (cadaRegistro) {
                        // Commits this record while keeping the same transaction open for the
                        // next.
                        TR().commitRetaining();
                    } else if (++pendientes >= lote && !clave) {
                        Guardar();
                        pendientes = 0;
                    }
                    continue;
                } catch (const std::exception& e) {
                    motivo = e.what();
                }
            }
            // Only this record's writes go (with entries, its whole entry's);
            // the batch before it stays and is committed now, so that nothing
            // already read waits on the user's answer uncommitted.
            if (clave) {
                motivo += deshacerAsiento();
            } else if (escrito) {
                if (!cadaRegistro)
                    volverAlPunto_->execute();
                RegistroDeshecho();
            }
            Guardar();
            pendientes = 0;
            Rechazar(motivo, Rechazo(), log, fichero, r);
        }
    } catch (...) {
        // The file cannot be read on, or the database failed: whatever the
        // caller commits, the entry in hand is not part of it.
        if (asiento && !asientoRechazado && !cadaRegistro) {
            try {
                volverAlAsiento_->execute();
            } catch (...) {
                // The connection itself has failed: the caller's commit
                // fails too and is reported, so nothing of the entry is
                // kept; the first error is the one that goes up.
            }
        }
        throw;
    }
    // Bytes after the last line end are never imported; rec.line still holds the number of the
    // last record read.
    r.BytesSinFinDeLinea = lector.trailingBytes();
    if (r.BytesSinFinDeLinea > 0 && !r.Detenido) {
        std::string texto = "El fichero " + fichero + " termina con " +
                            std::to_string(r.BytesSinFinDeLinea) +
                            " caracteres sin fin de línea (línea " + std::to_string(rec.line) +
                            "): no se han importado";
        // The cut text may be a line of the last entry read: that entry is
        // not kept either.
        if (asiento && !asientoRechazado && !cadaRegistro) {
            // The count is taken before deshacerAsiento resets it to zero.
            const std::int64_t lineas = lineasAsiento;
            deshacerAsiento();
            texto += "; tampoco el asiento " + *asiento + " que corta (" + std::to_string(lineas) +
                     (lineas == 1 ? " línea)" : " líneas)");
        }
        log.Escribir(texto);
    }
    // Commits what remains, lets Terminar do its closing writes, then commits those too.
    Guardar();
    Terminar();
    Guardar();
    return r;
}

// Tries the caller's commit after an import error; if that fails too, the text returned adds that
// the work since the last commit was lost, with the second message, and the first error always
// stays first.
std::string ConfirmarTrasError(const std::string& error, const std::function<void()>& confirmar) {
    try {
        confirmar();
    } catch (const std::exception& e) {
        return error +
               ". Además, no se ha podido guardar lo importado desde la última confirmación, que "
               "se ha perdido: " +
               e.what();
    }
    return error;
}

// The key of the first row the query finds, or 0 when it finds none; the cursor is closed before
// returning.
int LeerIDSYSDBA(db::Database& bd, db::Transaction& tr) {
    db::Statement q(bd, tr, "SELECT IDUSUARIOS_USU FROM USUARIOS WHERE USUARIO_USU = \"SYSDBA\"");
    q.openCursor();
    int id = 0;
    if (q.fetch())
        id = static_cast<int>(q.value(0u).asInt());
    q.closeCursor();
    return id;
}

}  // namespace ledra
