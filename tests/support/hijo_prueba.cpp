/*
 * Spawns child processes for tests and waits for them, returning the raw wait status for the
 * caller to decode. Both functions give the child the parent's own environment entries followed by
 * the extra ones. EjecutarPrograma also redirects the standard streams. When given a callback, it
 * polls the child instead of blocking.
 */
#include "hijo_prueba.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace ledra::test {

int EjecutarHijoDeLaPrueba(const std::string& filtro, const std::vector<std::string>& entorno) {
    const std::string opcion = "--gtest_filter=" + filtro;
    // /proc/self/exe names the running binary, so the child runs these same tests, restricted by
    // the filter option.
    std::vector<char*> argv = {const_cast<char*>("/proc/self/exe"),
                               const_cast<char*>(opcion.c_str()), nullptr};
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e)
        envp.push_back(*e);
    for (const std::string& e : entorno)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t hijo = 0;
    // A nonzero return means no child was started; posix_spawn does no path search, which the
    // absolute name makes unneeded.
    if (::posix_spawn(&hijo, "/proc/self/exe", nullptr, nullptr, argv.data(), envp.data()) != 0)
        throw std::runtime_error("no se pudo lanzar el proceso hijo de la prueba");
    int estado = 0;
    if (::waitpid(hijo, &estado, 0) != hijo)
        throw std::runtime_error("no se pudo esperar al proceso hijo de la prueba");
    return estado;
}

int EjecutarPrograma(const std::vector<std::string>& argv, const std::vector<std::string>& entorno,
                     const std::filesystem::path& salida, const std::filesystem::path& error,
                     const std::function<void(pid_t)>& durante) {
    // Copies of the arguments give writable char* whose strings stay alive until the spawn
    // returns.
    std::vector<std::string> args = argv;
    std::vector<char*> a;
    for (auto& x : args)
        a.push_back(x.data());
    a.push_back(nullptr);
    std::vector<std::string> variables = entorno;
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e)
        envp.push_back(*e);
    for (auto& e : variables)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t acciones;
    posix_spawnattr_t atributos;
    posix_spawn_file_actions_init(&acciones);
    posix_spawnattr_init(&atributos);
    // Descriptors 0, 1 and 2 are opened in the child before it runs: stdin reads nothing, and the
    // two files are created or emptied with owner-only access.
    posix_spawn_file_actions_addopen(&acciones, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&acciones, 1, salida.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&acciones, 2, error.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // POSIX_SPAWN_SETSID puts the child in a new session, with no controlling terminal.
    posix_spawnattr_setflags(&atributos, POSIX_SPAWN_SETSID);
    pid_t hijo = 0;
    const int r =
        ::posix_spawn(&hijo, args.front().c_str(), &acciones, &atributos, a.data(), envp.data());
    posix_spawn_file_actions_destroy(&acciones);
    posix_spawnattr_destroy(&atributos);
    if (r != 0)
        throw std::runtime_error("no se pudo lanzar " + args.front());
    int estado = 0;
    for (;;) {
        // Without a callback waitpid blocks and one pass is enough; with one, WNOHANG returns 0
        // while the child lives, so durante runs and the loop sleeps 3 ms before asking again.
        const pid_t w = ::waitpid(hijo, &estado, durante ? WNOHANG : 0);
        if (w == hijo)
            return estado;
        if (w < 0)
            throw std::runtime_error("no se pudo esperar a " + args.front());
        durante(hijo);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
}

}  // namespace ledra::test
