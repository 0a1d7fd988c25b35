// Backups and restores attacked with the faults a real site meets: a
// destination that is a database, the tool killed, a full disk, a database
// that does not open, a changed byte, a client attaching at the wrong
// moment. Nothing good may be lost and the user is told what happened.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCoreApplication>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "admin/data/datos.h"
#include "admin/maintenance/copia_seguridad.h"
#include "admin/maintenance/ficheros_copia.h"
#include "admin/maintenance/ventanas/form_copy_progress_ib.h"
#include "ayudas.h"
#include "platform/db/statement.h"
#include "test_env.h"

using namespace ledra;
namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kEmbebido = {"USER_NAME=SYSDBA", "lc_ctype=ISO8859_1"};

bool empieza(const std::string& texto, const std::string& inicio) {
    return texto.rfind(inicio, 0) == 0;
}

void borrarFilas(const std::string& bd, const std::vector<std::string>& params) {
    db::Database c(bd, params);
    c.open();
    db::Transaction tr(c);
    db::executeSql(c, tr, "DELETE FROM T WHERE ID > 10");
    tr.commit();
}

// What the user was told, for failure messages.
std::string textoAvisos(const InteraccionGuion& ui) {
    std::string t;
    for (const auto& n : ui.notificaciones())
        t += n.tipo + ": " + n.texto + " | " + n.detalle + "\n";
    return t;
}

// The file behind a name: the same number means the file was not replaced.
ino_t inodo(const std::string& f) {
    struct stat st {};
    return ::stat(f.c_str(), &st) == 0 ? st.st_ino : 0;
}

void escribirBasura(const fs::path& f, std::size_t bytes) {
    std::ofstream o(f, std::ios::binary | std::ios::trunc);
    for (std::size_t i = 0; i < bytes; ++i)
        o.put(static_cast<char>('A' + i % 26));
}

void matar(const std::string& fragmento) {
    for (pid_t p : test::procesosCon(fragmento))
        if (p != ::getpid())
            ::kill(p, SIGKILL);
}

// A year's database with embedded access, its backup window's work and a
// progress "window" that lets a test act while a tool runs.
class CopiaLocal : public ::testing::Test {
  protected:
    void crear(int filas, int ancho = 100) {
        carpeta = dir.path() / "Datos";
        fs::create_directories(carpeta);
        usar(carpeta);
        test::crearBaseConFilas(bd, kEmbebido, filas, ancho);
        original = test::huella(bd, kEmbebido);
    }
    // Points the window at the year's files in folder c.
    void usar(const fs::path& c) {
        bd = (c / "EMP01_2024.FDB").string();
        gbk = (c / "EMP01_2024.gbk").string();
        copia.FormCreate();
        copia.BaseDeDatos = bd;
        copia.GuardarEn = gbk;
    }
    std::string aparcado() const { return NombreAparcado(bd); }

    test::TempDir dir;
    fs::path carpeta;
    std::string bd, gbk;
    test::HuellaTabla original;
    Registro registro{dir.path() / "registro.ini"};
    test::InteraccionPrueba ui;
    TDatos datos{ui, registro, dir.path()};
    test::VentanaPrueba ventana;
    TCopiaDeSeguridad copia{datos, nullptr, &ventana};
};

TEST_F(CopiaLocal, ABackupIsNeverWrittenOverADatabaseAndReplacesAnOldOneOnlyWhenConfirmed) {
    crear(2000);
    const std::string suma = test::sumaDe(bd);
    const std::string otra = (carpeta / "OTRA.FDB").string();
    test::crearBaseConFilas(otra, kEmbebido, 5);
    const std::string sumaOtra = test::sumaDe(otra);
    fs::create_symlink(bd, carpeta / "enlace.gbk");
    struct Caso {
        std::string destino, motivo;
    };
    for (const Caso& c : {Caso{bd, "es la base de datos"},
                          Caso{(carpeta / "enlace.gbk").string(), "es la base de datos"},
                          Caso{(carpeta / "." / "EMP01_2024.FDB").string(), "es la base de datos"},
                          Caso{otra, "es una base de datos, no una copia"}}) {
        SCOPED_TRACE(c.destino);
        ui.olvidar();
        copia.GuardarEn = c.destino;
        EXPECT_FALSE(copia.BotonCrearCopiaClick());
        auto errores = ui.notificaciones("AvisoError");
        ASSERT_EQ(errores.size(), 1u);
        EXPECT_NE(errores[0].detalle.find(c.motivo), std::string::npos) << errores[0].detalle;
        EXPECT_TRUE(ventana.titulos.empty());  // the tool never ran
    }
    EXPECT_EQ(test::sumaDe(bd), suma);
    EXPECT_EQ(test::sumaDe(otra), sumaOtra);
    EXPECT_EQ(test::huella(bd, kEmbebido), original);

    // An existing backup is replaced only when the user says so.
    copia.GuardarEn = gbk;
    ASSERT_TRUE(copia.BotonCrearCopiaClick());
    const std::string sumaCopia = test::sumaDe(gbk);
    borrarFilas(bd, kEmbebido);
    copia.VerMensajesSN = true;
    ui.olvidar();
    ui.responder(false);
    EXPECT_FALSE(copia.BotonCrearCopiaClick());
    ASSERT_EQ(ui.notificaciones("ConfirmarProceso").size(), 1u);
    EXPECT_NE(ui.notificaciones("ConfirmarProceso")[0].texto.find("ya existe"), std::string::npos);
    EXPECT_EQ(test::sumaDe(gbk), sumaCopia);
    ui.responder(true);
    EXPECT_TRUE(copia.BotonCrearCopiaClick());
    EXPECT_NE(test::sumaDe(gbk), sumaCopia);
}

TEST_F(CopiaLocal, ABackupHasTheDatabasesPermissionsAChecksumAndItsRowCounts) {
    crear(3000);
    ASSERT_EQ(::chown(bd.c_str(), 102, 105) == 0 || ::geteuid() != 0, true);
    fs::permissions(bd, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
                    fs::perm_options::replace);
    ASSERT_TRUE(copia.BotonCrearCopiaClick());
    struct stat b {
    }, g{};
    ASSERT_EQ(::stat(bd.c_str(), &b), 0);
    for (const fs::path& f : {fs::path(gbk), FicheroSuma(gbk), FicheroFilas(gbk)}) {
        SCOPED_TRACE(f.string());
        ASSERT_EQ(::stat(f.c_str(), &g), 0);
        EXPECT_EQ(g.st_mode & 07777, 0640u);
        EXPECT_EQ(g.st_uid, b.st_uid);
        EXPECT_EQ(g.st_gid, b.st_gid);
    }
    // The sidecar is checked by the standard tool as well.
    QProcess p;
    p.setWorkingDirectory(QString::fromStdString(carpeta.string()));
    p.start("sha256sum", {"-c", "--strict", "EMP01_2024.gbk.sha256"});
    ASSERT_TRUE(p.waitForFinished());
    EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
    auto filas = LeerFilas(gbk);
    ASSERT_TRUE(filas);
    EXPECT_EQ(*filas, (ConteoFilas{{"T", 3000}}));

    // The restored database keeps the permissions the old one had.
    borrarFilas(bd, kEmbebido);
    ASSERT_TRUE(copia.BotonRestaurarCopiaClick()) << textoAvisos(ui);
    ASSERT_EQ(::stat(bd.c_str(), &g), 0);
    EXPECT_EQ(g.st_mode & 07777, 0640u);
    EXPECT_EQ(g.st_uid, b.st_uid);
    EXPECT_EQ(g.st_gid, b.st_gid);
    EXPECT_EQ(test::huella(bd, kEmbebido), original);
}

TEST_F(CopiaLocal, AChangedByteIsFoundBeforeAnyRestoreAndByTheVerification) {
    crear(3000);
    ASSERT_TRUE(copia.BotonCrearCopiaClick());
    auto buena = VerificarCopia(copia.IbManager, gbk, kEmbebido);
    EXPECT_TRUE(buena.correcta) << buena.texto;
    EXPECT_NE(buena.texto.find("3000 filas"), std::string::npos) << buena.texto;
    EXPECT_EQ(test::ficheros(carpeta),
              (std::vector<std::string>{"EMP01_2024.FDB", "EMP01_2024.gbk", "EMP01_2024.gbk.filas",
                                        "EMP01_2024.gbk.origen", "EMP01_2024.gbk.sha256"}));

    // Rows missing from a backup: its recorded counts say more. The
    // checksum covers the counts, so a changed count is a changed backup;
    // without the checksum the rows themselves tell.
    const std::string filas = FicheroFilas(gbk).string();
    auto leer = [](const std::string& f) {
        std::ifstream i(f);
        return std::string((std::istreambuf_iterator<char>(i)), std::istreambuf_iterator<char>());
    };
    const std::string filasBuenas = leer(filas);
    const std::string sumaBuena = leer(FicheroSuma(gbk).string());
    std::ofstream(filas, std::ios::trunc) << "T\t3001\n";
    auto cambiada = VerificarCopia(copia.IbManager, gbk, kEmbebido);
    EXPECT_FALSE(cambiada.correcta);
    EXPECT_NE(cambiada.texto.find("ha cambiado"), std::string::npos) << cambiada.texto;
    fs::remove(FicheroSuma(gbk));
    auto corta = VerificarCopia(copia.IbManager, gbk, kEmbebido);
    EXPECT_FALSE(corta.correcta);
    EXPECT_NE(corta.texto.find("T: 3001 en la copia, 3000 restauradas"), std::string::npos)
        << corta.texto;
    std::ofstream(filas, std::ios::trunc) << filasBuenas;
    std::ofstream(FicheroSuma(gbk).string(), std::ios::trunc) << sumaBuena;
    ASSERT_EQ(ComprobarSuma(gbk), EstadoSuma::Correcta);

    // One changed byte.
    {
        std::fstream f(gbk, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(fs::file_size(gbk) / 2));
        f.put('\x5a');
    }
    borrarFilas(bd, kEmbebido);
    const auto antes = test::huella(bd, kEmbebido);
    const auto fichero = inodo(bd);
    ventana.titulos.clear();
    EXPECT_FALSE(copia.BotonRestaurarCopiaClick());
    auto errores = ui.notificaciones("AvisoError");
    ASSERT_FALSE(errores.empty());
    EXPECT_NE(errores.back().detalle.find("ha cambiado desde que se hizo"), std::string::npos);
    EXPECT_EQ(test::ficheros(carpeta).size(), 5u);  // nothing built from it stays
    EXPECT_EQ(inodo(bd), fichero);
    EXPECT_EQ(test::huella(bd, kEmbebido), antes);
    auto mala = VerificarCopia(copia.IbManager, gbk, kEmbebido);
    EXPECT_FALSE(mala.correcta);
    EXPECT_NE(mala.texto.find("ha cambiado"), std::string::npos);
    // The scratch file of the verification never stays.
    EXPECT_EQ(test::ficheros(carpeta).size(), 5u);
}

TEST_F(CopiaLocal, AFailedOrKilledBackupLeavesThePreviousOneAsItWas) {
    crear(40000, 400);
    ASSERT_TRUE(copia.BotonCrearCopiaClick());
    const std::string previa = test::sumaDe(gbk);
    const std::string sumaPrevia = test::sumaDe(FicheroSuma(gbk));
    const auto listado = test::ficheros(carpeta);

    // The tool killed halfway.
    ventana.mientras = [&](const std::string& titulo) {
        if (!empieza(titulo, "Copia de seguridad"))
            return;
        const std::string temporal = gbk + ".tmp-" + std::to_string(::getpid());
        ASSERT_TRUE(test::esperarFichero(temporal, 256 * 1024));
        // Its owner's alone from the start.
        EXPECT_EQ(
            fs::status(temporal).permissions() & (fs::perms::group_all | fs::perms::others_all),
            fs::perms::none);
        matar(temporal);
    };
    ui.olvidar();
    EXPECT_FALSE(copia.BotonCrearCopiaClick());
    EXPECT_EQ(test::sumaDe(gbk), previa);
    EXPECT_EQ(test::sumaDe(FicheroSuma(gbk)), sumaPrevia);
    EXPECT_EQ(test::ficheros(carpeta), listado);
    auto errores = ui.notificaciones("AvisoError");
    ASSERT_EQ(errores.size(), 1u);
    EXPECT_TRUE(empieza(errores[0].detalle,
                        "¡¡ Ha ocurrido un error en el proceso de \t\ncreación de la copia de "
                        "seguridad !!"));
    ventana.mientras = nullptr;

    // A full disk.
    test::DiscoPequeno disco(dir.path(), 512ull << 20);
    if (!disco.montado())
        GTEST_SKIP() << "a small disk needs root";
    for (const auto& f : listado)
        fs::copy_file(carpeta / f, disco.path() / f);
    const auto tamano = fs::file_size(bd) + fs::file_size(gbk) + 64 * 1024;
    ASSERT_TRUE(disco.cambiarTamano(tamano + fs::file_size(gbk) / 3));
    usar(disco.path());
    ui.olvidar();
    EXPECT_FALSE(copia.BotonCrearCopiaClick());
    EXPECT_EQ(test::sumaDe(gbk), previa);
    EXPECT_EQ(test::ficheros(disco.path()), listado);
    errores = ui.notificaciones("AvisoError");
    ASSERT_EQ(errores.size(), 1u);
    EXPECT_NE(
        errores[0].detalle.find("No queda espacio libre en el disco de " + disco.path().string()),
        std::string::npos)
        << errores[0].detalle;
    EXPECT_NE(errores[0].detalle.find("ERROR"), std::string::npos) << errores[0].detalle;
}

TEST_F(CopiaLocal, AFullDiskDuringARestoreLeavesTheDatabaseUntouchedAndARetryWorks) {
    crear(30000);
    test::DiscoPequeno disco(dir.path(), 512ull << 20);
    if (!disco.montado())
        GTEST_SKIP() << "a small disk needs root";
    // The year and its backup made on the small disk.
    fs::copy_file(bd, disco.path() / fs::path(bd).filename());
    usar(disco.path());
    ASSERT_TRUE(copia.BotonCrearCopiaClick());
    borrarFilas(bd, kEmbebido);
    const auto listado = test::ficheros(disco.path());
    std::uint64_t ocupado = 0;
    for (const auto& f : listado)
        ocupado += fs::file_size(disco.path() / f);
    ASSERT_TRUE(disco.cambiarTamano(ocupado + fs::file_size(bd) / 3));
    const auto antes = test::huella(bd, kEmbebido);
    const auto fichero = inodo(bd);

    EXPECT_FALSE(copia.BotonRestaurarCopiaClick());
    EXPECT_EQ(inodo(bd), fichero);  // the same file, never replaced
    EXPECT_EQ(test::huella(bd, kEmbebido), antes);
    EXPECT_EQ(test::ficheros(disco.path()), listado);  // no temporary file stays
    auto errores = ui.notificaciones("AvisoError");
    ASSERT_EQ(errores.size(), 1u);
    EXPECT_TRUE(empieza(errores[0].detalle,
                        "¡¡ Ha ocurrido un error en el proceso de \r\nrestauración de la copia de "
                        "seguridad !!\r\n\r\n"))
        << errores[0].detalle;
    EXPECT_NE(errores[0].detalle.find("gbak"), std::string::npos) << errores[0].detalle;
    ASSERT_EQ(ui.tiempos.size(), 1u);
    EXPECT_FALSE(ui.tiempos[0]);  // the box waits for the user

    // With room again the same restore goes through.
    ASSERT_TRUE(disco.cambiarTamano(ocupado * 3));
    ASSERT_TRUE(copia.BotonRestaurarCopiaClick()) << textoAvisos(ui);
    EXPECT_EQ(test::huella(bd, kEmbebido), original);
    auto f = test::ficheros(disco.path());
    ASSERT_EQ(f.size(), listado.size() + 1) << ::testing::PrintToString(f);
    EXPECT_EQ(inodo(copia.CopiaSegura), fichero);  // the replaced file, whole
}

TEST_F(CopiaLocal, TheToolKilledDuringARestoreLeavesTheDatabaseAndALeftoverIsExplained) {
    crear(50000, 400);
    ASSERT_TRUE(copia.BotonCrearCopiaClick());
    borrarFilas(bd, kEmbebido);
    const auto antes = test::huella(bd, kEmbebido);
    const auto fichero = inodo(bd);
    const auto listado = test::ficheros(carpeta);
    ventana.mientras = [&](const std::string& titulo) {
        if (!empieza(titulo, "Restaurando"))
            return;
        ASSERT_TRUE(test::esperarFichero(aparcado(), 1024 * 1024));
        matar(aparcado());
    };
    EXPECT_FALSE(copia.BotonRestaurarCopiaClick());
    EXPECT_EQ(inodo(bd), fichero);
    EXPECT_EQ(test::huella(bd, kEmbebido), antes);
    EXPECT_EQ(test::ficheros(carpeta), listado);

    // The program itself killed there leaves the half-made file: the window
    // says what it is, and a new restore replaces it.
    escribirBasura(aparcado(), 100000);
    ui.olvidar();
    copia.FormShow();
    auto avisos = ui.notificaciones("Aviso");
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_EQ(avisos[0].texto, "Restauración interrumpida");
    EXPECT_NE(avisos[0].detalle.find(aparcado()), std::string::npos);
    EXPECT_NE(avisos[0].detalle.find("no se modificó y es la que está en uso"), std::string::npos);
    ventana.mientras = nullptr;
    copia.VerMensajesSN = false;
    ASSERT_TRUE(copia.BotonRestaurarCopiaClick()) << textoAvisos(ui);
    EXPECT_EQ(test::huella(bd, kEmbebido), original);
    EXPECT_FALSE(fs::exists(aparcado()));

    // Without the database the leftover may be its only copy: kept.
    fs::remove(bd);
    escribirBasura(aparcado(), 1000);
    ui.olvidar();
    EXPECT_FALSE(copia.BotonRestaurarCopiaClick());
    EXPECT_NE(ui.notificaciones("AvisoError").back().detalle.find("No lo borre"),
              std::string::npos);
    EXPECT_EQ(fs::file_size(aparcado()), 1000u);
}

// Run by the next test in a process of its own, which kills it while the
// tool rebuilds the database.
TEST(RestauracionHija, RestoresTheGivenDatabase) {
    const char* base = std::getenv("LEDRA_HIJO_RESTAURAR");
    if (!base)
        GTEST_SKIP() << "run only by the killed-program test";
    test::TempDir dir;
    Registro registro(dir.path() / "registro.ini");
    InteraccionGuion ui;
    TDatos datos(ui, registro, dir.path());
    TCopiaDeSeguridad copia(datos);
    copia.BaseDeDatos = base;
    copia.GuardarEn = NombreBackupCopia(base);
    copia.BotonRestaurarCopiaClick();
}

TEST_F(CopiaLocal, TheProgramKilledDuringARestoreLeavesTheDatabaseAndTheNextRestoreWorks) {
    crear(50000, 400);
    ASSERT_TRUE(copia.BotonCrearCopiaClick());
    borrarFilas(bd, kEmbebido);
    const auto antes = test::huella(bd, kEmbebido);
    const auto fichero = inodo(bd);

    QProcess hijo;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("LEDRA_HIJO_RESTAURAR", QString::fromStdString(bd));
    hijo.setProcessEnvironment(env);
    hijo.setProcessChannelMode(QProcess::MergedChannels);
    hijo.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=RestauracionHija.*"});
    ASSERT_TRUE(hijo.waitForStarted());
    const bool empezado = test::esperarFichero(aparcado(), 1024 * 1024);
    // The program and the tool it started go at once.
    ::kill(static_cast<pid_t>(hijo.processId()), SIGKILL);
    matar(aparcado());
    hijo.waitForFinished();
    ASSERT_TRUE(empezado) << hijo.readAll().toStdString();

    EXPECT_EQ(inodo(bd), fichero);
    EXPECT_EQ(test::huella(bd, kEmbebido), antes);
    ui.olvidar();
    copia.FormShow();
    ASSERT_EQ(ui.notificaciones("Aviso").size(), 1u) << textoAvisos(ui);
    EXPECT_EQ(ui.notificaciones("Aviso")[0].texto, "Restauración interrumpida");
    copia.VerMensajesSN = false;
    ASSERT_TRUE(copia.BotonRestaurarCopiaClick()) << textoAvisos(ui);
    EXPECT_EQ(test::huella(bd, kEmbebido), original);
    EXPECT_FALSE(fs::exists(aparcado()));
}

TEST_F(CopiaLocal, AMissingOrBrokenDatabaseIsRestoredFromItsBackup) {
    crear(2000);
    ASSERT_TRUE(copia.BotonCrearCopiaClick());

    fs::remove(bd);
    ASSERT_TRUE(copia.BotonRestaurarCopiaClick()) << textoAvisos(ui);
    EXPECT_EQ(test::huella(bd, kEmbebido), original);

    escribirBasura(bd, 50000);
    const std::string rota = test::sumaDe(bd);
    ui.olvidar();
    ASSERT_TRUE(copia.BotonRestaurarCopiaClick()) << textoAvisos(ui);
    EXPECT_EQ(test::huella(bd, kEmbebido), original);
    EXPECT_EQ(test::sumaDe(copia.CopiaSegura), rota);  // the broken file is kept
    EXPECT_TRUE(ui.notificaciones("AvisoError").empty());
}

TEST_F(CopiaLocal, AFailedToolIsReportedWithItsOwnReasonAndAGoodEndIsShownUntilClosed) {
    crear(500);
    copia.VerMensajesSN = true;
    ASSERT_TRUE(copia.BotonCrearCopiaClick());
    auto avisos = ui.notificaciones("Aviso");
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_TRUE(empieza(avisos[0].detalle, "Proceso Terminado.")) << avisos[0].detalle;

    // A database file the tool cannot read as one.
    escribirBasura(bd, 20000);
    ui.olvidar();
    EXPECT_FALSE(copia.BotonCrearCopiaClick());
    auto errores = ui.notificaciones("AvisoError");
    ASSERT_EQ(errores.size(), 1u);
    EXPECT_EQ(errores[0].texto, "Error ");
    const std::string parte =
        "¡¡ Ha ocurrido un error en el proceso de \t\ncreación de la copia de seguridad !!";
    ASSERT_TRUE(empieza(errores[0].detalle, parte + "\r\n\r\n")) << errores[0].detalle;
    EXPECT_NE(errores[0].detalle.find("gbak: ERROR"), std::string::npos) << errores[0].detalle;
    ASSERT_EQ(ui.tiempos.size(), 1u);
    EXPECT_FALSE(ui.tiempos[0]);
    EXPECT_TRUE(ui.notificaciones("Aviso").empty());
}

// Through the server: a client that attaches while the confirmation is open
// or while the tool rebuilds the database.
class CopiaConCliente : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!test::serverAvailable())
            return;
        carpeta = test::carpetaServidor(base.path(), "Datos");
        bd = test::enServidor(carpeta / "EMP01_2024.FDB");
        test::crearBaseConFilas(bd, test::parametrosServidor(), 3000);
        datos.Password = test::serverEnv().password;
        copia.FormCreate();
        copia.BaseDeDatos = bd;
        copia.GuardarEn = (carpeta / "EMP01_2024.gbk").string();
    }
    // A second attachment through the server that commits a row and stays.
    void clienteEscribe(int id) {
        cliente = std::make_unique<db::Database>(bd, test::parametrosServidor());
        cliente->open();
        db::Transaction tr(*cliente);
        db::executeSql(*cliente, tr,
                       "INSERT INTO T (ID, TXT) VALUES (" + std::to_string(id) + ", 'cliente')");
        tr.commit();
    }
    std::int64_t filasCliente() {
        return test::valorEnServidor(bd, "SELECT COUNT(*) FROM T WHERE TXT = 'cliente'");
    }
    test::TempDir base{true};
    fs::path carpeta;
    std::string bd;
    Registro registro{base.path() / "registro.ini"};
    test::InteraccionPrueba ui;
    TDatos datos{ui, registro, base.path()};
    test::VentanaPrueba ventana;
    TCopiaDeSeguridad copia{datos, nullptr, &ventana};
    std::unique_ptr<db::Database> cliente;
};

TEST_F(CopiaConCliente, AClientAttachingDuringTheConfirmationOrTheRestoreLosesNoRow) {
    LEDRA_REQUIRE_SERVER();
    ASSERT_TRUE(copia.BotonCrearCopiaClick());
    const auto listado = test::ficheros(carpeta);

    // While the question is open.
    copia.VerMensajesSN = true;
    ui.alConfirmar = [&](const std::string&) { clienteEscribe(1000001); };
    ventana.mientras = [&](const std::string&) {
        // Were the tools run, the client would go on writing.
        db::Transaction tr(*cliente);
        db::executeSql(*cliente, tr, "INSERT INTO T (ID, TXT) VALUES (1000002, 'cliente')");
        tr.commit();
    };
    ui.responder(true);
    EXPECT_FALSE(copia.BotonRestaurarCopiaClick());
    cliente.reset();
    EXPECT_EQ(filasCliente(), 1);
    EXPECT_EQ(test::ficheros(carpeta), listado);
    auto avisos = ui.notificaciones("Aviso");
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_NE(avisos[0].detalle.find("SYSDBA-     127.0.0.1"), std::string::npos);

    // While the tool rebuilds the database beside it.
    ASSERT_TRUE(test::esperarConexiones(bd, 0));
    ui.alConfirmar = nullptr;
    ui.olvidar();
    copia.VerMensajesSN = false;
    ventana.mientras = [&](const std::string& titulo) {
        if (empieza(titulo, "Restaurando"))
            clienteEscribe(1000003);
    };
    EXPECT_FALSE(copia.BotonRestaurarCopiaClick());
    cliente.reset();
    EXPECT_EQ(filasCliente(), 2);
    EXPECT_EQ(test::ficheros(carpeta), listado);

    // Alone again, the restore goes through.
    ASSERT_TRUE(test::esperarConexiones(bd, 0));
    const auto fichero = inodo((carpeta / "EMP01_2024.FDB").string());
    ventana.mientras = nullptr;
    ASSERT_TRUE(copia.BotonRestaurarCopiaClick()) << textoAvisos(ui);
    EXPECT_EQ(filasCliente(), 0);
    // The replaced database is the safety copy: the same file, kept shut down.
    EXPECT_EQ(inodo(copia.CopiaSegura), fichero);
}

}  // namespace

namespace {

// With closing at the end, the window still stays after a failed tool, so
// that its own reason can be read.
TEST(TFCopyProgressIB, StaysOpenAfterAFailedToolAndClosesByItselfOnlyAfterAGoodOne) {
    test::TempDir dir;
    struct Caso {
        std::string base;
        bool fallo;
    };
    const std::string buena = dir.file("BUENA.FDB");
    test::crearBaseConFilas(buena, kEmbebido, 10);
    for (const Caso& c : {Caso{dir.file("NOHAY.FDB"), true}, Caso{buena, false}}) {
        SCOPED_TRACE(c.base);
        TThreadCopy hilo("/usr/bin/gbak", OrdenBackup(c.base, dir.file("x.gbk")), "SYSDBA", "");
        TFCopyProgressIB ventana(nullptr, "Copia", hilo, true, {});
        ventana.show();
        bool acabado = false;
        for (int i = 0; i < 3000 && !acabado; ++i) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            acabado = ventana.Boton()->text() == "&Aceptar" || !ventana.isVisible();
        }
        ASSERT_TRUE(acabado);
        for (int i = 0; i < 20; ++i) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(ventana.isVisible(), c.fallo);
        EXPECT_EQ(ventana.Resultado(), !c.fallo);
        if (c.fallo) {
            EXPECT_GT(ventana.Lista()->count(), 1);  // gbak's lines are there to read
            ventana.Boton()->click();
            EXPECT_FALSE(ventana.isVisible());
        }
    }
}

}  // namespace

// The program killed after the full shutdown of a restore and before its
// rename: the database is whole but shut, the new file complete beside it.
// Opening the backup window brings it online and says what was done.
TEST_F(CopiaLocal, ADatabaseLeftShutByAnInterruptedRestoreIsBroughtOnlineWhenTheWindowOpens) {
    crear(2000);
    fs::copy_file(bd, aparcado());
    copia.IbManager.Filename = bd;
    ASSERT_TRUE(copia.IbManager.ShutDownTotal());
    ASSERT_TRUE(EnCierreTotal(bd));
    ui.olvidar();
    copia.FormShow();
    const auto avisos = ui.notificaciones("Aviso");
    ASSERT_EQ(avisos.size(), 1u) << textoAvisos(ui);
    EXPECT_EQ(avisos[0].texto, "Restauración interrumpida");
    EXPECT_NE(avisos[0].detalle.find("Se ha vuelto a abrir"), std::string::npos)
        << avisos[0].detalle;
    EXPECT_FALSE(EnCierreTotal(bd));
    EXPECT_EQ(test::huella(bd, kEmbebido), original);
    // A database shut on purpose, with no restore's file beside it, is left.
    fs::remove(aparcado());
    ASSERT_TRUE(copia.IbManager.ShutDownTotal());
    ui.olvidar();
    copia.FormShow();
    EXPECT_TRUE(EnCierreTotal(bd));
    copia.IbManager.Filename = bd;
    EXPECT_TRUE(copia.IbManager.Online());
}
