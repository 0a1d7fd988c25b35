#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "admin/maintenance/hilo_copia.h"
#include "admin/maintenance/ordenes_ib.h"

namespace ledra {

class Interaccion;
class Registro;

// A refusal of the services manager: "Servidor ocupado" (a tool of the same
// manager is running) or "Interbase no instalado" (no tool folder found).
class ErrorIbManager : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The progress window of a running tool (TFCopyProgressIB in the program).
class VentanaProgresoIB {
  public:
    virtual ~VentanaProgresoIB() = default;
    // Shows the window captioned titulo, starts hilo once the window is on
    // screen and returns when it has closed: true when the tool ended with
    // exit code 0 and was not cancelled. alAcabar runs on the window's
    // thread when the tool has ended, before the window closes or offers
    // "&Aceptar"; cerrarAlFinal closes it by itself after a good end (after
    // a failure it stays until the user closes it).
    virtual bool Ejecutar(const std::string& titulo, TThreadCopy& hilo, bool cerrarAlFinal,
                          const std::function<void()>& alAcabar) = 0;
};

// The database services manager: maintenance of one database by the
// server's own tools (gbak, gfix, gsec), each run in a worker thread with
// the progress window, or silently when ShowProgress is false or there is
// no window. The login goes to the tools in their environment, never on
// their command line.
class TIbManager {
  public:
    // registro: where the tool folder may be set (see carpeta_herramientas.h);
    // ventana: the progress window, none to run every tool silently.
    explicit TIbManager(Interaccion& ui, const Registro* registro = nullptr,
                        VentanaProgresoIB* ventana = nullptr);
    ~TIbManager();
    TIbManager(const TIbManager&) = delete;
    TIbManager& operator=(const TIbManager&) = delete;

    std::string Filename;     // the database: a path, or HOST:/path through a server
    std::string Destination;  // the backup file; empty: Filename with ".gbk"
    std::string Server;       // the tool folder; empty: the setting, else the PATH
    TPageSize PageSize = TPageSize::tp1024;
    std::string Username = "SYSDBA";
    // No built-in password: the caller gives the session's.
    std::string Password;
    bool ShowProgress = true;

    // True while a tool of this manager runs.
    bool Busy() const { return ocupado_; }

    // Each returns true when the tool ended with exit code 0 and was not
    // cancelled. They throw ErrorIbManager when busy or when no tool folder
    // is found.
    bool Backup(bool ignoreerrors, bool autoclose);
    // Shuts the database down (waiting for users) and replaces it from the
    // backup file; false, without restoring, when the shutdown fails.
    bool Restore(bool forcedwrites, bool autoclose);
    // Restores the backup file into Filename, a file that must not exist
    // yet; the database it would replace is not touched.
    bool RestoreNuevo(bool autoclose);
    bool Repair(bool ignoreerrors);
    bool SetSweepInterval(int n);
    bool SetCachePages(int n);
    bool EnableForcedWrites(bool on);
    bool Sweep();
    bool ShutDown(bool wait);
    // Full shutdown after waiting a second for attachments to go: false,
    // with the database as it was, when someone stays attached.
    bool ShutDownTotal();
    // Brings a database that was shut down back to normal use.
    bool Online();
    bool AddUser(const DatosUsuarioServidor& usuario);
    bool ModifyUser(const DatosUsuarioServidor& usuario);
    bool DeleteUser(const std::string& usuario);
    // The extra restore switches for the tool folder in use.
    std::vector<std::string> EsFireBird_v25() const;

    // The folder the tools are taken from (GetServerName).
    std::string GetServerName() const;
    // Backup file in use: Destination, or the default one.
    std::string FicheroBackup() const;
    // What the last tool printed, oldest line first, and its command.
    const std::vector<std::string>& UltimaSalida() const { return ultimaSalida_; }
    const OrdenHerramienta& UltimaOrden() const { return ultimaOrden_; }
    // The tool's own reason for its last failure: its error lines, or its
    // last lines when it printed none marked as errors.
    std::string MotivoUltimoFallo() const;

  private:
    bool Ejecutar(const OrdenHerramienta& orden, const std::string& titulo, bool cerrarAlFinal);

    Interaccion& ui_;
    const Registro* registro_;
    VentanaProgresoIB* ventana_;
    bool ocupado_ = false;
    std::vector<std::string> ultimaSalida_;
    OrdenHerramienta ultimaOrden_;
};

}  // namespace ledra
