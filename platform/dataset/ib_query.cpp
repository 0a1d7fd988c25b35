/*
 * Refuses every post or delete on a read-only query with a db::Error naming it.
 */
#include "platform/dataset/ib_query.h"

#include "platform/db/error.h"

namespace ledra::data {

void IBQuery::internalPost(Record&, const Record*) {
    throw db::Error("La consulta " + name() + " es de solo lectura");
}

void IBQuery::internalDelete(const Record&) {
    throw db::Error("La consulta " + name() + " es de solo lectura");
}

}  // namespace ledra::data
