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

// Rows per table.
using ConteoFilas = std::map<std::string, std::int64_t>;

// The rows per table that a verbose gbak backup reports writing.
ConteoFilas FilasEscritas(const std::vector<std::string>& salidaGbak);
// The rows per table that a verbose gbak restore reports restoring (tables
// without rows print nothing).
ConteoFilas FilasRestauradas(const std::vector<std::string>& salidaGbak);

enum class EstadoSuma { Correcta, Distinta, SinSuma };
// Compares the backup with its checksum sidecar.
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

// True when a and b name the same file (also through links), or the same
// path once made absolute and normal when either does not exist.
bool MismoFichero(const std::filesystem::path& a, const std::filesystem::path& b);

// Flushes a file (and the folder that lists it) to disk.
void Sincronizar(const std::filesystem::path& fichero);
void SincronizarCarpeta(const std::filesystem::path& carpeta);

// Removes a file, ignoring a failure (the cleanup after another error).
void BorrarSinError(const std::filesystem::path& fichero) noexcept;

}  // namespace ledra
