/*
 * Publishes a fixed list of program files and folders from the installation folder into a shared
 * update folder in two phases. First, each piece present in the source is copied whole under a
 * temporary name made of kPrefijoNuevo, the process number and the piece's name. Then each piece
 * is renamed into place. A flock on a lock file in the update folder keeps two publications apart.
 * QuitarRestos clears a killed run's temporaries once that lock has been tried. Temporales removes
 * any copy not yet renamed into place when the run leaves by an exception. A folder being replaced
 * is first set aside under a time-stamped name, and once all renames are done
 * QuitarGeneracionesAnteriores removes older set-aside folders but keeps the newest.
 */
#include "admin/maintenance/actualizar_archivos.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "components/avance_proceso.h"

namespace ledra {

namespace fs = std::filesystem;

namespace {

// Files taken from the top of the installation folder. A name that is absent there, or is not a
// regular file, is skipped and its destination copy is left untouched.
const char* const kFicheros[] = {"Kestrel.exe",  "Ledra7SQL.exe", "Tesela.exe", "Pliego.exe",
                                 "Varnel.dll",   "Quelva.dll",    "Pavesa.dll", "Emblema.jpg",
                                 "EmblemaB.jpg", "EmblemaC.jpg"};
// Folders published whole. The old one is set aside, not overwritten, because rename cannot
// replace a directory that is not empty.
const char* const kCarpetas[] = {"Formularios_Listados", "Memorias", "Mod_Oficiales"};

// Every file-system failure ends here, so each error carries the action, the quoted path and the
// system's text for the error number.
[[noreturn]] void fallar(const std::string& que, const fs::path& ruta, int error) {
    throw ErrorActualizacionArchivos(que + " \"" + ruta.string() + "\": " + std::strerror(error));
}

// Stops the copies when the caller asked to stop.
void comprobarParada(const AvanceProceso& avance) {
    // The exception unwinds through Temporales, which removes the copies made so far.
    if (avance.cancelado())
        throw PublicacionInterrumpida();
}

// A file descriptor closed when it goes.
class Descriptor {
  public:
    // Takes ownership of fd. A negative value from a failed open is kept so callers can test
    // get(), and the destructor skips it.
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // Copying is forbidden so that one descriptor is never closed twice.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes now and returns close's result, so a late write error on a written file is not lost.
    // fd_ becomes -1 so the destructor does not close it again.
    int cerrar() {
        const int r = ::close(fd_);
        fd_ = -1;
        return r;
    }

  private:
    int fd_;
};

// Copies a regular file to a new name (which must not exist) with the
// source's permission bits, and flushes it to the disk.
void copiarFichero(const fs::path& origen, const fs::path& destino, mode_t modo,
                   const AvanceProceso& avance) {
    Descriptor entrada(::open(origen.c_str(), O_RDONLY | O_CLOEXEC));
    if (entrada.get() < 0)
        fallar("No se puede leer", origen, errno);
    Descriptor salida(
        ::open(destino.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, (modo & 07777) | S_IWUSR));
    if (salida.get() < 0)
        fallar("No se puede crear", destino, errno);
    std::vector<char> buffer(1 << 16);
    // bloque starts at 1, so the stop check runs on every 64th read of 64 KiB, that is about every
    // 4 MiB, and never before the first read.
    for (std::size_t bloque = 1;; ++bloque) {
        if (bloque % 64 == 0)
            comprobarParada(avance);
        const ssize_t leidos = ::read(entrada.get(), buffer.data(), buffer.size());
        if (leidos < 0) {
            // A read interrupted by a signal is retried; the block counter still advances.
            if (errno == EINTR)
                continue;
            fallar("No se puede leer", origen, errno);
        }
        if (leidos == 0)
            break;
        // write may take fewer bytes than asked, so the loop resumes at hecho until the whole
        // block just read is written.
        for (ssize_t hecho = 0; hecho < leidos;) {
            const ssize_t n =
                ::write(salida.get(), buffer.data() + hecho, static_cast<size_t>(leidos - hecho));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                fallar("No se puede escribir", destino, errno);
            }
            hecho += n;
        }
    }
    // Done after writing because open's mode passes through the umask and had S_IWUSR added. Only
    // the 07777 permission bits come from the source's st_mode.
    if (::fchmod(salida.get(), modo & 07777) != 0)
        fallar("No se pueden poner los permisos de", destino, errno);
    // The data reaches the disk before a later rename makes this name visible under its final
    // name.
    if (::fsync(salida.get()) != 0)
        fallar("No se puede escribir", destino, errno);
    if (salida.cerrar() != 0)
        fallar("No se puede escribir", destino, errno);
}

// Copies a folder with all it holds to a new folder destino. Symbolic
// links are copied as links; other special files are refused.
void copiarCarpeta(const fs::path& origen, const fs::path& destino, const AvanceProceso& avance) {
    // The source's mode is read first and applied at the end, so the new folder stays 0700 while
    // it is being filled.
    struct stat st {};
    if (::stat(origen.c_str(), &st) != 0)
        fallar("No se puede leer", origen, errno);
    // mkdir fails when destino exists, so a copy never merges into a folder already there.
    if (::mkdir(destino.c_str(), 0700) != 0)
        fallar("No se puede crear", destino, errno);
    std::error_code ec;
    // The error_code forms keep filesystem errors out of exceptions, so each one goes through
    // fallar with its path.
    fs::directory_iterator it(origen, ec), fin;
    if (ec)
        fallar("No se puede leer", origen, ec.value());
    for (; it != fin; it.increment(ec)) {
        comprobarParada(avance);
        const fs::path de = it->path();
        const fs::path a = destino / de.filename();
        struct stat e {};
        // lstat, not stat, so a symbolic link is seen as a link and not followed to its target.
        if (::lstat(de.c_str(), &e) != 0)
            fallar("No se puede leer", de, errno);
        if (S_ISDIR(e.st_mode)) {
            copiarCarpeta(de, a, avance);
        } else if (S_ISREG(e.st_mode)) {
            copiarFichero(de, a, e.st_mode, avance);
        } else if (S_ISLNK(e.st_mode)) {
            // The link text is copied as it is, so a relative target stays relative to the link's
            // new place.
            const fs::path objetivo = fs::read_symlink(de, ec);
            if (ec)
                fallar("No se puede leer", de, ec.value());
            fs::create_symlink(objetivo, a, ec);
            if (ec)
                fallar("No se puede crear", a, ec.value());
        } else {
            // A socket, device or pipe ends the whole publication with EINVAL's text.
            fallar("No se puede copiar", de, EINVAL);
        }
    }
    // An error raised while advancing the iterator is left in ec and reported here.
    if (ec)
        fallar("No se puede leer", origen, ec.value());
    if (::chmod(destino.c_str(), st.st_mode & 07777) != 0)
        fallar("No se pueden poner los permisos de", destino, errno);
}

// The device and inode of a folder and of every folder above it.
std::vector<std::pair<dev_t, ino_t>> CadenaDeCarpetas(const fs::path& carpeta) {
    std::vector<std::pair<dev_t, ino_t>> r;
    std::error_code ec;
    // weakly_canonical resolves links in the part of the path that exists; on any error the plain
    // absolute path is used. For /srv/upd/x the chain holds x, upd, srv and / when all of them
    // exist.
    fs::path p = fs::weakly_canonical(fs::absolute(carpeta, ec), ec);
    if (ec)
        p = fs::absolute(carpeta);
    for (;;) {
        struct stat st {};
        // A level that cannot be stat'ed is skipped, and the walk still climbs to the root.
        if (::stat(p.c_str(), &st) == 0)
            r.emplace_back(st.st_dev, st.st_ino);
        // The root's parent_path is the root itself, which ends the walk.
        if (!p.has_parent_path() || p.parent_path() == p)
            break;
        p = p.parent_path();
    }
    return r;
}

// Compares device and inode, so two names for one folder match. It is false when either stat
// fails.
bool MismaCarpeta(const fs::path& a, const fs::path& b) {
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// True when carpeta is otra or lies inside it, however either is reached
// (links, bind mounts).
bool DentroDe(const fs::path& carpeta, const fs::path& otra) {
    struct stat so {};
    // When otra cannot be stat'ed, nothing can lie inside it.
    if (::stat(otra.c_str(), &so) != 0)
        return false;
    for (const auto& [dev, ino] : CadenaDeCarpetas(carpeta))
        if (dev == so.st_dev && ino == so.st_ino)
            return true;
    return false;
}

// Local time of the run in the form YYYYMMDD-HHMMSS, so the names of set-aside folders sort by
// time.
std::string Sello() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char texto[32];
    std::strftime(texto, sizeof texto, "%Y%m%d-%H%M%S", &tm);
    return texto;
}

// The temporary copies of one run, removed unless they took their place.
class Temporales {
  public:
    // Removal errors are ignored because this may run during unwinding. QuitarRestos removes
    // whatever stays on the next run.
    ~Temporales() {
        for (const auto& p : rutas_) {
            std::error_code ec;
            fs::remove_all(p, ec);
        }
    }
    void anotar(const fs::path& p) { rutas_.push_back(p); }
    // Called right after a successful rename, so the destructor does not delete a piece that is
    // now in its final place.
    void colocado(const fs::path& p) { std::erase(rutas_, p); }

  private:
    std::vector<fs::path> rutas_;
};

// What a run left behind when it was killed: its temporary copies.
void QuitarRestos(const fs::path& destino) {
    std::error_code ec;
    // Every entry starting with kPrefijoNuevo is removed, whatever process number it carries.
    // Listing and removal errors are ignored.
    for (fs::directory_iterator it(destino, ec), fin; !ec && it != fin; it.increment(ec)) {
        if (it->path().filename().string().starts_with(kPrefijoNuevo)) {
            std::error_code e2;
            fs::remove_all(it->path(), e2);
        }
    }
}

// Removes the replaced copies of carpeta kept by earlier runs, but not the
// one named conservar.
void QuitarGeneracionesAnteriores(const fs::path& destino, const std::string& carpeta,
                                  const std::string& conservar) {
    // Matches names such as ".Memorias.anterior-<sello>" and their "-2" variants.
    const std::string prefijo = "." + carpeta + kMarcaAnterior;
    std::error_code ec;
    std::vector<fs::path> viejas;
    // Names are collected first so the folder is not changed while it is being listed.
    for (fs::directory_iterator it(destino, ec), fin; !ec && it != fin; it.increment(ec)) {
        const std::string n = it->path().filename().string();
        if (n.starts_with(prefijo) && n != conservar)
            viejas.push_back(it->path());
    }
    for (const auto& v : viejas) {
        std::error_code e2;
        fs::remove_all(v, e2);  // left for the next run when it cannot go now
    }
}

}  // namespace

ErrorActualizacionArchivos::ErrorActualizacionArchivos()
    : std::runtime_error(
          "ERROR: Se ha producido un error al intentar copiar o borrar archivos\n"
          "Revise sus derechos de usuario en windows y vuelva a ejecutar la actualización") {}

// The detail goes on its own line after the general text.
ErrorActualizacionArchivos::ErrorActualizacionArchivos(const std::string& detalle)
    : std::runtime_error(
          "ERROR: Se ha producido un error al intentar copiar o borrar archivos\n"
          "Revise sus derechos de usuario en windows y vuelva a ejecutar la actualización\n" +
          detalle) {}

PublicacionInterrumpida::PublicacionInterrumpida()
    : std::runtime_error(
          "La publicación de los archivos de programa se ha interrumpido antes de reemplazar "
          "nada: los archivos publicados antes siguen en su sitio.") {}

// A trailing separator leaves an empty filename, so it is dropped first: both /opt/l/admin/ and
// /opt/l/admin give /opt/l.
fs::path CarpetaInstalacion(const fs::path& carpetaPrograma) {
    fs::path p = carpetaPrograma;
    if (!p.has_filename())
        p = p.parent_path();
    return p.parent_path();
}

void ActualizarArchivos(const fs::path& instalacion, const fs::path& RutaActualizacion) {
    AvanceNulo nada;
    ActualizarArchivos(instalacion, RutaActualizacion, nada);
}

void ActualizarArchivos(const fs::path& instalacion, const fs::path& RutaActualizacion,
                        AvanceProceso& avance) {
    // Checked both ways and by identity before anything is written, so the publication never
    // copies into its own source or into a folder that holds it.
    if (DentroDe(RutaActualizacion, instalacion) || DentroDe(instalacion, RutaActualizacion) ||
        MismaCarpeta(instalacion, RutaActualizacion)) {
        throw ErrorCarpetaActualizacion(
            "La carpeta de actualización \"" + RutaActualizacion.string() +
            "\" es la carpeta de instalación \"" + instalacion.string() +
            "\", está dentro de ella o la contiene.\n"
            "No se ha publicado nada: configure otra carpeta compartida.");
    }
    struct stat sd {};
    if (::stat(RutaActualizacion.c_str(), &sd) != 0)
        fallar("No se puede abrir la carpeta", RutaActualizacion, errno);
    if (!S_ISDIR(sd.st_mode))
        fallar("No se puede abrir la carpeta", RutaActualizacion, ENOTDIR);

    const fs::path& destino = RutaActualizacion;
    // One publication at a time: the leftovers of a killed run are removed,
    // never the copies of one that is still running.
    const fs::path cerrojo = destino / ".ledra7-publicacion.lock";
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting. The lock lasts
    // until fdCerrojo closes at return or the process ends.
    Descriptor fdCerrojo(::open(cerrojo.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    if (fdCerrojo.get() >= 0 && ::flock(fdCerrojo.get(), LOCK_EX | LOCK_NB) != 0 &&
        errno == EWOULDBLOCK)
        throw ErrorActualizacionArchivos("Otra publicación está en curso en \"" + destino.string() +
                                         "\".");
    QuitarRestos(destino);
    // The process number in each temporary name keeps the names of different runs apart.
    const std::string pid = std::to_string(::getpid());
    Temporales temporales;
    struct Pieza {
        std::string nombre;
        fs::path temporal;
        bool carpeta;
    };
    std::vector<Pieza> piezas;

    // Every new copy is made whole before anything is replaced.
    avance.iniciar("Publicando los archivos de programa",
                   static_cast<int>(std::size(kFicheros) + std::size(kCarpetas)));
    try {
        for (const char* f : kFicheros) {
            comprobarParada(avance);
            const fs::path origen = instalacion / f;
            struct stat st {};
            if (::stat(origen.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
                continue;
            // For example, process 4312 copying Tesela.exe writes .ledra7-nuevo-4312-Tesela.exe.
            const fs::path t = destino / (kPrefijoNuevo + pid + "-" + f);
            avance.texto(f);
            // Registered before copying, so a copy that fails halfway is still removed.
            temporales.anotar(t);
            copiarFichero(origen, t, st.st_mode, avance);
            piezas.push_back({f, t, false});
            avance.paso();
        }
        for (const char* c : kCarpetas) {
            comprobarParada(avance);
            const fs::path origen = instalacion / c;
            struct stat st {};
            if (::stat(origen.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
                continue;
            const fs::path t = destino / (kPrefijoNuevo + pid + "-" + c);
            avance.texto(c);
            temporales.anotar(t);
            copiarCarpeta(origen, t, avance);
            piezas.push_back({c, t, true});
            avance.paso();
        }
        // A last check, so a stop asked during the final copy still prevents every replacement.
        comprobarParada(avance);
    } catch (const ErrorActualizacionArchivos&) {
        throw;
    } catch (const PublicacionInterrumpida&) {
        throw;
    } catch (const std::exception& e) {
        throw ErrorActualizacionArchivos(e.what());
    }

    // Each piece takes its place by a rename: never half a file.
    const std::string sello = Sello();
    std::vector<std::pair<std::string, std::string>> apartadas;
    for (const Pieza& p : piezas) {
        const fs::path final = destino / p.nombre;
        if (!p.carpeta) {
            // A rename over an existing file replaces it in one step, so readers see either the
            // old file or the new one.
            if (::rename(p.temporal.c_str(), final.c_str()) != 0)
                fallar("No se puede reemplazar", final, errno);
            temporales.colocado(p.temporal);
            continue;
        }
        struct stat st {};
        std::string apartada;
        // lstat, so a link found at the final name is moved aside as a link.
        if (::lstat(final.c_str(), &st) == 0) {
            apartada = "." + p.nombre + kMarcaAnterior + sello;
            struct stat ya {};
            // When the stamped name is taken, for example by two runs within one second, -2, -3
            // and so on are added until a free name is found.
            for (int n = 2; ::lstat((destino / apartada).c_str(), &ya) == 0; ++n)
                apartada = "." + p.nombre + kMarcaAnterior + sello + "-" + std::to_string(n);
            const fs::path a = destino / apartada;
            if (::rename(final.c_str(), a.c_str()) != 0)
                fallar("No se puede apartar", final, errno);
            if (::rename(p.temporal.c_str(), final.c_str()) != 0) {
                // errno is saved first because the rename that puts the old folder back can change
                // it.
                const int error = errno;
                ::rename(a.c_str(), final.c_str());  // the old folder back in its place
                fallar("No se puede reemplazar", final, error);
            }
        } else if (::rename(p.temporal.c_str(), final.c_str()) != 0) {
            fallar("No se puede crear", final, errno);
        }
        temporales.colocado(p.temporal);
        apartadas.emplace_back(p.nombre, apartada);
    }
    // Reached only when every rename succeeded, since fallar throws, so a failed run leaves
    // earlier generations in place.
    for (const auto& [carpeta, apartada] : apartadas)
        QuitarGeneracionesAnteriores(destino, carpeta, apartada);
}

}  // namespace ledra
