#pragma once

#include <functional>
#include <string>

#include "admin/data/conexion_contabilidad.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"

namespace ledra {

class AvanceProceso;

// Full menu access for a user in every year he can enter: for each of
// those years (in the order of their year) the year's accounting database
// is opened and the user's menu rows there are replaced by the full set
// (GenerarMenusCompletos), each year committed on its own.
class AccesoTotalMenus {
  public:
    // How a year's accounting database is opened: given its location,
    // opens it or throws.
    using AbrirContabilidad = std::function<void(const std::string& ubicacion)>;

    AccesoTotalMenus(db::Database& administracion, db::Transaction& transaccion,
                     AbrirContabilidad abrir);

    // One stage of as many steps as years; stops after the year in hand
    // when avance is cancelled. The number of years done.
    int Ejecutar(int usuario, AvanceProceso& avance);

  private:
    db::Database& bdA_;
    db::Transaction& trA_;
    AbrirContabilidad abrir_;
};

// Opens a location on conexion with credenciales, unless it is open there
// already.
AccesoTotalMenus::AbrirContabilidad AbrirEn(ConexionContabilidad& conexion,
                                            Credenciales credenciales);

}  // namespace ledra
