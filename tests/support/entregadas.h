#pragma once

#include <filesystem>

namespace ledra::test {

// The delivered databases (administrator database and templates), built
// from sql/ by scripts/build-databases.sh the first time a test of the
// process asks, in a folder for the embedded engine that goes when the
// process ends. Tests copy the files they change.
const std::filesystem::path& BasesEntregadas();

// Copies every delivered database into destino.
void CopiarBasesEntregadas(const std::filesystem::path& destino);

// The demo installation of scripts/make-demo.sh (its Administrador and
// Datos folders), built the first time a test of the process asks, removed
// when the process ends. Tests copy what they change.
const std::filesystem::path& DemoEntregada();

}  // namespace ledra::test
