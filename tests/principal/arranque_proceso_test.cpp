// The delivered program started as a child process: its command line, the
// unattended publication of program files (also on a full volume and with
// folders that overlap) and an installation reached through the server.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "db_fixture.h"
#include "entregadas.h"
#include "platform/db/database.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "scripts.h"
#include "test_env.h"

namespace fs = std::filesystem;
using namespace ledra;

namespace {

// termino stays false when the program never started or overran its time. codigo is -1 unless the
// exit was normal.
struct Resultado {
    bool termino = false;
    int codigo = -1;
    std::string salida, errores;
};

// Runs the administrator with the arguments; text goes to its standard
// input. No display reaches it, so that no window can wait for anyone.
Resultado Ejecutar(const QStringList& args, const std::string& entrada = {},
                   const std::vector<std::pair<QString, QString>>& entorno = {},
                   int segundos = 120) {
    // Runs the program and collects its output. The caller's extra variables are inserted last, so
    // they override the ones set here.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Strips the display variables and any password, installation or registry variables inherited
    // from the test's own environment.
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LEDRA7_SYSDBA_PASSWORD",
                          "LEDRA7_INSTALLATION", "LEDRA7_REGISTRY"})
        env.remove(v);
    // A registry path that does not exist, so no host settings reach the program unless a test
    // passes its own.
    env.insert("LEDRA7_REGISTRY", "/nonexistent/ledra7-registry.ini");
    env.insert("LC_ALL", "C.UTF-8");
    for (const auto& [k, v] : entorno)
        env.insert(k, v);
    p.setProcessEnvironment(env);
    // LEDRA_ADMIN_BIN may name another build of the program to try.
    const char* programa = std::getenv("LEDRA_ADMIN_BIN");
    // An empty LEDRA_ADMIN_BIN counts as unset.
    p.start(programa && *programa ? programa : LEDRA_ADMIN_BIN, args);
    Resultado r;
    // Returns termino false and codigo -1 when the program cannot be started.
    if (!p.waitForStarted(10000))
        return r;
    // All input is written at once and the channel closed, so a program reading its password sees
    // end of input instead of waiting.
    p.write(entrada.data(), static_cast<qint64>(entrada.size()));
    p.closeWriteChannel();
    // On timeout the process is killed and given 5 s to go. termino stays false so the caller can
    // report that the run never ended.
    r.termino = p.waitForFinished(segundos * 1000);
    if (!r.termino) {
        p.kill();
        p.waitForFinished(5000);
    }
    // A crash or a kill reports -1, never the exit code of an abnormal end.
    r.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.salida = p.readAllStandardOutput().toStdString();
    r.errores = p.readAllStandardError().toStdString();
    return r;
}

// A missing file gives an empty string.
std::string Leer(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void Escribir(const fs::path& f, const std::string& texto) {
    fs::create_directories(f.parent_path());
    std::ofstream(f, std::ios::binary) << texto;
}

// Names in a folder that start with prefijo.
std::vector<std::string> Empiezan(const fs::path& carpeta, const std::string& prefijo) {
    std::vector<std::string> r;
    std::error_code ec;
    for (fs::directory_iterator it(carpeta, ec), fin; !ec && it != fin; it.increment(ec))
        if (it->path().filename().string().starts_with(prefijo))
            r.push_back(it->path().filename().string());
    return r;
}

// A small tmpfs mounted on a folder, unmounted when it goes (also when the
// test fails).
class Tmpfs {
  public:
    // Mounting needs privileges. When it fails, montado_ stays false, tests check montado(), and
    // the destructor leaves the folder alone.
    Tmpfs(const fs::path& carpeta, const std::string& tamano) : carpeta_(carpeta) {
        fs::create_directories(carpeta);
        const std::string opciones = "size=" + tamano + ",mode=0755";
        montado_ = ::mount("tmpfs", carpeta.c_str(), "tmpfs", 0, opciones.c_str()) == 0;
    }
    ~Tmpfs() {
        // MNT_DETACH unmounts lazily, so files still open there do not stop the cleanup.
        if (montado_)
            ::umount2(carpeta_.c_str(), MNT_DETACH);
    }
    bool montado() const { return montado_; }

  private:
    fs::path carpeta_;
    bool montado_ = false;
};

// An installation: I/Administrador (the program folder with its databases)
// and the suite's program files in I.
class Publicacion : public ::testing::Test {
  protected:
    // Copies the delivered administrator database into the program folder and writes the v2 files.
    // The update folder is only named here, and each test creates or mounts it.
    void SetUp() override {
        instalacion = dir.path() / "Ledra7SQL";
        programa = instalacion / "Administrador";
        fs::create_directories(programa);
        fs::copy_file(test::BasesEntregadas() / "AdministradorLedra7SQL.GDB",
                      programa / "AdministradorLedra7SQL.GDB");
        Escribir(instalacion / "Ledra7SQL.exe", "contabilidad v2");
        Escribir(instalacion / "Kestrel.exe", "actualizador v2");
        Escribir(instalacion / "Emblema.jpg", "logo v2");
        Escribir(instalacion / "Memorias" / "m1.rtm", "memoria v2");
        Escribir(instalacion / "Memorias" / "sub" / "m2.rtm", "memoria 2 v2");
        Escribir(instalacion / "Formularios_Listados" / "f1.rtm", "formulario v2");
        compartida = dir.path() / "Compartida";
    }
    // Empties ACTUALIZACIONCLIENTES and inserts one row, so the program finds exactly this update
    // folder.
    void ConfigurarCarpeta(const fs::path& ruta) {
        db::Database d((programa / "AdministradorLedra7SQL.GDB").string(), test::sysdbaParams());
        d.open();
        db::Transaction tr(d);
        db::executeSql(d, tr, "DELETE FROM ACTUALIZACIONCLIENTES");
        db::executeSql(d, tr,
                       "INSERT INTO ACTUALIZACIONCLIENTES (RUTA, GESTIONARNIFCOMUNESSN) VALUES ('" +
                           ruta.string() + "', 0)");
        tr.commit();
        d.close();
    }
    // The "-" argument makes the program read the password from standard input. The cases below
    // show that no input, or an empty line, ends with code 2.
    Resultado Publicar() {
        return Ejecutar({"--installation", QString::fromStdString(programa.string()), "X", "-"},
                        "masterkey\n");
    }

    test::TempDir dir;
    fs::path instalacion, programa, compartida;
};

TEST_F(Publicacion, HelpVersionAndBadCommandLinesPublishNothing) {
    fs::create_directories(compartida);
    ConfigurarCarpeta(compartida);
    const QString inst = QString::fromStdString(programa.string());
    struct Caso {
        QStringList args;
        std::string entrada;
        int codigo;
        std::string enSalida, enErrores;
    };
    // Help and version end with 0. Unknown options and a missing or empty password end with 2. The
    // update folder stays empty after every case.
    for (const Caso& c : std::vector<Caso>{
             {{"--help"}, "", 0, "Uso:", ""},
             {{"-h", "X", "masterkey"}, "", 0, "Uso:", ""},
             {{"--version"}, "", 0, "AdministradorLedra7_XE ", ""},
             {{"--installation", inst, "--borrar-todo"}, "", 2, "", "Opción desconocida"},
             {{"--installation", inst, "-x"}, "", 2, "", "Opción desconocida"},
             // No password anywhere, none on standard input, an empty one.
             {{"--installation", inst, "X"}, "", 2, "", "Falta la contraseña"},
             {{"--installation", inst, "X", "-"}, "", 2, "", "entrada estándar"},
             {{"--installation", inst, "X", "-"}, "\n", 2, "", "vacía"},
         }) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Resultado r = Ejecutar(c.args, c.entrada, {}, 60);
        ASSERT_TRUE(r.termino);
        EXPECT_EQ(r.codigo, c.codigo) << r.errores;
        EXPECT_NE(r.salida.find(c.enSalida), std::string::npos) << r.salida;
        EXPECT_NE(r.errores.find(c.enErrores), std::string::npos) << r.errores;
        EXPECT_TRUE(fs::is_empty(compartida));
    }
}

TEST_F(Publicacion, PublishesWholeCopiesAndKeepsOneGenerationOfEachFolder) {
    // The share mounted at the update folder itself, as on a real site.
    Tmpfs montaje(compartida, "4m");
    ASSERT_TRUE(montaje.montado()) << "mount needs root";
    Escribir(compartida / "Ledra7SQL.exe", "contabilidad v1");
    Escribir(compartida / "Memorias" / "m1.rtm", "memoria v1");
    Escribir(compartida / "Memorias" / "sobra.rtm", "de más");
    Escribir(compartida / "Mod_Oficiales" / "303.rtm", "modelo");  // none in the source
    // A leftover from an interrupted copy, which the run must clean up.
    Escribir(compartida / ".ledra7-nuevo-99999-Tesela.exe", "resto de un corte");
    ConfigurarCarpeta(compartida);

    // The second run republishes v2, so its kept generation holds v2. The third changes m1 to v3.
    // Trace: the kept Memorias holds v1 after run 1 and v2 after runs 2 and 3. The share has no
    // Formularios_Listados before run 1, so a kept copy of it first appears in run 2.
    for (int vez = 1; vez <= 3; ++vez) {
        SCOPED_TRACE(vez);
        if (vez == 3)
            Escribir(instalacion / "Memorias" / "m1.rtm", "memoria v3");
        const Resultado r = Publicar();
        ASSERT_TRUE(r.termino);
        EXPECT_EQ(r.codigo, 0) << r.errores;
        EXPECT_EQ(Leer(compartida / "Ledra7SQL.exe"), "contabilidad v2");
        EXPECT_EQ(Leer(compartida / "Kestrel.exe"), "actualizador v2");
        EXPECT_EQ(Leer(compartida / "Memorias" / "m1.rtm"), vez == 3 ? "memoria v3" : "memoria v2");
        EXPECT_EQ(Leer(compartida / "Memorias" / "sub" / "m2.rtm"), "memoria 2 v2");
        // Files that the source does not have are gone from the published folder.
        EXPECT_FALSE(fs::exists(compartida / "Memorias" / "sobra.rtm"));  // an exact copy
        EXPECT_EQ(Leer(compartida / "Formularios_Listados" / "f1.rtm"), "formulario v2");
        // A folder the source lacks is left as it was.
        EXPECT_EQ(Leer(compartida / "Mod_Oficiales" / "303.rtm"), "modelo");
        // No trash in the published folder, no half copies, one replaced
        // generation of each folder.
        EXPECT_TRUE(Empiezan(compartida, ".Trash").empty());
        EXPECT_TRUE(Empiezan(compartida, ".ledra7-nuevo-").empty());
        const auto anteriores = Empiezan(compartida, ".Memorias.anterior-");
        // Exactly one kept generation of Memorias each time. Older ones do not pile up.
        ASSERT_EQ(anteriores.size(), 1u);
        const std::string esperada = vez == 1 ? "memoria v1" : "memoria v2";
        EXPECT_EQ(Leer(compartida / anteriores[0] / "m1.rtm"), esperada);
        EXPECT_EQ(Empiezan(compartida, ".Formularios_Listados.anterior-").size(),
                  vez == 1 ? 0u : 1u);
    }
}

TEST_F(Publicacion, AFullVolumeLeavesThePreviousFilesUsableAndFails) {
    // 512 KB is enough for the small files of the first run, but not for the 2 MB program (2 << 20
    // = 2097152 bytes) of the second.
    Tmpfs montaje(compartida, "512k");
    ASSERT_TRUE(montaje.montado()) << "mount needs root";
    ConfigurarCarpeta(compartida);
    Resultado r = Publicar();
    ASSERT_TRUE(r.termino);
    ASSERT_EQ(r.codigo, 0) << r.errores;

    // The new accounting program does not fit.
    Escribir(instalacion / "Ledra7SQL.exe", std::string(2 << 20, 'x'));
    Escribir(instalacion / "Memorias" / "m1.rtm", "memoria v3");
    r = Publicar();
    ASSERT_TRUE(r.termino) << "the unattended run must end";
    // The copy fails and the run reports it, with the file's name in the error.
    EXPECT_NE(r.codigo, 0);
    EXPECT_NE(r.errores.find("ERROR: Se ha producido un error al intentar copiar"),
              std::string::npos)
        << r.errores;
    EXPECT_NE(r.errores.find("Ledra7SQL.exe"), std::string::npos) << r.errores;
    // Everything published before is whole and in its place.
    EXPECT_EQ(Leer(compartida / "Ledra7SQL.exe"), "contabilidad v2");
    EXPECT_EQ(Leer(compartida / "Kestrel.exe"), "actualizador v2");
    EXPECT_EQ(Leer(compartida / "Emblema.jpg"), "logo v2");
    EXPECT_EQ(Leer(compartida / "Memorias" / "m1.rtm"), "memoria v2");
    EXPECT_TRUE(Empiezan(compartida, ".ledra7-nuevo-").empty());
}

// This test holds an exclusive flock on the lock file. The publication must fail at once instead
// of blocking, and leave the other run's half copy alone.
TEST_F(Publicacion, ASecondPublicationWaitsForNoneAndTouchesNothing) {
    fs::create_directories(compartida);
    ConfigurarCarpeta(compartida);
    // Another run holds the update folder.
    const fs::path cerrojo = compartida / ".ledra7-publicacion.lock";
    const int fd = ::open(cerrojo.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    Escribir(compartida / ".ledra7-nuevo-1-Ledra7SQL.exe", "copia de la otra");
    Resultado r = Publicar();
    ::close(fd);
    ASSERT_TRUE(r.termino);
    EXPECT_NE(r.codigo, 0);
    EXPECT_NE(r.errores.find("Otra publicación está en curso"), std::string::npos) << r.errores;
    EXPECT_EQ(Leer(compartida / ".ledra7-nuevo-1-Ledra7SQL.exe"), "copia de la otra");
    EXPECT_FALSE(fs::exists(compartida / "Ledra7SQL.exe"));
    r = Publicar();
    EXPECT_EQ(r.codigo, 0) << r.errores;
    EXPECT_EQ(Leer(compartida / "Ledra7SQL.exe"), "contabilidad v2");
    EXPECT_TRUE(Empiezan(compartida, ".ledra7-nuevo-").empty());
}

TEST_F(Publicacion, OverlappingFoldersAreRefusedBeforeAnythingIsTouched) {
    const std::string antes = Leer(instalacion / "Ledra7SQL.exe");
    // The installation itself, a folder inside it, and its parent folder. Each one overlaps the
    // source and is refused before any file is written.
    for (const fs::path& carpeta : {instalacion, instalacion / "Publicado", dir.path()}) {
        SCOPED_TRACE(carpeta.string());
        fs::create_directories(carpeta);
        ConfigurarCarpeta(carpeta);
        const Resultado r = Publicar();
        ASSERT_TRUE(r.termino) << "the unattended run must end";
        EXPECT_NE(r.codigo, 0);
        EXPECT_NE(r.errores.find("carpeta de actualización"), std::string::npos) << r.errores;
        EXPECT_EQ(Leer(instalacion / "Ledra7SQL.exe"), antes);
        EXPECT_EQ(Leer(instalacion / "Memorias" / "m1.rtm"), "memoria v2");
        EXPECT_FALSE(fs::exists(instalacion / "Publicado" / "Ledra7SQL.exe"));
        EXPECT_FALSE(fs::exists(dir.path() / "Ledra7SQL.exe"));
        EXPECT_FALSE(fs::exists(instalacion / "Memorias" / "Memorias"));
        EXPECT_TRUE(Empiezan(carpeta, ".ledra7-nuevo-").empty());
    }
}

// A missing update folder is not created. The run still ends with 0 and says so on standard error.
TEST_F(Publicacion, AMissingUpdateFolderPublishesNothingAndSaysSo) {
    ConfigurarCarpeta(dir.path() / "NoExiste");
    const Resultado r = Publicar();
    ASSERT_TRUE(r.termino);
    EXPECT_EQ(r.codigo, 0) << r.errores;
    EXPECT_NE(r.errores.find("no existe"), std::string::npos) << r.errores;
    EXPECT_FALSE(fs::exists(dir.path() / "NoExiste"));
}

// An installation behind the server: the program opens its databases
// through it, the server checks the password, and another client (the
// accounting program) keeps the administrator database open meanwhile.
TEST(InstalacionServidorProceso, TheSettingSendsEveryConnectionThroughTheServer) {
    LEDRA_REQUIRE_SERVER();
    const auto& srv = test::serverEnv();
    test::TempDir dir(true);
    const fs::path instalacion = dir.path() / "Ledra7SQL";
    const fs::path programa = instalacion / "Administrador";
    const fs::path compartida = dir.path() / "Compartida";
    fs::create_directories(programa);
    fs::create_directories(compartida);
    // All permissions plus set-gid on both folders, so files created inside take the folder's
    // group.
    for (const auto& d : {instalacion, programa})
        fs::permissions(d, fs::perms::all | fs::perms::set_gid, fs::perm_options::replace);
    // The databases are built through the server, in the program folder.
    auto out = test::runScript("build-databases.sh",
                               "--server " + srv.host + " '" + programa.string() + "'");
    ASSERT_EQ(out.codigo, 0) << out.texto;
    Escribir(instalacion / "Ledra7SQL.exe", "contabilidad v2");
    // The "host:path" form makes each connection go through the server.
    const std::string ubicacion =
        srv.host + ":" + (programa / "AdministradorLedra7SQL.GDB").string();
    {
        db::Database d(ubicacion, test::sysdbaParams(srv.password));
        d.open();
        db::Transaction tr(d);
        db::executeSql(d, tr,
                       "INSERT INTO ACTUALIZACIONCLIENTES (RUTA, GESTIONARNIFCOMUNESSN) VALUES ('" +
                           compartida.string() + "', 0)");
        tr.commit();
    }
    const fs::path registro = dir.path() / "registry.ini";
    // This registry names the server. Passing it in LEDRA7_REGISTRY replaces the path that
    // Ejecutar points nowhere.
    Escribir(registro, "[Software\\Vantor\\Ledra7 SQL]\n\"Servidor\"=\"" + srv.host + "\"\n");

    // The accounting program's side holds the administrator database open.
    db::Database contabilidad(ubicacion, test::sysdbaParams(srv.password));
    contabilidad.open();

    const QStringList args{"--installation", QString::fromStdString(programa.string()), "X", "-"};
    const std::vector<std::pair<QString, QString>> entorno{
        {"LEDRA7_REGISTRY", QString::fromStdString(registro.string())}};
    // A wrong password fails with the server's message and publishes nothing.
    Resultado r = Ejecutar(args, "equivocada\n", entorno);
    ASSERT_TRUE(r.termino);
    EXPECT_NE(r.codigo, 0);
    EXPECT_NE(r.errores.find("La clave introducida no es correcta"), std::string::npos)
        << r.errores;
    EXPECT_FALSE(fs::exists(compartida / "Ledra7SQL.exe"));

    r = Ejecutar(args, srv.password + "\n", entorno);
    ASSERT_TRUE(r.termino);
    EXPECT_EQ(r.codigo, 0) << r.errores;
    EXPECT_EQ(Leer(compartida / "Ledra7SQL.exe"), "contabilidad v2");
    EXPECT_TRUE(contabilidad.isOpen());
    contabilidad.close();
}

}  // namespace

int main(int argc, char** argv) {
    // The application object is created before any QProcess is used.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
