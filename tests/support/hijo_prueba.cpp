#include "hijo_prueba.h"

#include <spawn.h>
#include <sys/wait.h>

#include <stdexcept>

extern char** environ;

namespace ledra::test {

int EjecutarHijoDeLaPrueba(const std::string& filtro, const std::vector<std::string>& entorno) {
    const std::string opcion = "--gtest_filter=" + filtro;
    std::vector<char*> argv = {const_cast<char*>("/proc/self/exe"),
                               const_cast<char*>(opcion.c_str()), nullptr};
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e)
        envp.push_back(*e);
    for (const std::string& e : entorno)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t hijo = 0;
    if (::posix_spawn(&hijo, "/proc/self/exe", nullptr, nullptr, argv.data(), envp.data()) != 0)
        throw std::runtime_error("no se pudo lanzar el proceso hijo de la prueba");
    int estado = 0;
    if (::waitpid(hijo, &estado, 0) != hijo)
        throw std::runtime_error("no se pudo esperar al proceso hijo de la prueba");
    return estado;
}

}  // namespace ledra::test
