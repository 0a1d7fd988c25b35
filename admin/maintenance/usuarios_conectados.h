#pragma once

#include <string>
#include <vector>

#include "admin/data/credenciales.h"

namespace ledra {

class TDatos;
namespace db {
class Database;
}

// One attachment of another process to a database.
struct UsuarioConectado {
    std::string usuario;  // MON$USER
    std::string equipo;   // MON$REMOTE_ADDRESS without the port; empty when embedded
    // "USUARIO-     EQUIPO", the line of the list.
    std::string Linea() const { return usuario + "-     " + equipo; }
};

// The attachments to the database at a location other than the asker's
// own: the connection that asks (CURRENT_CONNECTION) and, when given, a
// connection of the program open on the same database. The server's own
// attachments (garbage collector, cache writer) are left out. Each Lista
// connects with the credentials given and closes again in every case.
class UsuariosConectados {
  public:
    UsuariosConectados(std::string ubicacion, Credenciales credenciales);

    // A failure to connect throws db::Error; a failure of the query gives
    // an empty list (a server without monitoring tables knows of nobody).
    std::vector<UsuarioConectado> Lista(db::Database* propia = nullptr) const;

  private:
    std::string ubicacion_;
    Credenciales credenciales_;
};

// VerUsuariosConectados for the database at ruta of the year called nombre.
// Tipo true (checking before work that replaces the database): the list is
// shown only when someone else is attached; false (the button): it is
// always shown. True when someone else is attached.
bool VerUsuariosConectados(TDatos& datos, const std::string& nombre, const std::string& ruta,
                           bool Tipo);
// The same for the current fiscal year (tEjercicios).
bool VerUsuariosConectados(TDatos& datos, bool Tipo);
// The button "Ver Usuarios Conectados" of the company record: the list for
// the current fiscal year, or the error box when its database cannot be
// reached (the program goes on).
void BotonVerUsuariosConectadosClick(TDatos& datos);

}  // namespace ledra
