#pragma once

#include <string>

#include "components/kv_campo.h"
#include "platform/dataset/memory_data.h"

namespace ledra {

class Interaccion;

// The in-memory table of selection grids. A new record starts with zero in
// every floating-point and small-integer field, whatever the window's
// new-record handler wrote there.
class TkvRxMemoryData : public data::MemoryData, public TkvDescriptores {
  public:
    explicit TkvRxMemoryData(std::string name = {});

    void setInteraccion(Interaccion* i) { interaccion_ = i; }
    int EstadoAnterior() const { return estadoAnterior_; }

  protected:
    void doBeforeOpen() override;
    void doOnNewRecord() override;
    void doBeforePost() override;
    void doAfterInsert() override;
    void doAfterEdit() override;
    void doBeforeDelete() override;

  private:
    Interaccion* interaccion_ = nullptr;
    int estadoAnterior_ = 0;
};

}  // namespace ledra
