#pragma once

#include <filesystem>

namespace ledra::test {

// The delivered databases (administrator database and templates), built
// from sql/ by scripts/build-databases.sh once for every test process of the
// same sources (kept in LEDRA_TEST_CACHE, by default a folder under /tmp) and
// copied the first time a test of the process asks into a folder for the
// embedded engine that goes when the process ends. Tests copy the files they
// change.
const std::filesystem::path& BasesEntregadas();

// Copies every delivered database into destino.
void CopiarBasesEntregadas(const std::filesystem::path& destino);

// The same into a folder the Firebird server reaches (a TempDir for the
// server): the files stay in the folder's group, which may read and write them.
void CopiarBasesEntregadasAlServidor(const std::filesystem::path& destino);

// The demo installation of scripts/make-demo.sh (its Administrador and
// Datos folders), made and kept in the same way, its stored locations
// pointed at the process's own copy, which is removed when the process ends.
// Tests copy what they change.
const std::filesystem::path& DemoEntregada();

}  // namespace ledra::test
