#pragma once

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "admin/maintenance/ficheros_copia.h"
#include "admin/maintenance/ib_manager.h"

namespace ledra {

class TDatos;
class Registro;

// Names made from a database file name B (with a three-letter extension).
// Default backup file: B with its last three characters replaced by "gbk".
std::string NombreBackupCopia(const std::string& B);
// Time-stamped safety copy: B + "." + day.month.year_hour.minute.second.
std::string NombreCopiaSegura(const std::string& B, std::chrono::system_clock::time_point momento);
// Parked name during a restore: B + "_BACKUP" before its last four characters.
std::string NombreAparcado(const std::string& B);

// What a backup proves when it is restored into a scratch file.
struct ResultadoVerificacion {
    bool correcta = false;
    // What was found, for the user: the checksum, the tool's reason for a
    // failed restore, the tables whose rows differ.
    std::string texto;
};

// The handlers of the window "Copia de Seguridad" (TFormCopiaDeSeguridad):
// its questions and checks against the installation, around the work of
// CopiaSeguridadBD (copia_seguridad_bd.h), which they call. The window's work:
// backup of the current fiscal year's database, and its restore, which
// rebuilds the database from the backup into a new file beside it, checks
// it, and only then puts it in place by renaming, keeping the replaced
// file as a time-stamped safety copy. Used shown (VerMensajesSN true: the
// restore asks for confirmation) and hidden, by fiscal-year creation.
//
// Every backup is written under a temporary name and takes its name only
// when complete, with the permissions of the database, a SHA-256 checksum
// sidecar and the rows per table beside it; a restore refuses a backup
// whose checksum does not match.
class TCopiaDeSeguridad {
  public:
    TCopiaDeSeguridad(TDatos& datos, const Registro* registro = nullptr,
                      VentanaProgresoIB* ventana = nullptr);

    // "Base de Datos:": the year's location (RUTA, a path or HOST:/path).
    std::string BaseDeDatos;
    // "Guardar en:": the backup file on this machine.
    std::string GuardarEn;
    bool VerMensajesSN = false;
    // The location the backup is restored into before it replaces the
    // database (a file beside it; never the database in use).
    std::string RutaDeDestino;
    // The safety copy of the last restore (a file of this machine).
    std::string CopiaSegura;
    TIbManager IbManager;

    // Fills the fields from the current fiscal year (tEjercicios) and gives
    // the services manager the session password.
    void FormCreate();
    // Sets VerMensajesSN and tells the user what an interrupted restore or
    // cleaning left in the year's database.
    void FormShow();

    // "  &Crear copia": true when the backup was made.
    bool BotonCrearCopiaClick();
    // "  &Restaurar copia": true when the database was restored. After a
    // failed restore the old database is there, untouched.
    bool BotonRestaurarCopiaClick();
    // "  &Verificar copia": restores the backup into a scratch file and
    // compares its rows with those recorded when it was made.
    ResultadoVerificacion BotonVerificarCopiaClick();
    // Keeps the time-stamped safety copy of the database (a second name of
    // the same file, so it needs no space); throws std::runtime_error with
    // the "Error grave" text when it cannot.
    bool RealizarCopiaSeguridadBD();

    // The path on this machine of a location (its network form).
    std::string RutaLocal(const std::string& ubicacion) const;
    // Why fichero may not be written as a backup (it is a database of the
    // installation, or any Firebird database); nothing when it may.
    std::optional<std::string> DestinoProhibido(const std::string& fichero);

  private:
    enum class EstadoBase { Libre, Ocupada, NoAbre };
    EstadoBase ComprobarConectados();
    // ReabrirTrasRestauracionInterrumpida on this window's database.
    std::optional<std::string> ReabrirInterrumpida();
    bool Restaurar();
    void MarcarModificacion();
    std::string NombreEjercicio() const;
    std::vector<std::string> BasesDeLaInstalacion();

    TDatos& datos_;
};

// Restores backup into a scratch file beside it (removed afterwards) and
// compares the rows of every table with those recorded beside the backup;
// the checksum is checked first. The backup is not changed. gestor runs
// the tool (its Filename and Destination are set here); params connect to
// the scratch file.
ResultadoVerificacion VerificarCopia(TIbManager& gestor, const std::string& backup,
                                     const std::vector<std::string>& params);

// Rows per user table of the database at ubicacion.
ConteoFilas ContarFilas(const std::string& ubicacion, const std::vector<std::string>& params);

// What an interrupted restore left beside the database at ubicacion (a
// location, and its path on this machine): the text that tells the user
// what it is and what to do, or nothing.
std::optional<std::string> RestosDeRestauracion(const std::string& ubicacion,
                                                const std::string& local);

// A restore killed after it shut the database at ubicacion down and
// before it put the new file in its place leaves the database whole, as it
// was, but in full shutdown, with the complete new file (_BACKUP) beside
// it. Brings such a database online (gestor runs the tool, with the
// session's credentials) and returns what was done, for the user; nothing
// when the database is not in that state. Never throws.
std::optional<std::string> ReabrirTrasRestauracionInterrumpida(TIbManager& gestor,
                                                               const std::string& ubicacion,
                                                               const std::string& local);

// At start-up: tells the user, in one notice, what interrupted restores
// left beside the databases of every fiscal year of the installation.
// Never throws; true when something was found.
bool AvisarRestosDeRestauracion(TDatos& datos);

// The confirmation and the backup-and-restore cycle that fiscal-year
// creation runs on the active year: true when the user went ahead.
bool RealizarCopiaDeSeguridad(TDatos& datos, const Registro* registro = nullptr,
                              VentanaProgresoIB* ventana = nullptr);

// Renames the folder and files of the current company's fiscal years so
// that their paths have no blanks, and updates their RUTA.
void VerificarEspacios(TDatos& datos);

}  // namespace ledra
