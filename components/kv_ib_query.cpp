/*
 * On the first open the query is prepared and its descriptors built; every open then commits
 * pending work on its transaction (retaining it) and makes sure the statement is prepared.
 * Failures are reported, not raised, and the base open still runs. Closing unprepares, so each
 * reopen prepares again.
 */
#include "components/kv_ib_query.h"

#include <iostream>

#include "components/interaccion.h"
#include "platform/db/error.h"

namespace ledra {

TkvIBQuery::TkvIBQuery(db::Database& db, db::Transaction& tr, std::string name)
    : data::IBQuery(db, tr, std::move(name)), TkvDescriptores(static_cast<data::DataSet&>(*this)) {}

bool TkvIBQuery::EsParametroValido(const std::string& NombreParametro) {
    return hasParam(NombreParametro);
}

void TkvIBQuery::PrepararQuery() {
    // Keeps the first open, already prepared above, from preparing twice.
    if (!prepared())
        prepare();
}

void TkvIBQuery::doBeforeOpen() {
    try {
        if (PrimeraApertura()) {
            if (interaccion_)
                interaccion_->cursorEspera(true);
            prepare();
            ConstruirLista(data::fieldDefsOf(layout()));
        }
        if (transaction().active())
            transaction().commitRetaining();
        PrepararQuery();
    } catch (const std::exception& e) {
        if (interaccion_)
            interaccion_->mensaje(e.what());
        else
            std::cerr << e.what() << '\n';
    }
    data::IBQuery::doBeforeOpen();
}

void TkvIBQuery::doAfterOpen() {
    if (interaccion_)
        interaccion_->cursorEspera(false);
    data::IBQuery::doAfterOpen();
}

void TkvIBQuery::doAfterClose() {
    unprepare();
    data::IBQuery::doAfterClose();
}

}  // namespace ledra
