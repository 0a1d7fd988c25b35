/*
 * Tests the process helpers. DividirParametros splits a command line by the quoting rules the
 * cases show. GetDosOutput runs a shell command in a folder and returns its merged, UTF-8 output,
 * or nothing when it cannot start. ShellExecute_AndWait starts a program with parameters in a
 * working folder and waits for its exit code while Qt events keep running. The last test opens an
 * inheritable descriptor and checks that neither helper passes it to the child.
 */
#include "platform/system/procesos.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>

#include <fstream>
#include <sstream>

#include "test_env.h"

namespace ledra {
namespace {

// Reads the whole file into one string, in text mode.
std::string Contenido(const std::string& fichero) {
    std::ifstream in(fichero);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(DividirParametros, SplitsLikeAWindowsCommandLine) {
    using V = std::vector<std::string>;
    // Each case pairs a line with its expected words: doubled quotes inside quotes give one quote,
    // a backslash before a quote escapes it, two backslashes before a closing quote give one, and
    // an unclosed quote runs to the end.
    const std::pair<std::string, V> casos[] = {
        {"", V{}},
        {"  -a   -b\tc ", V{"-a", "-b", "c"}},
        {R"("C:\Archivos de programa\x.gbk" -v)", V{R"(C:\Archivos de programa\x.gbk)", "-v"}},
        {R"(a"b c"d)", V{"ab cd"}},
        {R"(x "" y)", V{"x", "", "y"}},
        {R"("dice ""hola""")", V{R"(dice "hola")"}},
        {R"(\"literal\")", V{R"("literal")"}},
        {R"("C:\dir\\" siguiente)", V{R"(C:\dir\)", "siguiente"}},
        {R"("sin cerrar)", V{"sin cerrar"}},
    };
    for (const auto& [texto, esperado] : casos) {
        EXPECT_EQ(DividirParametros(texto), esperado) << texto;
    }
}

TEST(GetDosOutput, MergesOutputAndErrorsInOrder) {
    // Only one stream shared by output and errors keeps b between a and c in the result.
    EXPECT_EQ(GetDosOutput("echo a; echo b >&2; echo c", ""), "a\nb\nc\n");
}

TEST(GetDosOutput, RunsInTheWorkingFolderAndReadsEverything) {
    test::TempDir dir;
    EXPECT_EQ(GetDosOutput("pwd", dir.path().string()), dir.path().string() + "\n");
    // More than any pipe buffer holds, so the reader must keep draining it.
    EXPECT_EQ(GetDosOutput("head -c 300000 /dev/zero | tr '\\0' x", "").size(), 300000u);
    // Stray Latin-1 bytes come out as UTF-8.
    EXPECT_EQ(GetDosOutput("printf 'a\\361o'", ""), "a\xC3\xB1o");
}

TEST(GetDosOutput, GivesNothingWhenItCannotStart) {
    // A working folder that does not exist stops the start, and the result is an empty string
    // rather than an error.
    EXPECT_EQ(GetDosOutput("echo hola", "/no/existe/esta/carpeta"), "");
}

TEST(ShellExecuteAndWait, PassesQuotedParametersInTheWorkingFolderAndWaits) {
    test::TempDir dir;
    // The script writes each argument followed by a bar, so an empty one shows as two bars and the
    // quoted ones keep their space and inner quotes. It sleeps first, so a caller that did not
    // wait would find no file yet, and it exits 3 to show the code comes back.
    std::ofstream(dir.file("guion.sh")) << "sleep 0.2; printf '%s|' \"$@\" > salida.txt; exit 3\n";
    const ResultadoEjecucion r = ShellExecute_AndWait(
        "/bin/sh", R"(guion.sh "a b" c "" "dice ""hola""")", dir.path().string());
    EXPECT_TRUE(r.iniciado);
    EXPECT_EQ(r.codigoSalida, 3);
    EXPECT_EQ(Contenido(dir.file("salida.txt")), "a b|c||dice \"hola\"|");
}

TEST(ShellExecuteAndWait, ReportsAProgramThatCannotStart) {
    test::TempDir dir;
    // Two ways to fail: a program that does not exist, and an existing program whose working
    // folder does not exist; both must report not started with a reason.
    for (const auto& [programa, carpeta] :
         {std::pair{dir.file("no-existe"), std::string()},
          std::pair{std::string("/bin/true"), dir.file("sin-carpeta")}}) {
        const ResultadoEjecucion r = ShellExecute_AndWait(programa, "", carpeta);
        EXPECT_FALSE(r.iniciado) << programa;
        EXPECT_FALSE(r.error.empty()) << programa;
    }
}

TEST(ShellExecuteAndWait, ProcessesPendingEventsWhileWaiting) {
    int argc = 1;
    char nombre[] = "ledra_system_tests";
    char* argv[] = {nombre, nullptr};
    // A QCoreApplication must exist for the timer to fire, and the 10 ms timer can only run if the
    // 0.3 s wait processes events.
    QCoreApplication aplicacion(argc, argv);
    bool atendido = false;
    QTimer::singleShot(10, [&] { atendido = true; });
    const ResultadoEjecucion r = ShellExecute_AndWait("/bin/sleep", "0.3", "");
    EXPECT_TRUE(r.iniciado);
    EXPECT_EQ(r.codigoSalida, 0);
    EXPECT_TRUE(atendido);
}

// A program started from here must not keep our open files (a database file
// whose lock it would hold after we end): it gets its standard three only.
TEST(ProcesosHijos, GetOnlyTheStandardDescriptors) {
    test::TempDir dir;
    const int abierto = ::open(dir.file("bloqueado.fdb").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(abierto, 0);
    // Descriptor 57 is far above any the test opens, so seeing 57 in a child's listing can only
    // mean it was inherited.
    ASSERT_EQ(::dup2(abierto, 57), 57);  // inheritable, as the engine's files are
    ::close(abierto);
    const std::string fichero = dir.file("descriptores.txt");
    // The shell lists its own descriptors into a file (the listing opens one
    // more of its own, above the three).
    const std::string orden = "ls /proc/$$/fd > '" + fichero + "'";
    // $$ is the shell that GetDosOutput starts, so this lists what that child holds.
    const std::string visto = GetDosOutput("ls /proc/$$/fd", "");
    EXPECT_EQ(visto.find("57"), std::string::npos) << visto;
    // The command reaches sh -c as one quoted parameter, so it must come through DividirParametros
    // whole.
    const auto r = ShellExecute_AndWait("/bin/sh", "-c \"" + orden + "\"", "");
    ASSERT_TRUE(r.iniciado) << r.error;
    const std::string listado = Contenido(fichero);
    // Finding 0 shows the listing was written; without it the check for 57 would pass on an empty
    // file.
    EXPECT_NE(listado.find("0"), std::string::npos) << listado;
    EXPECT_EQ(listado.find("57"), std::string::npos) << listado;
    ::close(57);
}

}  // namespace
}  // namespace ledra
