// What the package installs beside the command: the example of a nightly
// verified backup with systemd, the bash completion and the manual page.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include "test_env.h"

namespace fs = std::filesystem;

namespace {

// estado stays -1 when popen fails or the process did not exit normally.
struct Salida {
    int estado = -1;
    std::string texto;
};

// A shell command, standard output and error together.
Salida Shell(const std::string& orden) {
    Salida s;
    // Appending "2>&1" sends the command's error output into the same pipe, so texto holds both
    // streams.
    FILE* p = ::popen((orden + " 2>&1").c_str(), "r");
    if (!p)
        return s;
    std::array<char, 4096> buf;
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
        s.texto.append(buf.data(), n);
    // pclose gives the wait status, which WIFEXITED and WEXITSTATUS decode into the exit code.
    const int e = ::pclose(p);
    s.estado = WIFEXITED(e) ? WEXITSTATUS(e) : -1;
    return s;
}

std::string Leer(const fs::path& p) {
    std::ifstream f(p);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The source tree root comes from a build-time macro, so the tests read the files as shipped.
const fs::path kFuentes = LEDRA_SOURCE_DIR;

}  // namespace

// The units as a site installs them (the command where the build put it,
// the manual page where man finds it) pass systemd's own check, and the
// service runs a verified backup of every year with the password on its
// standard input.
TEST(EjemploSystemd, TheNightlyBackupTimerAndServicePassSystemdVerify) {
    ledra::test::TempDir dir;
    const std::string servicio = Leer(kFuentes / "docs" / "examples" / "ledra7-copias.service");
    const std::string temporizador = Leer(kFuentes / "docs" / "examples" / "ledra7-copias.timer");
    std::smatch m;
    // The first capture is the program path after "ExecStart=", and the second is the rest of that
    // line, which must hold every required option.
    ASSERT_TRUE(std::regex_search(servicio, m, std::regex("\nExecStart=(\\S+) ([^\n]*)")));
    EXPECT_EQ(m[1].str(), "/usr/bin/ledra7-admin");
    for (const char* parte : {"backup", "--all", "--verify", "--keep", "--password-stdin"})
        EXPECT_NE(m[2].str().find(parte), std::string::npos) << parte;
    EXPECT_EQ(servicio.find("LEDRA7_SYSDBA_PASSWORD"), std::string::npos)
        << "no password in the unit";
    EXPECT_NE(temporizador.find("OnCalendar="), std::string::npos);

    std::string instalado = servicio;
    // 21 is the length of "/usr/bin/ledra7-admin", so only that path is swapped for the built
    // binary.
    instalado.replace(instalado.find("/usr/bin/ledra7-admin"), 21, LEDRA7_ADMIN);
    std::ofstream(dir.path() / "ledra7-copias.service") << instalado;
    std::ofstream(dir.path() / "ledra7-copias.timer") << temporizador;
    fs::create_directories(dir.path() / "man" / "man1");
    fs::copy_file(kFuentes / "docs" / "ledra7-admin.1",
                  dir.path() / "man" / "man1" / "ledra7-admin.1");
    const Salida s =
        Shell("cd '" + dir.path().string() + "' && MANPATH='" + (dir.path() / "man").string() +
              "' systemd-analyze verify ./ledra7-copias.timer ./ledra7-copias.service");
    EXPECT_EQ(s.estado, 0) << s.texto;
    EXPECT_EQ(s.texto, "");
}

// Completion as bash offers it after each word typed.
TEST(CompletadoBash, OffersTheSubcommandsTheirOptionsAndValues) {
    // The script sources the completion file and defines c(), which fills COMP_WORDS with its
    // arguments and sets COMP_CWORD to the last index. It then calls _ledra7_admin and prints
    // COMPREPLY joined by spaces. For "c ledra7-admin ba", COMP_WORDS is (ledra7-admin ba) and
    // COMP_CWORD is 1. An argument of '' is an empty current word, so every value is offered, and
    // an expected "" means no completion.
    const std::string programa =
        "source /usr/share/bash-completion/bash_completion; source '" +
        (kFuentes / "packaging" / "bash-completion" / "ledra7-admin").string() +
        "'; c() { COMP_WORDS=(\"$@\"); COMP_CWORD=$(( $# - 1 )); COMP_LINE=\"$*\"; "
        "COMP_POINT=${#COMP_LINE}; COMPREPLY=(); _ledra7_admin; echo \"${COMPREPLY[*]}\"; }; ";
    const std::vector<std::pair<std::string, std::string>> casos{
        {"c ledra7-admin ba", "backup"},
        {"c ledra7-admin backup --k", "--keep"},
        {"c ledra7-admin backup --all --v", "--verify"},
        {"c ledra7-admin years --format ''", "table json csv"},
        {"c ledra7-admin --yes users p", "password"},
        {"c ledra7-admin users add --user", "--user-password-stdin"},
        {"c ledra7-admin clean --a", ""},
        {"c ledra7-admin help res", "restore"},
        {"c ledra7-admin import l", "ledra7"},
        {"c ledra7-admin import e", "eurowin60 eurowin80"},
        {"c ledra7-admin import hoja --layout l", "logic logoconta"},
        {"c ledra7-admin import eurowin80 --source-p",
         "--source-password-file --source-password-env"},
        {"c ledra7-admin import geyce --d", "--database --digits"},
        {"c ledra7-admin import visualconta --d", "--database --dsn-file --digits"},
        {"c ledra7-admin cop", "copy-data"},
        {"c ledra7-admin copy-data --existing ''", "keep replace ask"},
        {"c ledra7-admin copy-data --kinds p", "portfolio-types payment-methods profit-and-loss"},
        {"c ledra7-admin listing --kind a", "active all"},
    };
    for (const auto& [orden, esperado] : casos) {
        // The script goes through a quoted heredoc, so the outer shell expands nothing in it.
        // Trailing newlines are stripped before comparing.
        const Salida s = Shell("bash -c \"$(cat <<'FIN'\n" + programa + orden + "\nFIN\n)\"");
        EXPECT_EQ(s.estado, 0) << orden << "\n" << s.texto;
        std::string t = s.texto;
        while (!t.empty() && t.back() == '\n')
            t.pop_back();
        EXPECT_EQ(t, esperado) << orden;
    }
}

// The manual page renders without a warning and names every subcommand
// that the command's own help lists.
TEST(PaginaManual, RendersCleanlyAndNamesEverySubcommand) {
    const fs::path pagina = kFuentes / "docs" / "ledra7-admin.1";
    const Salida s = Shell("LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l '" + pagina.string() +
                           "' 2>&1 >/dev/null");
    EXPECT_EQ(s.estado, 0) << s.texto;
    EXPECT_EQ(s.texto, "");
    // Hyphens are written "\-" in the page's source.
    std::string texto = Leer(pagina);
    // Each backslash is removed before its hyphen, so "--help" and hyphenated subcommands can be
    // found as plain text.
    for (std::size_t i; (i = texto.find("\\-")) != std::string::npos;)
        texto.erase(i, 1);
    const Salida ayuda = Shell(std::string("'") + LEDRA7_ADMIN + "' --help");
    ASSERT_EQ(ayuda.estado, 0);
    // Parsing starts at the "Órdenes:" header line, which is skipped. Every following line that
    // starts with two spaces names a subcommand up to its next space, and the first unindented
    // line ends the list.
    std::istringstream lineas(ayuda.texto.substr(ayuda.texto.find("Órdenes:")));
    std::string l;
    std::getline(lineas, l);
    int vistas = 0;
    while (std::getline(lineas, l) && l.rfind("  ", 0) == 0) {
        const std::string orden = l.substr(2, l.find(' ', 2) - 2);
        bool nombrada = false;
        // A subcommand counts as named when it follows a newline and one of the bold macros .B,
        // .BR or .BI with a quote.
        for (const char* marca : {"\n.B ", "\n.BR ", "\n.BI \""})
            nombrada = nombrada || texto.find(marca + orden) != std::string::npos;
        EXPECT_TRUE(nombrada) << orden;
        ++vistas;
    }
    // At least ten subcommands must be seen, so a parse that stopped early does not pass
    // unnoticed.
    EXPECT_GE(vistas, 10);
}
