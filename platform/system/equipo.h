#pragma once

#include <string>

namespace ledra {

// The name of this computer (gethostname); empty if it cannot be read.
std::string NombreEquipo();

}  // namespace ledra
