/*
 * Runs one update script on one database. Ejecutar connects, walks the script with LectorGuion and
 * sends each statement through EjecutarUna in a transaction of its own. A failed statement is
 * written to the incident file and, after a server error, retried once on a new connection from
 * Reconectar. Conectar, Reconectar and EjecutarUna share the connection in bd_, which is null
 * after a failed reconnection. When the walk ends with no interruption, the version is recorded, a
 * closing summary is added to a non-empty incident file, and the connection is closed.
 */
#include "admin/updates/actualizacion_bd.h"

#include <iostream>
#include <thread>

#include "admin/data/datos.h"
#include "admin/updates/incidencias.h"
#include "components/avance_proceso.h"
#include "components/interaccion.h"
#include "platform/db/charset.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/master.h"
#include "platform/db/transaction.h"

namespace ledra {

namespace {

// The wait cursor while a statement runs, taken away on every way out.
class CursorEspera {
  public:
    // The destructor turns the cursor back even when the statement throws. In Ejecutar the object
    // lives for a whole loop pass, so it also covers the retry after reconnecting.
    explicit CursorEspera(Interaccion& ui) : ui_(ui) { ui_.cursorEspera(true); }
    ~CursorEspera() { ui_.cursorEspera(false); }
    CursorEspera(const CursorEspera&) = delete;
    CursorEspera& operator=(const CursorEspera&) = delete;

  private:
    Interaccion& ui_;
};

// Errors after which connecting again is pointless: the password is wrong
// or the file is not there.
bool NoSeResuelveEsperando(const db::Error& e) {
    // Errors raised before reaching the server count here too, so Reconectar gives up on them at
    // the first try.
    return !e.isServerError() || e.hasCode(db::codes::kLogin) || e.hasCode(db::codes::kIoError);
}

}  // namespace

// A relative script path is made absolute against the current directory at the time of the call.
std::string CabeceraIncidencias(const std::filesystem::path& Script) {
    return "Fichero: " + std::filesystem::absolute(Script).string() +
           "  Fecha:" + db::DateTime::now().toString();
}

void EjecutarSentenciaGuion(db::Database& bd, const std::string& sql) {
    // Read committed and no wait: a row or an object another user holds
    // fails the statement at once instead of stopping the run.
    db::Transaction tr(bd, {"read_committed", "rec_version", "nowait"});
    // The text is converted to Windows-1252 only when the database says so; otherwise the bytes go
    // unchanged. Ejecutar treats an error that is not a server error, such as this conversion
    // failing, as one that a retry cannot change.
    const std::string texto = bd.convertsText() ? db::toWindows1252(sql) : sql;
    db::Status status;
    Firebird::IAttachment* att = bd.attachment();
    Firebird::ITransaction* t = tr.handle();
    // Sent as written: no parameter markers are looked for.
    db::guarded([&] {
        // The four null arguments pass no input or output metadata or buffers, so the statement
        // runs with no parameters and returns no row.
        att->execute(&status, t, static_cast<unsigned>(texto.size()), texto.c_str(), bd.dialect(),
                     nullptr, nullptr, nullptr, nullptr);
    });
    // Reached only when execute did not throw; a failed statement is never committed here.
    tr.commit();
}

ActualizacionBaseDatos::ActualizacionBaseDatos(std::string BaseDeDatos, Credenciales credenciales,
                                               std::filesystem::path Script,
                                               OpcionesActualizacion opciones)
    : baseDeDatos_(std::move(BaseDeDatos)),
      credenciales_(std::move(credenciales)),
      script_(std::move(Script)),
      opciones_(std::move(opciones)),
      guion_(AnalizarGuion(script_)) {}

ActualizacionBaseDatos::~ActualizacionBaseDatos() = default;

std::filesystem::path ActualizacionBaseDatos::FicheroDeIncidencias() const {
    return FicheroIncidencias(opciones_.carpetaIncidencias, baseDeDatos_);
}

void ActualizacionBaseDatos::Conectar() {
    // bd_ is replaced only after open succeeds. A failed attempt leaves bd_ as it was, which in
    // Reconectar is null.
    auto bd = std::make_unique<db::Database>(baseDeDatos_, credenciales_.ParametrosConexion());
    bd->open();
    bd_ = std::move(bd);
}

void ActualizacionBaseDatos::Reconectar(ResultadoActualizacion& r, AvanceProceso& avance) {
    // Counted once per call, however many attempts it takes.
    ++r.reconexiones;
    // The new connection opens before the old one closes: while one stays
    // attached the engine keeps the database loaded, and connecting again
    // is cheap. A dead one goes first.
    std::unique_ptr<db::Database> anterior = std::move(bd_);
    // Closes a connection and drops the object even when close fails, so the pointer is always
    // null afterwards. It does nothing on null.
    auto soltar = [](std::unique_ptr<db::Database>& bd) {
        if (!bd)
            return;
        try {
            bd->close();
        } catch (const db::Error& e) {
            // It cannot be detached: the object lets it go, and the server
            // undoes what it held.
            std::cerr << "Conexión cerrada sin respuesta del servidor: " << e.what() << '\n';
        }
        bd.reset();
    };
    // A connection that no longer answers ping is dropped before the first attempt, so a dead link
    // is not kept while waiting.
    if (anterior && !anterior->ping())
        soltar(anterior);
    // The loop sleeps only between failed attempts. With the defaults, 30 attempts and 1000 ms, a
    // server that never comes back is tried 30 times with 29 waits, about 29 s, before the last
    // error is rethrown.
    for (int intento = 1;; ++intento) {
        try {
            Conectar();
            soltar(anterior);
            return;
        } catch (const db::Error& e) {
            // On giving up, both the old and the new connection are gone, so bd_ is null. The
            // final close and the version step check for that.
            if (NoSeResuelveEsperando(e) || intento >= opciones_.intentosReconexion) {
                soltar(anterior);
                throw;
            }
            avance.texto("Se ha perdido la conexión: volviendo a conectar (intento " +
                         std::to_string(intento + 1) + ")...");
            std::this_thread::sleep_for(opciones_.esperaReconexion);
        }
    }
}

void ActualizacionBaseDatos::EjecutarUna(const std::string& sql) {
    EjecutarSentenciaGuion(*bd_, sql);
}

// Error paths set motivoInterrupcion rather than throwing. completa is computed from it, so any
// interruption also stops the version from being recorded.
ResultadoActualizacion ActualizacionBaseDatos::Ejecutar(AvanceProceso& avance, Interaccion& ui) {
    ResultadoActualizacion r;
    r.version = opciones_.version.numero;
    r.motivoVersion = opciones_.version.motivo;
    EscritorIncidencias inc(FicheroDeIncidencias(), CabeceraIncidencias(script_));
    auto interrumpir = [&](const std::string& motivo) {
        r.motivoInterrupcion = motivo;
        inc.Linea("Proceso interrumpido: " + motivo);
    };

    // The total is the step count AnalizarGuion found. Each element then moves the bar by its own
    // pasos, so the bar reaches the end only when every line was read.
    avance.iniciar("Progreso de la actualización", guion_.lineas);
    bool conectado = false;
    try {
        avance.texto("Conectando con la Base de Datos...");
        Conectar();
        conectado = true;
    } catch (const db::Error& e) {
        interrumpir("No se puede conectar con la base de datos " + baseDeDatos_ + ":\n" + e.what());
    }
    if (conectado) {
        avance.texto("Progreso de la actualización");
        try {
            LectorGuion lector(script_, guion_.codificacion);
            ElementoGuion el;
            int numero = 0;
            while (lector.Siguiente(el)) {
                // Steps are taken before the type check, so comments, blank lines and SET TERM
                // markers move the bar even though nothing is sent.
                for (int i = 0; i < el.pasos; ++i)
                    avance.paso();
                if (el.tipo != ElementoGuion::Tipo::Sentencia)
                    continue;
                // Omitted commands count in omitidas but not in sentencias, and they are not
                // numbered for antesDeSentencia.
                if (EsOrdenOmitida(el.texto)) {
                    ++r.omitidas;
                    continue;
                }
                // Checked before each statement is sent. The statement already sent finishes, and
                // no further lines are stepped.
                if (avance.cancelado()) {
                    interrumpir("detenido por el usuario antes de la línea " +
                                std::to_string(el.linea));
                    break;
                }
                ++numero;
                if (antesDeSentencia)
                    antesDeSentencia(numero);
                ++r.sentencias;
                CursorEspera cursor(ui);
                try {
                    EjecutarUna(el.texto);
                    ++r.aplicadas;
                    continue;
                } catch (const db::Error& e) {
                    inc.Anotar(el.texto, e.what());
                    if (!e.isServerError()) {
                        // Refused before reaching the server (a character
                        // Windows-1252 cannot hold): a retry would be the same.
                        ++r.fallidas;
                        continue;
                    }
                    // Any server error leads to a new connection, not only a lost one. For
                    // example, a lock conflict, which fails at once under nowait, is retried on a
                    // fresh connection; perdida only decides the extra note.
                    const bool perdida = EsConexionPerdida(e);
                    try {
                        Reconectar(r, avance);
                    } catch (const db::Error& c) {
                        ++r.fallidas;
                        interrumpir("no se puede volver a conectar con la base de datos " +
                                    baseDeDatos_ + ":\n" + c.what());
                        // The failed statement is counted, and the run ends with completa false,
                        // so no version is recorded.
                        break;
                    }
                    if (perdida)
                        inc.Linea(
                            "Se había perdido la conexión con la base de datos: se ha "
                            "vuelto a conectar.");
                }
                // Reached only after a server error and a successful reconnection. A second
                // failure adds just the line below; the server's message was written only for the
                // first attempt.
                try {
                    EjecutarUna(el.texto);
                    ++r.aplicadas;
                    ++r.recuperadas;
                    inc.Linea("Segundo intento, tras volver a conectar: aplicada.");
                } catch (const db::Error& e) {
                    ++r.fallidas;
                    inc.Linea("Segundo intento, tras volver a conectar: falló de nuevo.");
                }
            }
            // Also stays false when ErrorGuion is thrown partway through reading, since that jumps
            // past this line.
            r.completa = r.motivoInterrupcion.empty();
        } catch (const ErrorGuion& e) {
            interrumpir(e.what());
        }
    }

    // The version is recorded even when some statements failed. The connection is reopened if a
    // reconnection failure left none, and any exception only fills motivoVersion.
    if (r.completa) {
        try {
            if (!bd_ || !bd_->isOpen())
                Conectar();
            GrabarDatosVersion(*bd_, script_, r.version);
            r.versionGrabada = true;
        } catch (const std::exception& e) {
            r.motivoVersion = std::string("no se ha podido registrar en BDL7: ") + e.what();
            inc.Linea(
                "Proceso interrumpido: no se ha registrado la actualización en la tabla "
                "de versiones:\n" +
                std::string(e.what()));
        }
    }
    // The summary is added only to an incident file that already has content. ficheroIncidencias
    // is filled on the same condition.
    if (inc.Escrito())
        inc.Linea(
            "Fin: " + std::to_string(r.sentencias) + " sentencias, " + std::to_string(r.aplicadas) +
            " aplicadas, " + std::to_string(r.fallidas) + " con errores." +
            (r.versionGrabada ? " Registrada con la versión " + std::to_string(r.version) + "."
                              : " No se ha registrado la versión."));
    if (inc.Escrito())
        r.ficheroIncidencias = inc.Fichero();
    r.errorIncidencias = inc.Error();
    if (bd_) {
        try {
            bd_->close();
        } catch (const db::Error& e) {
            std::cerr << "Conexión cerrada sin respuesta del servidor: " << e.what() << '\n';
        }
    }
    // Reached on every path, including a failed first connection.
    avance.terminar();
    return r;
}

}  // namespace ledra
