#pragma once

#include <string>
#include <string_view>

#include "platform/db/database.h"

namespace ledra {

// The longest password the users table keeps.
inline constexpr std::size_t kLongitudMaximaClave = 10;

// True for a plain login name: a letter followed by letters, digits, "_" or
// "$", at most 31 characters (ASCII only). Such a name can be written in a
// user statement as it is; any other is refused.
bool EsNombreLogin(std::string_view nombre);

// Why a password cannot be a server login's password, or empty when it can:
// it must not be empty, longer than kLongitudMaximaClave, or hold control
// characters or characters ISO8859_1 has not. Blanks at its ends are part of
// it.
std::string ErrorClave(std::string_view clave);

// The password as an SQL text literal: in single quotes, with every single
// quote doubled. User statements take no parameters, so this is the only
// way the password reaches the server; ErrorClave must accept it first.
std::string LiteralClave(std::string_view clave);

// text without sentencia and without the password clave (alone or as the
// literal of LiteralClave): what an error of a user statement may show.
std::string SinClave(std::string texto, std::string_view sentencia, std::string_view clave);

// The logins of the Firebird server whose security database serves the
// connection given (opened as SYSDBA), managed with CREATE/ALTER/DROP USER
// on that connection. No password ever appears on a command line. Each
// call runs in its own transaction and commits.
//
// Names are checked with EsNombreLogin and passwords with ErrorClave before
// any statement is built; a refused one throws std::invalid_argument with a
// message for the user. Server errors throw db::Error.
class LoginsServidor {
  public:
    explicit LoginsServidor(db::Database& conexion) : bd_(conexion) {}

    bool Existe(std::string_view nombre);
    // Creates the login; nothing when it already exists. True when created.
    bool Crear(std::string_view nombre, std::string_view clave);
    // Creates the login or sets the password of the existing one.
    void CrearOCambiar(std::string_view nombre, std::string_view clave);
    // Drops the login; nothing when there is none. True when dropped.
    bool Borrar(std::string_view nombre);

  private:
    void ejecutar(const std::string& sql, std::string_view clave);
    db::Database& bd_;
};

}  // namespace ledra
