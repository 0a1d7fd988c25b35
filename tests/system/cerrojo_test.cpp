// The file lock: another process is refused at once and told who holds it;
// the same process may take it again; a killed holder frees it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/system/cerrojo.h"
#include "test_env.h"

using namespace ledra;

namespace {

// A child process that takes the lock and waits to be killed; returns
// once it holds it.
pid_t TitularEnHijo(const std::filesystem::path& fichero) {
    int tubo[2];
    if (::pipe(tubo) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(tubo[0]);
        Cerrojo c;
        const char ok = c.Tomar(fichero, "hijo de prueba") == Cerrojo::Estado::Tomado ? '1' : '0';
        if (::write(tubo[1], &ok, 1) != 1)
            _exit(1);
        for (;;)
            ::pause();
    }
    ::close(tubo[1]);
    char ok = '0';
    const bool leido = ::read(tubo[0], &ok, 1) == 1;
    ::close(tubo[0]);
    return leido && ok == '1' ? pid : -1;
}

}  // namespace

TEST(Cerrojo, AnotherProcessIsRefusedAndNamedUntilTheHolderIsKilled) {
    test::TempDir dir;
    const auto fichero = dir.path() / ".base.ledra7-lock";
    const pid_t hijo = TitularEnHijo(fichero);
    ASSERT_GT(hijo, 0);

    Cerrojo c;
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_EQ(c.Tomar(fichero, "yo"), Cerrojo::Estado::Ocupado);
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(1)) << "no waiting";
    EXPECT_EQ(c.Motivo(), "hijo de prueba");
    EXPECT_FALSE(c.Tomado());

    ::kill(hijo, SIGKILL);
    int estado = 0;
    ::waitpid(hijo, &estado, 0);
    ASSERT_EQ(c.Tomar(fichero, "yo"), Cerrojo::Estado::Tomado) << c.Motivo();
    EXPECT_TRUE(c.Tomado());
    EXPECT_TRUE(std::filesystem::exists(fichero)) << "the file stays";
}

TEST(Cerrojo, TheSameProcessSharesItsLockUntilTheLastHolderGoes) {
    test::TempDir dir;
    const auto fichero = dir.path() / ".base.ledra7-lock";
    auto uno = std::make_unique<Cerrojo>();
    ASSERT_EQ(uno->Tomar(fichero, "operación"), Cerrojo::Estado::Tomado);
    {
        Cerrojo dos;
        ASSERT_EQ(dos.Tomar(fichero, "la que llama"), Cerrojo::Estado::Tomado);
    }
    // Still held after the inner one went: another process is refused.
    const pid_t hijo = ::fork();
    if (hijo == 0) {
        Cerrojo c;
        _exit(c.Tomar(fichero, "hijo") == Cerrojo::Estado::Ocupado ? 0 : 1);
    }
    int estado = -1;
    ::waitpid(hijo, &estado, 0);
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);
    uno.reset();
    const pid_t otro = TitularEnHijo(fichero);
    EXPECT_GT(otro, 0) << "free once the last holder went";
    if (otro > 0) {
        ::kill(otro, SIGKILL);
        ::waitpid(otro, &estado, 0);
    }
}

TEST(Cerrojo, AFileThatCannotBeMadeIsAFailureThatSaysWhy) {
    Cerrojo c;
    EXPECT_EQ(c.Tomar("/no/existe/carpeta/.x.ledra7-lock", "yo"), Cerrojo::Estado::Fallo);
    EXPECT_NE(c.Motivo().find("/no/existe/carpeta/.x.ledra7-lock"), std::string::npos)
        << c.Motivo();
}
