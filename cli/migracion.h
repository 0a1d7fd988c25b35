#pragma once

// Moving an installation copied from a Windows server to this machine: the
// stored locations found in the copy, checked, the files copied into the
// data folder and the locations rewritten, with a journal that puts
// everything back.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "admin/data/credenciales.h"

namespace ledra::cli {

// What the move works on.
struct DatosMigracion {
    std::filesystem::path origen;           // the copy of the Windows installation
    std::filesystem::path carpetaDatos;     // where the databases go here
    std::string servidor;                   // the server that opens them ("host", "host/port")
    std::filesystem::path carpetaPrograma;  // this installation's program folder
    std::filesystem::path registro;         // this installation's settings file
    std::optional<std::filesystem::path> exportacion;  // the registry export, if any
    Credenciales credenciales;
};

// What became of one stored location.
enum class EstadoUbicacion {
    Correcta,       // found, opens, of the expected company
    NoEncontrada,   // nothing in the copy answers to it
    NoEsBaseDatos,  // the file is not a Firebird database
    OdsDistinto,    // a database of a server this Firebird cannot open
    NoAbre,         // a database that does not open
    OtraEmpresa,    // an accounting database of another company or year
    NoContable,     // a database without the accounting tables
};

// One stored location: where it is kept, its Windows value and the value it
// gets here.
struct UbicacionMigrada {
    std::string que;    // "0001 2022", "gestión documental", "carpeta compartida", "registro ..."
    std::string tabla;  // EJERCICIOS, RUTAGESTIONDOCUMENTAL, ACTUALIZACIONCLIENTES or "registro"
    long long id = 0;   // IDEJERCICIOS for a year
    std::string clave;  // registry key and value name for the registry
    std::string antes;  // as stored on Windows
    std::string despues;               // as it will be stored here (empty when it cannot move)
    std::filesystem::path encontrado;  // the file or folder in the copy
    std::filesystem::path destino;     // where it is copied
    EstadoUbicacion estado = EstadoUbicacion::NoEncontrada;
    std::string detalle;  // what was found, or what to do
    bool esCarpeta = false;
    bool esValor = false;                // a registry value kept as it was (not a location)
    std::optional<std::int32_t> entero;  // a registry value that is an integer (dword)
};

// The report of a copied installation.
struct InformeMigracion {
    std::filesystem::path administrador;  // the administrator database in the copy
    std::vector<UbicacionMigrada> ubicaciones;
    bool HayProblemas() const;
};

// A failure of the move: the installation is as it was.
class ErrorMigracion : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The file or folder of the copy that a Windows location names: the path's
// folders matched without regard to case, the longest tail of the path that
// exists under origen (C:\LEDRA7\DATOS\0001\2022.fdb finds
// origen/Datos/0001/2022.FDB). Server (SRV:C:\...) and network
// (\\SRV\C\...) forms are taken too.
std::optional<std::filesystem::path> BuscarEnCopia(const std::filesystem::path& origen,
                                                   std::string_view ubicacionWindows);

// The report, read-only: nothing is written anywhere.
InformeMigracion AnalizarMigracion(const DatosMigracion& d);

// Where the journal of a move is kept: a folder in the program folder.
std::filesystem::path CarpetaDiario(const std::filesystem::path& carpetaPrograma);

// True when a move was started and neither finished nor put back.
bool HayMigracionSinTerminar(const std::filesystem::path& carpetaPrograma);
// True when a finished move can be undone.
bool HayMigracionHecha(const std::filesystem::path& carpetaPrograma);

// Moves what the report found correct. Throws ErrorMigracion (naming the
// location) after putting everything back. avance gets one line per step.
void AplicarMigracion(const DatosMigracion& d, const InformeMigracion& informe,
                      std::ostream& avance);

// Puts back what the journal recorded (a finished move, or one cut short).
void DeshacerMigracion(const std::filesystem::path& carpetaPrograma, std::ostream& avance);

// Takes again the fingerprints of the files a finished move left, after
// the command's own last look at them (so --undo sees only later use).
void SellarMigracion(const std::filesystem::path& carpetaPrograma);

// The logins of the copied users that the server lacks (never created here).
std::vector<std::string> LoginsQueFaltan(const DatosMigracion& d);

}  // namespace ledra::cli
