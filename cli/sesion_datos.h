#pragma once

#include "admin/data/datos.h"
#include "cli/contexto.h"

namespace ledra::cli {

// The data module of the program, opened on the installation's
// administrator database with the password of the command (no login
// window, no second try), for the operations that work through it.
class SesionDatos {
  public:
    // Throws std::runtime_error when the database does not open (the
    // reason has been told through the interaction).
    explicit SesionDatos(Contexto& c);
    TDatos& datos() { return datos_; }

  private:
    TDatos datos_;
};

}  // namespace ledra::cli
