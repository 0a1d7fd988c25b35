/*
 * Runs the server maintenance tools for TIbManager. Each public operation builds an
 * OrdenHerramienta and passes it to Ejecutar, which finds the tool folder, runs the command in a
 * TThreadCopy (inside the progress window or silently) and keeps its output for UltimaSalida and
 * MotivoUltimoFallo. ocupado_ allows only one tool at a time per manager. Restore and Repair first
 * run a shutdown as a separate tool and stop when it fails.
 */
#include "admin/maintenance/ib_manager.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "admin/maintenance/carpeta_herramientas.h"
#include "components/interaccion.h"

namespace ledra {

namespace {

// "gbak: ERROR:...", "gfix: ERROR:..." or "ERROR:..." at the start of a
// line: an error the tool itself reports.
bool LineaDeErrorPropia(std::string_view l) {
    auto sinBlancos = [](std::string_view v) {
        // Skips leading blanks and tabs; a line made only of them becomes empty.
        const std::size_t i = v.find_first_not_of(" \t");
        return i == std::string_view::npos ? std::string_view{} : v.substr(i);
    };
    l = sinBlancos(l);
    if (l.rfind("ERROR:", 0) == 0)
        return true;
    // The text before the first colon must be at most six characters with no blanks. So "gbak:
    // ERROR:" matches, but "REC_DESCRIPCIONERROR_SII: ERROR:" does not, because its prefix is too
    // long.
    const std::size_t dosPuntos = l.find(':');
    if (dosPuntos == std::string_view::npos || dosPuntos > 6 ||
        l.substr(0, dosPuntos).find_first_of(" \t") != std::string_view::npos)
        return false;
    return sinBlancos(l.substr(dosPuntos + 1)).rfind("ERROR:", 0) == 0;
}

}  // namespace

TIbManager::TIbManager(Interaccion& ui, const Registro* registro, VentanaProgresoIB* ventana)
    : ui_(ui), registro_(registro), ventana_(ventana) {}

TIbManager::~TIbManager() = default;

std::string TIbManager::GetServerName() const {
    auto carpeta = CarpetaHerramientas(Server, registro_);
    // When no tool folder is found the result is ErrorIbManager, not a missing program later.
    if (!carpeta)
        throw ErrorIbManager("Interbase no instalado");
    return *carpeta;
}

std::string TIbManager::FicheroBackup() const {
    return Destination.empty() ? NombreBackupPorDefecto(Filename) : Destination;
}

std::vector<std::string> TIbManager::EsFireBird_v25() const {
    return SwitchesExtraRestauracion(GetServerName());
}

bool TIbManager::Ejecutar(const OrdenHerramienta& orden, const std::string& titulo,
                          bool cerrarAlFinal) {
    // A second call while a tool runs is refused with an exception, not queued.
    if (ocupado_)
        throw ErrorIbManager("Servidor ocupado");
    const std::string programa = GetServerName() + "/" + orden.herramienta;
    // Set only after GetServerName, so a missing tool folder leaves the manager free.
    ocupado_ = true;
    ultimaOrden_ = orden;
    // Cleared first, so when the run throws, UltimaSalida is empty rather than showing the
    // previous tool's output.
    ultimaSalida_.clear();
    auto hilo = std::make_unique<TThreadCopy>(programa, orden, Username, Password);
    bool resultado = false;
    try {
        if (ShowProgress && ventana_) {
            // The window starts the thread itself. The callback runs on the window's thread when
            // the tool ends, reports an error or a cancel, and frees the manager before the window
            // closes. It holds hilo by reference, which lives until this function returns.
            resultado = ventana_->Ejecutar(titulo, *hilo, cerrarAlFinal, [this, &hilo] {
                if (hilo->endedwitherror())
                    ui_.mensaje("Error copiando la base de datos " + hilo->error());
                else if (hilo->cancelat())
                    ui_.mensaje("Operación abortada");
                ocupado_ = false;
            });
            // Joining after the window has closed ensures Ejecutar has finished before Lineas is
            // read and hilo is destroyed.
            hilo->Esperar();
        } else {
            hilo->Resume();
            hilo->Esperar();
            // The same rule as the window's result: exit code 0 and not cancelled.
            resultado = hilo->opresult() == 0 && !hilo->cancelat();
        }
    } catch (...) {
        hilo.reset();  // interrupts the tool and waits for it
        // Reset whatever was thrown, so the manager accepts the next tool.
        ocupado_ = false;
        throw;
    }
    ultimaSalida_ = hilo->Lineas();
    ocupado_ = false;
    return resultado;
}

std::string TIbManager::MotivoUltimoFallo() const {
    std::vector<std::string> lineas;
    for (const auto& l : ultimaSalida_) {
        // The exit code the worker adds at the end says nothing to a user.
        if (l.empty() || l.find_first_not_of("-0123456789") == std::string::npos)
            continue;
        lineas.push_back(l);
    }
    // The tools mark their own error lines ("gbak: ERROR:..."); a verbose
    // run also prints names that merely contain the word (a column
    // REC_DESCRIPCIONERROR_SII), which say nothing of the failure.
    std::string motivo;
    for (const auto& l : lineas) {
        // Every marked line is kept in the order printed, joined with CRLF.
        if (LineaDeErrorPropia(l))
            motivo += (motivo.empty() ? "" : "\r\n") + l;
    }
    if (!motivo.empty())
        return motivo;
    // No line of its own: the last ones the tool wrote.
    const std::size_t desde = lineas.size() > 3 ? lineas.size() - 3 : 0;
    for (std::size_t i = desde; i < lineas.size(); ++i)
        motivo += (motivo.empty() ? "" : "\r\n") + lineas[i];
    return motivo;
}

bool TIbManager::Backup(bool /*ignoreerrors*/, bool autoclose) {
    return Ejecutar(OrdenBackup(Filename, FicheroBackup()), "Copia de seguridad:  " + Filename,
                    autoclose);
}

bool TIbManager::Restore(bool /*forcedwrites*/, bool autoclose) {
    // The shutdown is a complete Ejecutar call of its own, so ocupado_ is free again before the
    // restore starts. Its output is then replaced by the restore's.
    if (!ShutDown(true))
        return false;
    return Ejecutar(OrdenRestore(FicheroBackup(), Filename, PageSize, EsFireBird_v25()),
                    "Restaurando la base de datos:  " + Filename, autoclose);
}

bool TIbManager::RestoreNuevo(bool autoclose) {
    return Ejecutar(OrdenRestoreNuevo(FicheroBackup(), Filename, PageSize, EsFireBird_v25()),
                    "Restaurando la base de datos:  " + Filename, autoclose);
}

bool TIbManager::Repair(bool ignoreerrors) {
    // Same order as Restore: the database must be shut down before gfix repairs it.
    if (!ShutDown(true))
        return false;
    return Ejecutar(OrdenRepair(Filename, ignoreerrors), "Reparando la base de datos", false);
}

bool TIbManager::SetSweepInterval(int n) {
    return Ejecutar(OrdenSweepInterval(Filename, n), "Estableciendo intervalo de compactación",
                    true);
}

bool TIbManager::SetCachePages(int n) {
    return Ejecutar(OrdenCachePages(Filename, n), "Estableciendo número de páginas de cache", true);
}

bool TIbManager::EnableForcedWrites(bool on) {
    return Ejecutar(OrdenForcedWrites(Filename, on),
                    on ? "Desabilitando cache" : "Habilitando cache", true);
}

bool TIbManager::Sweep() {
    return Ejecutar(OrdenSweep(Filename), "Compactando la base de datos", true);
}

bool TIbManager::ShutDown(bool wait) {
    return Ejecutar(
        OrdenShutDown(Filename, wait),
        wait ? "Esperando la desconexion de usuarios" : "Desconectando la base de datos", true);
}

bool TIbManager::ShutDownTotal() {
    return Ejecutar(OrdenShutDownTotal(Filename), "Esperando la desconexion de usuarios", true);
}

bool TIbManager::Online() {
    return Ejecutar(OrdenOnline(Filename), "Conectando la base de datos", true);
}

bool TIbManager::AddUser(const DatosUsuarioServidor& usuario) {
    return Ejecutar(OrdenAddUser(Filename, usuario), "Nuevo usuario", true);
}

bool TIbManager::ModifyUser(const DatosUsuarioServidor& usuario) {
    return Ejecutar(OrdenModifyUser(Filename, usuario), "Modificar usuario", true);
}

bool TIbManager::DeleteUser(const std::string& usuario) {
    return Ejecutar(OrdenDeleteUser(Filename, usuario), "Eliminando usuario", true);
}

}  // namespace ledra
