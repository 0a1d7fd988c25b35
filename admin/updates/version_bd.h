#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/db/value.h"

namespace ledra::db {
class Database;
}

namespace ledra {

// The accounting program's version that the applied scripts are recorded
// under (BDL7.VER).
struct VersionPrograma {
    int numero = 0;
    // Why the number is 0 (the file is missing or does not hold a
    // version); empty when it was read.
    std::string motivo;
};

// The file of the installation that holds the accounting program's file
// version ("22.2.1.4"), in the temporary update folder of the
// administrator program's folder. On Windows this came from the version
// resource of ledra7Sql.exe in the same folder.
std::filesystem::path FicheroVersionPrograma(const std::filesystem::path& carpetaPrograma);

// The version as a number: the text upper-cased, every "." removed, read as
// an integer ("22.2.1.4" gives 22214).
VersionPrograma LeerVersionPrograma(const std::filesystem::path& carpetaPrograma);
// The same for a version text; motivo says why it is not a number.
VersionPrograma NumeroVersion(const std::string& texto);

// BDL7.NOMBRE holds at most this many characters: a longer script name is
// recorded cut, the same way every time.
inline constexpr std::size_t kLongitudNombreBDL7 = 50;

// GrabarDatosVersion: records the script as applied to the database open
// on bd under version. The row with the script's name and that version is
// updated (FECHAMODIFICACION, KILOBYTES, FECHAFICHERO); without one a row
// is added (FECHAALTA). Commits; throws db::Error or std::runtime_error
// (the script cannot be read) with nothing written.
void GrabarDatosVersion(db::Database& bd, const std::filesystem::path& Script, int version);

// One row of BDL7.
struct RegistroVersion {
    int objid = 0;
    int ver = 0;
    std::string nombre;
    db::DateTime fechaAlta;
    db::DateTime fechaModificacion;
    std::string kilobytes;
    db::DateTime fechaFichero;
};

// Every row of BDL7, ordered by OBJID.
std::vector<RegistroVersion> LeerVersionesBD(db::Database& bd);

// The last-modification time of a file, in local time.
db::DateTime FechaFichero(const std::filesystem::path& fichero);

}  // namespace ledra
