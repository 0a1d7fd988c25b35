#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ledra::test {

// Runs this test binary again with only the tests of filtro and the extra
// environment entries ("NAME=value"), waits for it and returns its wait
// status (the tests that kill themselves midway are checked through it).
int EjecutarHijoDeLaPrueba(const std::string& filtro, const std::vector<std::string>& entorno);

// Runs a program (argv[0] its path) with the extra environment entries, in
// a session of its own (no terminal: nobody to ask), its standard input
// empty and its output and errors written to the two files. durante(pid)
// is called every few milliseconds while it runs: the test watches what it
// does there and may send it a signal. Returns the wait status.
int EjecutarPrograma(const std::vector<std::string>& argv, const std::vector<std::string>& entorno,
                     const std::filesystem::path& salida, const std::filesystem::path& error,
                     const std::function<void(pid_t)>& durante = {});

}  // namespace ledra::test
