#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ledra {

// Locations as stored by installations that ran on Windows:
//   network form  \\SRV\C\folder\file   (the share is the drive letter)
//   server form   SRV:C:\folder\file    (what a connection and EJERCICIOS.RUTA hold)
//   local form    C:\folder\file

// Network form to server form for the administrator database and the sibling
// product's one. Only a path that begins with two backslashes changes: they
// are dropped, the first backslash becomes a colon and a second colon goes
// two places after it (after the drive letter):
//   \\SRV\C\Ledra7SQL\AdministradorLedra7SQL.GDB -> SRV:C:\Ledra7SQL\AdministradorLedra7SQL.GDB
// Any other path is returned unchanged. nullopt when there is no backslash
// after the two leading ones (no server form can be made).
std::optional<std::string> RutaServidorAdministrador(std::string_view ruta);

// Network form to server form for the document-management database: two
// leading backslashes, if present, are dropped; then, whatever the path, the
// first backslash becomes a colon and a colon goes before the next backslash:
//   \\SRV\D\GD\GESTION_DOCUMENTAL.FDB -> SRV:D:\GD\GESTION_DOCUMENTAL.FDB
// nullopt when the path lacks either backslash: it cannot be converted and
// the document-management features stay inactive.
std::optional<std::string> RutaServidorGestionDocumental(std::string_view ruta);

}  // namespace ledra
