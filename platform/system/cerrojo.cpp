#include "platform/system/cerrojo.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <utility>

namespace fs = std::filesystem;

namespace ledra {

struct Cerrojo::Compartido {
    int fd = -1;
    dev_t dispositivo = 0;
    ino_t nodo = 0;
    pid_t proceso = 0;  // a child made by fork inherits the table, not the lock
    ~Compartido();
};

namespace {

// The files this process holds locked, by device and inode: a second lock
// of the same file in the same process shares the first one (flock would
// refuse it, each open being a lock of its own).
struct Tabla {
    std::mutex m;
    std::map<std::pair<dev_t, ino_t>, std::weak_ptr<Cerrojo::Compartido>> abiertos;
};

Tabla& LaTabla() {
    static Tabla t;
    return t;
}

std::string LeerTodo(int fd) {
    std::string t;
    char buf[512];
    off_t pos = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, pos);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        t.append(buf, static_cast<std::size_t>(n));
        pos += n;
        if (t.size() > 4096)
            break;
    }
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r' || t.back() == ' '))
        t.pop_back();
    return t;
}

void Escribir(int fd, const std::string& texto) {
    if (::ftruncate(fd, 0) != 0)
        return;  // opened read-only: the holder stays unnamed
    std::size_t hecho = 0;
    while (hecho < texto.size()) {
        const ssize_t n =
            ::pwrite(fd, texto.data() + hecho, texto.size() - hecho, static_cast<off_t>(hecho));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        hecho += static_cast<std::size_t>(n);
    }
}

}  // namespace

Cerrojo::Compartido::~Compartido() {
    if (fd < 0)
        return;
    if (proceso != ::getpid()) {
        // A copy made by fork: the lock is the parent's, left as it is.
        ::close(fd);
        return;
    }
    {
        Tabla& t = LaTabla();
        std::lock_guard<std::mutex> g(t.m);
        auto it = t.abiertos.find({dispositivo, nodo});
        if (it != t.abiertos.end() && it->second.expired())
            t.abiertos.erase(it);
    }
    // Nobody holds it now: the next one must not read this holder.
    if (::ftruncate(fd, 0) != 0) {
        // Read-only: nothing was written either.
    }
    ::flock(fd, LOCK_UN);
    ::close(fd);
}

Cerrojo::~Cerrojo() = default;
Cerrojo::Cerrojo(Cerrojo&&) noexcept = default;
Cerrojo& Cerrojo::operator=(Cerrojo&&) noexcept = default;

void Cerrojo::Soltar() {
    compartido_.reset();
}

Cerrojo::Estado Cerrojo::Tomar(const fs::path& fichero, const std::string& quien, unsigned modo) {
    compartido_.reset();
    motivo_.clear();
    // A new file gets modo whatever the umask says; an existing one is
    // used as it is.
    int fd =
        ::open(fichero.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(modo));
    if (fd >= 0) {
        if (::fchmod(fd, static_cast<mode_t>(modo)) != 0) {
            // The umask's mode stays: the lock works the same.
        }
    } else if (errno == EEXIST) {
        fd = ::open(fichero.c_str(), O_RDWR | O_CLOEXEC);
    }
    if (fd < 0 && (errno == EACCES || errno == EROFS))
        fd = ::open(fichero.c_str(), O_RDONLY | O_CLOEXEC);  // flock needs no writing
    if (fd < 0) {
        motivo_ = "no se puede abrir " + fichero.string() + ": " + std::strerror(errno);
        return Estado::Fallo;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        motivo_ = "no se puede consultar " + fichero.string() + ": " + std::strerror(errno);
        ::close(fd);
        return Estado::Fallo;
    }
    Tabla& t = LaTabla();
    std::lock_guard<std::mutex> g(t.m);
    auto& hueco = t.abiertos[{st.st_dev, st.st_ino}];
    if (auto ya = hueco.lock(); ya && ya->proceso == ::getpid()) {
        ::close(fd);
        compartido_ = std::move(ya);
        return Estado::Tomado;
    }
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        const int e = errno;
        if (e == EWOULDBLOCK) {
            motivo_ = LeerTodo(fd);
            ::close(fd);
            return Estado::Ocupado;
        }
        motivo_ = "no se puede bloquear " + fichero.string() + ": " + std::strerror(e);
        ::close(fd);
        return Estado::Fallo;
    }
    Escribir(fd, quien + "\n");
    auto c = std::make_shared<Compartido>();
    c->fd = fd;
    c->dispositivo = st.st_dev;
    c->nodo = st.st_ino;
    c->proceso = ::getpid();
    hueco = c;
    compartido_ = std::move(c);
    return Estado::Tomado;
}

std::string TextoTitular(const std::string& programa, const std::string& operacion) {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char hora[32];
    std::strftime(hora, sizeof hora, "%Y-%m-%d %H:%M:%S", &tm);
    return programa + (operacion.empty() ? "" : " " + operacion) + " (proceso " +
           std::to_string(::getpid()) + ", desde " + hora + ")";
}

}  // namespace ledra
