#pragma once

#include <string>

#include "platform/dataset/stored_proc.h"

namespace ledra {

class Interaccion;

// A stored-procedure call that commits (keeping the transaction open) the
// pending work before it is prepared and its own work after it runs.
// Errors of the execution reach the caller.
class TkvIBStoredProc : public data::StoredProc {
  public:
    using data::StoredProc::StoredProc;

    void setInteraccion(Interaccion* i) { interaccion_ = i; }

    void Preparar();
    void Ejecutar();

  private:
    Interaccion* interaccion_ = nullptr;
};

}  // namespace ledra
