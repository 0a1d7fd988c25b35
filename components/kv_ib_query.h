#pragma once

#include <string>

#include "components/kv_campo.h"
#include "platform/dataset/ib_query.h"

namespace ledra {

class Interaccion;

// The read-only query of every window. Opening it commits (keeping the
// transaction open) the work pending on its transaction, so that it sees
// what the window's editable datasets have just written.
class TkvIBQuery : public data::IBQuery, public TkvDescriptores {
  public:
    TkvIBQuery(db::Database& db, db::Transaction& tr, std::string name = {});

    void setInteraccion(Interaccion* i) { interaccion_ = i; }

    bool EsParametroValido(const std::string& NombreParametro);
    void PrepararQuery();

  protected:
    void doBeforeOpen() override;
    void doAfterOpen() override;
    void doAfterClose() override;

  private:
    Interaccion* interaccion_ = nullptr;
};

}  // namespace ledra
