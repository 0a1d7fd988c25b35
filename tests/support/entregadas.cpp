#include "entregadas.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <vector>

#include "db_fixture.h"
#include "platform/db/database.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "scripts.h"
#include "test_env.h"

namespace fs = std::filesystem;

namespace ledra::test {

namespace {

// FNV-1a over the names and contents of the files a script's result
// depends on: the scripts themselves and everything under sql/.
std::string HuellaFuentes() {
    const fs::path fuente = LEDRA_SOURCE_DIR;
    std::vector<fs::path> ficheros{fuente / "scripts" / "build-databases.sh",
                                   fuente / "scripts" / "make-demo.sh"};
    for (const auto& f : fs::recursive_directory_iterator(fuente / "sql"))
        if (f.is_regular_file())
            ficheros.push_back(f.path());
    std::sort(ficheros.begin(), ficheros.end());
    std::uint64_t h = 1469598103934665603ull;
    auto mezclar = [&h](const std::string& s) {
        for (unsigned char c : s) {
            h ^= c;
            h *= 1099511628211ull;
        }
    };
    for (const auto& f : ficheros) {
        mezclar(f.lexically_relative(fuente).string());
        std::ifstream in(f, std::ios::binary);
        mezclar(std::string(std::istreambuf_iterator<char>(in), {}));
    }
    char texto[17];
    std::snprintf(texto, sizeof texto, "%016llx", static_cast<unsigned long long>(h));
    return texto;
}

// The folder shared by every test process of this build that keeps what the
// scripts made, by the hash of their sources (LEDRA_TEST_CACHE names another).
fs::path CarpetaCache() {
    const char* e = std::getenv("LEDRA_TEST_CACHE");
    fs::path c = e && *e ? fs::path(e) : fs::temp_directory_path() / "ledra-cache-pruebas";
    fs::create_directories(c);
    return c;
}

// An exclusive flock on a file, held while it lives.
class Cerrojo {
  public:
    explicit Cerrojo(const fs::path& f)
        : fd_(::open(f.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0)
            throw std::runtime_error("cannot lock " + f.string());
    }
    ~Cerrojo() { ::close(fd_); }
    Cerrojo(const Cerrojo&) = delete;
    Cerrojo& operator=(const Cerrojo&) = delete;

  private:
    int fd_;
};

// What a script made in `destino`, built once per version of the sources for
// every test process and kept in the cache; "origen" in the cached folder
// records the path the script was given, which its databases name.
fs::path EnCache(const char* script, const char* subcarpeta) {
    const fs::path cache = CarpetaCache();
    const fs::path hecha = cache / (std::string(script) + "-" + HuellaFuentes());
    Cerrojo cerrojo(cache / (std::string(script) + ".lock"));
    if (fs::exists(hecha / "origen"))
        return hecha;
    const fs::path obra = cache / (".obra-" + std::to_string(::getpid()));
    fs::remove_all(obra);
    fs::create_directories(obra / "contenido");
    const fs::path destino = *subcarpeta ? obra / "contenido" / subcarpeta : obra / "contenido";
    auto out = runScript(script, "'" + destino.string() + "'");
    if (out.codigo != 0) {
        fs::remove_all(obra);
        throw std::runtime_error(std::string(script) + ": " + out.texto);
    }
    std::ofstream(obra / "origen") << destino.string();
    // What earlier versions of the sources made is no longer asked for.
    const std::string prefijo = std::string(script) + "-";
    for (const auto& f : fs::directory_iterator(cache))
        if (f.path().filename().string().starts_with(prefijo))
            fs::remove_all(f.path());
    fs::rename(obra, hecha);
    return hecha;
}

// The demo's administrator database names its years and its update folder by
// absolute paths: a copy points them at itself.
void ApuntarA(const fs::path& demo, const std::string& origen) {
    db::Database bd((demo / "Administrador" / "AdministradorLedra7SQL.GDB").string(),
                    sysdbaParams());
    bd.open();
    db::Transaction tr(bd);
    for (const char* tabla : {"EJERCICIOS", "ACTUALIZACIONCLIENTES"}) {
        db::Statement q(
            bd, tr,
            std::string("UPDATE ") + tabla +
                " SET RUTA = CAST(:NUEVA AS VARCHAR(1024)) || SUBSTRING(RUTA FROM :DESDE) "
                "WHERE RUTA STARTING WITH :VIEJA");
        q.setParam("NUEVA", db::Value(demo.string()));
        q.setParam("DESDE", db::Value(static_cast<std::int64_t>(origen.size() + 1)));
        q.setParam("VIEJA", db::Value(origen));
        q.execute();
    }
    tr.commit();
    bd.close();
}

// A folder of this process's own holding a copy of what the script made. A
// static object, not a leaked pointer, holds it: it is removed when the
// process ends, whatever the tests' outcome.
std::unique_ptr<TempDir> HechaPorScript(const char* script, const char* subcarpeta) {
    const fs::path cache = EnCache(script, subcarpeta);
    std::string origen;
    std::getline(std::ifstream(cache / "origen"), origen);
    auto d = std::make_unique<TempDir>();
    fs::copy(cache / "contenido", d->path(), fs::copy_options::recursive);
    if (*subcarpeta)
        ApuntarA(d->path() / subcarpeta, origen);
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

void CopiarBasesEntregadasAlServidor(const fs::path& destino) {
    CopiarBasesEntregadas(destino);
    for (const auto& f : fs::directory_iterator(destino))
        if (f.is_regular_file())
            fs::permissions(f.path(),
                            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::group_write,
                            fs::perm_options::replace);
}

}  // namespace ledra::test
