#pragma once

#include <string>
#include <vector>

namespace ledra {

// Page size of a restored database.
enum class TPageSize { tp1024, tp2048, tp4096, tp8192 };

// "1024", "2048", "4096" or "8192".
std::string TextoTamanoPagina(TPageSize p);

// One run of a server tool: the program name (gbak, gfix, gsec), its
// arguments, one per element, and what it reads on its standard input.
// The login never goes into the arguments: the tool reads it from
// ISC_USER/ISC_PASSWORD in its environment, and gsec gets the new login's
// password on its standard input.
struct OrdenHerramienta {
    std::string herramienta;
    std::vector<std::string> argumentos;
    std::string entrada;

    // The command as a person would type it, for messages and logs: the
    // arguments with blanks are quoted. Holds no password.
    std::string Texto() const;
    bool operator==(const OrdenHerramienta&) const = default;
};

// The data of a server login for gsec.
struct DatosUsuarioServidor {
    std::string usuario;
    std::string clave;
    std::string apellido;       // -lname
    std::string segundoNombre;  // -mname
    std::string nombre;         // -fname
};

// Command lines of the database services manager. fichero is the database
// location (a plain path, or HOST:/path through the server); backup the
// backup file on this machine.
OrdenHerramienta OrdenBackup(const std::string& fichero, const std::string& backup);
// extra: the additional restore switches (SwitchesExtraRestauracion).
OrdenHerramienta OrdenRestore(const std::string& backup, const std::string& fichero, TPageSize p,
                              const std::vector<std::string>& extra = {});
// A restore that creates fichero and refuses to overwrite an existing file.
OrdenHerramienta OrdenRestoreNuevo(const std::string& backup, const std::string& fichero,
                                   TPageSize p, const std::vector<std::string>& extra = {});
OrdenHerramienta OrdenRepair(const std::string& fichero, bool ignorarErrores);
OrdenHerramienta OrdenSweepInterval(const std::string& fichero, int n);
OrdenHerramienta OrdenCachePages(const std::string& fichero, int n);
OrdenHerramienta OrdenForcedWrites(const std::string& fichero, bool activar);
OrdenHerramienta OrdenSweep(const std::string& fichero);
OrdenHerramienta OrdenShutDown(const std::string& fichero, bool esperar);
// Full shutdown: nobody, not even SYSDBA, attaches until it is online again.
OrdenHerramienta OrdenShutDownTotal(const std::string& fichero);
OrdenHerramienta OrdenOnline(const std::string& fichero);
OrdenHerramienta OrdenAddUser(const std::string& fichero, const DatosUsuarioServidor& u);
OrdenHerramienta OrdenModifyUser(const std::string& fichero, const DatosUsuarioServidor& u);
OrdenHerramienta OrdenDeleteUser(const std::string& fichero, const std::string& usuario);

// The backup file used when none is given: the database file with its
// extension replaced by ".gbk" (".gbk" added when it has none). For a
// server location the path part is used, since the tool writes the backup
// on this machine.
std::string NombreBackupPorDefecto(const std::string& fichero);

// Extra restore switches for the server whose folder is carpeta: a 2.5
// installation (its folder named with "_2_5") needs its metadata
// transliterated; any other gets none.
std::vector<std::string> SwitchesExtraRestauracion(const std::string& carpeta);

}  // namespace ledra
