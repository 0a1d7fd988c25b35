#pragma once

#include <string>
#include <vector>

#include "admin/data/conexion_contabilidad.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"

namespace ledra {

// A user who may be granted access to a year.
struct CandidatoAcceso {
    int IdUsuario = 0;
    std::string Usuario;
    bool operator==(const CandidatoAcceso&) const = default;
};

// Grants users access to one year of one company: the access row
// (USUARIOSACCESO), the full set of menu rows (ACCESOMENUS), both in the
// administrator database, and the user's row in the year's accounting
// database (USUARIOS), on the connection given, which must be open on that
// year's database.
class ConcederAcceso {
  public:
    ConcederAcceso(db::Database& administracion, db::Transaction& transaccion, int empresa,
                   int ejercicio, ConexionContabilidad& contabilidad);

    // Each user given, in order, unless he has the access row already
    // (granted meanwhile: his menu rights stay as they are). Each user is
    // committed on his own: a failure undoes the half-written rows of that
    // user only, and the error is thrown.
    void Usuarios(const std::vector<CandidatoAcceso>& usuarios);
    // Every user of the users table without an access row. Work is
    // committed every hundred users and before a failure is thrown; a user
    // interrupted by one gets everything on the next run (his access row
    // goes last).
    void TodosLosUsuarios();
    // The accounting database's company record written again for this
    // company and year (name, year, first month, digits of the accounts
    // kept or 8); idSysdba is the user id of SYSDBA in that database. A
    // name the record cannot hold is refused (std::runtime_error) before
    // anything changes; the old record goes only with the new one in.
    void FichaEmpresa(int idSysdba);

  private:
    db::Database& bdA_;
    db::Transaction& trA_;
    int empresa_, ejercicio_;
    ConexionContabilidad& conta_;
};

// Takes a user out of one year of one company: his access row and his row
// in the year's accounting database (on the connection given, open on that
// year's database). His menu rows stay.
class RetirarAcceso {
  public:
    RetirarAcceso(db::Database& administracion, db::Transaction& transaccion,
                  ConexionContabilidad& contabilidad);
    // False, changing nothing, when the user has no access row there.
    bool Retirar(int usuario, int empresa, int ejercicio);

  private:
    db::Database& bdA_;
    db::Transaction& trA_;
    ConexionContabilidad& conta_;
};

}  // namespace ledra
