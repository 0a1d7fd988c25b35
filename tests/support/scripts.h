#pragma once

#include <string>

namespace ledra::test {

struct Salida {
    int codigo = -1;
    std::string texto;  // standard output and error together
};

// Runs one of the project's scripts (scripts/NAME) with the arguments,
// already quoted for the shell.
Salida runScript(const std::string& name, const std::string& args);

}  // namespace ledra::test
