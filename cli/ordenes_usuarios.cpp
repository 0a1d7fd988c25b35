#include "cli/ordenes.h"

namespace ledra::cli {

void OrdenesUsuarios(std::vector<Orden>&) {}

}  // namespace ledra::cli
