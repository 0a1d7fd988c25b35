#pragma once

#include <optional>
#include <string>

#include "admin/users/logins_servidor.h"
#include "platform/db/value.h"

namespace ledra {

class TDatos;
class Registro;
namespace data {
class DataSet;
}

// The users of the suite kept in step in their four places: the
// administrator database's USUARIOS (the dataset tusuarios of TDatos), the
// server logins, the USUARIOS table of each accounting database and the
// sibling product's administrator database.
//
// Server logins are managed on the administrator database's own connection
// (as SYSDBA, with the session password): the server that serves that
// database is the one whose logins count.
//
// One lives beside the data module for the whole run; it installs the row
// events of tusuarios and removes them when it goes.
class TDatosUsuarios {
  public:
    // registro is the machine settings file where the sibling product
    // records its database.
    TDatosUsuarios(TDatos& datos, const Registro& registro);
    ~TDatosUsuarios();
    TDatosUsuarios(const TDatosUsuarios&) = delete;
    TDatosUsuarios& operator=(const TDatosUsuarios&) = delete;

    // True while the window itself compares the user with the sibling
    // database: the row events then leave the sibling alone.
    bool Revisar_SN = false;
    // The id of "SYSDBA" in the accounting database last examined by
    // UsuarioSYSDBA.
    int IDSYSDBA = 0;

    // True when the administrator database is reached through a server:
    // its users are that server's logins. An embedded installation (a plain
    // file path) keeps its users in the databases only, and the logins of
    // this machine's Firebird are left alone.
    bool GestionaLoginsServidor() const;

    // Server logins (nothing at all without GestionaLoginsServidor). Names
    // other than plain login names and unusable passwords throw
    // std::invalid_argument; server errors db::Error. Anadir_Usuario sets
    // the password of a login that exists already (one kept after its
    // user was deleted).
    void Anadir_Usuario(const std::string& nombre, const std::string& clave);
    void Modificar_Usuario(const std::string& nombre, const std::string& clave);
    void Borrar_Usuario(const std::string& nombre);
    // Anadir_Usuario for a row being inserted, Modificar_Usuario for one
    // being edited, with the row's name and password.
    void ActualizarUsuario(data::DataSet& usuarios);

    // The result ELIMINAR of ActualizarAdministradorN7 with BorrarSN: the
    // sibling product does not list the user.
    static constexpr const char* kEliminar = "ELIMINAR";
    // Compares or synchronises a user with the sibling product's database.
    // With RevisarSN it asks which password to keep when they differ (none
    // when the user cancels); with BorrarSN it answers ELIMINAR when the
    // sibling does not know the name, empty text when it does; otherwise it
    // writes the password to the sibling's row of that name. Without a
    // sibling database the password given comes back.
    std::optional<std::string> ActualizarAdministradorN7(const std::string& nombre,
                                                         const std::string& clave, bool RevisarSN,
                                                         bool BorrarSN);
    // The sibling product's database is configured and its file exists.
    bool AdministradorN7Instalado() const;

    // The accounting database's own USUARIOS table, on the accounting
    // connection of TDatos (opened on Ruta when needed).
    void CargarUsuarioenConta(int IdUsuario, const std::string& NombreUsuario,
                              const std::string& Ruta);
    void EliminarUsuarioenConta(int IdUsuario, const std::string& Ruta);
    void UsuarioSYSDBA(const std::string& Ruta);
    // Makes sure the accounting connection is open on Ruta.
    void AsegurarContabilidad(const std::string& Ruta);

    TDatos& Datos() { return datos_; }
    LoginsServidor Logins();

  private:
    void InstalarEventos();
    void AntesDeGrabar(data::DataSet& ds);
    void AntesDeBorrar(data::DataSet& ds);
    // Another user (not id) already has that name.
    bool NombreRepetido(const std::string& nombre, const db::Value& id);

    TDatos& datos_;
    const Registro& registro_;
};

// The current time into a date field, or the text of FiltrarFecha when the
// field refuses it.
void PonerAhora(data::DataSet& ds, const char* campo);

}  // namespace ledra
