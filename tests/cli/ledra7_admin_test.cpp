// ledra7-admin run as an administrator runs it: a child process on a copy
// of the demo installation whose databases are served by a Firebird server
// on 127.0.0.1.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "admin/data/credenciales.h"
#include "admin/maintenance/cerrojo_base.h"
#include "admin/maintenance/copia_seguridad.h"
#include "admin/maintenance/ficheros_copia.h"
#include "admin/updates/actualizar_instalacion.h"
#include "cli/contexto.h"
#include "cli/generaciones.h"
#include "entregadas.h"
#include "fuente_contaplus.h"
#include "fuente_eurowin.h"
#include "libros_prueba.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "servidor_privado.h"
#include "test_env.h"

namespace fs = std::filesystem;
using namespace ledra;

namespace {

struct Ejecucion {
    int estado = -1;  // exit status, or 128 + signal
    std::string salida, error;
};

std::string Leer(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::vector<std::string> Lineas(const std::string& s) {
    std::vector<std::string> r;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);)
        r.push_back(l);
    return r;
}

// A password nobody else uses, to look for in what the command shows.
std::string ClaveFalsa() {
    static std::mt19937 azar{std::random_device{}()};
    return "Ni" + std::to_string(azar() % 100000000) + "x";
}

class Ledra7Admin : public ::testing::Test {
  protected:
    // A server of the tests' own on 127.0.0.1: its logins and its state are
    // nobody else's.
    static void SetUpTestSuite() { servidor_ = new test::ServidorPrivado; }
    static void TearDownTestSuite() {
        delete servidor_;
        servidor_ = nullptr;
    }

    void SetUp() override {
        raiz_ = std::make_unique<test::TempDir>();
        const fs::path demo = test::DemoEntregada();
        instalacion = raiz_->path() / "demo";
        fs::copy(demo, instalacion, fs::copy_options::recursive);
        programa = instalacion / "Administrador";
        copias = raiz_->path() / "copias";
        fs::create_directory(copias);
        const std::string host = servidor_->host();
        // The copy's years point at the copy's databases, through the
        // server (written here before the server opens anything).
        {
            db::Database bd((programa / "AdministradorLedra7SQL.GDB").string(),
                            sysdba.ParametrosConexion());
            bd.open();
            db::Transaction tr(bd);
            db::Statement u(bd, tr,
                            "UPDATE EJERCICIOS SET RUTA = :NUEVA || SUBSTRING(RUTA FROM :DESDE)");
            u.setParam("NUEVA", host + ":" + instalacion.string());
            u.setParam("DESDE", static_cast<int>(demo.string().size()) + 1);
            u.execute();
            tr.commit();
        }
        registro = raiz_->path() / "registry.ini";
        std::ofstream(registro) << "[Software\\Vantor\\Ledra7 SQL]\n\"Servidor\"=\"" << host
                                << "\"\n\"CarpetaServidor\"=\"" << instalacion.string() << "\"\n";
        ejercicios = EjerciciosInstalacion(
            host + ":" + (programa / "AdministradorLedra7SQL.GDB").string(), sysdba);
        ASSERT_GE(ejercicios.size(), 5u);
    }

    // Starts the command with the SYSDBA password in LEDRA7_SYSDBA_PASSWORD
    // (or clave, or none when clave is nullptr), entrada on its standard
    // input and its output in files named after etiqueta.
    pid_t Lanzar(std::vector<std::string> args, const std::string* clave,
                 const std::string& entrada = "", const std::string& etiqueta = "") {
        const fs::path fin = raiz_->path() / ("entrada" + etiqueta + ".txt"),
                       fout = raiz_->path() / ("salida" + etiqueta + ".txt"),
                       ferr = raiz_->path() / ("error" + etiqueta + ".txt");
        std::ofstream(fin, std::ios::binary) << entrada;
        args.insert(args.begin(), {LEDRA7_ADMIN, "--installation", programa.string()});
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int i = ::open(fin.c_str(), O_RDONLY);
            const int o = ::open(fout.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int e = ::open(ferr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(i, 0);
            ::dup2(o, 1);
            ::dup2(e, 2);
            ::setsid();  // no controlling terminal: nobody to ask
            ::unsetenv("LEDRA7_SYSDBA_PASSWORD");
            ::unsetenv("ISC_PASSWORD");
            ::unsetenv("LEDRA7_INSTALLATION");
            if (clave)
                ::setenv("LEDRA7_SYSDBA_PASSWORD", clave->c_str(), 1);
            ::setenv("LEDRA7_REGISTRY", registro.c_str(), 1);
            ::setenv("XDG_STATE_HOME", raiz_->path().c_str(), 1);
            std::vector<char*> argv;
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(LEDRA7_ADMIN, argv.data());
            _exit(127);
        }
        return pid;
    }
    // Waits for a command started with Lanzar; durante is called every few
    // milliseconds while it runs.
    Ejecucion Esperar(pid_t pid, const std::string& etiqueta = "",
                      const std::function<void(pid_t)>& durante = {}) {
        Ejecucion r;
        int estado = 0;
        for (;;) {
            const pid_t w = ::waitpid(pid, &estado, durante ? WNOHANG : 0);
            if (w == pid)
                break;
            durante(pid);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        r.estado = WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + WTERMSIG(estado);
        r.salida = Leer(raiz_->path() / ("salida" + etiqueta + ".txt"));
        r.error = Leer(raiz_->path() / ("error" + etiqueta + ".txt"));
        return r;
    }
    // Runs the command (see Lanzar) to its end.
    Ejecucion Ejecutar(std::vector<std::string> args, const std::string* clave,
                       const std::string& entrada = "",
                       const std::function<void(pid_t)>& durante = {}) {
        return Esperar(Lanzar(std::move(args), clave, entrada), "", durante);
    }
    Ejecucion Ejecutar(std::vector<std::string> args) {
        return Ejecutar(std::move(args), &servidor_->password());
    }

    std::vector<std::string> Params() const { return sysdba.ParametrosConexion(); }
    std::string Base(std::size_t i) const { return ejercicios.at(i).ruta; }
    std::string Local(std::size_t i) const { return Base(i).substr(Base(i).find(':') + 1); }
    std::int64_t Filas(std::size_t i, const std::string& tabla) const {
        const auto f = ContarFilas(Base(i), Params());
        const auto it = f.find(tabla);
        return it == f.end() ? 0 : it->second;
    }
    std::size_t Indice(const std::string& codigo, const std::string& anio) const {
        for (std::size_t i = 0; i < ejercicios.size(); ++i)
            if (ejercicios[i].codigoEmpresa == codigo && ejercicios[i].ejercicio == anio)
                return i;
        ADD_FAILURE() << "no year " << codigo << " " << anio;
        return 0;
    }
    // The company's name in the year's own database.
    std::string NombreEmpresa(std::size_t i) const {
        db::Database bd(Base(i), Params());
        bd.open();
        db::Transaction tr(bd);
        db::Statement q(bd, tr, "SELECT NOMBRE_EMP FROM EMPRESAS");
        q.openCursor();
        return q.fetch() ? q.value(0u).asString() : std::string();
    }
    std::string NombreCopias(std::size_t i) const {
        return ejercicios.at(i).codigoEmpresa + "_" + ejercicios.at(i).ejercicio;
    }

    static test::ServidorPrivado* servidor_;
    const Credenciales sysdba{"SYSDBA", servidor_->password(), ""};
    std::unique_ptr<test::TempDir> raiz_;
    fs::path instalacion, programa, copias, registro;
    std::vector<EjercicioInstalacion> ejercicios;
};

test::ServidorPrivado* Ledra7Admin::servidor_ = nullptr;

std::string Todo(const Ejecucion& r) {
    return "status " + std::to_string(r.estado) + "\n--- stdout\n" + r.salida + "--- stderr\n" +
           r.error;
}

}  // namespace

TEST_F(Ledra7Admin, YearsAsJsonListEveryYearWithItsCompanyAndLocation) {
    const Ejecucion r = Ejecutar({"years", "--format", "json"});
    ASSERT_EQ(r.estado, 0) << Todo(r);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.salida), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << r.salida;
    const QJsonArray a = doc.array();
    ASSERT_EQ(a.size(), static_cast<qsizetype>(ejercicios.size()));
    for (qsizetype i = 0; i < a.size(); ++i) {
        const QJsonObject o = a[i].toObject();
        const auto& e = ejercicios[static_cast<std::size_t>(i)];
        EXPECT_EQ(o["company"].toString().toStdString(), e.codigoEmpresa);
        EXPECT_EQ(o["name"].toString().toStdString(), e.nombreEmpresa);
        EXPECT_EQ(o["year"].toString().toStdString(), e.ejercicio);
        EXPECT_EQ(o["location"].toString().toStdString(), e.ruta);
    }
    // The same rows as CSV: a header and one line each.
    const Ejecucion csv = Ejecutar({"years", "--format", "csv"});
    ASSERT_EQ(csv.estado, 0) << Todo(csv);
    EXPECT_EQ(Lineas(csv.salida).size(), ejercicios.size() + 1) << csv.salida;
}

// Three nightly runs keep two generations per year, each one verified;
// the oldest ones went.
TEST_F(Ledra7Admin, ThreeVerifiedRunsKeepTwoGoodGenerationsOfEveryYear) {
    std::vector<std::vector<fs::path>> antes;
    for (int vez = 1; vez <= 3; ++vez) {
        const Ejecucion r =
            Ejecutar({"backup", "--all", "--keep", "2", "--verify", "--dest", copias.string()});
        ASSERT_EQ(r.estado, 0) << "run " << vez << "\n" << Todo(r);
        const auto lineas = Lineas(r.salida);
        ASSERT_EQ(lineas.size(), ejercicios.size()) << r.salida;
        for (std::size_t i = 0; i < ejercicios.size(); ++i) {
            EXPECT_NE(lineas[i].find(ejercicios[i].ruta), std::string::npos) << lineas[i];
            EXPECT_NE(lineas[i].find(" verificada"), std::string::npos) << lineas[i];
        }
        if (vez == 1)
            for (std::size_t i = 0; i < ejercicios.size(); ++i)
                antes.push_back(cli::Generaciones(copias, NombreCopias(i)));
    }
    for (std::size_t i = 0; i < ejercicios.size(); ++i) {
        const auto g = cli::Generaciones(copias, NombreCopias(i));
        ASSERT_EQ(g.size(), 2u) << NombreCopias(i);
        EXPECT_FALSE(fs::exists(antes[i].front())) << "the first run's generation went";
        for (const auto& f : g) {
            EXPECT_EQ(ComprobarSuma(f), EstadoSuma::Correcta) << f;
            EXPECT_TRUE(LeerFilas(f).has_value()) << f;
        }
    }
    // Nothing but the generations and their sidecars: no scratch file left.
    std::size_t ficheros = 0;
    for (const auto& e : fs::directory_iterator(copias)) {
        (void)e;
        ++ficheros;
    }
    EXPECT_EQ(ficheros, ejercicios.size() * (2 * 4 + 1));
    for (const auto& e : fs::directory_iterator(copias)) {
        const std::string n = e.path().filename().string();
        if (n.front() == '.') {
            EXPECT_TRUE(n.ends_with(".ledra7-lock")) << n;
        }
    }
}

// A generation damaged on disk is named and kept, never counted as good: the
// older good one it would have pushed out stays. A backup that cannot be
// made is reported and leaves the generations as they were.
TEST_F(Ledra7Admin, ADamagedOrFailedBackupIsReportedAndTheGoodGenerationsStay) {
    const std::vector<std::string> una{"backup",
                                       "--company",
                                       ejercicios[0].codigoEmpresa,
                                       "--year",
                                       ejercicios[0].ejercicio,
                                       "--keep",
                                       "2",
                                       "--verify",
                                       "--dest",
                                       copias.string()};
    ASSERT_EQ(Ejecutar(una).estado, 0);
    ASSERT_EQ(Ejecutar(una).estado, 0);
    auto g = cli::Generaciones(copias, NombreCopias(0));
    ASSERT_EQ(g.size(), 2u);
    const fs::path buena = g[0], danada = g[1];
    {
        std::fstream f(danada, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(fs::file_size(danada) / 2));
        f.put('\x5a');
    }
    const Ejecucion r = Ejecutar(una);
    EXPECT_EQ(r.estado, 1) << Todo(r);
    ASSERT_EQ(Lineas(r.salida).size(), 1u) << r.salida;
    EXPECT_NE(r.salida.find("DAÑADAS"), std::string::npos) << r.salida;
    EXPECT_NE(r.salida.find(danada.string()), std::string::npos) << r.salida;
    g = cli::Generaciones(copias, NombreCopias(0));
    ASSERT_EQ(g.size(), 3u);
    EXPECT_EQ(g[0], buena);
    EXPECT_EQ(g[1], danada);
    EXPECT_EQ(ComprobarSuma(g[2]), EstadoSuma::Correcta);
    EXPECT_EQ(cli::UltimaGeneracionBuena(copias, NombreCopias(0)), g[2]);

    // The year's database made unreadable: its backup fails, with a line
    // that says so, and every generation stays.
    {
        std::fstream f(Local(0), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(0);
        f << std::string(64, '\0');
    }
    const Ejecucion mal = Ejecutar(una);
    EXPECT_EQ(mal.estado, 1) << Todo(mal);
    ASSERT_EQ(Lineas(mal.salida).size(), 1u) << mal.salida;
    EXPECT_NE(mal.salida.find("ERROR: "), std::string::npos) << mal.salida;
    EXPECT_EQ(cli::Generaciones(copias, NombreCopias(0)), g);
    for (const auto& e : fs::directory_iterator(copias))
        EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
}

// A restore puts the year back with every row of the backup, and keeps the
// replaced database under a second name. Without --yes and nobody to ask it
// touches nothing.
TEST_F(Ledra7Admin, RestorePutsTheYearBackWithEveryRow) {
    const auto filas = ContarFilas(Base(1), Params());
    ASSERT_GT(filas.at("PERMUSUARIO_CTAS"), 0);
    const std::vector<std::string> sel{"--company", ejercicios[1].codigoEmpresa,
                                       "--year",    ejercicios[1].ejercicio,
                                       "--dest",    copias.string()};
    auto orden = [&](const char* o, std::vector<std::string> mas = {}) {
        std::vector<std::string> a{o};
        a.insert(a.end(), sel.begin(), sel.end());
        a.insert(a.end(), mas.begin(), mas.end());
        return a;
    };
    ASSERT_EQ(Ejecutar(orden("backup", {"--keep", "3", "--verify"})).estado, 0);
    {
        db::Database bd(Base(1), Params());
        bd.open();
        db::Transaction tr(bd);
        db::executeSql(bd, tr, "DELETE FROM PERMUSUARIO_CTAS");
        tr.commit();
    }
    ASSERT_EQ(Filas(1, "PERMUSUARIO_CTAS"), 0);

    const Ejecucion sinSi = Ejecutar(orden("restore"));
    EXPECT_EQ(sinSi.estado, 1) << Todo(sinSi);
    EXPECT_NE(sinSi.salida.find("no confirmado"), std::string::npos) << Todo(sinSi);
    EXPECT_EQ(Filas(1, "PERMUSUARIO_CTAS"), 0);

    const Ejecucion r = Ejecutar(orden("restore", {"--yes"}));
    ASSERT_EQ(r.estado, 0) << Todo(r);
    EXPECT_EQ(ContarFilas(Base(1), Params()), filas);
    // The replaced database is still there under its safety name.
    const std::string linea = Lineas(r.salida).at(0);
    const std::string segura = linea.substr(linea.find("la anterior queda en ") + 21);
    EXPECT_TRUE(fs::exists(segura)) << linea;
}

// A wrong password ends with status 1 and one line that does not show it;
// the right one, given on standard input, appears in no process's command
// line and in nothing the command prints.
TEST_F(Ledra7Admin, APasswordIsNeverShownAndAWrongOneEndsInOneLine) {
    const std::string falsa = ClaveFalsa();
    const Ejecucion mal = Ejecutar({"years"}, &falsa);
    EXPECT_EQ(mal.estado, 1) << Todo(mal);
    EXPECT_EQ(mal.salida, "");
    EXPECT_EQ(Lineas(mal.error).size(), 1u) << mal.error;
    EXPECT_EQ(Todo(mal).find(falsa), std::string::npos);

    const std::string& clave = servidor_->password();
    std::set<std::string> vistas;
    bool enLinea = false;
    const Ejecucion r =
        Ejecutar({"backup", "--password-stdin", "--company", ejercicios[0].codigoEmpresa,
                  "--verify", "--keep", "1", "--dest", copias.string()},
                 nullptr, clave + "\n", [&](pid_t hijo) {
                     // The command lines of the command and of every tool it starts
                     // (its session), as `ps -ef` shows them.
                     for (const auto& p : fs::directory_iterator("/proc")) {
                         const std::string stat = Leer(p.path() / "stat");
                         std::istringstream campos(stat.substr(stat.rfind(')') + 1));
                         std::string estado;
                         pid_t padre = 0, grupo = 0, sesion = 0;
                         if (!(campos >> estado >> padre >> grupo >> sesion) || sesion != hijo)
                             continue;
                         const std::string cmd = Leer(p.path() / "cmdline");
                         vistas.insert(cmd.substr(0, cmd.find('\0')));
                         if (cmd.find(clave) != std::string::npos)
                             enLinea = true;
                     }
                 });
    ASSERT_EQ(r.estado, 0) << Todo(r);
    EXPECT_FALSE(enLinea);
    EXPECT_TRUE(vistas.count(LEDRA7_ADMIN)) << "the command was seen running";
    EXPECT_GT(vistas.size(), 1u) << "and the tools it started";
    EXPECT_EQ(Todo(r).find(clave), std::string::npos);

    // No password anywhere: refused at once, nothing asked.
    const Ejecucion sin = Ejecutar({"years"}, nullptr);
    EXPECT_EQ(sin.estado, 1) << Todo(sin);
    EXPECT_NE(sin.error.find("falta la clave de SYSDBA"), std::string::npos) << sin.error;
}

// Wrong use ends with status 2 and a pointer to the help, before any
// database is opened; every subcommand has its help.
TEST_F(Ledra7Admin, WrongUseEndsWithStatusTwoAndEverySubcommandHasHelp) {
    const std::vector<std::vector<std::string>> malas{
        {"backup"},
        {"backup", "--all", "--company", "0001"},
        {"backup", "--all", "--keep", "0"},
        {"backup", "--all", "--keep", "dos"},
        {"backup", "--all", "--password", "x"},
        {"restore", "--all", "--from", "x.gbk"},
        {"clean", "--all"},
        {"years", "--format", "xml"},
        {"sin-orden"},
        {"years", "--year", "2024"},
        {"import", "eurowin80", "--source-password", "x"},
        {"copy-data", "--all", "--kinds", "all"},
        {"backup", "--all", "extra"},
        {"restore", "--company", "0001", "--year", "2024", "copias/0001_2024.gbk"},
        {"validate", "--all", "sobra"},
    };
    for (const auto& a : malas) {
        const Ejecucion r = Ejecutar(a, nullptr);
        EXPECT_EQ(r.estado, 2) << a.front() << " " << (a.size() > 1 ? a[1] : "") << Todo(r);
        EXPECT_NE(r.error.find("--help"), std::string::npos) << Todo(r);
    }
    for (const char* o :
         {"companies", "years", "connected", "users", "backup", "restore", "verify", "validate",
          "sweep", "repair", "clean", "update", "listing", "create-year", "import", "copy-data"}) {
        const Ejecucion r = Ejecutar({o, "--help"}, nullptr);
        EXPECT_EQ(r.estado, 0) << o;
        EXPECT_EQ(r.salida.rfind(std::string("Uso: ledra7-admin ") + o, 0), 0u) << r.salida;
    }
}

// A user added from the command line gets his server login with the
// password given on standard input; a new password replaces it; a deleted
// user leaves the list. The passwords never show.
TEST_F(Ledra7Admin, UsersAreAddedWithTheirLoginChangedAndDeleted) {
    const std::string clave = servidor_->password();
    const std::string uno = ClaveFalsa().substr(0, 10), dos = ClaveFalsa().substr(0, 10);
    const std::string admin =
        servidor_->host() + ":" + (programa / "AdministradorLedra7SQL.GDB").string();
    auto entra = [&](const std::string& c) {
        db::Database bd(admin, {"user_name=CLIPRUEBA", "password=" + c, "lc_ctype=ISO8859_1"});
        try {
            bd.open();
            return true;
        } catch (const db::Error&) {
            return false;
        }
    };
    const std::vector<std::string> stdin2{"--password-stdin", "--user-password-stdin", "--yes"};
    auto orden = [&](std::vector<std::string> a, const std::vector<std::string>& mas) {
        a.insert(a.end(), mas.begin(), mas.end());
        return a;
    };
    Ejecucion r =
        Ejecutar(orden({"users", "add", "CLIPRUEBA"}, stdin2), nullptr, clave + "\n" + uno + "\n");
    ASSERT_EQ(r.estado, 0) << Todo(r);
    EXPECT_TRUE(entra(uno));
    r = Ejecutar(orden({"users", "password", "CLIPRUEBA"}, stdin2), nullptr,
                 clave + "\n" + dos + "\n");
    ASSERT_EQ(r.estado, 0) << Todo(r);
    EXPECT_TRUE(entra(dos));
    EXPECT_FALSE(entra(uno));
    EXPECT_EQ(Todo(r).find(dos), std::string::npos);

    r = Ejecutar({"users", "grant", "--company", ejercicios[0].codigoEmpresa});
    ASSERT_EQ(r.estado, 0) << Todo(r);
    r = Ejecutar({"users", "list", "--format", "json"});
    ASSERT_EQ(r.estado, 0) << Todo(r);
    const QJsonArray a = QJsonDocument::fromJson(QByteArray::fromStdString(r.salida)).array();
    std::string anios;
    for (const auto& v : a)
        if (v.toObject()["user"].toString() == "CLIPRUEBA")
            anios = v.toObject()["years"].toString().toStdString();
    std::size_t deLaEmpresa = 0;
    for (const auto& e : ejercicios)
        deLaEmpresa += e.codigoEmpresa == ejercicios[0].codigoEmpresa;
    EXPECT_EQ(anios, std::to_string(deLaEmpresa)) << r.salida;

    // Deleting asks: refused without --yes and nobody to ask.
    r = Ejecutar({"users", "delete", "CLIPRUEBA"});
    EXPECT_EQ(r.estado, 1) << Todo(r);
    r = Ejecutar({"users", "delete", "CLIPRUEBA", "--yes"});
    EXPECT_EQ(r.estado, 0) << Todo(r);
    r = Ejecutar({"users"});
    EXPECT_EQ(r.salida.find("CLIPRUEBA"), std::string::npos) << r.salida;
}

// A run stopped by SIGTERM (a shutdown, systemctl stop) ends with 128 + 15
// after the database in hand: what it finished stays, the backup under way
// leaves no temporary file and no generation, the older ones are intact.
TEST_F(Ledra7Admin, ATerminatedRunEndsWithTheSignalsStatusAndLosesNoGoodBackup) {
    const std::vector<std::string> todas{"backup",   "--all",  "--keep",       "1",
                                         "--verify", "--dest", copias.string()};
    ASSERT_EQ(Ejecutar(todas).estado, 0);
    std::map<std::string, std::vector<fs::path>> antes;
    for (std::size_t i = 0; i < ejercicios.size(); ++i)
        antes[NombreCopias(i)] = cli::Generaciones(copias, NombreCopias(i));
    bool enviada = false;
    const Ejecucion r = Ejecutar(todas, &servidor_->password(), "", [&](pid_t hijo) {
        // Once the first year is done, in the middle of the second one.
        if (!enviada && Lineas(Leer(raiz_->path() / "salida.txt")).size() == 1) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            ::kill(hijo, SIGTERM);
            enviada = true;
        }
    });
    ASSERT_TRUE(enviada);
    EXPECT_EQ(r.estado, 128 + SIGTERM) << Todo(r);
    const auto lineas = Lineas(r.salida);
    ASSERT_GE(lineas.size(), 1u) << Todo(r);
    EXPECT_LT(lineas.size(), ejercicios.size()) << "it stopped before the last year";
    EXPECT_NE(lineas[0].find(" verificada"), std::string::npos) << lineas[0];
    if (lineas.size() > 1) {
        EXPECT_NE(lineas[1].find("ERROR: interrumpida"), std::string::npos) << lineas[1];
    }
    // The first year has its new generation (and only it, --keep 1); every
    // other year has exactly the generation it had, still good.
    for (std::size_t i = 0; i < ejercicios.size(); ++i) {
        const auto g = cli::Generaciones(copias, NombreCopias(i));
        ASSERT_EQ(g.size(), 1u) << NombreCopias(i);
        EXPECT_EQ(ComprobarSuma(g[0]), EstadoSuma::Correcta) << g[0];
        if (i == 0) {
            EXPECT_NE(g, antes[NombreCopias(i)]);
        } else {
            EXPECT_EQ(g, antes[NombreCopias(i)]) << NombreCopias(i);
        }
    }
    for (const auto& e : fs::directory_iterator(copias)) {
        const std::string n = e.path().filename().string();
        EXPECT_TRUE(n.ends_with(".gbk") || n.ends_with(".sha256") || n.ends_with(".filas") ||
                    n.ends_with(".origen") || n.ends_with(".ledra7-lock"))
            << n;
    }
}

// The companies and years listing as a PDF and as a workbook: every year
// of the installation in both, written without a display.
TEST_F(Ledra7Admin, TheListingIsWrittenAsPdfAndAsAWorkbook) {
    const fs::path pdf = raiz_->path() / "listado.pdf", xlsx = raiz_->path() / "listado.xlsx";
    Ejecucion r = Ejecutar({"listing", "--kind", "all", "--output", pdf.string()});
    ASSERT_EQ(r.estado, 0) << Todo(r);
    EXPECT_NE(r.salida.find(std::to_string(ejercicios.size()) + " ejercicios"), std::string::npos)
        << r.salida;
    EXPECT_EQ(Leer(pdf).rfind("%PDF", 0), 0u);
    r = Ejecutar({"listing", "--kind", "all", "--output", xlsx.string()});
    ASSERT_EQ(r.estado, 0) << Todo(r);
    // The sheet's texts: every year's location is among them.
    const std::string orden = "unzip -p '" + xlsx.string() + "' xl/sharedStrings.xml";
    std::string textos;
    if (FILE* p = ::popen(orden.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            textos.append(buf, n);
        ::pclose(p);
    }
    for (const auto& e : ejercicios)
        EXPECT_NE(textos.find(e.ruta), std::string::npos) << e.ruta;
    // A wrong kind is wrong use; nothing is written.
    r = Ejecutar({"listing", "--kind", "otra", "--output", (raiz_->path() / "x.pdf").string()});
    EXPECT_EQ(r.estado, 2) << Todo(r);
    EXPECT_FALSE(fs::exists(raiz_->path() / "x.pdf"));
}

// The next year of a company: refused without --yes and nobody to ask
// (nothing made), then made with a verified backup of the active year
// first; it becomes the active year and every user may enter it.
TEST_F(Ledra7Admin, CreateYearMakesTheNextYearActiveAfterAVerifiedBackup) {
    const std::string codigo = ejercicios.back().codigoEmpresa;
    const std::string ultimo = ejercicios.back().ejercicio;
    const std::string nuevo = std::to_string(std::stoi(ultimo) + 1);
    const std::vector<std::string> orden{"create-year", "--company", codigo, "--dest",
                                         copias.string()};
    Ejecucion r = Ejecutar(orden);
    EXPECT_EQ(r.estado, 1) << Todo(r);
    EXPECT_NE(r.salida.find("no confirmado"), std::string::npos) << Todo(r);
    EXPECT_TRUE(fs::is_empty(copias)) << "nothing done before the answer";

    auto o = orden;
    o.push_back("--yes");
    r = Ejecutar(o);
    ASSERT_EQ(r.estado, 0) << Todo(r);
    const auto lineas = Lineas(r.salida);
    ASSERT_EQ(lineas.size(), 2u) << r.salida;
    EXPECT_NE(lineas[0].find(" verificada"), std::string::npos) << lineas[0];
    EXPECT_NE(lineas[1].find(codigo + " " + nuevo), std::string::npos) << lineas[1];
    EXPECT_EQ(cli::Generaciones(copias, codigo + "_" + ultimo).size(), 1u);

    r = Ejecutar({"companies", "--format", "csv"});
    EXPECT_NE(r.salida.find("," + nuevo + "\r\n"), std::string::npos) << r.salida;
    const auto ahora = EjerciciosInstalacion(
        servidor_->host() + ":" + (programa / "AdministradorLedra7SQL.GDB").string(), sysdba);
    ASSERT_EQ(ahora.size(), ejercicios.size() + 1);
    const auto& hecho = ahora.back();
    EXPECT_EQ(hecho.ejercicio, nuevo);
    // Its database opens, with the users of the installation in it.
    db::Database bd(hecho.ruta, Params());
    bd.open();
    db::Transaction tr(bd);
    db::Statement q(bd, tr, "SELECT COUNT(*) FROM USUARIOS");
    q.openCursor();
    ASSERT_TRUE(q.fetch());
    EXPECT_GE(q.value(0u).asInt(), 4);
}

// The predecessor's exports imported into a year: one line per file, the
// rows in the database, a rejected record named with its log and status 1.
TEST_F(Ledra7Admin, ImportOfThePredecessorsExportsTellsEachFile) {
    const fs::path exportados = raiz_->path() / "exportados";
    fs::create_directory(exportados);
    std::ofstream(exportados / "XCTASMAY.TXT", std::ios::binary)
        << "430\tCLIENTES DEL CLI\r\n1234567890123456789012345\tDEMASIADO LARGA\r\n";
    std::ofstream(exportados / "xconcept.txt", std::ios::binary) << "77\tCONCEPTO DEL CLI\r\n";
    const std::vector<std::string> orden{"import",    "ledra7",
                                         "--company", ejercicios[0].codigoEmpresa,
                                         "--year",    ejercicios[0].ejercicio,
                                         "--from",    exportados.string(),
                                         "--yes"};
    const Ejecucion r = Ejecutar(orden);
    EXPECT_EQ(r.estado, 1) << Todo(r);
    const auto lineas = Lineas(r.salida);
    ASSERT_EQ(lineas.size(), 2u) << r.salida;
    EXPECT_NE(r.salida.find("XCTASMAY.TXT (" + exportados.string() +
                            "): ERROR: 2 leídos, 1 importados, 1 rechazados (motivos en " +
                            (exportados / "XCTASMAY.log").string() + ")"),
              std::string::npos)
        << r.salida;
    EXPECT_NE(r.salida.find("XCONCEPT.TXT (" + exportados.string() +
                            "): 1 leídos, 1 importados, 0 rechazados"),
              std::string::npos)
        << r.salida;
    db::Database bd(Base(0), Params());
    bd.open();
    db::Transaction tr(bd);
    db::Statement q(bd, tr, "SELECT COUNT(*) FROM CONCEPTOS WHERE NOMBRE_CON = 'CONCEPTO DEL CLI'");
    q.openCursor();
    ASSERT_TRUE(q.fetch());
    EXPECT_EQ(q.value(0u).asInt(), 1);
}

// The server tools and the cleaning, one line per database: who is
// attached is listed; validate and sweep pass on the demo and leave every
// year open to its users; clean asks, then empties the year's movements and
// keeps its master data.
TEST_F(Ledra7Admin, MaintenanceSubcommandsTellEachDatabaseAndCleanKeepsTheMasterData) {
    const std::string codigo = ejercicios[0].codigoEmpresa;
    std::size_t deLaEmpresa = 0;
    for (const auto& e : ejercicios)
        deLaEmpresa += e.codigoEmpresa == codigo;
    {
        db::Database otro(Base(0), Params());
        otro.open();
        const Ejecucion r = Ejecutar({"connected", "--company", codigo, "--format", "csv"});
        ASSERT_EQ(r.estado, 0) << Todo(r);
        const auto lineas = Lineas(r.salida);
        ASSERT_EQ(lineas.size(), 2u) << r.salida;
        EXPECT_EQ(
            lineas[1].rfind(codigo + "," + ejercicios[0].ejercicio + "," + Base(0) + ",SYSDBA,", 0),
            0u)
            << r.salida;
    }
    for (const char* orden : {"validate", "sweep"}) {
        const Ejecucion r = Ejecutar({orden, "--company", codigo});
        EXPECT_EQ(r.estado, 0) << orden << "\n" << Todo(r);
        EXPECT_EQ(Lineas(r.salida).size(), deLaEmpresa) << r.salida;
    }
    // Still open to its users after the validation's shutdown.
    db::Database despues(Base(0), Params());
    EXPECT_NO_THROW(despues.open());
    despues.close();

    const auto antes = ContarFilas(Base(0), Params());
    ASSERT_GT(antes.at("DIARIO"), 0);
    const std::vector<std::string> limpiar{"clean", "--company", codigo, "--year",
                                           ejercicios[0].ejercicio};
    Ejecucion r = Ejecutar(limpiar);
    EXPECT_EQ(r.estado, 1) << Todo(r);
    EXPECT_EQ(ContarFilas(Base(0), Params()), antes);
    auto si = limpiar;
    si.push_back("--yes");
    r = Ejecutar(si);
    ASSERT_EQ(r.estado, 0) << Todo(r);
    EXPECT_EQ(Filas(0, "DIARIO"), 0);
    EXPECT_EQ(Filas(0, "CUENTASAUXILIARES"), antes.at("CUENTASAUXILIARES"));
}

namespace {

// The first column of the first row, as text ("" for none or null).
std::string Consulta(const std::string& base, const std::vector<std::string>& params,
                     const std::string& sql) {
    db::Database bd(base, params);
    bd.open();
    db::Transaction tr(bd);
    db::Statement q(bd, tr, sql);
    q.openCursor();
    if (!q.fetch() || q.value(0u).isNull())
        return {};
    return q.value(0u).asString();
}

}  // namespace

// Every other program's and spreadsheet's import from the command line
// into a year: what the window asks for comes as options, the year gets the
// rows, one line tells them; wrong or missing choices are wrong use and
// write nothing.
TEST_F(Ledra7Admin, ImportsOfOtherProgramsAndSpreadsheetsWriteTheYearAndTellIt) {
    const std::vector<std::string> año{"--company", ejercicios[0].codigoEmpresa, "--year",
                                       ejercicios[0].ejercicio};
    auto orden = [&](std::vector<std::string> a, bool si = true) {
        a.insert(a.begin() + 2, año.begin(), año.end());
        if (si)
            a.push_back("--yes");
        return a;
    };
    auto valor = [&](const std::string& sql) { return Consulta(Base(0), Params(), sql); };
    const std::string tipo = valor("SELECT MIN(CODIGO_TDIA) FROM TIPODIARIO");
    ASSERT_FALSE(tipo.empty());
    const fs::path dir = raiz_->path() / "origenes";
    fs::create_directory(dir);

    // ContaPlus: wrong use first, each one ending with status 2 and nothing
    // written.
    const auto compania = test::GenerarCompania(12, 7);
    test::EscribirSubCta(dir / "SubCta.dbf", compania.cuentas);
    test::EscribirDiario(dir / "Diario.dbf", compania.lineas);
    const std::string apuntesAntes = valor("SELECT COUNT(*) FROM DIARIO");
    struct Mal {
        std::vector<std::string> args;
        std::string motivo;
    };
    const std::vector<Mal> mal{
        {{"import", "contaplus", "--journal-file", (dir / "Diario.dbf").string()},
         "falta --journal-type"},
        {{"import", "contaplus", "--journal-file", (dir / "no.dbf").string(), "--journal-type",
          tipo},
         "no es un fichero"},
        {{"import", "contaplus", "--journal-file", (dir / "Diario.dbf").string(), "--journal-type",
          "ZZZ"},
         "no hay tipo de diario"},
        {{"import", "hoja", "--layout", "otro", "--file", (dir / "Diario.dbf").string()},
         "--layout admite"},
        {{"import", "geyce", "--journal-type", tipo}, "falta --accounts-file"},
        {{"import", "eurowin60", "--from", dir.string(), "--source-company", "01"}, "gestion.dbc"},
        {{"import", "otro"}, "origen desconocido"},
        {{"import", "visualconta", "--dsn-file", (dir / "no.dsn").string()}, "no es un fichero"},
        {{"import", "visualconta", "--digits", "13"}, "--digits admite de 0 a 12"},
    };
    for (const auto& m : mal) {
        const Ejecucion r = Ejecutar(orden(m.args));
        EXPECT_EQ(r.estado, 2) << m.motivo << "\n" << Todo(r);
        EXPECT_NE(r.error.find(m.motivo), std::string::npos) << Todo(r);
    }
    // The journal type missing: the error names the year's types.
    EXPECT_NE(Ejecutar(orden(mal[0].args)).error.find(tipo + " ("), std::string::npos);
    // Not confirmed (no --yes, nobody to ask): nothing imported, status 1.
    const auto contaplus =
        std::vector<std::string>{"import",          "contaplus",
                                 "--journal-file",  (dir / "Diario.dbf").string(),
                                 "--accounts-file", (dir / "SubCta.dbf").string(),
                                 "--journal-type",  tipo};
    const Ejecucion sinSi = Ejecutar(orden(contaplus, false));
    EXPECT_EQ(sinSi.estado, 1) << Todo(sinSi);
    EXPECT_NE(sinSi.salida.find("no confirmado"), std::string::npos) << Todo(sinSi);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM DIARIO"), apuntesAntes);

    const Ejecucion cp = Ejecutar(orden(contaplus));
    ASSERT_EQ(cp.estado, 0) << Todo(cp);
    ASSERT_EQ(Lineas(cp.salida).size(), 1u) << cp.salida;
    EXPECT_NE(cp.salida.find(ejercicios[0].ruta + "): " + std::to_string(compania.cuentas.size()) +
                             " cuentas, "),
              std::string::npos)
        << cp.salida;
    // The lines it says it wrote are the year's new lines.
    const std::int64_t apuntesCp = std::stoll(valor("SELECT COUNT(*) FROM DIARIO"));
    const auto pos = cp.salida.find(" cuentas, ") + 10;
    const std::int64_t dichos = std::stoll(cp.salida.substr(pos));
    EXPECT_GT(dichos, 12) << cp.salida;
    EXPECT_EQ(apuntesCp - std::stoll(apuntesAntes), dichos) << cp.salida;
    EXPECT_EQ(valor("SELECT COUNT(*) FROM DIARIO WHERE ABS(IMPORTEDEBE_DIA - IMPORTEHABER_DIA) "
                    "> 0 HAVING ABS(SUM(IMPORTEDEBE_DIA) - SUM(IMPORTEHABER_DIA)) > 0.005"),
              "");

    // EuroWin 6.0: the company must be one of the source's.
    const fs::path ew = dir / "eurowin";
    fs::create_directory(ew);
    test::EscribirEurowin(ew);
    const auto eurowin = std::vector<std::string>{"import",    "eurowin60",      "--from",
                                                  ew.string(), "--journal-type", tipo};
    auto sinEmpresa = Ejecutar(orden(eurowin));
    EXPECT_EQ(sinEmpresa.estado, 2) << Todo(sinEmpresa);
    EXPECT_NE(sinEmpresa.error.find("01 ("), std::string::npos) << Todo(sinEmpresa);
    auto conEmpresa = eurowin;
    conEmpresa.insert(conEmpresa.end(), {"--source-company", "01"});
    const Ejecucion e6 = Ejecutar(orden(conEmpresa));
    ASSERT_EQ(e6.estado, 0) << Todo(e6);
    EXPECT_NE(e6.salida.find(" apuntes, "), std::string::npos) << e6.salida;
    EXPECT_GT(std::stoll(valor("SELECT COUNT(*) FROM DIARIO")), apuntesCp);

    // A workbook in the "DIARIO y CUENTAS" layout; a row whose amount is a
    // word is rejected into the log and fails the line, the others stay.
    const fs::path libro = dir / "diario.xlsx";
    using test::FechaPrueba;
    test::EscribirXlsx(
        libro,
        {test::HojaPrueba{
            "DIARIO",
            {{std::string("ASIENTO"), std::string("FECHA"), std::string("SUBCUENTA"),
              std::string("CONCEPTO"), std::string("IMPORTE_DEBE"), std::string("IMPORTE_HABER"),
              std::string("NOMBRE_CUENTA")},
             {901.0, FechaPrueba{2015, 2, 1}, std::string("43.000.901"), std::string("HOJA CLI"),
              10.0, 0.0, std::string("CLIENTE HOJA")},
             {901.0, std::monostate{}, std::string("70.000.901"), std::string("HOJA CLI"), 0.0,
              10.0, std::string("VENTAS HOJA")},
             {902.0, FechaPrueba{2015, 2, 2}, std::string("43.000.901"), std::string("HOJA MAL"),
              std::string("diez"), 0.0, std::string("CLIENTE HOJA")}}}});
    const Ejecucion h =
        Ejecutar(orden({"import", "hoja", "--file", libro.string(), "--journal-type", tipo}));
    EXPECT_EQ(h.estado, 1) << Todo(h);
    ASSERT_EQ(Lineas(h.salida).size(), 1u) << h.salida;
    EXPECT_NE(h.salida.find("ERROR: cuentas: "), std::string::npos) << h.salida;
    EXPECT_NE(h.salida.find("diario: 3 leídas, 2 importadas, 1 rechazadas"), std::string::npos)
        << h.salida;
    EXPECT_NE(h.salida.find(libro.string() + ".log"), std::string::npos) << h.salida;
    EXPECT_EQ(valor("SELECT COUNT(*) FROM DIARIO WHERE CONCEPTONOMBRE_DIA = 'HOJA CLI'"), "2");
    EXPECT_EQ(valor("SELECT COUNT(*) FROM DIARIO WHERE CONCEPTONOMBRE_DIA = 'HOJA MAL'"), "0");

    // GEYCE accounts: the year's auxiliary accounts replaced by the file's.
    const fs::path cuentas = dir / "CUENTAS.TXT";
    std::ofstream(cuentas, std::ios::binary)
        << "      43  1         CLIENTE GEYCE                 \r\n";
    const Ejecucion g = Ejecutar(orden({"import", "geyce", "--accounts-file", cuentas.string(),
                                        "--journal-type", tipo, "--digits", "10"}));
    ASSERT_EQ(g.estado, 0) << Todo(g);
    EXPECT_NE(g.salida.find("cuentas: 1 leídas, 1 importadas, 0 rechazadas"), std::string::npos)
        << g.salida;
    EXPECT_EQ(valor("SELECT NOMBRE_CTA FROM CUENTASAUXILIARES WHERE CODIGO_CTA = '4300000001'"),
              "CLIENTE GEYCE");

    // Visual Conta's fixed-width account file: code, name and opening
    // balance of each line.
    std::string linea(132, ' ');
    linea.replace(1, 9, "430000777");
    linea.replace(10, 14, "CLIENTE VISUAL");
    linea.replace(132 - 6, 6, "125.50");
    const fs::path zevudo = dir / "ZEVUDO.TXT";
    std::ofstream(zevudo, std::ios::binary) << linea << "\r\n";
    const Ejecucion v =
        Ejecutar(orden({"import", "visualconta", "--accounts-file", zevudo.string()}));
    ASSERT_EQ(v.estado, 0) << Todo(v);
    ASSERT_EQ(Lineas(v.salida).size(), 1u) << v.salida;
    EXPECT_NE(v.salida.find("1 cuentas auxiliares"), std::string::npos) << v.salida;
    EXPECT_EQ(valor("SELECT NOMBRE_CTA || ' ' || CAST(INICIALDEBE_CTA * 100 AS INTEGER) FROM "
                    "CUENTASAUXILIARES WHERE "
                    "CODIGO_CTA = '430000777'"),
              "CLIENTE VISUAL 12550");
}

// The EuroWin 8.0 password never comes from the command line: without a
// file, a variable or a terminal the run does not start; given by a file
// it reaches the connection and never the output, also when the data
// source fails.
TEST_F(Ledra7Admin, TheEurowinPasswordComesFromAFileOrAVariableAndIsNeverShown) {
    const std::vector<std::string> base{"import",
                                        "eurowin80",
                                        "--company",
                                        ejercicios[0].codigoEmpresa,
                                        "--year",
                                        ejercicios[0].ejercicio,
                                        "--dsn",
                                        "NoExisteLedraCli",
                                        "--source-user",
                                        "sa",
                                        "--source-company",
                                        "01",
                                        "--journal-type",
                                        "1",
                                        "--yes"};
    const Ejecucion sinClave = Ejecutar(base);
    EXPECT_EQ(sinClave.estado, 2) << Todo(sinClave);
    EXPECT_NE(sinClave.error.find("--source-password-file"), std::string::npos) << Todo(sinClave);

    const std::string clave = ClaveFalsa();
    const fs::path fichero = raiz_->path() / "clave-eurowin";
    std::ofstream(fichero) << clave << "\n";
    auto conFichero = base;
    conFichero.insert(conFichero.end(), {"--source-password-file", fichero.string()});
    const Ejecucion r = Ejecutar(conFichero);
    EXPECT_EQ(r.estado, 1) << Todo(r);
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(Todo(r).find(clave), std::string::npos) << Todo(r);

    auto conVariable = base;
    conVariable.insert(conVariable.end(), {"--source-password-env", "LEDRA_CLI_SIN_DEFINIR"});
    const Ejecucion v = Ejecutar(conVariable);
    EXPECT_EQ(v.estado, 2) << Todo(v);
    EXPECT_NE(v.error.find("LEDRA_CLI_SIN_DEFINIR"), std::string::npos) << Todo(v);
}

// Master data copied from one company's year into another's: unattended,
// the policy for records already there must be given; keep leaves them,
// replace overwrites them; the source is never the destination.
TEST_F(Ledra7Admin, CopyDataKeepsOrReplacesExistingRecordsAsToldAndNeverGuesses) {
    std::size_t destino = 1;
    while (destino < ejercicios.size() &&
           ejercicios[destino].codigoEmpresa == ejercicios[0].codigoEmpresa)
        ++destino;
    ASSERT_LT(destino, ejercicios.size());
    const std::string codigo = Consulta(Base(0), Params(), "SELECT MIN(CODIGO_CON) FROM CONCEPTOS");
    ASSERT_FALSE(codigo.empty());
    // The destination has the same concept under another name, and lacks
    // one the source has.
    {
        db::Database bd(Base(destino), Params());
        bd.open();
        db::Transaction tr(bd);
        db::executeSql(bd, tr, "DELETE FROM CONCEPTOS WHERE CODIGO_CON = '" + codigo + "'");
        tr.commit();
    }
    {
        db::Database bd(Base(0), Params());
        bd.open();
        db::Transaction tr(bd);
        db::executeSql(bd, tr,
                       "UPDATE CONCEPTOS SET NOMBRE_CON = 'CONCEPTO SOLO ORIGEN' WHERE "
                       "CODIGO_CON = '" +
                           codigo + "'");
        tr.commit();
    }
    const std::size_t conceptosOrigen =
        std::stoul(Consulta(Base(0), Params(), "SELECT COUNT(*) FROM CONCEPTOS"));
    auto nombreDestino = [&] {
        return Consulta(Base(destino), Params(),
                        "SELECT NOMBRE_CON FROM CONCEPTOS WHERE CODIGO_CON = '" + codigo + "'");
    };
    std::vector<std::string> orden{"copy-data",
                                   "--company",
                                   ejercicios[destino].codigoEmpresa,
                                   "--year",
                                   ejercicios[destino].ejercicio,
                                   "--from-company",
                                   ejercicios[0].codigoEmpresa,
                                   "--from-year",
                                   ejercicios[0].ejercicio,
                                   "--kinds",
                                   "concepts,journal-types",
                                   "--yes"};

    // No policy and nobody to ask: wrong use, nothing copied.
    const Ejecucion sinPolitica = Ejecutar(orden);
    EXPECT_EQ(sinPolitica.estado, 2) << Todo(sinPolitica);
    EXPECT_NE(sinPolitica.error.find("--existing keep"), std::string::npos) << Todo(sinPolitica);
    EXPECT_EQ(nombreDestino(), "");

    auto con = [&](const std::string& politica) {
        auto a = orden;
        a.insert(a.end(), {"--existing", politica});
        return a;
    };
    // The missing concept is copied; a second run with keep leaves what
    // the destination has.
    const Ejecucion primera = Ejecutar(con("keep"));
    ASSERT_EQ(primera.estado, 0) << Todo(primera);
    ASSERT_EQ(Lineas(primera.salida).size(), 2u) << primera.salida;
    EXPECT_NE(primera.salida.find("Conceptos (de "), std::string::npos) << primera.salida;
    EXPECT_NE(primera.salida.find("Tipos de Diarios (de "), std::string::npos) << primera.salida;
    EXPECT_EQ(nombreDestino(), "CONCEPTO SOLO ORIGEN");
    EXPECT_GE(std::stoul(Consulta(Base(destino), Params(), "SELECT COUNT(*) FROM CONCEPTOS")),
              conceptosOrigen);

    {
        db::Database bd(Base(destino), Params());
        bd.open();
        db::Transaction tr(bd);
        db::executeSql(bd, tr,
                       "UPDATE CONCEPTOS SET NOMBRE_CON = 'PROPIO DEL DESTINO' WHERE "
                       "CODIGO_CON = '" +
                           codigo + "'");
        tr.commit();
    }
    const Ejecucion conservar = Ejecutar(con("keep"));
    ASSERT_EQ(conservar.estado, 0) << Todo(conservar);
    EXPECT_NE(conservar.salida.find("Conceptos (de " + cli::Contexto::Nombre(ejercicios[0]) +
                                    "): 0 registros copiados"),
              std::string::npos)
        << conservar.salida;
    EXPECT_EQ(nombreDestino(), "PROPIO DEL DESTINO");

    const Ejecucion sustituir = Ejecutar(con("replace"));
    ASSERT_EQ(sustituir.estado, 0) << Todo(sustituir);
    EXPECT_EQ(nombreDestino(), "CONCEPTO SOLO ORIGEN");

    // The source as destination, and an unknown kind: wrong use.
    auto mismo = con("keep");
    mismo[2] = ejercicios[0].codigoEmpresa;
    mismo[4] = ejercicios[0].ejercicio;
    EXPECT_EQ(Ejecutar(mismo).estado, 2);
    auto clase = con("keep");
    clase[10] = "concepts,nada";
    const Ejecucion malClase = Ejecutar(clase);
    EXPECT_EQ(malClase.estado, 2) << Todo(malClase);
    EXPECT_NE(malClase.error.find("payment-methods"), std::string::npos) << Todo(malClase);
}

// Two companies' databases of one file name (Datos/0001/2024.FDB and
// Datos/0002/2024.FDB) backed up by location into one folder: both backups
// stay, each restore brings back its own company, and the other company's
// backup is refused unless told so. A database the installation does not
// know gets a name of its own from its whole location.
TEST_F(Ledra7Admin, BackupsByLocationOfTwoCompaniesStayApartAndEachRestoreBringsBackItsOwn) {
    const std::size_t a = Indice("0001", "2024"), b = Indice("0002", "2024");
    ASSERT_EQ(fs::path(Local(a)).filename(), fs::path(Local(b)).filename());
    const std::string nombreA = NombreEmpresa(a), nombreB = NombreEmpresa(b);
    ASSERT_NE(nombreA, nombreB);
    for (const std::size_t i : {a, b}) {
        const Ejecucion r = Ejecutar({"backup", "--database", Base(i), "--keep", "1", "--verify",
                                      "--dest", copias.string()});
        ASSERT_EQ(r.estado, 0) << Todo(r);
        EXPECT_NE(r.salida.find("0 generaciones antiguas borradas"), std::string::npos) << r.salida;
    }
    const auto deA = cli::Generaciones(copias, NombreCopias(a));
    const auto deB = cli::Generaciones(copias, NombreCopias(b));
    ASSERT_EQ(deA.size(), 1u);
    ASSERT_EQ(deB.size(), 1u);
    EXPECT_EQ(LeerOrigen(deA[0]), IdentidadBase(Local(a)));
    EXPECT_EQ(LeerOrigen(deB[0]), IdentidadBase(Local(b)));

    {
        db::Database bd(Base(a), Params());
        bd.open();
        db::Transaction tr(bd);
        db::executeSql(bd, tr, "UPDATE EMPRESAS SET NOMBRE_EMP = 'CAMBIADA'");
        tr.commit();
    }
    Ejecucion r = Ejecutar({"restore", "--database", Base(a), "--dest", copias.string(), "--yes"});
    ASSERT_EQ(r.estado, 0) << Todo(r);
    EXPECT_NE(r.salida.find(deA[0].string()), std::string::npos) << r.salida;
    EXPECT_EQ(NombreEmpresa(a), nombreA);

    // The other company's backup named for this one: refused, untouched.
    const std::vector<std::string> ajena{"restore", "--database",    Base(a),
                                         "--from",  deB[0].string(), "--yes"};
    r = Ejecutar(ajena);
    EXPECT_EQ(r.estado, 1) << Todo(r);
    EXPECT_NE(r.salida.find("es de otra base de datos"), std::string::npos) << r.salida;
    EXPECT_EQ(NombreEmpresa(a), nombreA);
    auto dicho = ajena;
    dicho.push_back("--other-database");
    r = Ejecutar(dicho);
    ASSERT_EQ(r.estado, 0) << Todo(r);
    EXPECT_EQ(NombreEmpresa(a), nombreB);

    // A database outside the installation, of the same file name.
    const fs::path suelta = raiz_->path() / "suelta";
    fs::create_directory(suelta);
    fs::copy_file(Local(b), suelta / "2024.FDB");
    const std::string ubicacion =
        Base(b).substr(0, Base(b).find(':') + 1) + (suelta / "2024.FDB").string();
    r = Ejecutar({"backup", "--database", ubicacion, "--keep", "1", "--dest", copias.string()});
    ASSERT_EQ(r.estado, 0) << Todo(r);
    const std::string propio = cli::NombreSinInstalacion((suelta / "2024.FDB").string());
    EXPECT_EQ(propio.rfind("2024-", 0), 0u) << propio;
    EXPECT_EQ(cli::Generaciones(copias, propio).size(), 1u);
    EXPECT_EQ(cli::Generaciones(copias, NombreCopias(a)), deA);
    EXPECT_EQ(cli::Generaciones(copias, NombreCopias(b)), deB);
}

// Two runs on one year at once: the second is refused at once, naming the
// first, and touches nothing; the first ends well and every good backup is
// still there. The same lock keeps a restore out, and the desktop
// program's lock (the same helper) keeps the cleaning out.
TEST_F(Ledra7Admin, ASecondRunOnTheSameYearIsRefusedAtOnceAndNoGoodBackupIsLost) {
    const std::vector<std::string> una{"backup",
                                       "--company",
                                       ejercicios[0].codigoEmpresa,
                                       "--year",
                                       ejercicios[0].ejercicio,
                                       "--keep",
                                       "2",
                                       "--verify",
                                       "--dest",
                                       copias.string()};
    ASSERT_EQ(Ejecutar(una).estado, 0);
    const auto antes = cli::Generaciones(copias, NombreCopias(0));
    ASSERT_EQ(antes.size(), 1u);
    const fs::path cerrojo = FicheroCerrojoBase(Local(0));
    const pid_t primera = Lanzar(una, &servidor_->password(), "", "-primera");
    const std::string titular = "ledra7-admin backup (proceso " + std::to_string(primera);
    // Stopped while it holds the year: the others meet it there.
    bool parada = false;
    for (int i = 0; i < 3000 && !parada; ++i) {
        if (Leer(cerrojo).find(titular) != std::string::npos) {
            ::kill(primera, SIGSTOP);
            parada = true;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ASSERT_TRUE(parada) << Leer(cerrojo);
    const auto inicio = std::chrono::steady_clock::now();
    const Ejecucion segunda = Ejecutar(una);
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(20));
    EXPECT_EQ(segunda.estado, 1) << Todo(segunda);
    EXPECT_NE(segunda.salida.find("está en uso por otra operación: " + titular), std::string::npos)
        << Todo(segunda);
    const Ejecucion restaurar =
        Ejecutar({"restore", "--company", ejercicios[0].codigoEmpresa, "--year",
                  ejercicios[0].ejercicio, "--dest", copias.string(), "--yes"});
    EXPECT_EQ(restaurar.estado, 1) << Todo(restaurar);
    EXPECT_NE(restaurar.salida.find(titular), std::string::npos) << Todo(restaurar);
    {
        // The desktop program's lock on another year.
        const Cerrojo escritorio = BloquearBase(Base(1), Local(1), "limpieza");
        const Ejecucion limpiar = Ejecutar({"clean", "--company", ejercicios[1].codigoEmpresa,
                                            "--year", ejercicios[1].ejercicio, "--yes"});
        EXPECT_EQ(limpiar.estado, 1) << Todo(limpiar);
        EXPECT_NE(limpiar.salida.find("limpieza (proceso " + std::to_string(::getpid())),
                  std::string::npos)
            << Todo(limpiar);
    }
    ::kill(primera, SIGCONT);
    const Ejecucion r = Esperar(primera, "-primera");
    EXPECT_EQ(r.estado, 0) << Todo(r);
    EXPECT_NE(r.salida.find(" verificada"), std::string::npos) << r.salida;
    const auto despues = cli::Generaciones(copias, NombreCopias(0));
    ASSERT_EQ(despues.size(), 2u);
    EXPECT_EQ(despues[0], antes[0]);
    for (const auto& g : despues)
        EXPECT_EQ(ComprobarSuma(g), EstadoSuma::Correcta) << g;
    for (const auto& e : fs::directory_iterator(copias)) {
        const std::string n = e.path().filename().string();
        EXPECT_EQ(n.find(".tmp"), std::string::npos) << n;
        EXPECT_EQ(n.find(".anterior"), std::string::npos) << n;
    }
}

// A backup killed with SIGKILL: its temporary file was its owner's alone
// from the start, and the next run removes it and says so.
TEST_F(Ledra7Admin, AKilledBackupsTemporaryFileIsPrivateAndTheNextRunRemovesIt) {
    const std::vector<std::string> una{"backup",
                                       "--company",
                                       ejercicios[0].codigoEmpresa,
                                       "--year",
                                       ejercicios[0].ejercicio,
                                       "--keep",
                                       "1",
                                       "--dest",
                                       copias.string()};
    const pid_t pid = Lanzar(una, &servidor_->password(), "", "-matada");
    const std::string sufijo = ".tmp-" + std::to_string(pid);
    fs::path temporal;
    for (int i = 0; i < 3000 && temporal.empty(); ++i) {
        for (const auto& e : fs::directory_iterator(copias))
            if (e.path().string().ends_with(sufijo))
                temporal = e.path();
        if (temporal.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(temporal.empty()) << "no temporary file of the run's own";
    const auto permisos = fs::status(temporal).permissions();
    EXPECT_EQ(permisos & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
    // The command and every tool it started (its session) killed.
    for (const auto& p : fs::directory_iterator("/proc")) {
        const std::string stat = Leer(p.path() / "stat");
        if (stat.empty())
            continue;
        std::istringstream campos(stat.substr(stat.rfind(')') + 1));
        std::string estado;
        pid_t padre = 0, grupo = 0, sesion = 0;
        if ((campos >> estado >> padre >> grupo >> sesion) && sesion == pid)
            ::kill(std::stoi(p.path().filename().string()), SIGKILL);
    }
    Esperar(pid, "-matada");
    ASSERT_TRUE(fs::exists(temporal));

    const Ejecucion r = Ejecutar(una);
    ASSERT_EQ(r.estado, 0) << Todo(r);
    EXPECT_NE(r.error.find("Se ha borrado " + temporal.string()), std::string::npos) << Todo(r);
    EXPECT_FALSE(fs::exists(temporal));
    const auto g = cli::Generaciones(copias, NombreCopias(0));
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(ComprobarSuma(g[0]), EstadoSuma::Correcta);
}

// A new installation has no year yet: the nightly backup of everything
// has nothing to do, says so and ends well.
TEST_F(Ledra7Admin, BackupOfEverythingWithNoYearEndsWellWithANotice) {
    {
        db::Database bd(
            servidor_->host() + ":" + (programa / "AdministradorLedra7SQL.GDB").string(), Params());
        bd.open();
        db::Transaction tr(bd);
        db::executeSql(bd, tr, "UPDATE EMPRESAS SET EJERCICIOACTIVO = NULL");
        db::executeSql(bd, tr, "DELETE FROM ACCESOMENUS");
        db::executeSql(bd, tr, "DELETE FROM USUARIOSACCESO");
        db::executeSql(bd, tr, "DELETE FROM EJERCICIOS");
        tr.commit();
    }
    const Ejecucion r = Ejecutar({"backup", "--all", "--keep", "2", "--dest", copias.string()});
    EXPECT_EQ(r.estado, 0) << Todo(r);
    EXPECT_NE(r.error.find("no tiene ningún ejercicio"), std::string::npos) << Todo(r);
    EXPECT_TRUE(fs::is_empty(copias));
}

// A year whose cleaning was interrupted (its mark left): a verified backup
// and a validation both say so, and end with status 1.
TEST_F(Ledra7Admin, AnUnfinishedCleaningIsReportedByVerifiedBackupAndValidate) {
    {
        db::Database bd(Base(2), Params());
        bd.open();
        db::Transaction tr(bd);
        db::executeSql(bd, tr, "CREATE SEQUENCE LIMPIEZA_EN_CURSO");
        tr.commit();
    }
    const std::vector<std::string> sel{"--company", ejercicios[2].codigoEmpresa, "--year",
                                       ejercicios[2].ejercicio};
    std::vector<std::string> copia{"backup", "--verify", "--keep", "1", "--dest", copias.string()};
    copia.insert(copia.end(), sel.begin(), sel.end());
    Ejecucion r = Ejecutar(copia);
    EXPECT_EQ(r.estado, 1) << Todo(r);
    EXPECT_NE(r.salida.find("verificada; "), std::string::npos) << r.salida;
    EXPECT_NE(r.salida.find("LIMPIEZA SIN TERMINAR"), std::string::npos) << r.salida;
    std::vector<std::string> validar{"validate"};
    validar.insert(validar.end(), sel.begin(), sel.end());
    r = Ejecutar(validar);
    EXPECT_EQ(r.estado, 1) << Todo(r);
    EXPECT_NE(r.salida.find("LIMPIEZA SIN TERMINAR"), std::string::npos) << r.salida;
}

// A restore killed after the full shutdown and before the rename leaves
// the year whole but shut, with the complete new file beside it: the next
// run brings it online, says so, and does its work.
TEST_F(Ledra7Admin, AYearLeftShutByAnInterruptedRestoreIsBroughtOnlineByTheNextRun) {
    const std::size_t i = 3;
    const auto filas = ContarFilas(Base(i), Params());
    fs::copy_file(Local(i), NombreAparcado(Local(i)));
    db::Database::shutDownFull(Base(i), Params(), 1);
    ASSERT_TRUE(EnCierreTotal(Local(i)));
    const Ejecucion r =
        Ejecutar({"backup", "--company", ejercicios[i].codigoEmpresa, "--year",
                  ejercicios[i].ejercicio, "--keep", "1", "--dest", copias.string()});
    EXPECT_EQ(r.estado, 0) << Todo(r);
    EXPECT_NE(r.error.find("Se ha vuelto a abrir"), std::string::npos) << Todo(r);
    EXPECT_FALSE(EnCierreTotal(Local(i)));
    EXPECT_EQ(ContarFilas(Base(i), Params()), filas);
    EXPECT_EQ(cli::Generaciones(copias, NombreCopias(i)).size(), 1u);
}

// The newest generation with its row counts altered is passed over by a
// restore, which takes the older good one and says which it took and why
// the newer one was not used.
TEST_F(Ledra7Admin, ARestoreSaysWhichGenerationItTookAndWhyNewerOnesWerePassedOver) {
    const std::vector<std::string> sel{"--company", ejercicios[4].codigoEmpresa, "--year",
                                       ejercicios[4].ejercicio, "--dest", copias.string()};
    std::vector<std::string> copia{"backup", "--keep", "3"};
    copia.insert(copia.end(), sel.begin(), sel.end());
    ASSERT_EQ(Ejecutar(copia).estado, 0);
    ASSERT_EQ(Ejecutar(copia).estado, 0);
    const auto g = cli::Generaciones(copias, NombreCopias(4));
    ASSERT_EQ(g.size(), 2u);
    std::ofstream(FicheroFilas(g[1]), std::ios::app) << "OTRA\t1\n";
    EXPECT_EQ(ComprobarSuma(g[1]), EstadoSuma::Distinta);
    std::vector<std::string> restaurar{"restore", "--yes"};
    restaurar.insert(restaurar.end(), sel.begin(), sel.end());
    const Ejecucion r = Ejecutar(restaurar);
    ASSERT_EQ(r.estado, 0) << Todo(r);
    EXPECT_NE(r.salida.find("restaurada desde " + g[0].string()), std::string::npos) << r.salida;
    EXPECT_NE(r.salida.find(g[1].string() + ": su suma de comprobación no coincide"),
              std::string::npos)
        << r.salida;
}
