// ledra7-admin migrate run as a child process on an installation copied
// from a Windows server, built here in that shape: Windows locations in
// server and network forms with any letter case, names in Windows-1252, a
// registry export in UTF-16LE, a missing file and a file that is not a
// database. The databases are opened through a Firebird server of the
// tests' own on 127.0.0.1.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "admin/data/credenciales.h"
#include "entregadas.h"
#include "platform/db/database.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "servidor_privado.h"
#include "test_env.h"

namespace fs = std::filesystem;
using namespace ledra;

namespace {

struct Ejecucion {
    int estado = -1;
    std::string salida, error;
};

std::string Leer(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string Todo(const Ejecucion& r) {
    return "status " + std::to_string(r.estado) + "\n--- stdout\n" + r.salida + "--- stderr\n" +
           r.error;
}

// A text as regedit writes it: UTF-16LE with a byte-order mark, CR LF.
std::string Utf16(const std::u16string& texto) {
    std::string r = "\xFF\xFE";
    for (char16_t c : texto) {
        r += static_cast<char>(c & 0xFF);
        r += static_cast<char>(c >> 8);
    }
    return r;
}

// One year of the copied installation: its stored location and the file
// the copy holds for it (empty: none).
struct Anio {
    int id;
    int empresa;
    std::string ejercicio;
    std::string ruta;
    std::string fichero;
    enum { Base, Texto, Falta, Antigua } clase;
};

const std::vector<Anio>& Anios() {
    static const std::vector<Anio> a{
        {1, 1, "2022", R"(SERVIDOR:C:\Ledra7\Datos\0001\2022.FDB)", "Datos/0001/2022.fdb",
         Anio::Base},
        {2, 1, "2023", R"(\\SERVIDOR\C\LEDRA7\DATOS\0001\2023.fdb)", "Datos/0001/2023.FDB",
         Anio::Base},
        {3, 2, "2023", R"(servidor:c:\ledra7\datos\0002\2023.FDB)", "Datos/0002/2023.FDB",
         Anio::Base},
        {4, 2, "2022", R"(SERVIDOR:C:\Ledra7\Datos\0002\2022.FDB)", "Datos/0002/2022.FDB",
         Anio::Texto},
        {5, 2, "2024", R"(SERVIDOR:C:\Ledra7\Datos\0002\2024.FDB)", "", Anio::Falta},
        {6, 1, "2021", R"(C:\Ledra7\Datos\0001\2021.FDB)", "Datos/0001/2021.FDB", Anio::Antigua},
    };
    return a;
}

const char* NombreEmpresa(int empresa) {
    return empresa == 1 ? "Compañía Ñandú" : "Áreas Señoriales";
}

class Migracion : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { servidor_ = new test::ServidorPrivado; }
    static void TearDownTestSuite() {
        delete servidor_;
        servidor_ = nullptr;
    }

    void SetUp() override {
        raiz_ = std::make_unique<test::TempDir>();
        const fs::path entregadas = test::BasesEntregadas();
        windows = raiz_->path() / "windows";
        programa = raiz_->path() / "programa";
        datos = raiz_->path() / "datos";
        fs::create_directories(windows / "Ledra7SQL");
        fs::create_directories(programa);
        fs::create_directories(datos);
        // This installation as the package leaves it: the delivered
        // administrator database and settings naming the server.
        fs::copy_file(entregadas / "AdministradorLedra7SQL.GDB",
                      programa / "AdministradorLedra7SQL.GDB");
        registro = raiz_->path() / "registry.ini";
        std::ofstream(registro) << "[Software\\Vantor\\Ledra7 SQL]\n\"Servidor\"=\""
                                << servidor_->host() << "\"\n";
        adminAntes = Leer(programa / "AdministradorLedra7SQL.GDB");
        registroAntes = Leer(registro);

        // The copy of the Windows installation.
        const fs::path admin = windows / "Ledra7SQL" / "AdministradorLedra7SQL.GDB";
        fs::copy_file(entregadas / "AdministradorLedra7SQL.GDB", admin);
        {
            db::Database bd(admin.string(), sysdba.ParametrosConexion());
            bd.open();
            db::Transaction tr(bd);
            for (int e : {1, 2}) {
                db::Statement s(bd, tr,
                                "INSERT INTO EMPRESAS (IDEMPRESAS, CODIGO, NOMBRE, FECHAALTA) "
                                "VALUES (:ID, :CODIGO, :NOMBRE, 'NOW')");
                s.setParam("ID", e);
                s.setParam("CODIGO", std::string(e == 1 ? "0001" : "0002"));
                s.setParam("NOMBRE", std::string(NombreEmpresa(e)));
                s.execute();
            }
            for (const auto& a : Anios()) {
                db::Statement s(bd, tr,
                                "INSERT INTO EJERCICIOS (IDEJERCICIOS, ID_EMPRESAS, NOMBRE, RUTA, "
                                "EJERCICIO, FECHAALTA, FECHAINICIO, FECHAFINAL) VALUES (:ID, "
                                ":EMPRESA, :EJERCICIO, :RUTA, :EJERCICIO, 'NOW', "
                                "'NOW', 'NOW')");
                s.setParam("ID", a.id);
                s.setParam("EMPRESA", a.empresa);
                s.setParam("EJERCICIO", a.ejercicio);
                s.setParam("RUTA", a.ruta);
                s.execute();
            }
            db::Statement g(bd, tr, "DELETE FROM RUTAGESTIONDOCUMENTAL");
            g.execute();
            db::Statement gd(bd, tr, "INSERT INTO RUTAGESTIONDOCUMENTAL (RUTA) VALUES (:R)");
            gd.setParam("R", std::string(R"(SERVIDOR:C:\Ledra7\GD\Gestion_Documental.FDB)"));
            gd.execute();
            db::Statement ac(bd, tr,
                             "INSERT INTO ACTUALIZACIONCLIENTES (RUTA, GESTIONARNIFCOMUNESSN) "
                             "VALUES (:R, 0)");
            ac.setParam("R", std::string(R"(\\SERVIDOR\C\Ledra7\ACTUALIZACIONES)"));
            ac.execute();
            db::Statement u(bd, tr,
                            "INSERT INTO USUARIOS (IDUSUARIOS_USU, USUARIO_USU, FECHAALTA_USU, "
                            "CLAVE_USU, RECORDARCLAVE_USU) VALUES (2, 'ANA', 'NOW', '', "
                            "0)");
            u.execute();
            tr.commit();
        }
        for (const auto& a : Anios()) {
            if (a.clase == Anio::Falta)
                continue;
            const fs::path f = windows / a.fichero;
            fs::create_directories(f.parent_path());
            if (a.clase == Anio::Texto) {
                std::ofstream(f) << "esto no es una base de datos\n";
                continue;
            }
            if (a.clase == Anio::Antigua) {
                // A database of an older server (structure 11), with the
                // backup made there beside it.
                fs::copy_file(entregadas / "PLANTILLALEDRA7SQL.FDB", f);
                std::fstream(f, std::ios::in | std::ios::out | std::ios::binary).seekp(18).put(11);
                std::ofstream(windows / "Datos" / "0001" / "2021.fbk") << "copia";
                continue;
            }
            fs::copy_file(entregadas / "PLANTILLALEDRA7SQL.FDB", f);
            db::Database bd(f.string(), sysdba.ParametrosConexion());
            bd.open();
            db::Transaction tr(bd);
            db::Statement s(bd, tr, "UPDATE EMPRESAS SET NOMBRE_EMP = :N, EJERCICIO_EMP = :E");
            s.setParam("N", std::string(NombreEmpresa(a.empresa)));
            s.setParam("E", a.ejercicio);
            s.execute();
            tr.commit();
        }
        fs::create_directories(windows / "GD");
        fs::copy_file(entregadas / "PLANTILLALEDRA7SQL.FDB",
                      windows / "GD" / "GESTION_DOCUMENTAL.fdb");
        fs::create_directories(windows / "Actualizaciones");
        std::ofstream(windows / "Actualizaciones" / "version.txt") << "7.1\n";
        std::ofstream(windows / "ledra7.reg", std::ios::binary) << Utf16(
            u"Windows Registry Editor Version 5.00\r\n\r\n"
            u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Vantor\\Ledra7 SQL]\r\n"
            u"\"Servidor\"=\"SERVIDOR\"\r\n"
            u"\"RutaDatos\"=\"C:\\\\LEDRA7\\\\datos\"\r\n"
            u"\"Navegador\"=dword:00000001\r\n"
            u"\"Titulo\"=\"Gestoría Peña\"\r\n\r\n");
    }

    Ejecucion Ejecutar(std::vector<std::string> args,
                       const std::function<bool()>& matarCuando = {}) {
        const fs::path fout = raiz_->path() / "salida.txt", ferr = raiz_->path() / "error.txt";
        args.insert(args.begin(), {LEDRA7_ADMIN, "migrate", "--installation", programa.string()});
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int i = ::open("/dev/null", O_RDONLY);
            const int o = ::open(fout.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int e = ::open(ferr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(i, 0);
            ::dup2(o, 1);
            ::dup2(e, 2);
            ::setsid();
            ::unsetenv("ISC_PASSWORD");
            ::unsetenv("LEDRA7_INSTALLATION");
            ::setenv("LEDRA7_SYSDBA_PASSWORD", servidor_->password().c_str(), 1);
            ::setenv("LEDRA7_REGISTRY", registro.c_str(), 1);
            ::setenv("XDG_STATE_HOME", raiz_->path().c_str(), 1);
            std::vector<char*> argv;
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(LEDRA7_ADMIN, argv.data());
            _exit(127);
        }
        int estado = 0;
        for (;;) {
            const pid_t w = ::waitpid(pid, &estado, matarCuando ? WNOHANG : 0);
            if (w == pid)
                break;
            if (matarCuando())
                ::kill(pid, SIGKILL);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        Ejecucion r;
        r.estado = WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + WTERMSIG(estado);
        r.salida = Leer(fout);
        r.error = Leer(ferr);
        return r;
    }

    std::vector<std::string> Mover() {
        return {windows.string(), "--data-dir",      datos.string(),
                "--server",       servidor_->host(), "--yes"};
    }

    // The RUTA of every year, read through the server.
    std::map<int, std::string> Rutas() const {
        std::map<int, std::string> r;
        db::Database bd(
            servidor_->host() + ":" + (programa / "AdministradorLedra7SQL.GDB").string(),
            sysdba.ParametrosConexion());
        bd.open();
        db::Transaction tr(bd);
        db::Statement q(bd, tr, "SELECT IDEJERCICIOS, RUTA FROM EJERCICIOS");
        q.openCursor();
        while (q.fetch())
            r[static_cast<int>(q.value(0u).asInt())] = q.value(1u).asString();
        tr.commit();
        return r;
    }

    std::string Nueva(const Anio& a) const {
        return servidor_->host() + ":" + (datos / a.fichero).string();
    }

    // The moved installation: every found year in the data folder, opened
    // through the server, of its company; the others as they were.
    void ComprobarNueva() {
        const auto rutas = Rutas();
        for (const auto& a : Anios()) {
            SCOPED_TRACE(a.ruta);
            if (a.clase != Anio::Base) {
                EXPECT_EQ(rutas.at(a.id), a.ruta);
                continue;
            }
            ASSERT_EQ(rutas.at(a.id), Nueva(a));
            struct stat st {};
            ASSERT_EQ(::stat((datos / a.fichero).c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0660u);
            db::Database bd(rutas.at(a.id), sysdba.ParametrosConexion());
            bd.open();
            db::Transaction tr(bd);
            db::Statement q(bd, tr, "SELECT NOMBRE_EMP, EJERCICIO_EMP FROM EMPRESAS");
            q.openCursor();
            ASSERT_TRUE(q.fetch());
            EXPECT_EQ(q.value(0u).asString(), NombreEmpresa(a.empresa));
            EXPECT_EQ(q.value(1u).asString(), a.ejercicio);
            tr.commit();
        }
    }

    // The installation before the move, to the byte.
    void ComprobarAntigua() {
        EXPECT_EQ(Leer(programa / "AdministradorLedra7SQL.GDB"), adminAntes);
        EXPECT_EQ(Leer(registro), registroAntes);
        // (files opened since the move, by the tests' checks too, are kept
        // aside under another name)
        for (const auto& e : fs::recursive_directory_iterator(datos))
            EXPECT_TRUE(!e.is_regular_file() || e.path().string().ends_with(".tras-migracion"))
                << e.path();
    }

    static test::ServidorPrivado* servidor_;
    const Credenciales sysdba{"SYSDBA", servidor_->password(), ""};
    std::unique_ptr<test::TempDir> raiz_;
    fs::path windows, programa, datos, registro;
    std::string adminAntes, registroAntes;
};

test::ServidorPrivado* Migracion::servidor_ = nullptr;

}  // namespace

TEST_F(Migracion, DryRunReportsEveryLocationAndChangesNothing) {
    const Ejecucion r = Ejecutar({windows.string(), "--data-dir", datos.string(), "--dry-run"});
    ASSERT_EQ(r.estado, 1) << Todo(r);  // two years cannot move
    for (const auto& a : Anios()) {
        SCOPED_TRACE(a.ruta);
        EXPECT_NE(r.salida.find(a.ruta), std::string::npos) << Todo(r);
        if (a.clase == Anio::Base) {
            EXPECT_NE(r.salida.find(Nueva(a)), std::string::npos) << Todo(r);
        }
    }
    // The problems, each with its location and what to do.
    EXPECT_NE(r.error.find(std::string(Anios()[3].ruta) + "): no es una base de datos"),
              std::string::npos)
        << Todo(r);
    EXPECT_NE(r.error.find(std::string(Anios()[4].ruta) + "): no encontrada: no está en la copia"),
              std::string::npos)
        << Todo(r);
    EXPECT_NE(r.error.find(std::string(Anios()[5].ruta) +
                           "): estructura en disco de otro servidor: estructura en disco 11"),
              std::string::npos)
        << Todo(r);
    EXPECT_NE(r.error.find((windows / "Datos" / "0001" / "2021.fbk").string() + " ya está al lado"),
              std::string::npos)
        << Todo(r);
    // Names stored in Windows-1252 shown right, the document database, the
    // shared folder and the registry export's values mapped.
    EXPECT_NE(r.salida.find("Compañía Ñandú"), std::string::npos) << Todo(r);
    EXPECT_NE(
        r.salida.find(servidor_->host() + ":" + (datos / "GD" / "GESTION_DOCUMENTAL.fdb").string()),
        std::string::npos)
        << Todo(r);
    EXPECT_NE(r.salida.find((datos / "Actualizaciones").string()), std::string::npos) << Todo(r);
    EXPECT_NE(r.salida.find((datos / "Datos").string()), std::string::npos) << Todo(r);
    EXPECT_NE(r.salida.find("Gestoría Peña"), std::string::npos) << Todo(r);

    ComprobarAntigua();
    EXPECT_FALSE(fs::exists(programa / ".migracion"));
}

TEST_F(Migracion, MoveOpensEveryYearThroughTheServerAndUndoPutsBackEveryByte) {
    const Ejecucion r = Ejecutar(Mover());
    ASSERT_EQ(r.estado, 1) << Todo(r);  // moved, with the two years it could not move
    EXPECT_NE(r.salida.find("Migración hecha"), std::string::npos) << Todo(r);
    ComprobarNueva();
    // The shared folder copied, the settings with the registry's values,
    // the login the server lacks listed, not made.
    EXPECT_EQ(Leer(datos / "Actualizaciones" / "version.txt"), "7.1\n");
    const std::string ajustes = Leer(registro);
    EXPECT_NE(ajustes.find("\"Servidor\"=\"" + servidor_->host() + "\""), std::string::npos)
        << ajustes;
    EXPECT_NE(ajustes.find("\"Navegador\"=dword:00000001"), std::string::npos) << ajustes;
    EXPECT_NE(ajustes.find("\"Titulo\"=\"Gestoría Peña\""), std::string::npos) << ajustes;
    EXPECT_NE(ajustes.find((datos / "Datos").string()), std::string::npos) << ajustes;
    EXPECT_NE(r.error.find("no tiene el login de ANA"), std::string::npos) << Todo(r);

    // A second move is refused while this one stands.
    const Ejecucion otra = Ejecutar(Mover());
    EXPECT_EQ(otra.estado, 1) << Todo(otra);
    EXPECT_NE(otra.error.find("--undo"), std::string::npos) << Todo(otra);
    ComprobarNueva();

    // Work done on a year after the move is not lost by --undo: that file
    // is kept aside.
    {
        db::Database bd(Nueva(Anios()[0]), sysdba.ParametrosConexion());
        bd.open();
        db::Transaction tr(bd);
        db::Statement s(bd, tr, "UPDATE EMPRESAS SET NOMBRE_EMP = 'Trabajo nuevo'");
        s.execute();
        tr.commit();
    }
    const fs::path aparte = (datos / Anios()[0].fichero).string() + ".tras-migracion";

    const Ejecucion u = Ejecutar({"--undo"});
    ASSERT_EQ(u.estado, 0) << Todo(u);
    EXPECT_NE(u.salida.find(aparte.string()), std::string::npos) << Todo(u);
    {
        db::Database bd(aparte.string(), sysdba.ParametrosConexion());
        bd.open();
        db::Transaction tr(bd);
        db::Statement q(bd, tr, "SELECT NOMBRE_EMP FROM EMPRESAS");
        q.openCursor();
        ASSERT_TRUE(q.fetch());
        EXPECT_EQ(q.value(0u).asString(), "Trabajo nuevo");
        tr.commit();
    }
    ComprobarAntigua();
    EXPECT_FALSE(fs::exists(programa / ".migracion"));

    const Ejecucion otraVez = Ejecutar({"--undo"});
    EXPECT_EQ(otraVez.estado, 1) << Todo(otraVez);
}

TEST_F(Migracion, AKillMidwayLeavesTheOldOrTheNewInstallationAndTheNextRunFinishes) {
    // Moments to kill at: while the databases are copied, while the new
    // administrator database is written, just after the switch.
    const fs::path nueva = programa / "AdministradorLedra7SQL.GDB.nueva";
    const std::vector<std::pair<const char*, std::function<bool()>>> momentos{
        {"copiando", [&] { return fs::exists(datos / "Datos" / "0001"); }},
        {"administrador nuevo", [&] { return fs::exists(nueva); }},
        {"conmutada",
         [&] { return fs::exists(programa / ".migracion" / "administrador.cambiado"); }},
    };
    int muertos = 0;
    for (const auto& [nombre, cuando] : momentos) {
        SCOPED_TRACE(nombre);
        const Ejecucion r = Ejecutar(Mover(), cuando);
        muertos += r.estado == 128 + SIGKILL;
        // The old administrator database to the byte, or the new one with
        // every found year moved.
        const bool vieja = Leer(programa / "AdministradorLedra7SQL.GDB") == adminAntes;
        if (!vieja) {
            const auto rutas = Rutas();
            for (const auto& a : Anios()) {
                if (a.clase == Anio::Base) {
                    EXPECT_EQ(rutas.at(a.id), Nueva(a)) << Todo(r);
                }
            }
        }

        // The next run puts back what the cut one left and moves.
        const Ejecucion siguiente = Ejecutar(Mover());
        ASSERT_EQ(siguiente.estado, 1) << Todo(siguiente);
        // (unless the kill came after the journal said the move was done)
        if (r.estado == 128 + SIGKILL && siguiente.error.find("--undo") == std::string::npos) {
            EXPECT_NE(siguiente.salida.find("no terminó"), std::string::npos) << Todo(siguiente);
        }
        ComprobarNueva();
        const Ejecucion u = Ejecutar({"--undo"});
        ASSERT_EQ(u.estado, 0) << Todo(u);
        ComprobarAntigua();
    }
    // The moments are seen by polling: at least the copy is long enough to
    // be cut.
    EXPECT_GE(muertos, 1);
}

TEST_F(Migracion, AFailureMidwayPutsEverythingBackAndNamesTheLocation) {
    // A server that does not answer: the databases are copied and the new
    // administrator database written before the first year fails to open
    // through it.
    const Ejecucion r = Ejecutar(
        {windows.string(), "--data-dir", datos.string(), "--server", "127.0.0.1/1", "--yes"});
    ASSERT_EQ(r.estado, 1) << Todo(r);
    EXPECT_NE(r.salida.find("Copiado 0001 2022"), std::string::npos) << Todo(r);
    EXPECT_NE(
        r.error.find("falló 0001 2022 (127.0.0.1/1:" + (datos / Anios()[0].fichero).string() + ")"),
        std::string::npos)
        << Todo(r);
    EXPECT_NE(r.error.find("La instalación queda como estaba."), std::string::npos) << Todo(r);
    ComprobarAntigua();
    EXPECT_FALSE(fs::exists(programa / "AdministradorLedra7SQL.GDB.nueva"));
    EXPECT_FALSE(fs::exists(programa / ".migracion"));
}
