#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "admin/data/credenciales.h"
#include "admin/updates/guion_sql.h"
#include "admin/updates/version_bd.h"

namespace ledra {

class AvanceProceso;
class Interaccion;

namespace db {
class Database;
}

// How a run is set up besides the database and the script.
struct OpcionesActualizacion {
    // Where the incident file goes (CarpetaIncidencias).
    std::filesystem::path carpetaIncidencias;
    // The version the script is recorded under (LeerVersionPrograma).
    VersionPrograma version;
    // After a lost connection: how many times, and how far apart, a new
    // connection is tried before the run is given up.
    int intentosReconexion = 30;
    std::chrono::milliseconds esperaReconexion{1000};
};

// What one run did.
struct ResultadoActualizacion {
    int sentencias = 0;   // statements run
    int aplicadas = 0;    // applied (at the first attempt or at the retry)
    int fallidas = 0;     // failed, retry included: each is in the incident file
    int recuperadas = 0;  // failed at first and applied at the retry
    int omitidas = 0;     // COMMIT and isql commands, not sent
    int reconexiones = 0;
    // Every line of the script was walked.
    bool completa = false;
    // Why the run stopped before the end (the connection, the user...).
    std::string motivoInterrupcion;
    // The incident file, when one was written.
    std::filesystem::path ficheroIncidencias;
    // Why the incident file could not be written, empty when it could.
    std::string errorIncidencias;
    bool versionGrabada = false;
    int version = 0;
    // Why the version was not recorded, or why it is 0.
    std::string motivoVersion;

    // Nothing failed, nothing stopped, the version is recorded.
    bool Correcta() const { return completa && fallidas == 0 && versionGrabada; }
};

// Runs an update script on one accounting database: the work of the window
// "Actualización de la Base de Datos" (TFormActualizarBD), with no window,
// so the command line runs it too.
//
// Each statement runs in a transaction of its own on the run's own
// connection and is committed at once: what a run (even a killed one) has
// committed stays. A statement that fails is written to the incident file
// with the server's message, the connection is opened again and the
// statement tried once more; the run goes on with the next one. A lost
// connection is opened again (waiting for the server to come back) before
// the retry. At the end the script is recorded in BDL7 (GrabarDatosVersion)
// whether statements failed or not; a run that stops before the end records
// nothing there, so BDL7 lists only scripts that were run to their end.
class ActualizacionBaseDatos {
  public:
    // Reads the script (AnalizarGuion): throws ErrorGuion, with nothing
    // run, when it cannot be used.
    ActualizacionBaseDatos(std::string BaseDeDatos, Credenciales credenciales,
                           std::filesystem::path Script, OpcionesActualizacion opciones);
    ~ActualizacionBaseDatos();
    ActualizacionBaseDatos(const ActualizacionBaseDatos&) = delete;
    ActualizacionBaseDatos& operator=(const ActualizacionBaseDatos&) = delete;

    const InfoGuion& Guion() const { return guion_; }
    const std::string& BaseDeDatos() const { return baseDeDatos_; }
    const std::filesystem::path& Script() const { return script_; }
    // The incident file of this database.
    std::filesystem::path FicheroDeIncidencias() const;

    // Runs the script once. avance gets the lines as its items (a block of
    // five lines between its two markers is seven steps); when it is
    // cancelled the run stops after the statement in hand. ui shows the
    // wait cursor while a statement runs. Never throws for what the
    // database says: the result tells.
    ResultadoActualizacion Ejecutar(AvanceProceso& avance, Interaccion& ui);

    // Called before each statement with its number (1-based): tests break
    // the connection there.
    std::function<void(int)> antesDeSentencia;

  private:
    void Conectar();
    void Reconectar(ResultadoActualizacion& r, AvanceProceso& avance);
    void EjecutarUna(const std::string& sql);

    std::string baseDeDatos_;
    Credenciales credenciales_;
    std::filesystem::path script_;
    OpcionesActualizacion opciones_;
    InfoGuion guion_;
    std::unique_ptr<db::Database> bd_;
};

// The first lines of the incident file: "Fichero: " + the script's full
// path + "  Fecha:" + the date and time.
std::string CabeceraIncidencias(const std::filesystem::path& Script);

// Runs one statement as written (no parameters: a colon is plain text) in
// its own transaction and commits it. Throws db::Error.
void EjecutarSentenciaGuion(db::Database& bd, const std::string& sql);

}  // namespace ledra
