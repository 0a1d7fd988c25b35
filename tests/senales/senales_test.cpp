// The administrator ends in order on SIGTERM, SIGINT and SIGHUP: real
// programs started as child processes on a copy of the embedded demo, real
// signals, and the databases opened afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "db_fixture.h"
#include "entregadas.h"
#include "platform/db/database.h"
#include "platform/db/master.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "platform/system/senales_terminacion.h"
#include "scripts.h"
#include "test_env.h"

using namespace ledra;
namespace fs = std::filesystem;
using Reloj = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// A child process with its standard output on a pipe.
class Hijo {
  public:
    explicit Hijo(const std::vector<std::string>& args, int entrada = -1) {
        int tubo[2];
        if (pipe2(tubo, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            // This test process may block the termination signals.
            sigset_t todas;
            sigfillset(&todas);
            sigprocmask(SIG_UNBLOCK, &todas, nullptr);
            dup2(tubo[1], 1);
            if (entrada >= 0)
                dup2(entrada, 0);
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            std::vector<char*> v;
            for (const auto& a : args)
                v.push_back(const_cast<char*>(a.c_str()));
            v.push_back(nullptr);
            execv(v[0], v.data());
            _exit(127);
        }
        close(tubo[1]);
        salida_ = tubo[0];
    }
    ~Hijo() {
        if (pid_ > 0 && !estado_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(salida_);
    }

    pid_t pid() const { return pid_; }

    // Reads standard output until a line holds texto.
    bool EsperarLinea(const std::string& texto, std::chrono::milliseconds limite = 60s) {
        auto fin = Reloj::now() + limite;
        while (Reloj::now() < fin) {
            if (leido_.find(texto) != std::string::npos)
                return true;
            pollfd p{salida_, POLLIN, 0};
            if (poll(&p, 1, 100) > 0) {
                char b[512];
                ssize_t n = read(salida_, b, sizeof b);
                if (n <= 0)
                    return leido_.find(texto) != std::string::npos;
                leido_.append(b, static_cast<size_t>(n));
            }
        }
        return false;
    }

    // The wait status once it ended within limite.
    std::optional<int> Esperar(std::chrono::milliseconds limite) {
        auto fin = Reloj::now() + limite;
        while (!estado_ && Reloj::now() < fin) {
            int st = 0;
            if (waitpid(pid_, &st, WNOHANG) == pid_)
                estado_ = st;
            else
                std::this_thread::sleep_for(20ms);
        }
        return estado_;
    }

  private:
    pid_t pid_ = -1;
    int salida_ = -1;
    std::string leido_;
    std::optional<int> estado_;
};

std::string Describir(std::optional<int> st) {
    if (!st)
        return "still running";
    if (WIFEXITED(*st))
        return "exit " + std::to_string(WEXITSTATUS(*st));
    if (WIFSIGNALED(*st))
        return std::string("killed by ") + strsignal(WTERMSIG(*st));
    return "status " + std::to_string(*st);
}

// The processes running "/bin/sleep SECONDS".
std::vector<pid_t> Durmientes(const std::string& segundos) {
    const std::string buscada = std::string("/bin/sleep") + '\0' + segundos + '\0';
    std::vector<pid_t> r;
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string n = e.path().filename();
        if (n.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream f(e.path() / "cmdline");
        std::string linea((std::istreambuf_iterator<char>(f)), {});
        if (linea == buscada)
            r.push_back(std::stoi(n));
    }
    return r;
}

// In this process: the signal reaches the program, not the database client,
// whose own handler would shut every attachment down.
TEST(SenalesTerminacion, SignalReachesTheProgramAndConnectionsStayAlive) {
    test::TempDir dir;
    const std::string ruta = dir.file("vivas.fdb");
    db::Database::create(ruta, test::sysdbaParams());
    for (int senal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(senal));
        SenalesTerminacion senales(db::prepararCliente);
        std::promise<int> llegada;
        senales.AlPedir([&](int n) { llegada.set_value(n); });
        std::atomic<int> interrumpidas{0};
        auto tarea = SenalesTerminacion::AlInterrumpir([&] { ++interrumpidas; });
        {
            auto soltada = SenalesTerminacion::AlInterrumpir([&] { interrumpidas += 100; });
        }
        db::Database d(ruta, test::sysdbaParams());
        d.open();  // the client's handlers go on here, if not before
        EXPECT_FALSE(SenalesTerminacion::Pedida());

        kill(getpid(), senal);  // to the process, as kill(1) sends it
        auto f = llegada.get_future();
        ASSERT_EQ(f.wait_for(5s), std::future_status::ready);
        EXPECT_EQ(f.get(), senal);
        EXPECT_TRUE(SenalesTerminacion::Pedida());
        EXPECT_EQ(SenalesTerminacion::EstadoInterrumpido(), 128 + senal);
        EXPECT_EQ(interrumpidas.load(), 1);
        // Registered after the signal: runs at once.
        auto tarde = SenalesTerminacion::AlInterrumpir([&] { interrumpidas += 10; });
        EXPECT_EQ(interrumpidas.load(), 11);

        db::Transaction tr(d);
        db::Statement q(d, tr, "SELECT 1 FROM RDB$DATABASE");
        EXPECT_NO_THROW({
            q.openCursor();
            q.fetch();
            q.closeCursor();
            tr.commit();
        }) << "the connection was shut down by the signal";
        d.close();
    }
}

const std::map<int, const char*> kSenales{
    {SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};

// One demo installation for the suite; each test works on its own copy of
// the program folder (the administrator database).
class FinOrdenadoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        programa = dir.path() / "Administrador";
        fs::copy(test::DemoEntregada() / "Administrador", programa, fs::copy_options::recursive);
    }
    std::string bdAdmin() const { return (programa / "AdministradorLedra7SQL.GDB").string(); }

    // The database opens, and holds these company names.
    struct Estado {
        std::vector<std::string> nombres;
    };
    Estado Leer() {
        Estado e;
        db::Database d(bdAdmin(), test::sysdbaParams());
        d.open();
        {
            db::Transaction tr(d);
            db::Statement q(d, tr, "SELECT NOMBRE FROM EMPRESAS ORDER BY IDEMPRESAS");
            q.openCursor();
            while (q.fetch())
                e.nombres.push_back(q.value(0u).asString());
            q.closeCursor();
            tr.commit();
        }
        d.close();
        return e;
    }

    test::TempDir dir;
    fs::path programa;
};

TEST_F(FinOrdenadoTest, PendingEditIsDroppedAndEachSignalEndsWithItsStatus) {
    const Estado antes = Leer();
    ASSERT_FALSE(antes.nombres.empty());
    for (auto [senal, nombre] : kSenales) {
        SCOPED_TRACE(nombre);
        Hijo h({LEDRA_HIJO, programa.string(), "editar"});
        ASSERT_TRUE(h.EsperarLinea("LISTO"));
        auto t0 = Reloj::now();
        kill(h.pid(), senal);
        auto st = h.Esperar(15s);
        auto tardado = Reloj::now() - t0;
        ASSERT_TRUE(st && WIFEXITED(*st) && WEXITSTATUS(*st) == 128 + senal) << Describir(st);
        EXPECT_LT(tardado, 5s);
        Estado despues = Leer();
        EXPECT_EQ(despues.nombres, antes.nombres) << "the edit nobody confirmed was posted";
    }
}

TEST_F(FinOrdenadoTest, RunningToolIsStoppedAsCancelarStopsIt) {
    const std::string marca = "3" + std::to_string(getpid()) + ".25";
    Hijo h({LEDRA_HIJO, programa.string(), "herramienta", "/bin/sleep", marca});
    ASSERT_TRUE(h.EsperarLinea("LISTO"));
    for (int i = 0; i < 100 && Durmientes(marca).empty(); ++i)
        std::this_thread::sleep_for(50ms);
    ASSERT_FALSE(Durmientes(marca).empty()) << "the tool did not start";
    auto t0 = Reloj::now();
    kill(h.pid(), SIGTERM);
    auto st = h.Esperar(20s);
    ASSERT_TRUE(st && WIFEXITED(*st) && WEXITSTATUS(*st) == 128 + SIGTERM) << Describir(st);
    EXPECT_LT(Reloj::now() - t0, 5s) << "the program waited for the tool";
    EXPECT_TRUE(Durmientes(marca).empty()) << "the tool still runs";
    EXPECT_FALSE(Leer().nombres.empty());
}

TEST_F(FinOrdenadoTest, SecondSignalEndsAtOnce) {
    // A tool that ignores the stop keeps the orderly end waiting.
    const std::string marca = "4" + std::to_string(getpid()) + ".5";
    Hijo h({LEDRA_HIJO, programa.string(), "herramienta", "/bin/sh", "-c",
            "trap '' INT TERM; exec /bin/sleep " + marca});
    ASSERT_TRUE(h.EsperarLinea("LISTO"));
    for (int i = 0; i < 100 && Durmientes(marca).empty(); ++i)
        std::this_thread::sleep_for(50ms);
    kill(h.pid(), SIGTERM);
    EXPECT_FALSE(h.Esperar(1500ms)) << "the first signal did not wait for the tool";
    auto t0 = Reloj::now();
    kill(h.pid(), SIGINT);
    auto st = h.Esperar(5s);
    EXPECT_LT(Reloj::now() - t0, 2s);
    ASSERT_TRUE(st && WIFEXITED(*st)) << Describir(st);
    EXPECT_EQ(WEXITSTATUS(*st), 128 + SIGINT);
    for (pid_t p : Durmientes(marca))
        kill(p, SIGKILL);
    // The tool inherited the program's descriptors, and with them the lock
    // on the database file: it must be gone before the file is opened here.
    for (int i = 0; i < 100 && !Durmientes(marca).empty(); ++i)
        std::this_thread::sleep_for(50ms);
    // The file opens, and the data are all there.
    EXPECT_FALSE(Leer().nombres.empty());
}

TEST_F(FinOrdenadoTest, RealProgramAtItsLoginEndsWithTheSignalsStatus) {
    for (auto [senal, nombre] : kSenales) {
        SCOPED_TRACE(nombre);
        Hijo h({LEDRA_PROGRAMA, "--installation", programa.string()});
        // The login window waits for a password.
        EXPECT_FALSE(h.Esperar(1500ms)) << "it did not wait at the login";
        auto t0 = Reloj::now();
        kill(h.pid(), senal);
        auto st = h.Esperar(10s);
        ASSERT_TRUE(st && WIFEXITED(*st) && WEXITSTATUS(*st) == 128 + senal) << Describir(st);
        EXPECT_LT(Reloj::now() - t0, 5s);
    }
}

TEST_F(FinOrdenadoTest, UnattendedModeSaysItWasInterrupted) {
    for (auto [senal, nombre] : kSenales) {
        SCOPED_TRACE(nombre);
        // "-": the password comes on standard input, which stays open.
        int tubo[2];
        ASSERT_EQ(pipe(tubo), 0);
        Hijo h({LEDRA_PROGRAMA, "X", "-", "--installation", programa.string()}, tubo[0]);
        close(tubo[0]);
        EXPECT_FALSE(h.Esperar(1000ms));
        kill(h.pid(), senal);
        auto st = h.Esperar(10s);
        close(tubo[1]);
        ASSERT_TRUE(st && WIFEXITED(*st)) << Describir(st);
        EXPECT_EQ(WEXITSTATUS(*st), 128 + senal);
    }
    // Nothing was published or changed.
    EXPECT_FALSE(Leer().nombres.empty());
}

}  // namespace
