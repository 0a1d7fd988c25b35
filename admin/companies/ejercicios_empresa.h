#pragma once

#include <string>
#include <vector>

namespace ledra {

namespace db {
class Database;
class Transaction;
}  // namespace db

// A company offered in the consolidation window.
struct EmpresaConsolidable {
    int IdEmpresa = 0;
    std::string Codigo;
    std::string Nombre;
    std::string EjercicioActivo;
    bool Consolidar = false;  // included in the consolidated company
};

// Operations on a company's list of years and on its consolidation, on the
// administrator database given; each is one transaction, committed
// (keeping the transaction) or rolled back as a whole, and throws db::Error
// or std::runtime_error with the reason.
class EjerciciosEmpresa {
  public:
    EjerciciosEmpresa(db::Database& bd, db::Transaction& tr) : bd_(bd), tr_(tr) {}

    // Removes the link of the year IdEjercicio (its database file, access
    // rows and menu rows are not touched) and makes the company's last
    // remaining year its active year (none when no year is left). Returns
    // that year's id, 0 when none.
    int EliminarEjercicio(int IdEmpresa, int IdEjercicio);

    // Registers the existing database at ubicacion as the year ejercicio of
    // the company (named after it), active when activo. Returns its id.
    int EnlazarEjercicio(int IdEmpresa, const std::string& ejercicio, const std::string& ubicacion,
                         bool activo);

    // The companies that the consolidated company IdConsolidada may
    // gather: those in no consolidation (but itself) and those already in
    // it (marked), by name.
    std::vector<EmpresaConsolidable> Consolidables(int IdConsolidada);
    // Stores the choice: each company of the list goes into the
    // consolidation when marked, out of it when not. A company that another
    // consolidation took meanwhile is refused (std::runtime_error) and
    // nothing is stored.
    void GuardarConsolidacion(int IdConsolidada, const std::vector<EmpresaConsolidable>& lista);

  private:
    db::Database& bd_;
    db::Transaction& tr_;
};

}  // namespace ledra
