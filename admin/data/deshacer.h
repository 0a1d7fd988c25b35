#pragma once

#include "platform/db/transaction.h"

namespace ledra {

// Called inside a catch block: rolls tr back (keeping it open) and rethrows
// the error being handled. When the rollback fails too, throws
// std::runtime_error with both texts: the first error, and that the
// half-done changes could not be undone.
[[noreturn]] void DeshacerYRelanzar(db::Transaction& tr);

}  // namespace ledra
