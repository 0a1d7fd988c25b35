/*
 * Runs a project script through bash and popen, collecting its combined output; codigo stays -1
 * when the pipe cannot open or the script ends by a signal.
 */
#include "scripts.h"

#include <sys/wait.h>

#include <cstdio>

namespace ledra::test {

Salida runScript(const std::string& name, const std::string& args) {
    std::string cmd = "bash '" LEDRA_SOURCE_DIR "/scripts/" + name + "' " + args + " 2>&1";
    Salida s;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p)
        return s;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        s.texto.append(buf, n);
    int st = ::pclose(p);
    s.codigo = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return s;
}

}  // namespace ledra::test
