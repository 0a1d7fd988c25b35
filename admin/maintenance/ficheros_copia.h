#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ledra {

// Files around backups and restores: the checksum and row counts kept
// beside each backup, permissions, database detection and durable renames.
// Every function throws std::system_error (or std::runtime_error for a
// malformed sidecar) on a failure of the file system.

// SHA-256 of a file's contents, in lower-case hex.
std::string Sha256Fichero(const std::filesystem::path& fichero);

// SHA-256 of a file that another process is still writing from start to
// end (never rewriting what it wrote): the hash follows the file as it
// grows, so that it is ready almost when the writer ends. Terminar() is
// called once the writer has ended; Resultado() then reads what is left
// and gives the hex digest.
class Sha256Creciente {
  public:
    explicit Sha256Creciente(std::filesystem::path fichero);
    ~Sha256Creciente();
    Sha256Creciente(const Sha256Creciente&) = delete;
    Sha256Creciente& operator=(const Sha256Creciente&) = delete;
    void Terminar();
    // Throws std::system_error when the file could not be read.
    std::string Resultado();

  private:
    struct Estado;
    std::unique_ptr<Estado> e_;
};

// The sidecar holding a backup's checksum, in the format of sha256sum
// ("HEX  NAME"), so that `sha256sum -c` checks it too: backup + ".sha256".
std::filesystem::path FicheroSuma(const std::filesystem::path& backup);
// The sidecar holding the rows each table had when it was backed up, one
// "TABLE<TAB>ROWS" line per table: backup + ".filas".
std::filesystem::path FicheroFilas(const std::filesystem::path& backup);

// The sidecar naming the database a backup was made from (one line, the
// database file's absolute path on this machine): backup + ".origen".
// A backup made before these sidecars existed has none.
std::filesystem::path FicheroOrigen(const std::filesystem::path& backup);
// The name that identifies a database file for its backups: its absolute,
// normal path with links resolved as far as they exist.
std::string IdentidadBase(const std::filesystem::path& local);
// The database recorded beside a backup; nothing when the backup records
// none (made before the sidecar existed).
std::optional<std::string> LeerOrigen(const std::filesystem::path& backup);
// The origin sidecar's text for the database file local.
std::string TextoOrigen(const std::filesystem::path& local);
// True when the origin recorded for a backup is the database file local
// (the same file through a link or another spelling counts).
bool MismaBase(const std::string& origen, const std::filesystem::path& local);
// First hex digits of the SHA-256 of a text: a short stable name derived
// from it.
std::string ResumenTexto(const std::string& texto, std::size_t digitos = 8);

// The name under which this process writes the backup destino until it is
// complete: destino + ".tmp-PID".
std::filesystem::path NombreTemporalCopia(const std::filesystem::path& destino);

// Removes what backups of a process that no longer runs left in carpeta
// under names starting with prefijo: its temporary files ("….tmp-PID")
// and the second names it gave the previous backup ("….anterior-PID"; put
// back under the first name when that one is missing). Returns one line
// per file, for the user. Files of a process still running are left.
std::vector<std::string> LimpiarRestosDeCopias(const std::filesystem::path& carpeta,
                                               const std::string& prefijo);

// Rows per table.
using ConteoFilas = std::map<std::string, std::int64_t>;

// The rows per table that a verbose gbak backup reports writing.
ConteoFilas FilasEscritas(const std::vector<std::string>& salidaGbak);
// The rows per table that a verbose gbak restore reports restoring (tables
// without rows print nothing).
ConteoFilas FilasRestauradas(const std::vector<std::string>& salidaGbak);

enum class EstadoSuma { Correcta, Distinta, SinSuma };
// Compares the backup with its checksum sidecar: its first line is the
// backup's; further lines are those of sidecars beside it (the row counts,
// the origin), which must be there and match too.
EstadoSuma ComprobarSuma(const std::filesystem::path& backup);
std::optional<ConteoFilas> LeerFilas(const std::filesystem::path& backup);

// Writes text to fichero through a temporary name in the same folder,
// flushed to disk before it takes the name; the temporary file is removed
// on failure.
void EscribirFicheroSeguro(const std::filesystem::path& fichero, const std::string& texto,
                           const std::filesystem::path& permisosDe = {});
// The sidecar texts of a backup called nombre.
std::string TextoSuma(const std::string& hex, const std::string& nombre);
std::string TextoFilas(const ConteoFilas& filas);

// Gives destino the mode of modelo, and its owner and group where this
// process may (root); the mode alone otherwise.
void CopiarPermisos(const std::filesystem::path& modelo, const std::filesystem::path& destino);

// True when fichero starts with a Firebird database header page.
bool EsBaseDeDatos(const std::filesystem::path& fichero);

// True when fichero is a Firebird database in full shutdown (read from its
// header page: nobody may attach until it is brought online).
bool EnCierreTotal(const std::filesystem::path& fichero);

// True when a and b name the same file (also through links), or the same
// path once made absolute and normal when either does not exist.
bool MismoFichero(const std::filesystem::path& a, const std::filesystem::path& b);

// Flushes a file (and the folder that lists it) to disk.
void Sincronizar(const std::filesystem::path& fichero);
void SincronizarCarpeta(const std::filesystem::path& carpeta);

// Removes a file, ignoring a failure (the cleanup after another error).
void BorrarSinError(const std::filesystem::path& fichero) noexcept;

}  // namespace ledra
