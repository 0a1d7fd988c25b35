#pragma once

#include <ostream>

#include "cli/ordenes.h"

namespace ledra::cli {

// The help of the command: every subcommand with its line.
void AyudaGeneral(std::ostream& salida);
// The help of one subcommand: its usage, its options and the general ones.
void AyudaOrden(const Orden& orden, std::ostream& salida);

}  // namespace ledra::cli
