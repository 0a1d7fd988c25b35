#pragma once

#include <string>

#include "platform/db/database.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"

namespace ledra {

// The statement that inserts the full set of menu rows of one user, company
// and year (positional parameters: user, company, year) in one call.
std::string SentenciaMenusCompletos();

// Full menu access of a user in a company and year: his menu rows
// (ACCESOMENUS) replaced by the whole menu tree, each with access and full
// control. Works on the administrator database's connection and transaction
// given; its statements are prepared once and serve a whole run.
class GenerarMenusCompletos {
  public:
    GenerarMenusCompletos(db::Database& administracion, db::Transaction& transaccion);

    // Replaces the rows; not committed (the caller commits with the rest of
    // its work).
    void Escribir(int usuario, int empresa, int ejercicio);
    // Escribir and commit. The old rows go also when the new ones fail
    // (the delete is committed on its own, and the error thrown): the menu
    // editor makes the full set again for a year without rows.
    void Generar(int usuario, int empresa, int ejercicio);

  private:
    db::Transaction& tr_;
    db::Statement borrar_, insertar_;
};

}  // namespace ledra
