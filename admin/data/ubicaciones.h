#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ledra {

// Locations of databases on this platform:
//   server form  HOST:/abs/path/file.fdb, HOST/port:/abs/path/file.fdb,
//                [IPv6]:/path; also the Windows SRV:C:\folder\file
//   local form   /abs/path/file.fdb (and the Windows C:\folder\file)
//   network form the path by which this machine reaches a file of HOST for
//                copies and existence checks: the path itself when HOST is
//                this machine, else the path under the folder where HOST's
//                files are mounted (see Montaje)

// A location split into its parts; equipo is empty for the local form.
struct Ubicacion {
    std::string equipo;  // host name or address, without IPv6 brackets
    std::string puerto;  // port or service after "HOST/", may be empty
    std::string ruta;    // the path on that host

    bool EsServidor() const { return !equipo.empty(); }
    bool operator==(const Ubicacion&) const = default;
};

// Where this machine mounts files of another host: the host's folder
// carpetaRemota (and all below it) is seen here as carpetaLocal.
struct Montaje {
    std::string equipo;
    std::string carpetaRemota = "/";
    std::string carpetaLocal;
};

// Splits a location. A single letter before the colon is a drive letter, and
// a colon after a slash or backslash belongs to the path: both are local.
Ubicacion DividirUbicacion(std::string_view ubicacion);

bool EsFormaServidor(std::string_view ubicacion);

// The location text of its parts (the inverse of DividirUbicacion).
std::string UnirUbicacion(const Ubicacion& ubicacion);

// True when equipo names the machine called nombreEsteEquipo: that name or
// its first label (any case), "localhost", 127.x.x.x or ::1.
bool EsEsteEquipo(std::string_view equipo, std::string_view nombreEsteEquipo);

// The network form of a location. A local form is returned as it is; a
// server form of this machine gives its path; a server form of another host
// gives the path under the mount whose carpetaRemota holds it (the longest
// such). nullopt when no mount reaches it.
std::optional<std::string> RutaRed(std::string_view ubicacion, std::string_view nombreEsteEquipo,
                                   std::span<const Montaje> montajes);

// The server form of a path of this machine: a path under a mount's
// carpetaLocal becomes HOST:/remote/path (the longest such mount); any other
// path is returned unchanged. The counterpart of the Windows rule that turns
// \\SRV\C\... into SRV:C:\...
std::string FormaServidorDesdeRed(std::string_view ruta, std::span<const Montaje> montajes);

// Name of the administrator database, which lies beside the program file.
inline constexpr std::string_view kFicheroAdministrador = "AdministradorLedra7SQL.GDB";

// Location by which the administrator database is opened: carpetaPrograma +
// "AdministradorLedra7SQL.GDB", in server form when the folder is a Windows
// network path (the administrator rule) or lies under a mount, so a program
// started from a share reaches the database through the server sharing it.
std::string RutaBDAdministrador(std::string_view carpetaPrograma,
                                std::span<const Montaje> montajes = {});

// carpeta + nombre with one separator between them: a backslash when the
// folder is written with backslashes only, else a slash.
std::string UnirRuta(std::string_view carpeta, std::string_view nombre);

}  // namespace ledra
