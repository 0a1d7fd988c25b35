/*
 * Writes a file atomically. A mkstemp temporary beside the target receives the content, takes the
 * target's permissions, is flushed with fsync and closed, and rename then puts it in place of the
 * target. FicheroTemporal owns the temporary's descriptor and path and removes the temporary on
 * every early return until renombrado() records that the rename succeeded.
 */
#include "platform/system/fichero_atomico.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace fs = std::filesystem;

namespace ledra {

namespace {

// A temporary file that is removed unless it was renamed into place.
class FicheroTemporal {
  public:
    explicit FicheroTemporal(const fs::path& destino)
        : plantilla_(
              (destino.parent_path() / ("." + destino.filename().string() + ".XXXXXX")).string()) {
        // mkstemp fills in the XXXXXX of plantilla_ in place, so ruta() gives the real name of the
        // file it created.
        fd_ = ::mkstemp(plantilla_.data());
    }
    ~FicheroTemporal() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        // fd_ == -1 means mkstemp failed and there is no file to remove; -2, set by cerrar, still
        // removes it.
        if (!renombrado_ && fd_ != -1) {
            ::unlink(plantilla_.c_str());
        }
    }
    FicheroTemporal(const FicheroTemporal&) = delete;
    FicheroTemporal& operator=(const FicheroTemporal&) = delete;

    int fd() const { return fd_; }
    const std::string& ruta() const { return plantilla_; }
    bool cerrar() {
        const int fd = fd_;
        fd_ = -2;  // closed, but still to be removed on failure
        return ::close(fd) == 0;
    }
    void renombrado() { renombrado_ = true; }

  private:
    std::string plantilla_;
    // -1 until mkstemp succeeds or after it fails, the open descriptor while writing, -2 once
    // cerrar has closed it.
    int fd_ = -1;
    bool renombrado_ = false;
};

Resultado FalloSistema(const std::string& que, const fs::path& ruta) {
    return Resultado::Fallo(que + " " + ruta.string() + ": " + std::strerror(errno));
}

}  // namespace

Resultado EscribirFicheroAtomico(const fs::path& ruta, std::string_view contenido) {
    std::error_code ec;
    fs::path destino = ruta;
    // rename over a symbolic link would replace the link itself, so the link is resolved first and
    // its target is replaced instead.
    if (fs::is_symlink(destino, ec)) {
        destino = fs::weakly_canonical(destino, ec);
        if (ec) {
            return Resultado::Fallo("No se puede resolver " + ruta.string() + ": " + ec.message());
        }
    }
    // Made absolute so that a bare file name still has a parent folder to create and to place the
    // temporary in.
    destino = fs::absolute(destino, ec);
    fs::create_directories(destino.parent_path(), ec);
    if (ec) {
        return Resultado::Fallo("No se puede crear la carpeta " + destino.parent_path().string() +
                                ": " + ec.message());
    }

    mode_t modo = 0644;
    struct stat st {};
    if (::stat(destino.c_str(), &st) == 0) {
        // Only the permission bits are kept; they are applied to the temporary before it replaces
        // the file.
        modo = st.st_mode & 07777;
    }

    FicheroTemporal temporal(destino);
    if (temporal.fd() < 0) {
        return FalloSistema("No se puede crear un fichero temporal junto a", destino);
    }
    const char* datos = contenido.data();
    std::size_t pendiente = contenido.size();
    // write may take fewer bytes than asked, so the loop advances by what was written; a call
    // interrupted by a signal is retried.
    while (pendiente > 0) {
        const ssize_t n = ::write(temporal.fd(), datos, pendiente);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return FalloSistema("No se puede escribir", temporal.ruta());
        }
        datos += n;
        pendiente -= static_cast<std::size_t>(n);
    }
    // mkstemp creates the file with mode 0600, so fchmod sets the intended mode; fsync makes the
    // data durable before the rename makes it visible.
    if (::fchmod(temporal.fd(), modo) != 0 || ::fsync(temporal.fd()) != 0) {
        return FalloSistema("No se puede escribir", temporal.ruta());
    }
    if (!temporal.cerrar()) {
        return FalloSistema("No se puede cerrar", temporal.ruta());
    }
    // On failure the temporary is removed by its destructor and the target stays as it was.
    if (::rename(temporal.ruta().c_str(), destino.c_str()) != 0) {
        return FalloSistema("No se puede reemplazar", destino);
    }
    temporal.renombrado();
    return Resultado::Correcto();
}

}  // namespace ledra
