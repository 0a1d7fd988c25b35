// Start-up of the administrator in each mode, on real databases, with the
// main window offscreen.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "components/controls/kv_db_controles.h"

#include "admin/companies/panel_empresas.h"
#include "admin/data/datos.h"
#include "admin/data/instalacion_servidor.h"
#include "admin/shell/interaccion/idioma.h"
#include "admin/shell/interaccion/interaccion_guion.h"
#include "admin/shell/interaccion/lanzador.h"
#include "admin/shell/principal/form_login.h"
#include "admin/shell/principal/form_principal.h"
#include "admin/users/panel_usuarios.h"
#include "db_fixture.h"
#include "entregadas.h"
#include "scripts.h"

using namespace ledra;
namespace fs = std::filesystem;

namespace {

// Stub launcher that starts and opens nothing; iniciar and abrirDocumento both report the value of
// abre, and aplicacionPara always answers an empty string.
struct LanzadorNulo : Lanzador {
    // Set to false to make every launch and document open report failure, as when no program can
    // open a PDF file.
    bool abre = true;
    bool iniciar(const std::string&, const std::vector<std::string>&, const std::string&) override {
        return abre;
    }
    bool abrirDocumento(const std::string&) override { return abre; }
    std::string aplicacionPara(const std::string&) override { return {}; }
};

// Shows the widget, asks for it to become the active window and waits up to 2000 ms. Returns false
// if it never became active, so a test can stop before sending keys to a window that has no focus.
bool mostrarActiva(QWidget& w) {
    w.show();
    QApplication::setActiveWindow(&w);
    w.activateWindow();
    return QTest::qWaitForWindowActive(&w, 2000);
}

// Parses the arguments with fixed password sources: the stdin reader always yields "de-stdin" and
// the environment reader "de-variable". The cases can then tell which source a password came from.
ModoArranque modo(std::vector<std::string> args) {
    return LeerLineaOrdenes(
        std::move(args), [] { return std::optional<std::string>("de-stdin"); },
        [] { return std::optional<std::string>("de-variable"); });
}

// Each row gives arguments and the expected call type and flags. "X" or "ACTUALIZAR" first makes
// the run unattended, and only "0" makes it restricted. A following password is kept as typed,
// trailing blank included; "-" reads stdin, and no password reads the variable. --installation
// works as two words or with "=" and is taken out of the list before the mode is read, as the rows
// with /opt/l7 and /i show.
TEST(LineaOrdenes, ModesAndWhereTheUnattendedPasswordComesFrom) {
    struct Caso {
        std::vector<std::string> args;
        std::string tipo;
        bool desatendido, restringido;
        std::string password, instalacion;
    };
    for (const Caso& c : std::vector<Caso>{
             {{}, "", false, false, "", ""},
             {{"0"}, "0", false, true, "", ""},
             {{"1"}, "1", false, false, "", ""},
             {{"2", "x"}, "2", false, false, "", ""},
             {{"X", "clave"}, "", true, false, "clave", ""},
             {{"X", "-"}, "", true, false, "de-stdin", ""},
             {{"X"}, "", true, false, "de-variable", ""},
             {{"--installation", "/opt/l7", "0"}, "0", false, true, "", "/opt/l7"},
             {{"X", "--installation=/i", "-"}, "", true, false, "de-stdin", "/i"},
             {{"ACTUALIZAR", "clave con blancos "}, "", true, false, "clave con blancos ", ""},
         }) {
        ModoArranque m = modo(c.args);
        // Label for the row in each failure message: its first argument, or "(none)" for an empty
        // list.
        std::string caso = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(m.TipoLlamada, c.tipo) << caso;
        EXPECT_EQ(m.desatendido, c.desatendido) << caso;
        EXPECT_EQ(m.restringido, c.restringido) << caso;
        EXPECT_EQ(m.password, c.password) << caso;
        EXPECT_EQ(m.instalacion, c.instalacion) << caso;
    }
}

// AtenderSinEjecutar decides whether the program stops before running. Help and version give code
// 0 with text on the output stream. Bad or unusable arguments give code 2 with a message on the
// error stream. No value means the program runs.
TEST(LineaOrdenes, HelpVersionAndWhatCannotRun) {
    auto sinNada = [] { return std::optional<std::string>(); };
    auto vacia = [] { return std::optional<std::string>(""); };
    struct Caso {
        std::vector<std::string> args;
        std::function<std::optional<std::string>()> linea, variable;
        int codigo;  // -1: the program runs
        std::string texto;
    };
    for (const Caso& c : std::vector<Caso>{
             {{"--help"}, sinNada, sinNada, 0, "Uso:"},
             {{"X", "clave", "-h"}, sinNada, sinNada, 0, "Uso:"},
             {{"--version"}, sinNada, sinNada, 0, "AdministradorLedra7_XE "},
             {{"--verbose"}, sinNada, sinNada, 2, "Opción desconocida: --verbose"},
             {{"-v"}, sinNada, sinNada, 2, "Opción desconocida: -v"},
             {{"--installation"}, sinNada, sinNada, 2, "necesita un valor"},
             {{"X"}, sinNada, sinNada, 2, "Falta la contraseña"},
             {{"X", "-"}, sinNada, sinNada, 2, "entrada estándar"},
             {{"X", "-"}, vacia, sinNada, 2, "vacía"},
             {{"X", ""}, sinNada, sinNada, 2, "vacía"},
             {{"X"}, sinNada, vacia, 2, "vacía"},
             {{"X", "-"}, [] { return std::optional<std::string>("clave\r"); }, sinNada, -1, ""},
             {{"0"}, sinNada, sinNada, -1, ""},
         }) {
        // Names the row by its first argument in every failure inside this pass.
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
        ModoArranque m = LeerLineaOrdenes(c.args, c.linea, c.variable);
        std::ostringstream salida, errores;
        auto rc = AtenderSinEjecutar(m, "AdministradorLedra7_XE", salida, errores);
        if (c.codigo < 0) {
            EXPECT_FALSE(rc.has_value()) << errores.str();
            // The only unattended row expected to run reads "clave\r" from stdin. Its password
            // must come out as "clave", so the trailing carriage return is dropped.
            if (m.desatendido) {
                EXPECT_EQ(m.password, "clave");
            }
            continue;
        }
        ASSERT_TRUE(rc.has_value());
        EXPECT_EQ(*rc, c.codigo);
        // Code 0 rows must write their text to salida, error rows to errores. Both streams are
        // printed on failure.
        EXPECT_NE((c.codigo == 0 ? salida : errores).str().find(c.texto), std::string::npos)
            << salida.str() << errores.str();
        // A failing row parsed as unattended must also carry a non-empty error in the mode itself.
        EXPECT_FALSE(m.desatendido && m.error.empty() && c.codigo != 0);
    }
}

// Reads the machine-wide registry file. A missing file or an empty "Servidor" gives no mounts. A
// named server gives one mount whose local and remote folders are both the parent of the program
// folder, e.g. /srv/ledra7 for /srv/ledra7/Administrador. RutaBDAdministrador then builds
// "host:remote folder/Administrador/AdministradorLedra7SQL.GDB".
TEST(InstalacionServidorAjuste, MountsOfTheMachineWideSetting) {
    test::TempDir dir;
    const fs::path ini = dir.path() / "registry.ini";
    Registro registro(ini);
    const fs::path programa = "/srv/ledra7/Administrador";
    EXPECT_TRUE(MontajesInstalacion(registro, programa).empty());  // no file: embedded
    // Each temporary stream truncates the file and closes at the end of its statement, so the next
    // MontajesInstalacion call reads only the new contents.
    std::ofstream(ini) << "[Software\\Vantor\\Ledra7 SQL]\n\"Servidor\"=\"\"\n";
    EXPECT_TRUE(MontajesInstalacion(registro, programa).empty());
    std::ofstream(ini) << "[Software\\Vantor\\Ledra7 SQL]\n\"Servidor\"=\"srv\"\n";
    auto m = MontajesInstalacion(registro, programa);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].equipo, "srv");
    EXPECT_EQ(m[0].carpetaLocal, "/srv/ledra7");
    EXPECT_EQ(m[0].carpetaRemota, "/srv/ledra7");
    EXPECT_EQ(RutaBDAdministrador(programa.string(), m),
              "srv:/srv/ledra7/Administrador/AdministradorLedra7SQL.GDB");
    // "CarpetaServidor" replaces the remote folder. Its trailing slash, and the one on the program
    // path, still leave one slash in "/datos/ledra7/Administrador". The server string "srv/3051"
    // is copied as it stands.
    std::ofstream(ini) << "[Software\\Vantor\\Ledra7 SQL]\n\"Servidor\"=\"srv/3051\"\n"
                          "\"CarpetaServidor\"=\"/datos/ledra7/\"\n";
    m = MontajesInstalacion(registro, "/mnt/l7/Administrador/");
    EXPECT_EQ(RutaBDAdministrador("/mnt/l7/Administrador", m),
              "srv/3051:/datos/ledra7/Administrador/AdministradorLedra7SQL.GDB");
}

// After InstalarIdiomaEspanol the standard buttons and the date picker's calendar use Spanish. The
// Yes text may carry an accelerator '&', which is removed before comparing. monthName(1) is
// January.
TEST(Idioma, CalendarsAndStandardButtonsSpeakSpanish) {
    InstalarIdiomaEspanol(*qApp);
    QMessageBox caja(QMessageBox::Question, "Pregunta", "¿Seguro?",
                     QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(caja.button(QMessageBox::Ok)->text(), "Aceptar");
    EXPECT_EQ(caja.button(QMessageBox::Cancel)->text(), "Cancelar");
    EXPECT_EQ(caja.button(QMessageBox::Yes)->text().remove('&'), "Sí");
    TkvDBDateTimePicker fecha;
    EXPECT_EQ(fecha.calendarWidget()->locale().language(), QLocale::Spanish);
    EXPECT_EQ(fecha.calendarWidget()->locale().monthName(1), "enero");
}

// In the login dialog Tab in the password field accepts only when the field has text. Then
// password() returns what was typed.
TEST(LoginTab, TabFromAFilledPasswordAccepts) {
    TFormLogin l;
    ASSERT_TRUE(mostrarActiva(l));
    // Focus is put back before typing, since the first Tab may have moved it out of the field.
    l.campoPassword()->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(l.campoPassword(), Qt::Key_Tab);  // empty: not sent
    EXPECT_TRUE(l.isVisible());
    EXPECT_NE(l.result(), QDialog::Accepted);
    l.campoPassword()->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(l.campoPassword(), "secreto");
    QTest::keyClick(l.campoPassword(), Qt::Key_Tab);
    EXPECT_EQ(l.result(), QDialog::Accepted);
    EXPECT_EQ(l.password(), "secreto");
}

// An installation: the program folder inside an installation folder.
class Instalacion : public ::testing::Test {
  protected:
    // The installation folder is the temporary directory. The program folder "Administrador"
    // inside it receives the delivered databases.
    void SetUp() override {
        programa = dir.path() / "Administrador";
        fs::create_directories(programa);
        test::CopiarBasesEntregadas(programa);
    }
    // Builds a TDatos on the fixture's ui, registro and program folder. The login prompt answers
    // from tecleadas in order, counts each call in vecesLogin and gives nullopt once the queue is
    // empty. The default queue holds a single answer. Program termination is only counted.
    std::unique_ptr<TDatos> datos(std::deque<std::optional<std::string>> logins = {"x"}) {
        auto d = std::make_unique<TDatos>(ui, registro, programa);
        // The lambdas capture the fixture, not the queue. A later datos() call therefore replaces
        // the answers seen by every TDatos built here.
        tecleadas = std::move(logins);
        d->MostrarLogin = [this]() -> std::optional<std::string> {
            ++vecesLogin;
            if (tecleadas.empty())
                return std::nullopt;
            auto p = tecleadas.front();
            tecleadas.pop_front();
            return p;
        };
        d->TerminarPrograma = [this] { ++terminaciones; };
        return d;
    }
    // Runs one statement on the program folder's admin database in its own committed transaction.
    // It is used to shape the data before TDatos opens it.
    void ejecutarAdmin(const std::string& sql) {
        db::Database d((programa / "AdministradorLedra7SQL.GDB").string(), test::sysdbaParams());
        d.open();
        db::Transaction tr(d);
        db::executeSql(d, tr, sql);
        tr.commit();
    }

    test::TempDir dir;
    fs::path programa;
    // A file in the system temp folder that this fixture never writes. It is not created for these
    // tests.
    Registro registro{fs::temp_directory_path() / "ledra-no-registry.ini"};
    InteraccionGuion ui;
    LanzadorNulo lanzador;
    std::deque<std::optional<std::string>> tecleadas;
    // Counters shared by every TDatos from datos(); tests reset vecesLogin themselves when they
    // loop.
    int vecesLogin = 0, terminaciones = 0;
};

// For no arguments, "1", "2" and "0", Crear asks for the login exactly once and opens companies
// and years. The title shows user and version. Only "0", the restricted mode, disables the
// common-NIF label and both Excel imports. Closing the window closes the admin database.
// Termination is never requested.
TEST_F(Instalacion, InteractiveModesShowTheLoginOnceAndTheCompanies) {
    for (std::vector<std::string> args : {std::vector<std::string>{}, {"1"}, {"2"}, {"0"}}) {
        SCOPED_TRACE(args.empty() ? "(none)" : args[0]);
        vecesLogin = 0;
        auto d = datos();
        TFormPrincipal w(*d, ui, lanzador, registro, modo(args));
        ASSERT_TRUE(w.Crear());
        EXPECT_EQ(vecesLogin, 1);
        w.show();
        EXPECT_TRUE(d->tEmpresas.active());
        EXPECT_TRUE(d->tEjercicios.active());
        EXPECT_EQ(w.LabelTitulo()->text(), "Empresas");
        EXPECT_TRUE(w.windowTitle().startsWith(
            "  Administrador Ledra7 XE    Usuario: SYSDBA      Versión: "));
        EXPECT_TRUE(w.windowTitle().contains("  -  "));
        bool restringido = !args.empty() && args[0] == "0";
        EXPECT_EQ(w.LabelNIFComunes()->isEnabled(), !restringido);
        EXPECT_EQ(w.ImportacinExcel1()->isEnabled(), !restringido);
        EXPECT_EQ(w.ImportacionExcelLogic()->isEnabled(), !restringido);
        w.close();
        EXPECT_FALSE(d->BDAdministrador.isOpen());
    }
    EXPECT_EQ(terminaciones, 0);
}

// The users button switches the title to "Usuarios" and opens the users table. The companies
// button switches back.
TEST_F(Instalacion, UsersButtonSwitchesThePanel) {
    auto d = datos();
    TFormPrincipal w(*d, ui, lanzador, registro, modo({}));
    ASSERT_TRUE(w.Crear());
    w.show();
    w.BotonUsuariosClick();
    EXPECT_EQ(w.LabelTitulo()->text(), "Usuarios");
    EXPECT_TRUE(d->tusuarios.active());
    w.BotonEmpresasClick();
    EXPECT_EQ(w.LabelTitulo()->text(), "Empresas");
}

// What the main window adds to its panels: the backup and connected-users
// buttons are live, and the users panel of this embedded installation says
// its users are not server logins.
TEST_F(Instalacion, TheMainWindowWiresThePanelsButtons) {
    auto d = datos();
    TFormPrincipal w(*d, ui, lanzador, registro, modo({}));
    ASSERT_TRUE(w.Crear());
    w.show();
    // Each company-panel button is looked up by object name through Boton and must be enabled
    // after Crear.
    for (const char* b : {"kvBotonBackup", "kvBotonConectados", "kvBotonAccesos",
                          "kvBotonActualizacion", "kvBotonVersion", "kvBotonListado"})
        EXPECT_TRUE(w.PanelEmpresas()->Boton(b).isEnabled()) << b;
    EXPECT_TRUE(w.PanelDeUsuarios()->BotonAccesoCuentas()->isEnabled());
    w.BotonUsuariosClick();
    // Lets the panel switch take effect before the notice's visibility is read.
    QApplication::processEvents();
    auto* aviso = w.PanelDeUsuarios()->findChild<QLabel*>("LabelSinServidor");
    ASSERT_NE(aviso, nullptr);
    EXPECT_TRUE(aviso->isVisible());
    w.close();
}

// olvidar clears the recorded notifications, so each step expects exactly its own. Without the
// services console the button reports it is not installed. Help looks for the manual in a Manuales
// folder of the installation folder, one level above the program folder.
TEST_F(Instalacion, ServicesConsoleAndHelpSayWhatIsMissing) {
    auto d = datos();
    TFormPrincipal w(*d, ui, lanzador, registro, modo({}));
    ASSERT_TRUE(w.Crear());
    w.show();
    ui.olvidar();
    w.BotonConsolaServiciosClick();
    ASSERT_EQ(ui.notificaciones().size(), 1u);
    EXPECT_NE(ui.notificaciones()[0].detalle.find("Nexa7_Consola_Cloud"), std::string::npos);
    EXPECT_NE(ui.notificaciones()[0].detalle.find("no está instalada"), std::string::npos);
    ui.olvidar();
    w.Ayuda();
    ASSERT_EQ(ui.notificaciones().size(), 1u);
    EXPECT_NE(ui.notificaciones()[0].detalle.find("No se encuentra el manual"), std::string::npos);
    // With the manual but no program for PDF files.
    fs::create_directories(dir.path() / "Manuales");
    std::ofstream(dir.path() / "Manuales" / "MANUAL_LEDRA7SQL.pdf") << "%PDF-1.4";
    ui.olvidar();
    // With the manual present but the launcher failing, help reports that no PDF viewer is
    // available. When the launcher opens it, help adds no notification.
    lanzador.abre = false;
    w.Ayuda();
    ASSERT_EQ(ui.notificaciones().size(), 1u);
    EXPECT_NE(ui.notificaciones()[0].detalle.find("visor de PDF"), std::string::npos);
    ui.olvidar();
    lanzador.abre = true;
    w.Ayuda();
    EXPECT_TRUE(ui.notificaciones().empty());
}

// The document-path table is dropped first, so the first start must create it. A row is stored,
// and a second start must find that row, which shows the table is neither recreated nor emptied.
TEST_F(Instalacion, DocumentTableIsCreatedOnceAndLeftAloneAfter) {
    ejecutarAdmin("DROP TABLE RUTAGESTIONDOCUMENTAL");
    {
        // This block destroys the first TDatos and Arranque before the second start opens the
        // database again.
        auto d = datos();
        Arranque a(*d, ui, modo({}));
        ASSERT_TRUE(a.Crear());
        EXPECT_TRUE(a.GestionDocumentalDisponible());
        db::executeSql(d->BDAdministrador, d->BDTAdministrador,
                       "INSERT INTO RUTAGESTIONDOCUMENTAL (RUTA) VALUES ('\\\\SRV\\D\\GD\\G.FDB')");
        d->BDTAdministrador.commit();
        a.Cerrar();
    }
    auto d = datos();
    Arranque a(*d, ui, modo({}));
    ASSERT_TRUE(a.Crear());
    EXPECT_TRUE(a.GestionDocumentalDisponible());
    d->tRutaBDGestionDocumental.open();
    EXPECT_EQ(d->tRutaBDGestionDocumental.fieldByName("RUTA").asString(), "\\\\SRV\\D\\GD\\G.FDB");
}

// An unattended start ("X" with a password) asks no login and Mostrar returns false. The files of
// the installation folder are copied to the folder recorded in ACTUALIZACIONCLIENTES. The copy is
// exact: sobra.txt, present only in the target, is removed.
TEST_F(Instalacion, UnattendedModePublishesTheProgramFilesAndEnds) {
    fs::path instalacion = dir.path();
    // The shared folder lies outside the installation.
    test::TempDir fuera;
    fs::path compartida = fuera.path() / "Compartida";
    fs::create_directories(compartida / "Memorias");
    std::ofstream(compartida / "Memorias" / "sobra.txt") << "de más";
    std::ofstream(instalacion / "Ledra7SQL.exe") << "programa";
    fs::create_directories(instalacion / "Memorias");
    std::ofstream(instalacion / "Memorias" / "m1.rtm") << "memoria";
    // Registers the shared folder, outside the installation, as the publishing target of the admin
    // database.
    ejecutarAdmin("INSERT INTO ACTUALIZACIONCLIENTES (RUTA, GESTIONARNIFCOMUNESSN) VALUES ('" +
                  compartida.string() + "', 0)");

    // Empty answer queue: any login prompt would return nullopt and still be counted, so a count
    // of 0 proves none was asked.
    auto d = datos({});
    Arranque a(*d, ui, modo({"X", "masterkey"}));
    ASSERT_TRUE(a.Crear());
    EXPECT_EQ(vecesLogin, 0);
    EXPECT_FALSE(a.Mostrar());  // the program ends
    EXPECT_TRUE(a.ArchivosPublicados());
    EXPECT_TRUE(fs::exists(compartida / "Ledra7SQL.exe"));
    EXPECT_TRUE(fs::exists(compartida / "Memorias" / "m1.rtm"));
    EXPECT_FALSE(fs::exists(compartida / "Memorias" / "sobra.txt"));  // an exact copy
    a.Cerrar();

    // Without the shared folder it just ends.
    fs::remove_all(compartida);
    auto d2 = datos({});
    Arranque b(*d2, ui, modo({"X", "masterkey"}));
    ASSERT_TRUE(b.Crear());
    EXPECT_FALSE(b.Mostrar());
    EXPECT_FALSE(b.ArchivosPublicados());
    EXPECT_FALSE(fs::exists(compartida));
}

// Return on an empty field leaves the dialog open; after typing, Return accepts and the field
// masks its text. Escape rejects. Clicking BotonLogin accepts even with the field empty.
TEST_F(Instalacion, LoginWindowAcceptsAndCancelsAsDescribed) {
    {
        TFormLogin l;
        l.show();
        QTest::keyClick(l.campoPassword(), Qt::Key_Return);  // empty: nothing happens
        EXPECT_TRUE(l.isVisible());
        QTest::keyClicks(l.campoPassword(), "secreto");
        QTest::keyClick(l.campoPassword(), Qt::Key_Return);
        EXPECT_EQ(l.result(), QDialog::Accepted);
        EXPECT_EQ(l.password(), "secreto");
        EXPECT_EQ(l.campoPassword()->echoMode(), QLineEdit::Password);
    }
    {
        TFormLogin l;
        l.show();
        QTest::keyClick(&l, Qt::Key_Escape);
        EXPECT_EQ(l.result(), QDialog::Rejected);
    }
    {
        TFormLogin l;
        l.show();
        l.findChild<QPushButton*>("BotonLogin")->click();
        EXPECT_EQ(l.result(), QDialog::Accepted);
    }
}

// Skipped unless LEDRA_SCREENSHOTS names a folder. Three companies with years 2022 to 2024 are
// inserted and the main window, users panel and login dialog are saved as PNG files.
TEST_F(Instalacion, ScreenshotsOfTheMainAndLoginWindows) {
    const char* carpeta = std::getenv("LEDRA_SCREENSHOTS");
    if (!carpeta)
        GTEST_SKIP() << "set LEDRA_SCREENSHOTS to a folder to write them";
    // A few companies and years to show.
    const std::pair<const char*, const char*> empresas[] = {{"0001", "Comercial Ibérica, S.L."},
                                                            {"0002", "Talleres Núñez y Peña, S.A."},
                                                            {"0003", "Asesoría Martín Gómez"}};
    int id = 0;
    // Ids follow the loop: company 1 gets years 12, 13 and 14, and its active year "14" is its
    // 2024 year.
    for (auto [codigo, nombre] : empresas) {
        ++id;
        std::string n = std::to_string(id);
        // Values are spliced into the SQL text as they stand; none of these names contains a
        // quote.
        ejecutarAdmin(
            "INSERT INTO EMPRESAS (IDEMPRESAS, CODIGO, NOMBRE, FECHAALTA, EJERCICIOACTIVO) "
            "VALUES (" +
            n + ", '" + codigo + "', '" + nombre + "', 'NOW', " + n + "4)");
        for (int y = 2; y <= 4; ++y) {
            std::string a = "202" + std::to_string(y);
            ejecutarAdmin(
                "INSERT INTO EJERCICIOS (IDEJERCICIOS, ID_EMPRESAS, NOMBRE, RUTA, EJERCICIO, "
                "FECHAALTA, FECHAINICIO, FECHAFINAL, MESAPERTURA) VALUES (" +
                n + std::to_string(y) + ", " + n + ", '" + nombre + "', '/srv/ledra7/datos/" +
                codigo + "/" + a + ".FDB', '" + a + "', 'NOW', '" + a + "-01-01', '" + a +
                "-12-31 23:59:59', 1)");
        }
    }
    auto d = datos();
    TFormPrincipal w(*d, ui, lanzador, registro, modo({}));
    ASSERT_TRUE(w.Crear());
    // Fixed size so every saved image has the same 1280 by 800 layout.
    w.resize(1280, 800);
    w.show();
    QApplication::processEvents();
    // The table and the grid's model must both show exactly the three inserted companies.
    EXPECT_EQ(d->tEmpresas.recordCount(), 3u);
    auto* rejilla = w.findChild<QTableView*>("RejillaEmpresas");
    ASSERT_NE(rejilla, nullptr);
    EXPECT_EQ(rejilla->model()->rowCount(), 3);
    fs::create_directories(carpeta);
    EXPECT_TRUE(w.grab().save(QString(carpeta) + "/principal.png"));
    w.BotonUsuariosClick();
    QApplication::processEvents();
    EXPECT_TRUE(w.grab().save(QString(carpeta) + "/principal_usuarios.png"));
    TFormLogin l;
    l.show();
    QApplication::processEvents();
    EXPECT_TRUE(l.grab().save(QString(carpeta) + "/login.png"));
}

// A wrong password needs a server: embedded connections check none.
TEST(InstalacionServidor, UnattendedWrongPasswordAsksOnceAndStillEnds) {
    LEDRA_REQUIRE_SERVER();
    test::TempDir dir(true);
    fs::path programa = dir.path() / "Administrador";
    fs::create_directories(programa);
    // The script builds the databases on the server into the temporary directory. The admin
    // database is then moved into the program folder, where TDatos looks for it.
    auto out = test::runScript("build-databases.sh", "--server " + test::serverEnv().host + " '" +
                                                         dir.path().string() + "'");
    ASSERT_EQ(out.codigo, 0) << out.texto;
    fs::rename(dir.path() / "AdministradorLedra7SQL.GDB", programa / "AdministradorLedra7SQL.GDB");
    Registro registro(fs::temp_directory_path() / "ledra-no-registry.ini");
    InteraccionGuion ui;
    // One mount with the program folder as both local and remote folder on the server host.
    std::vector<Montaje> montajes{{test::serverEnv().host, programa.string(), programa.string()}};
    TDatos d(ui, registro, programa, montajes);
    int logins = 0;
    d.MostrarLogin = [&]() -> std::optional<std::string> {
        ++logins;
        return test::serverEnv().password;
    };
    // Unattended with a wrong password: the login is asked once and answered with the real
    // password. One "AvisoError" notification is recorded, ActualizacionTotalSN is set, and
    // Mostrar still returns false.
    Arranque a(d, ui, modo({"X", "equivocada"}));
    ASSERT_TRUE(a.Crear());
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(ui.notificaciones("AvisoError").size(), 1u);
    EXPECT_TRUE(d.ActualizacionTotalSN);
    EXPECT_FALSE(a.Mostrar());  // still ends after loading
    a.Cerrar();
}

// The setting of the machine-wide file, as the delivered program reads it:
// the server checks the password and the login is asked again.
TEST(InstalacionServidor, TheSettingOpensThroughTheServerAndAsksAgainOnAWrongPassword) {
    LEDRA_REQUIRE_SERVER();
    test::TempDir dir(true);
    fs::path programa = dir.path() / "Administrador";
    fs::create_directories(programa);
    fs::permissions(programa, fs::perms::all | fs::perms::set_gid, fs::perm_options::replace);
    // Here the script builds straight into the program folder.
    auto out = test::runScript("build-databases.sh", "--server " + test::serverEnv().host + " '" +
                                                         programa.string() + "'");
    ASSERT_EQ(out.codigo, 0) << out.texto;
    // The mounts come from this registry file, as in the delivered program. The admin database
    // location must then be in server form.
    std::ofstream(dir.path() / "registry.ini")
        << "[Software\\Vantor\\Ledra7 SQL]\n\"Servidor\"=\"" << test::serverEnv().host << "\"\n";
    Registro registro(dir.path() / "registry.ini");
    InteraccionGuion ui;
    TDatos d(ui, registro, programa, MontajesInstalacion(registro, programa));
    EXPECT_TRUE(EsFormaServidor(d.UbicacionBDAdministrador()));
    // The first answer is wrong and the second right. The server rejects the first, so the login
    // is shown twice with one error notification, and the internal update runs once.
    std::deque<std::string> tecleadas{"equivocada", test::serverEnv().password};
    int logins = 0;
    d.MostrarLogin = [&]() -> std::optional<std::string> {
        ++logins;
        auto p = tecleadas.front();
        tecleadas.pop_front();
        return p;
    };
    Arranque a(d, ui, modo({}));
    ASSERT_TRUE(a.Crear());
    EXPECT_EQ(logins, 2);
    ASSERT_EQ(ui.notificaciones("AvisoError").size(), 1u);
    EXPECT_NE(
        ui.notificaciones("AvisoError")[0].detalle.find("La clave introducida no es correcta"),
        std::string::npos);
    EXPECT_EQ(d.EjecucionesActualizacionInterna(), 1);
    a.Cerrar();
}

}  // namespace

// Uses Qt's offscreen platform when neither DISPLAY nor QT_QPA_PLATFORM is set, so QApplication
// can be built without a screen. It is created before the tests run because they build widgets.
int main(int argc, char** argv) {
    // Listing the tests at build time runs this too, without a screen.
    if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
