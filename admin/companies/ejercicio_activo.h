#pragma once

#include <optional>
#include <string>

namespace ledra {

namespace db {
class Database;
class Transaction;
}  // namespace db
namespace data {
class DataSet;
}

// A fiscal year as the company record shows it.
struct DatosEjercicio {
    int IdEjercicio = 0;
    std::string Ejercicio;  // EJERCICIO, the year as text
    std::string Nombre;
    std::string Ruta;
};

// The active fiscal year of a company (EMPRESAS.EJERCICIOACTIVO), read and
// written on the administrator database given. A company has no active year
// when the column is NULL; an id that no year of the company has is never
// stored.
class EjercicioActivo {
  public:
    EjercicioActivo(db::Database& bd, db::Transaction& tr) : bd_(bd), tr_(tr) {}

    // The year IdEjercicio when it belongs to the company IdEmpresa.
    std::optional<DatosEjercicio> Buscar(int IdEmpresa, int IdEjercicio);
    // The company's last year (the highest EJERCICIO), if it has any.
    std::optional<DatosEjercicio> Ultimo(int IdEmpresa);

    // The year chosen in the company record while it is being edited: its
    // EJERCICIOACTIVO, EJERCICIO and RUTA fields take the year IdEjercicio
    // of that company, or NULL for IdEjercicio 0 (no active year). False,
    // with nothing changed, when the row is not being edited or the year is
    // not one of the company's.
    bool Elegir(data::DataSet& empresa, int IdEjercicio);

    // Stores IdEjercicio (0: none) as the active year of the company
    // IdEmpresa, stamping FECHAMODIFICACION, and commits (keeping the
    // transaction). Throws std::runtime_error when the year is not one of
    // the company's, db::Error when the database refuses.
    void Fijar(int IdEmpresa, int IdEjercicio);

  private:
    std::optional<DatosEjercicio> leer(const std::string& sql, int IdEmpresa, int IdEjercicio);
    db::Database& bd_;
    db::Transaction& tr_;
};

}  // namespace ledra
