#include "entregadas.h"

#include <memory>
#include <stdexcept>

#include "scripts.h"
#include "test_env.h"

namespace fs = std::filesystem;

namespace ledra::test {

const fs::path& BasesEntregadas() {
    // A static object, not a leaked pointer: its folder is removed when the
    // process ends, whatever the tests' outcome.
    static const std::unique_ptr<TempDir> dir = [] {
        auto d = std::make_unique<TempDir>();
        auto out = runScript("build-databases.sh", "'" + d->path().string() + "'");
        if (out.codigo != 0)
            throw std::runtime_error("build-databases.sh: " + out.texto);
        return d;
    }();
    return dir->path();
}

void CopiarBasesEntregadas(const fs::path& destino) {
    for (const auto& f : fs::directory_iterator(BasesEntregadas()))
        if (f.is_regular_file())
            fs::copy_file(f.path(), destino / f.path().filename());
}

}  // namespace ledra::test
