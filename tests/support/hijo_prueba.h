#pragma once

#include <string>
#include <vector>

namespace ledra::test {

// Runs this test binary again with only the tests of filtro and the extra
// environment entries ("NAME=value"), waits for it and returns its wait
// status (the tests that kill themselves midway are checked through it).
int EjecutarHijoDeLaPrueba(const std::string& filtro, const std::vector<std::string>& entorno);

}  // namespace ledra::test
