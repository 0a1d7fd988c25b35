/*
 * Keeps backup files and their sidecars sound on disk: it hashes files with SHA-256, either whole
 * or while another process is still writing them, and parses the row counts from gbak's output. It
 * names the `.sha256`, `.filas` and `.origen` sidecars beside a backup and writes small files
 * under a temporary name with fsync and rename. It also checks a database file's header and clears
 * up what interrupted copies left, by the process number in their names. Every gcrypt user goes
 * through `IniciarGcrypt` first. A `Sha256Creciente` is started before the writer creates its
 * file, and `Resultado` is called only after the writer has finished.
 */
#include "admin/maintenance/ficheros_copia.h"

#include <fcntl.h>
#include <gcrypt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace ledra {

namespace {

// The error code is errno as it stands at this call, so it must follow the failing call before
// anything else can change errno.
[[noreturn]] void FalloSistema(const std::string& que, const fs::path& fichero) {
    throw std::system_error(errno, std::generic_category(), que + " " + fichero.string());
}

// An open file descriptor, closed when it goes.
class Descriptor {
  public:
    // O_CLOEXEC keeps the descriptor out of tools that this process launches. The mode matters
    // only with O_CREAT. Because a failed open throws, every constructed object holds an open
    // descriptor.
    Descriptor(const fs::path& fichero, int flags, mode_t modo = 0600)
        : fd_(::open(fichero.c_str(), flags | O_CLOEXEC, modo)) {
        if (fd_ < 0)
            FalloSistema("no se puede abrir", fichero);
    }
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // Copies are deleted so each descriptor is closed exactly once.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd() const { return fd_; }

  private:
    int fd_;
};

// gcrypt needs its version check and its end of initialization before any other call. `call_once`
// runs them once even when the hashing thread and the caller arrive together.
void IniciarGcrypt() {
    static std::once_flag hecho;
    std::call_once(hecho, [] {
        gcry_check_version(nullptr);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    });
}

// Writes each byte as two lowercase digits, high nibble first, so 0xA5 gives "a5". Lowercase
// matches `ComprobarSuma`, which lowers the expected text before it compares.
std::string Hex(const unsigned char* bytes, std::size_t n) {
    static constexpr char kDigitos[] = "0123456789abcdef";
    std::string t;
    t.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        t += kDigitos[bytes[i] >> 4];
        t += kDigitos[bytes[i] & 0xF];
    }
    return t;
}

// Strips spaces, tabs and CR from the end, but only spaces and tabs from the start.
std::string Recortar(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    return s.substr(i);
}

// "gbak:    writing data for table T" / "gbak:3000 records written" (and
// their restore forms): the table and the rows that follow it.
ConteoFilas Filas(const std::vector<std::string>& salida, const std::string& tabla,
                  const std::string& filas) {
    ConteoFilas conteo;
    std::string actual;
    for (const auto& l : salida) {
        // Lines are read the same way with or without gbak's "gbak:" prefix.
        std::string linea = l.rfind("gbak:", 0) == 0 ? Recortar(l.substr(5)) : Recortar(l);
        // This test must come before the next one, because the table markers also begin with
        // "writing " or "restoring ".
        if (linea.rfind(tabla, 0) == 0) {
            actual = Recortar(linea.substr(tabla.size()));
        } else if (linea.rfind("writing ", 0) == 0 || linea.rfind("restoring ", 0) == 0) {
            actual.clear();  // the table's data has ended
        } else if (!actual.empty() && linea.size() > filas.size() &&
                   linea.compare(linea.size() - filas.size(), filas.size(), filas) == 0) {
            // Long tables print their progress: the last count is the total.
            try {
                // `stoll` reads the leading number and stops at the text, so "3000 records
                // written" gives 3000. A later line for the same table overwrites it, and a line
                // that does not start with a number is skipped.
                conteo[actual] = std::stoll(linea);
            } catch (const std::exception&) {
            }
        }
    }
    return conteo;
}

// Reads the whole file as bytes and throws `system_error` when it cannot be opened.
std::string LeerTexto(const fs::path& fichero) {
    std::ifstream f(fichero, std::ios::binary);
    if (!f)
        FalloSistema("no se puede leer", fichero);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

}  // namespace

// Reads in 1 MiB blocks, retries reads interrupted by signals, and returns 64 lowercase hex
// digits. Throws `runtime_error` when gcrypt cannot open SHA-256.
std::string Sha256Fichero(const fs::path& fichero) {
    IniciarGcrypt();
    Descriptor d(fichero, O_RDONLY);
    gcry_md_hd_t md = nullptr;
    if (gcry_md_open(&md, GCRY_MD_SHA256, 0) != 0)
        throw std::runtime_error("SHA-256 no disponible");
    std::vector<char> bloque(1 << 20);
    for (;;) {
        ssize_t n = ::read(d.fd(), bloque.data(), bloque.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            gcry_md_close(md);
            FalloSistema("no se puede leer", fichero);
        }
        if (n == 0)
            break;
        gcry_md_write(md, bloque.data(), static_cast<std::size_t>(n));
    }
    std::string hex = Hex(gcry_md_read(md, GCRY_MD_SHA256), 32);
    gcry_md_close(md);
    return hex;
}

// State shared with the hashing thread. `fin` is the only thing touched by both sides while the
// thread runs; `hex` and `error` are read only after the join.
struct Sha256Creciente::Estado {
    fs::path fichero;
    std::atomic<bool> fin{false};
    std::thread hilo;
    std::string hex;
    std::exception_ptr error;
};

Sha256Creciente::Sha256Creciente(fs::path fichero) : e_(std::make_unique<Estado>()) {
    e_->fichero = std::move(fichero);
    // The thread captures a raw pointer to the heap state. That is sound because every path that
    // ends the object joins the thread before `e_` frees the state.
    e_->hilo = std::thread([e = e_.get()] {
        try {
            IniciarGcrypt();
            // The writer creates the file: wait for it (or for the end).
            int fd = -1;
            while (fd < 0) {
                // `fin` is read before the open attempt. If it was already set and the file is
                // still missing, the writer finished without creating it. Reading it after a
                // failed open could wrongly report a file that appeared in between.
                const bool acabado = e->fin;
                fd = ::open(e->fichero.c_str(), O_RDONLY | O_CLOEXEC);
                if (fd < 0) {
                    if (acabado)
                        FalloSistema("no se puede abrir", e->fichero);
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            }
            gcry_md_hd_t md = nullptr;
            if (gcry_md_open(&md, GCRY_MD_SHA256, 0) != 0) {
                ::close(fd);
                throw std::runtime_error("SHA-256 no disponible");
            }
            std::vector<char> bloque(1 << 20);
            for (;;) {
                // `fin` is read before the read for the same reason. A read of zero bytes after
                // `fin` was already true means that all writing came before it, so no trailing
                // bytes are missed.
                const bool acabado = e->fin;
                ssize_t n = ::read(fd, bloque.data(), bloque.size());
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0) {
                    gcry_md_close(md);
                    ::close(fd);
                    FalloSistema("no se puede leer", e->fichero);
                }
                if (n > 0) {
                    gcry_md_write(md, bloque.data(), static_cast<std::size_t>(n));
                    // While data keeps arriving it reads again at once. It sleeps for 20 ms only
                    // at the current end of the file.
                    continue;
                }
                // At the end of what is written so far.
                if (acabado)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            e->hex = Hex(gcry_md_read(md, GCRY_MD_SHA256), 32);
            gcry_md_close(md);
            ::close(fd);
        } catch (...) {
            // Any failure is kept here and thrown again by `Resultado` on the caller's thread.
            e->error = std::current_exception();
        }
    });
}

// Joins so the thread never outlives its state. A stored error is dropped here and never reaches
// anyone.
Sha256Creciente::~Sha256Creciente() {
    e_->fin = true;
    if (e_->hilo.joinable())
        e_->hilo.join();
}

// Only signals the end. The thread still hashes whatever remains, then stops at the next end of
// data, so it must be called after the writer's last write.
void Sha256Creciente::Terminar() {
    e_->fin = true;
}

// Signals, waits for the last bytes to be hashed, then throws the thread's error or returns the
// hex digits. A second call returns the same result without joining again.
std::string Sha256Creciente::Resultado() {
    e_->fin = true;
    if (e_->hilo.joinable())
        e_->hilo.join();
    if (e_->error)
        std::rethrow_exception(e_->error);
    return e_->hex;
}

// Appends to the full name rather than replacing the extension: "a.fbk" becomes "a.fbk.sha256".
fs::path FicheroSuma(const fs::path& backup) {
    fs::path p = backup;
    p += ".sha256";
    return p;
}

fs::path FicheroFilas(const fs::path& backup) {
    fs::path p = backup;
    p += ".filas";
    return p;
}

// Puts the process number in the name, for example "a.fbk.tmp-4321", so that
// `LimpiarRestosDeCopias` can later tell whether its writer is still alive.
fs::path NombreTemporalCopia(const fs::path& destino) {
    fs::path p = destino;
    p += ".tmp-" + std::to_string(::getpid());
    return p;
}

namespace {

// The process number after marca ("…MARCA123") at the end of a name; 0
// when the name does not end that way.
pid_t ProcesoDelNombre(const std::string& nombre, const std::string& marca) {
    // Uses the last occurrence of marca. A name ending in the marker with no digits after it gives
    // 0.
    const std::size_t i = nombre.rfind(marca);
    if (i == std::string::npos || i + marca.size() == nombre.size())
        return 0;
    // "a.fbk.tmp-4321" gives 4321, and "a.fbk.tmp-12x" gives 0. More than nine digits are refused
    // so the number always fits.
    const std::string cifras = nombre.substr(i + marca.size());
    if (cifras.find_first_not_of("0123456789") != std::string::npos || cifras.size() > 9)
        return 0;
    return static_cast<pid_t>(std::stol(cifras));
}

// Signal 0 only probes whether the process exists. Any error other than ESRCH, such as EPERM for
// another user's process, counts as alive, so only a number that no process has lets leftovers go.
bool ProcesoVivo(pid_t pid) {
    return pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH;
}

}  // namespace

// Collects the names first and acts on them afterwards, so removals and renames do not disturb the
// folder listing. An unreadable folder gives no names and no messages. Returns one message for the
// user per action taken.
std::vector<std::string> LimpiarRestosDeCopias(const fs::path& carpeta,
                                               const std::string& prefijo) {
    std::vector<std::string> hechos;
    std::error_code ec;
    std::vector<fs::path> nombres;
    for (const auto& e : fs::directory_iterator(carpeta, ec))
        if (e.path().filename().string().rfind(prefijo, 0) == 0)
            nombres.push_back(e.path());
    for (const auto& p : nombres) {
        const std::string n = p.filename().string();
        // A half-written temporary file from a process that no longer exists.
        if (const pid_t pid = ProcesoDelNombre(n, ".tmp-"); pid > 0 && !ProcesoVivo(pid)) {
            if (fs::remove(p, ec))
                hechos.push_back("Se ha borrado " + p.string() +
                                 ", que dejó a medias una copia interrumpida (proceso " +
                                 std::to_string(pid) + ").");
        } else if (const pid_t pid = ProcesoDelNombre(n, ".anterior-");
                   pid > 0 && !ProcesoVivo(pid)) {
            // The first name is the text before the marker: "a.fbk.anterior-77" gives "a.fbk".
            const fs::path primero = p.parent_path() / n.substr(0, n.rfind(".anterior-"));
            if (fs::exists(primero, ec)) {
                // A second name of a file that still has its first one.
                if (fs::equivalent(p, primero, ec)) {
                    // Both names point to the same data, so removing the second name loses
                    // nothing.
                    if (fs::remove(p, ec))
                        hechos.push_back("Se ha borrado " + p.string() + ", otro nombre de " +
                                         primero.string() +
                                         " que dejó una copia interrumpida (proceso " +
                                         std::to_string(pid) + ").");
                } else {
                    // A separate file that may be the only good copy: it is kept and reported,
                    // never removed.
                    hechos.push_back("Queda " + p.string() + ": la copia anterior a " +
                                     primero.string() + ", que una copia interrumpida (proceso " +
                                     std::to_string(pid) +
                                     ") no llegó a verificar. Bórrela cuando la nueva esté "
                                     "comprobada.");
                }
            } else {
                // The first name is gone, so the file gets it back. A failed rename is neither
                // reported nor thrown.
                fs::rename(p, primero, ec);
                if (!ec)
                    hechos.push_back("Se ha devuelto " + primero.string() +
                                     " a su nombre: una copia interrumpida (proceso " +
                                     std::to_string(pid) + ") lo dejó como " + p.string() + ".");
            }
        }
    }
    return hechos;
}

fs::path FicheroOrigen(const fs::path& backup) {
    fs::path p = backup;
    p += ".origen";
    return p;
}

// Makes the path absolute, resolves symlinks in whatever part exists, and removes "." and "..". If
// canonicalizing fails, it falls back to the absolute path alone. From /srv, "./datos/../x.fdb"
// becomes "/srv/x.fdb" when there are no symlinks.
std::string IdentidadBase(const fs::path& local) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(local, ec), ec);
    if (ec)
        p = fs::absolute(local, ec);
    return p.lexically_normal().string();
}

// Only the first line counts, trimmed. A missing sidecar gives nothing, while one that exists but
// cannot be read throws.
std::optional<std::string> LeerOrigen(const fs::path& backup) {
    const fs::path fichero = FicheroOrigen(backup);
    std::error_code ec;
    if (!fs::exists(fichero, ec))
        return std::nullopt;
    std::string texto = LeerTexto(fichero);
    texto = texto.substr(0, texto.find('\n'));
    return Recortar(texto);
}

// The text written to the `.origen` sidecar, in the form `LeerOrigen` reads back.
std::string TextoOrigen(const fs::path& local) {
    return IdentidadBase(local) + "\n";
}

bool MismaBase(const std::string& origen, const fs::path& local) {
    // An empty origin never matches. The text is compared first; `MismoFichero` then catches the
    // same file reached by another path.
    return !origen.empty() && (origen == IdentidadBase(local) || MismoFichero(origen, local));
}

// The first digitos hex digits of the text's SHA-256. Asking for more than 64 gives all 64.
std::string ResumenTexto(const std::string& texto, std::size_t digitos) {
    IniciarGcrypt();
    std::array<unsigned char, 32> resumen{};
    gcry_md_hash_buffer(GCRY_MD_SHA256, resumen.data(), texto.data(), texto.size());
    return Hex(resumen.data(), resumen.size()).substr(0, digitos);
}

ConteoFilas FilasEscritas(const std::vector<std::string>& salidaGbak) {
    return Filas(salidaGbak, "writing data for table", "records written");
}

ConteoFilas FilasRestauradas(const std::vector<std::string>& salidaGbak) {
    return Filas(salidaGbak, "restoring data for table", "records restored");
}

// Hash, two spaces, then the name: the layout of sha256sum lines, which `ComprobarSuma` reads
// back.
std::string TextoSuma(const std::string& hex, const std::string& nombre) {
    return hex + "  " + nombre + "\n";
}

// One "table, tab, count" line per table, the form `LeerFilas` parses.
std::string TextoFilas(const ConteoFilas& filas) {
    std::string t;
    for (const auto& [tabla, n] : filas)
        t += tabla + "\t" + std::to_string(n) + "\n";
    return t;
}

// `SinSuma` when there is no sidecar. Any malformed line, missing file or mismatch gives
// `Distinta`, and so does a sidecar with no non-blank lines.
EstadoSuma ComprobarSuma(const fs::path& backup) {
    const fs::path suma = FicheroSuma(backup);
    if (!fs::exists(suma))
        return EstadoSuma::SinSuma;
    std::istringstream lineas(LeerTexto(suma));
    std::string linea;
    bool primera = true;
    while (std::getline(lineas, linea)) {
        if (Recortar(linea).empty())
            continue;
        // The hash is the text up to the first space, tab or CR, lowered so uppercase digits still
        // match.
        std::string esperado = linea.substr(0, linea.find_first_of(" \t\r"));
        for (char& c : esperado)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (esperado.size() != 64)
            return EstadoSuma::Distinta;
        // The first line is the backup's (under whatever name); the next
        // ones are its sidecars', named beside it.
        fs::path fichero = backup;
        if (!primera) {
            // The name follows the 64 digits. A leading '*' is sha256sum's binary-mode mark and is
            // dropped.
            std::string nombre = Recortar(linea.substr(64));
            if (!nombre.empty() && nombre.front() == '*')
                nombre.erase(0, 1);
            // A name with a slash is refused, so only files in the backup's own folder are hashed.
            if (nombre.empty() || nombre.find('/') != std::string::npos)
                return EstadoSuma::Distinta;
            fichero = backup.parent_path() / nombre;
            std::error_code ec;
            if (!fs::exists(fichero, ec))
                return EstadoSuma::Distinta;
        }
        if (Sha256Fichero(fichero) != esperado)
            return EstadoSuma::Distinta;
        primera = false;
    }
    return primera ? EstadoSuma::Distinta : EstadoSuma::Correcta;
}

std::optional<ConteoFilas> LeerFilas(const fs::path& backup) {
    const fs::path fichero = FicheroFilas(backup);
    // A missing sidecar gives nothing. Lines without a tab are skipped, and a bad count throws
    // naming the file.
    if (!fs::exists(fichero))
        return std::nullopt;
    std::istringstream s(LeerTexto(fichero));
    ConteoFilas filas;
    std::string linea;
    while (std::getline(s, linea)) {
        auto tab = linea.find('\t');
        if (tab == std::string::npos)
            continue;
        try {
            filas[linea.substr(0, tab)] = std::stoll(linea.substr(tab + 1));
        } catch (const std::exception&) {
            throw std::runtime_error("fichero de filas no válido: " + fichero.string());
        }
    }
    return filas;
}

// The text goes to a temporary name carrying the process number. The write loop handles partial
// writes and interrupted calls, and fsync runs before the permissions are copied and before the
// rename. The final name therefore never holds partial content or the temporary 0600 mode, and the
// rename replaces any previous file in one step. On any failure the temporary file is removed and
// the error is thrown again, leaving the old file as it was.
void EscribirFicheroSeguro(const fs::path& fichero, const std::string& texto,
                           const fs::path& permisosDe) {
    fs::path temporal = fichero;
    temporal += ".tmp-" + std::to_string(::getpid());
    try {
        {
            Descriptor d(temporal, O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const char* p = texto.data();
            std::size_t quedan = texto.size();
            while (quedan > 0) {
                ssize_t n = ::write(d.fd(), p, quedan);
                if (n < 0) {
                    if (errno == EINTR)
                        continue;
                    FalloSistema("no se puede escribir", temporal);
                }
                p += n;
                quedan -= static_cast<std::size_t>(n);
            }
            if (::fsync(d.fd()) != 0)
                FalloSistema("no se puede escribir", temporal);
        }
        if (!permisosDe.empty())
            CopiarPermisos(permisosDe, temporal);
        fs::rename(temporal, fichero);
    } catch (...) {
        BorrarSinError(temporal);
        throw;
    }
}

// Copies owner, group and mode from modelo. EPERM from chown is tolerated, so an unprivileged
// process keeps its own ownership. Masking with 07777 keeps the permission, set-id and sticky bits
// and drops the file type.
void CopiarPermisos(const fs::path& modelo, const fs::path& destino) {
    struct stat m {};
    if (::stat(modelo.c_str(), &m) != 0)
        FalloSistema("no se puede consultar", modelo);
    // The owner first: a change of owner may clear the set-id bits.
    if (::chown(destino.c_str(), m.st_uid, m.st_gid) != 0 && errno != EPERM)
        FalloSistema("no se puede cambiar el propietario de", destino);
    if (::chmod(destino.c_str(), m.st_mode & 07777) != 0)
        FalloSistema("no se pueden cambiar los permisos de", destino);
}

// A file shorter than 20 bytes is not a database. The 16-bit fields are little-endian.
bool EsBaseDeDatos(const fs::path& fichero) {
    std::ifstream f(fichero, std::ios::binary);
    std::array<unsigned char, 20> cabecera{};
    if (!f.read(reinterpret_cast<char*>(cabecera.data()), cabecera.size()))
        return false;
    // Header page: page type 1; then, after the 16-byte page header, the
    // page size and the on-disk structure version (with the Firebird flag).
    const unsigned tamano = cabecera[16] | (cabecera[17] << 8);
    const unsigned ods = cabecera[18] | (cabecera[19] << 8);
    // The page size must be a power of two from 1024 to 32768: 8192 passes because 8192 & 8191 is
    // 0, while 3000 fails.
    const bool tamanoValido = tamano >= 1024 && tamano <= 32768 && (tamano & (tamano - 1)) == 0;
    return cabecera[0] == 1 && tamanoValido && (ods & 0x8000) != 0;
}

// Reads 44 bytes of the header and takes the flags from bytes 42 and 43.
bool EnCierreTotal(const fs::path& fichero) {
    if (!EsBaseDeDatos(fichero))
        return false;
    std::ifstream f(fichero, std::ios::binary);
    std::array<unsigned char, 44> cabecera{};
    if (!f.read(reinterpret_cast<char*>(cabecera.data()), cabecera.size()))
        return false;
    // The header's flags (after the page header, page size, ODS version,
    // page count, next page, three transaction numbers and the sequence):
    // the shutdown mode is two of their bits, full when only the higher.
    const unsigned banderas = cabecera[42] | (cabecera[43] << 8);
    // Flags of 0x1000 give true, while 0x1080 or 0x0080 give false.
    return (banderas & 0x1080) == 0x1000;
}

// When both files exist, it compares their identity on disk. Otherwise it compares normalized
// absolute paths, so a file not yet created is compared by name.
bool MismoFichero(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec)) {
        bool igual = fs::equivalent(a, b, ec);
        if (!ec)
            return igual;
    }
    return fs::weakly_canonical(fs::absolute(a), ec).lexically_normal() ==
           fs::weakly_canonical(fs::absolute(b), ec).lexically_normal();
}

// fsync through a read-only descriptor still flushes data that other processes, such as the tool,
// wrote to the file.
void Sincronizar(const fs::path& fichero) {
    Descriptor d(fichero, O_RDONLY);
    if (::fsync(d.fd()) != 0)
        FalloSistema("no se puede escribir en disco", fichero);
}

void SincronizarCarpeta(const fs::path& carpeta) {
    // Syncing the folder makes a creation or rename in it durable. An empty path, as from
    // `parent_path` of a bare name, means the current folder.
    Descriptor d(carpeta.empty() ? fs::path(".") : carpeta, O_RDONLY | O_DIRECTORY);
    ::fsync(d.fd());  // some file systems refuse it on folders: not an error
}

// For cleanup paths that must not throw. A file that is already missing is not an error.
void BorrarSinError(const fs::path& fichero) noexcept {
    std::error_code ec;
    fs::remove(fichero, ec);
}

}  // namespace ledra
