/*
 * Routes SIGTERM, SIGINT and SIGHUP through a pipe. The handler only records the first signal in
 * atomics and writes its number to the pipe. A watcher thread, which unblocks the three signals
 * for itself, reads that number, runs the registered interruptions and then the AlPedir callback.
 * The constructor blocks the signals in the calling thread so that threads started after it
 * inherit the block; the destructor puts the default actions back, wakes the watcher with a zero
 * byte and joins it. Interrupcion handles hold iterators into a std::list guarded by the object's
 * mutex, and the static queries read the same atomics the handler writes.
 */
#include "platform/system/senales_terminacion.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <stdexcept>

namespace ledra {

namespace {

// The three signals this code covers; the same list builds the blocked set and each handler's
// sa_mask.
constexpr int kSenales[] = {SIGTERM, SIGINT, SIGHUP};

// What the handler may touch: plain lock-free atomics.
std::atomic<SenalesTerminacion*> actual{nullptr};
// -1 means there is no pipe: the handler then records the signal but writes nothing; the
// destructor sets it before closing the pipe.
std::atomic<int> tuboEscritura{-1};
std::atomic<int> recibidas{0};
std::atomic<int> primera{0};

static_assert(std::atomic<int>::is_always_lock_free);

// Saves and restores errno because write may change it under the interrupted code. fetch_add
// returns the old count, so only the first signal records its number and writes; a second one,
// e.g. SIGINT (2) after SIGTERM, exits with 130 without running destructors.
extern "C" void Manejador(int senal) {
    const int errnoAnterior = errno;
    if (recibidas.fetch_add(1) > 0)
        _exit(128 + senal);  // the second one: at once
    primera.store(senal);
    const int fd = tuboEscritura.load();
    if (fd >= 0) {
        const unsigned char b = static_cast<unsigned char>(senal);
        // The byte is the signal number, which is never 0 for these signals, so the watcher can
        // tell it from the destructor's zero byte.
        [[maybe_unused]] ssize_t n = write(fd, &b, 1);
    }
    errno = errnoAnterior;
}

bool EsNuestro(const struct sigaction& a) {
    // The plain handler field is compared only when SA_SIGINFO is off, because with it set the
    // union holds sa_sigaction instead.
    return !(a.sa_flags & SA_SIGINFO) && a.sa_handler == &Manejador;
}

sigset_t Conjunto() {
    sigset_t m;
    sigemptyset(&m);
    for (int s : kSenales)
        sigaddset(&m, s);
    return m;
}

void Instalar(int senal) {
    struct sigaction a {};
    a.sa_handler = &Manejador;
    sigemptyset(&a.sa_mask);
    // Masking all three while the handler runs defers a second signal until the first handler has
    // returned.
    for (int s : kSenales)
        sigaddset(&a.sa_mask, s);
    // SA_RESTART lets slow system calls interrupted by the handler resume instead of failing with
    // EINTR.
    a.sa_flags = SA_RESTART;
    sigaction(senal, &a, nullptr);
}

}  // namespace

SenalesTerminacion::SenalesTerminacion(const std::function<void()>& prepararCliente) {
    SenalesTerminacion* nadie = nullptr;
    // The exchange succeeds only from null, so a second object throws before it touches the pipe
    // or the handlers.
    if (!actual.compare_exchange_strong(nadie, this))
        throw std::logic_error("SenalesTerminacion: ya hay una en este proceso");
    if (pipe2(tubo_, O_CLOEXEC) != 0) {
        actual = nullptr;
        throw std::runtime_error("SenalesTerminacion: no se pudo crear el tubo");
    }
    tuboEscritura = tubo_[1];
    // Resets the counters, so an object created after a destroyed one starts with no signal
    // recorded.
    recibidas = 0;
    primera = 0;
    // Started before the block is set; Vigilar unblocks the set for itself in any case.
    vigia_ = std::thread([this] { Vigilar(); });
    // Only the watcher takes them: threads started from here on (the
    // database engine's, the toolkit's, the workers') inherit the block.
    // The engine does not stand a signal taken on the thread that uses it:
    // its next detach can hang.
    const sigset_t m = Conjunto();
    pthread_sigmask(SIG_BLOCK, &m, nullptr);
    for (int s : kSenales)
        Instalar(s);
    // Exceptions from prepararCliente are swallowed so that a failed first attachment does not
    // stop construction; Reafirmar then puts back any handlers it replaced.
    if (prepararCliente) {
        try {
            prepararCliente();
        } catch (...) {
        }
    }
    Reafirmar();
}

SenalesTerminacion::~SenalesTerminacion() {
    // The default actions go back before the pipe is disowned and closed.
    for (int s : kSenales)
        signal(s, SIG_DFL);
    tuboEscritura = -1;
    const unsigned char fin = 0;
    // The zero byte tells the watcher to return, and join waits for it to do so before the
    // descriptors are closed.
    [[maybe_unused]] ssize_t n = write(tubo_[1], &fin, 1);
    vigia_.join();
    close(tubo_[0]);
    close(tubo_[1]);
    actual = nullptr;
}

void SenalesTerminacion::AlPedir(std::function<void(int)> f) {
    std::lock_guard lock(mutex_);
    alPedir_ = std::move(f);
}

bool SenalesTerminacion::Pedida() {
    // With no object these report nothing, even if the counters were left set.
    return actual.load() != nullptr && primera.load() != 0;
}

int SenalesTerminacion::Senal() {
    return actual.load() != nullptr ? primera.load() : 0;
}

int SenalesTerminacion::EstadoInterrumpido() {
    // With no signal recorded this gives 128.
    return 128 + Senal();
}

void SenalesTerminacion::Reafirmar() {
    if (!actual.load())
        return;
    for (int s : kSenales) {
        struct sigaction a {};
        // A handler is reinstalled only where the current action is not this one, so repeated
        // calls change nothing.
        if (sigaction(s, nullptr, &a) == 0 && !EsNuestro(a))
            Instalar(s);
    }
}

void SenalesTerminacion::Vigilar() {
    const sigset_t m = Conjunto();
    // Unblocked here so that the kernel can deliver the signals to this thread.
    pthread_sigmask(SIG_UNBLOCK, &m, nullptr);
    for (;;) {
        unsigned char b = 0;
        ssize_t n = read(tubo_[0], &b, 1);
        // A read interrupted by the handler on this same thread is retried; end of file, an error
        // or the zero byte end the thread.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || b == 0)
            return;
        Atender(b);
    }
}

void SenalesTerminacion::Atender(int senal) {
    std::function<void(int)> alPedir;
    {
        std::lock_guard lock(mutex_);
        // Under the lock: an interruption unregistering waits until its
        // function has run, so it never runs on an object that is gone.
        for (auto& f : interrupciones_) {
            try {
                f();
            } catch (...) {
            }
        }
        atendida_ = true;
        // The callback is copied under the lock and called outside it, so it can itself call
        // AlPedir or AlInterrumpir without deadlocking.
        alPedir = alPedir_;
    }
    if (!alPedir)
        _exit(128 + senal);
    alPedir(senal);
}

void SenalesTerminacion::DesbloquearEnHijo() noexcept {
    const sigset_t m = Conjunto();
    // Unblocks the set without keeping the previous mask, unlike Desbloqueo.
    sigprocmask(SIG_UNBLOCK, &m, nullptr);
}

SenalesTerminacion::Desbloqueo::Desbloqueo() {
    const sigset_t m = Conjunto();
    // Saves the thread's previous mask so that the destructor restores exactly that mask, rather
    // than just blocking the set again.
    pthread_sigmask(SIG_UNBLOCK, &m, &anterior_);
}

SenalesTerminacion::Desbloqueo::~Desbloqueo() {
    pthread_sigmask(SIG_SETMASK, &anterior_, nullptr);
}

SenalesTerminacion::Interrupcion SenalesTerminacion::AlInterrumpir(std::function<void()> f) {
    SenalesTerminacion* s = actual.load();
    if (!s)
        return {};
    Interrupcion r;
    bool ya = false;
    {
        std::lock_guard lock(s->mutex_);
        // atendida_ is checked under the same lock Atender sets it with, so a function is either
        // in the list when the interruptions run or called here directly, never missed.
        ya = s->atendida_;
        if (!ya)
            r = Interrupcion(s, s->interrupciones_.insert(s->interrupciones_.end(), f));
    }
    if (ya)
        f();
    return r;
}

SenalesTerminacion::Interrupcion::~Interrupcion() {
    soltar();
}

SenalesTerminacion::Interrupcion::Interrupcion(Interrupcion&& o) noexcept
    : dueno_(o.dueno_), it_(o.it_) {
    // Nulling the source's owner keeps its destructor from erasing the entry that this object now
    // holds.
    o.dueno_ = nullptr;
}

SenalesTerminacion::Interrupcion& SenalesTerminacion::Interrupcion::operator=(
    Interrupcion&& o) noexcept {
    if (this != &o) {
        // Releases any registration this object already held before taking over the other's.
        soltar();
        dueno_ = o.dueno_;
        it_ = o.it_;
        o.dueno_ = nullptr;
    }
    return *this;
}

void SenalesTerminacion::Interrupcion::soltar() {
    if (!dueno_)
        return;
    // Takes the owner's lock, so it waits while Atender runs the list; the erase then removes only
    // this entry.
    std::lock_guard lock(dueno_->mutex_);
    dueno_->interrupciones_.erase(it_);
    dueno_ = nullptr;
}

}  // namespace ledra
