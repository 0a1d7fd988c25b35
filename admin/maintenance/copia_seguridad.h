#pragma once

#include <chrono>
#include <string>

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

// The work of the window "Copia de Seguridad" (TFormCopiaDeSeguridad):
// backup of the current fiscal year's database, and its restore in place,
// which first keeps a time-stamped safety copy and parks the file under
// another name while the server tool rebuilds it. Used shown (VerMensajesSN
// true: the restore asks for confirmation) and hidden, by fiscal-year
// creation.
class TCopiaDeSeguridad {
  public:
    TCopiaDeSeguridad(TDatos& datos, const Registro* registro = nullptr,
                      VentanaProgresoIB* ventana = nullptr);

    // "Base de Datos:": the year's location (RUTA, a path or HOST:/path).
    std::string BaseDeDatos;
    // "Guardar en:": the backup file on this machine.
    std::string GuardarEn;
    bool VerMensajesSN = false;
    // The location the database is parked under during a restore.
    std::string RutaDeDestino;
    // The safety copy of the last restore (a file of this machine).
    std::string CopiaSegura;
    TIbManager IbManager;

    // Fills the fields from the current fiscal year (tEjercicios) and gives
    // the services manager the session password.
    void FormCreate();
    void FormShow() { VerMensajesSN = true; }

    // "  &Crear copia": true when the backup was made.
    bool BotonCrearCopiaClick();
    // "  &Restaurar copia": true when the database was restored. After a
    // failed restore the old database is back under its own name.
    bool BotonRestaurarCopiaClick();
    // Keeps the safety copy and parks the database file; throws
    // std::runtime_error with the "Error grave" text when it cannot.
    bool RealizarCopiaSeguridadBD();

    // The path on this machine of a location (its network form).
    std::string RutaLocal(const std::string& ubicacion) const;

  private:
    void MarcarModificacion();
    std::string NombreEjercicio() const;

    TDatos& datos_;
};

// The confirmation and the backup-and-restore cycle that fiscal-year
// creation runs on the active year: true when the user went ahead.
bool RealizarCopiaDeSeguridad(TDatos& datos, const Registro* registro = nullptr,
                              VentanaProgresoIB* ventana = nullptr);

// Renames the folder and files of the current company's fiscal years so
// that their paths have no blanks, and updates their RUTA.
void VerificarEspacios(TDatos& datos);

}  // namespace ledra
