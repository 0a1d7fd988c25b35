#pragma once

#include <string>

#include "admin/data/credenciales.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"

namespace ledra {

// One connection to an accounting database with its transaction
// (read committed, record versions, no wait), owned together.
//
// Cerrar commits and closes; work still uncommitted when the object goes is
// rolled back, so an operation that stops on an error leaves the database
// as its last commit left it. Opening another location first closes (and
// commits) the one open. A second database at the same time is simply a
// second object.
class ConexionContabilidad {
  public:
    // Closed.
    ConexionContabilidad();
    // Opened at ubicacion; throws db::Error when it cannot be.
    ConexionContabilidad(const std::string& ubicacion, const Credenciales& credenciales);
    ~ConexionContabilidad();
    ConexionContabilidad(const ConexionContabilidad&) = delete;
    ConexionContabilidad& operator=(const ConexionContabilidad&) = delete;

    // Closes the one open (Cerrar), then opens ubicacion and starts the
    // transaction. On failure the object stays closed and the error
    // (db::Error) is thrown.
    void Abrir(const std::string& ubicacion, const Credenciales& credenciales);
    // Commits and closes. When the commit fails the work is rolled back,
    // the connection closed all the same, and the commit's error thrown.
    void Cerrar();
    bool Abierta() const { return bd_.isOpen(); }
    // The location opened last.
    const std::string& Ubicacion() const { return bd_.location(); }

    db::Database& BD() { return bd_; }
    db::Transaction& Transaccion() { return tr_; }

  private:
    db::Database bd_;
    db::Transaction tr_;
};

}  // namespace ledra
