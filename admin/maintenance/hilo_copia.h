#pragma once

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "admin/maintenance/ordenes_ib.h"

namespace ledra {

// One message of a running tool for its progress window.
struct MensajeHilo {
    std::string texto;
    // The tool ended well: the window clears its list and shows the text
    // alone, in bold.
    bool final = false;
};

// Runs one server tool in a thread of its own (TThreadCopy): starts the
// program with the login in its environment, in a process group of its
// own, hands each output line to alMensaje as it comes, and at the end its
// exit code. Cancelar interrupts the tool's process group.
//
// alMensaje and alTerminar run on the worker thread; a window passes them
// on to its own thread. alTerminar is the thread's last act.
class TThreadCopy {
  public:
    TThreadCopy(std::string programa, OrdenHerramienta orden, std::string usuario,
                std::string clave);
    // Interrupts a tool still running and waits for the thread.
    ~TThreadCopy();
    TThreadCopy(const TThreadCopy&) = delete;
    TThreadCopy& operator=(const TThreadCopy&) = delete;

    std::function<void(const MensajeHilo&)> alMensaje;
    std::function<void()> alTerminar;

    // Starts the thread (once).
    void Resume();
    // Waits for the thread to end.
    void Esperar();
    // Sends SIGINT and then SIGTERM to the tool's process group (the
    // console's Ctrl+C and Ctrl+Break) and makes the result -1. Safe from
    // any thread, before or while the tool runs.
    void Cancelar();

    const std::string& programa() const { return programa_; }
    const OrdenHerramienta& orden() const { return orden_; }
    // After Esperar: the tool's exit code, or -1 when it did not end
    // normally, could not start or was cancelled.
    int opresult() const { return opresult_; }
    bool cancelat() const { return cancelat_; }
    bool endedwitherror() const { return endedwitherror_; }
    const std::string& error() const { return error_; }
    // Every message shown, oldest first.
    std::vector<std::string> Lineas() const;

  private:
    void Ejecutar();
    void Mostrar(MensajeHilo m);
    void Senal(pid_t grupo);

    std::string programa_;
    OrdenHerramienta orden_;
    std::string usuario_;
    std::string clave_;
    std::thread hilo_;
    mutable std::mutex mutex_;  // guards grupo_ and lineas_
    pid_t grupo_ = 0;
    std::vector<std::string> lineas_;
    std::atomic<bool> cancelat_{false};
    int opresult_ = -1;
    bool endedwitherror_ = false;
    std::string error_;
};

}  // namespace ledra
