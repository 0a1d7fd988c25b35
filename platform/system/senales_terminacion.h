#pragma once

#include <signal.h>

#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace ledra {

// The end that the system or the user asks for with SIGTERM, SIGINT or
// SIGHUP (a logout or shutdown, kill, Ctrl+C, a closed terminal).
//
// One object per process, created first thing in main(), before any other
// thread, and kept until the end: the handlers of a process are
// process-wide, so this is too. The three signals are blocked in every
// thread but a watcher thread of this object, where the handler runs: it
// only writes the signal's number to a pipe; the watcher reads it and, at
// the first signal, stops what is registered as interruptible
// (running server tools) and then hands the request to the program (AlPedir),
// which ends in order on its own thread. A second signal ends the process at
// once, with status 128 + its number.
//
// The database client puts handlers of its own on SIGINT and SIGTERM at its
// first attachment (even a failed one): they close every attachment and
// leave the program running with dead connections. The constructor runs
// prepararCliente (which makes that first attempt) and then puts this
// object's handlers back; Reafirmar does the same at any later time.
class SenalesTerminacion {
  public:
    explicit SenalesTerminacion(const std::function<void()>& prepararCliente = {});
    // The default actions return and the watcher stops.
    ~SenalesTerminacion();
    SenalesTerminacion(const SenalesTerminacion&) = delete;
    SenalesTerminacion& operator=(const SenalesTerminacion&) = delete;

    // What the first signal does, called on the watcher thread with the
    // signal's number. Until one is set the process ends at once with
    // 128 + the number: nothing has been opened yet.
    void AlPedir(std::function<void(int senal)> f);

    // A signal has arrived (false when no object exists). Long operations
    // check it between steps, as they check a user's stop.
    static bool Pedida();
    // The first signal's number, 0 when none has arrived.
    static int Senal();
    // The exit status of a process that a signal interrupted: 128 + number.
    static int EstadoInterrumpido();
    // Puts the handlers back where a library replaced them.
    static void Reafirmar();

    // Child processes inherit the block. A process started with QProcess
    // calls this from its child process modifier (it is async-signal-safe);
    // one started otherwise is started inside a Desbloqueo. Shell scripts
    // clear the block themselves.
    static void DesbloquearEnHijo() noexcept;
    class Desbloqueo {
      public:
        Desbloqueo();
        ~Desbloqueo();
        Desbloqueo(const Desbloqueo&) = delete;
        Desbloqueo& operator=(const Desbloqueo&) = delete;

      private:
        sigset_t anterior_;
    };

    // An interruption registered while something runs: at the first signal
    // its function runs on the watcher thread (at once, on the caller's
    // thread, when a signal already arrived). It must be safe from any
    // thread. Unregistered when the object goes; after that it never runs.
    class Interrupcion {
      public:
        Interrupcion() = default;
        ~Interrupcion();
        Interrupcion(Interrupcion&& o) noexcept;
        Interrupcion& operator=(Interrupcion&& o) noexcept;
        Interrupcion(const Interrupcion&) = delete;
        Interrupcion& operator=(const Interrupcion&) = delete;

      private:
        friend class SenalesTerminacion;
        using Lista = std::list<std::function<void()>>;
        Interrupcion(SenalesTerminacion* dueno, Lista::iterator it) : dueno_(dueno), it_(it) {}
        void soltar();
        SenalesTerminacion* dueno_ = nullptr;
        Lista::iterator it_;
    };
    // Without an object the function is never called.
    [[nodiscard]] static Interrupcion AlInterrumpir(std::function<void()> f);

  private:
    void Vigilar();
    void Atender(int senal);

    int tubo_[2] = {-1, -1};
    std::thread vigia_;
    std::mutex mutex_;  // guards the three below
    std::function<void(int)> alPedir_;
    bool atendida_ = false;  // the interruptions have run
    Interrupcion::Lista interrupciones_;
};

}  // namespace ledra
