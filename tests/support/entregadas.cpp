#include "entregadas.h"

#include <memory>
#include <stdexcept>

#include "scripts.h"
#include "test_env.h"

namespace fs = std::filesystem;

namespace ledra::test {

namespace {

// A folder made by one of the project's scripts. A static object, not a
// leaked pointer, holds it: it is removed when the process ends, whatever
// the tests' outcome.
std::unique_ptr<TempDir> HechaPorScript(const char* script, const char* subcarpeta) {
    auto d = std::make_unique<TempDir>();
    const fs::path destino = *subcarpeta ? d->path() / subcarpeta : d->path();
    auto out = runScript(script, "'" + destino.string() + "'");
    if (out.codigo != 0)
        throw std::runtime_error(std::string(script) + ": " + out.texto);
    return d;
}

}  // namespace

const fs::path& BasesEntregadas() {
    static const std::unique_ptr<TempDir> dir = HechaPorScript("build-databases.sh", "");
    return dir->path();
}

const fs::path& DemoEntregada() {
    static const std::unique_ptr<TempDir> dir = HechaPorScript("make-demo.sh", "demo");
    static const fs::path demo = dir->path() / "demo";
    return demo;
}

void CopiarBasesEntregadas(const fs::path& destino) {
    for (const auto& f : fs::directory_iterator(BasesEntregadas()))
        if (f.is_regular_file())
            fs::copy_file(f.path(), destino / f.path().filename());
}

}  // namespace ledra::test
