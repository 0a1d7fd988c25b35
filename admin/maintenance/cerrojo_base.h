#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/system/cerrojo.h"

namespace ledra {

// Another process works on the same database or the same backups: nothing
// was done. The text names what holds it.
class ErrorOcupada : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The locks that keep two operations from working on one database, or on
// one set of backups, at the same time: backups, restores, cleaning,
// updates, year creation and imports, in the desktop program and in
// ledra7-admin alike (both take the same files).
//
// A database's lock is the file ".NAME.ledra7-lock" beside the database
// file NAME. Where that folder cannot be written (nor the lock file opened)
// it is "/run/lock/ledra7-HASH.lock", HASH derived from the database's
// absolute path. The lock of the backups called NAME in a folder is
// ".NAME.ledra7-lock" in that folder. A lock is released when its holder
// ends, killed or not; the files stay.
std::filesystem::path FicheroCerrojoBase(const std::string& local);
std::filesystem::path FicheroCerrojoCopias(const std::filesystem::path& carpeta,
                                           const std::string& nombre);

// Takes the lock of the database at ubicacion (local: its path on this
// machine) for operacion ("backup", "restauración"...), without waiting.
// Throws ErrorOcupada naming the holder when another process has it, and
// when the lock cannot be taken at all.
Cerrojo BloquearBase(const std::string& ubicacion, const std::string& local,
                     const std::string& operacion);
// The same for the backups called nombre in carpeta.
Cerrojo BloquearCopias(const std::filesystem::path& carpeta, const std::string& nombre,
                       const std::string& operacion);

}  // namespace ledra
