// The test fixtures clean up after themselves, also after a crash.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "entregadas.h"
#include "test_env.h"

namespace fs = std::filesystem;
using namespace ledra::test;

namespace {

// The pid of a process that has just ended.
pid_t pidTerminado() {
    pid_t hijo = ::fork();
    if (hijo == 0)
        ::_exit(0);
    int estado = 0;
    ::waitpid(hijo, &estado, 0);
    return hijo;
}

// Runs f in a child process that ends through exit() (static objects are
// destroyed, as at the end of a test program) and returns what it wrote.
template <class F>
std::string enHijo(F f) {
    int tubo[2];
    if (::pipe(tubo) != 0)
        return {};
    pid_t hijo = ::fork();
    if (hijo == 0) {
        ::close(tubo[0]);
        std::string s = f();
        (void)!::write(tubo[1], s.data(), s.size());
        ::close(tubo[1]);
        std::exit(0);
    }
    ::close(tubo[1]);
    std::string leido;
    char buf[512];
    for (ssize_t n; (n = ::read(tubo[0], buf, sizeof buf)) > 0;)
        leido.append(buf, static_cast<std::size_t>(n));
    ::close(tubo[0]);
    int estado = 0;
    ::waitpid(hijo, &estado, 0);
    return leido;
}

TEST(Fixtures, FoldersOfDeadTestProcessesGoAndNoOtherFolderIsTouched) {
    TempDir base;
    const auto carpeta = [&](const std::string& nombre) {
        fs::create_directories(base.path() / nombre / "dentro");
        std::ofstream(base.path() / nombre / "dentro" / "f.fdb") << "x";
        return base.path() / nombre;
    };
    const fs::path muerta = carpeta("ledra-test-" + std::to_string(pidTerminado()) + "-7");
    const fs::path propia = carpeta("ledra-test-" + std::to_string(::getpid()) + "-8");
    const fs::path viva = carpeta("ledra-test-1-9");  // init never ends
    const fs::path ajena = carpeta("otra-carpeta-123-4");
    const fs::path rara = carpeta("ledra-test-abc-5");

    EXPECT_EQ(removeLeftovers(base.path()), 1);
    EXPECT_FALSE(fs::exists(muerta));
    for (const auto& p : {propia, viva, ajena, rara})
        EXPECT_TRUE(fs::exists(p)) << p;
}

TEST(Fixtures, ACrashedProcessesFolderGoesAtTheNextSweep) {
    // The child makes its folder and dies without running any destructor.
    int tubo[2];
    ASSERT_EQ(::pipe(tubo), 0);
    pid_t hijo = ::fork();
    if (hijo == 0) {
        auto* d = new TempDir();
        std::ofstream(d->file("copia.fdb")) << std::string(1024, 'x');
        const std::string p = d->path().string();
        (void)!::write(tubo[1], p.data(), p.size());
        ::_exit(1);
    }
    ::close(tubo[1]);
    char buf[512];
    const ssize_t n = ::read(tubo[0], buf, sizeof buf);
    ::close(tubo[0]);
    int estado = 0;
    ::waitpid(hijo, &estado, 0);
    ASSERT_GT(n, 0);
    const fs::path dejada(std::string(buf, static_cast<std::size_t>(n)));
    ASSERT_TRUE(fs::exists(dejada));
    removeLeftovers(dejada.parent_path());
    EXPECT_FALSE(fs::exists(dejada));
}

TEST(Fixtures, TheDeliveredDatabasesGoWithTheProcessThatBuiltThem) {
    const std::string carpeta = enHijo([] {
        const fs::path& p = BasesEntregadas();
        return fs::exists(p / "AdministradorLedra7SQL.GDB") ? p.string() : std::string();
    });
    ASSERT_FALSE(carpeta.empty());
    EXPECT_FALSE(fs::exists(carpeta));
}

}  // namespace
