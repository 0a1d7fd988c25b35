#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace ledra::cli {

// Generations of backups of one database in one folder:
//   FOLDER/BASE.YYYYMMDD-HHMMSS-mmm.gbk  (+ .sha256 and .filas beside it)
// The time stamp (UTC) orders them: newest last by name.

// The name of the backups of a database file the installation does not
// know: its file name (without extension), "-" and eight hex digits derived
// from its whole absolute path.
std::string NombreSinInstalacion(const std::string& local);

// The file name of a new generation made at momento, not yet in carpeta
// (a later millisecond when one of that name exists).
std::filesystem::path NuevaGeneracion(const std::filesystem::path& carpeta, const std::string& base,
                                      std::chrono::system_clock::time_point momento);

// Every generation of base in carpeta, oldest first.
std::vector<std::filesystem::path> Generaciones(const std::filesystem::path& carpeta,
                                                const std::string& base);

// What a pruning found.
struct Poda {
    std::vector<std::filesystem::path> borradas;  // good ones beyond the kept number
    std::vector<std::filesystem::path> danadas;   // no checksum, or it does not match
};

// Keeps the newest `conservar` good generations of base (whose checksum
// matches) and removes the older good ones with their sidecars. A damaged
// generation is never counted as one of those kept, and is left where it
// is for the administrator to look at.
Poda PodarGeneraciones(const std::filesystem::path& carpeta, const std::string& base,
                       int conservar);

// The generation a restore takes: the newest whose checksum (which covers
// its row counts and origin too) matches, and the newer ones passed over,
// each with the reason.
struct EleccionGeneracion {
    std::filesystem::path elegida;  // empty when none is good
    std::vector<std::pair<std::filesystem::path, std::string>> pasadas;
};
EleccionGeneracion ElegirGeneracion(const std::filesystem::path& carpeta, const std::string& base);

// The newest generation whose checksum matches; empty when none.
std::filesystem::path UltimaGeneracionBuena(const std::filesystem::path& carpeta,
                                            const std::string& base);

// Removes a backup and its sidecars (checksum, rows, origin); errors are ignored only where the
// file is already gone.
void BorrarCopia(const std::filesystem::path& backup);

}  // namespace ledra::cli
