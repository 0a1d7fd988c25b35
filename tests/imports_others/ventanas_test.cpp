// The import windows of other programs driven offscreen, with screenshots
// before and after a run (written to the build's "capturas" folder).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <QCheckBox>
#include <QKeyEvent>
#include <QSpinBox>
#include <fstream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "admin/imports/others/programas/ventanas/form_importacion_contaplus.h"
#include "admin/imports/others/programas/ventanas/form_importacion_eurowin60.h"
#include "admin/imports/others/programas/ventanas/form_importacion_visualconta.h"
#include "admin/shell/interaccion/interaccion_guion.h"
#include "entregadas.h"
#include "fuente_contaplus.h"
#include "fuente_eurowin.h"
#include "platform/db/statement.h"
#include "test_env.h"

using namespace ledra;
using namespace ledra::test;

namespace {

// Saves a grab of the widget under the LEDRA_CAPTURAS folder, a value fixed when the test is
// built, and creates the folder first; a failed save marks the test failed but lets it go on.
void capturar(QWidget& w, const char* nombre) {
    QDir().mkpath(LEDRA_CAPTURAS);
    EXPECT_TRUE(w.grab().save(QString(LEDRA_CAPTURAS) + "/" + nombre));
}

// Reads one number through a connection and transaction of its own, so it sees only what the
// window has committed. It yields the first column of the first row, or -1 when the query returns
// no row, a value no count can take.
double Valor(const std::string& bd, const std::string& sql) {
    Credenciales c;
    c.Clave = "masterkey";
    db::Database base(bd, c.ParametrosConexion());
    base.open();
    db::Transaction tr(base);
    db::Statement q(base, tr, sql);
    q.openCursor();
    const double v = q.fetch() ? q.value(0u).asDouble() : -1;
    q.closeCursor();
    tr.commit();
    return v;
}

}  // namespace

TEST(VentanaContaPlus, RunsFromTheWindowAndAsksForTheJournalTypeFirst) {
    TempDir dir;
    const std::string bd = dir.file("EMPRESA.FDB");
    // Each test starts from its own copy of the delivered template database, so rows written by
    // one test never reach another.
    std::filesystem::copy_file(BasesEntregadas() / "PLANTILLALEDRA7SQL.FDB", bd);
    const CompaniaCP c = GenerarCompania(60, 5);
    EscribirSubCta(dir.path() / "SUBCTA.DBF", c.cuentas);
    EscribirDiario(dir.path() / "DIARIO.DBF", c.lineas);

    InteraccionGuion ui;
    Credenciales cred;
    cred.Clave = "masterkey";
    TFormImportacionContaPlus f(cred, bd, ui);
    f.show();
    QApplication::processEvents();
    EXPECT_EQ(f.windowTitle(), "  Importación ContaPlus");
    EXPECT_FALSE(f.LabelCuenta()->isVisible());
    ASSERT_GE(f.Diario()->count(), 3);  // none, and the template's two types

    // Quotes pasted with a path go; the number boxes take digits only.
    f.Ruta()->setText("\"" + QString::fromStdString((dir.path() / "DIARIO.DBF").string()) + "\"");
    // The quotes around the pasted path are already gone as soon as the text is set, before any
    // click.
    EXPECT_EQ(f.Ruta()->text().toStdString(), (dir.path() / "DIARIO.DBF").string());
    f.RutaSub()->setText(QString::fromStdString((dir.path() / "SUBCTA.DBF").string()));
    f.AsientoApertura()->setText("1");
    f.AsientoApertura()->insert("x");
    EXPECT_EQ(f.AsientoApertura()->text(), "1");
    capturar(f, "importacion_contaplus.png");

    // Without a journal type: the notice, nothing written.
    f.BotonIniciar()->click();
    // With no journal type chosen, the first click yields exactly one "Aviso" notice, and the
    // count below shows that nothing reached DIARIO.
    ASSERT_EQ(ui.notificaciones("Aviso").size(), 1u);
    EXPECT_EQ(Valor(bd, "SELECT COUNT(*) FROM DIARIO"), 0);

    f.Diario()->setCurrentIndex(1);
    // Qt emits activated only on user interaction, not on setCurrentIndex, so the test emits it
    // itself to run the handler that stores the chosen journal type's id.
    emit f.Diario()->activated(1);
    EXPECT_GT(f.IdTipoDiario(), 0);
    f.BotonIniciar()->click();
    EXPECT_EQ(ui.notificaciones().back().texto, "¡¡  PROCESO TERMINADO  !!");
    EXPECT_TRUE(f.LabelCuenta()->isVisible());
    // A finished run leaves the progress bar at its maximum.
    EXPECT_EQ(f.Progreso()->value(), f.Progreso()->maximum());
    capturar(f, "importacion_contaplus_terminada.png");
    f.close();
    // These checks read through Valor after close(), each on a fresh connection; the amount
    // expected for 57200000 comes from the company that GenerarCompania builds.
    EXPECT_GT(Valor(bd, "SELECT COUNT(*) FROM DIARIO"), 100);
    EXPECT_EQ(Valor(bd, "SELECT COUNT(*) FROM DIARIO WHERE NUMASIENTOREORDENADO_DIA = 1"), 0);
    EXPECT_EQ(Valor(bd,
                    "SELECT INICIALDEBE_CTA FROM CUENTASAUXILIARES WHERE CODIGO_CTA = "
                    "'57200000'"),
              25000);
}

TEST(VentanaEurowin60, AFolderWithoutContainerIsRefusedAndOneWithItListsItsCompanies) {
    TempDir dir;
    const std::string bd = dir.file("EMPRESA.FDB");
    std::filesystem::copy_file(BasesEntregadas() / "PLANTILLALEDRA7SQL.FDB", bd);
    const auto src = dir.path() / "eurowin";
    std::filesystem::create_directories(src);
    EscribirEurowin(src);

    InteraccionGuion ui;
    Credenciales cred;
    cred.Clave = "masterkey";
    TFormImportacionEurowin60 f(cred, bd, ui);
    f.show();
    QApplication::processEvents();
    EXPECT_EQ(f.windowTitle(), "  Importación Eurowin");
    EXPECT_TRUE(f.TraspasarCuentas()->isChecked());
    EXPECT_TRUE(f.TraspasarDiario()->isChecked());

    // The temporary folder holds the copied database, but the container was written into its
    // "eurowin" subfolder. So this path is refused, the notice is raised and the box is emptied.
    f.Ruta()->setText(QString::fromStdString(dir.path().string()));
    f.RutaChange();
    ASSERT_EQ(ui.notificaciones("Aviso").size(), 1u);
    EXPECT_NE(ui.notificaciones("Aviso")[0].detalle.find("La Ruta introducida no es correcta"),
              std::string::npos);
    EXPECT_TRUE(f.Ruta()->text().isEmpty());

    // In the subfolder the container is found, and its two companies fill the list with the first
    // one selected.
    f.Ruta()->setText(QString::fromStdString(src.string()));
    f.RutaChange();
    ASSERT_EQ(f.Empresa()->count(), 2);
    EXPECT_EQ(f.Empresa()->currentText(), "EMPRESA UNO");
    f.Diario()->setCurrentIndex(1);
    capturar(f, "importacion_eurowin60.png");
    f.BotonIniciar()->click();
    EXPECT_EQ(ui.notificaciones().back().texto, "¡¡  PROCESO TERMINADO  !!");
    capturar(f, "importacion_eurowin60_terminada.png");
    f.close();
    // The expected counts follow from the small company EscribirEurowin writes, imported under the
    // first company selected above.
    EXPECT_EQ(Valor(bd, "SELECT COUNT(*) FROM DIARIO"), 5);
    EXPECT_EQ(Valor(bd, "SELECT COUNT(*) FROM LIBROIVA"), 2);
}

TEST(VentanaEurowin80, AsksForUserAndPasswordBeforeConnecting) {
    TempDir dir;
    const std::string bd = dir.file("EMPRESA.FDB");
    std::filesystem::copy_file(BasesEntregadas() / "PLANTILLALEDRA7SQL.FDB", bd);
    InteraccionGuion ui;
    Credenciales cred;
    cred.Clave = "masterkey";
    TFormImportacionEurowin80 f(cred, bd, ui);
    f.show();
    QApplication::processEvents();
    // In this window the folder box is hidden, and the password box masks what is typed.
    EXPECT_FALSE(f.Ruta()->isVisible());
    EXPECT_EQ(f.Password()->echoMode(), QLineEdit::Password);
    f.Usuario()->setText("sa");
    f.Diario()->setCurrentIndex(1);
    // Picking a journal starts the connection attempt. With a user but no password it stops at the
    // notice, before any company is listed.
    emit f.Diario()->activated(1);
    ASSERT_EQ(ui.notificaciones("Aviso").size(), 1u);
    EXPECT_NE(ui.notificaciones("Aviso")[0].detalle.find("Deben ser indicados el Usuario y la "
                                                         "Contraseña"),
              std::string::npos);
    EXPECT_EQ(f.Empresa()->count(), 0);
    capturar(f, "importacion_eurowin80.png");
}

// A TCP port of this machine that nothing listens on.
int PuertoCerrado() {
    // The socket is bound with port zero, so the system picks a free loopback port. getsockname
    // reads that port back, and closing the socket leaves it with no listener; the port is
    // returned in host byte order for the ini file.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    ::close(s);
    return ntohs(a.sin_port);
}

TEST(VentanaEurowin80, ASqlServerThatRefusesTheConnectionIsToldWithoutThePassword) {
    // The data source points the FreeTDS driver at a port nothing listens
    // on: the driver really tries and fails, as with a wrong password.
    TempDir dir;
    {
        // The inner scope closes both streams, so the files are flushed before the driver manager
        // reads them. ODBCSYSINI and ODBCINI then point unixODBC at this folder instead of the
        // system configuration.
        std::ofstream i(dir.path() / "odbcinst.ini");
        i << "[FreeTDS]\nDriver=libtdsodbc.so\n";
        std::ofstream o(dir.path() / "odbc.ini");
        o << "[Importacion_EuroWin]\nDriver=FreeTDS\nServer=127.0.0.1\nPort=" << PuertoCerrado()
          << "\nTDS_Version=7.4\nDatabase=EUROWIN\n";
    }
    ::setenv("ODBCSYSINI", dir.path().c_str(), 1);
    ::setenv("ODBCINI", (dir.path() / "odbc.ini").c_str(), 1);
    const std::string bd = dir.file("EMPRESA.FDB");
    std::filesystem::copy_file(BasesEntregadas() / "PLANTILLALEDRA7SQL.FDB", bd);
    // The count is taken before the attempt, so the end of the test can show that the failed
    // connection added no account.
    const double antes = Valor(bd, "SELECT COUNT(*) FROM CUENTASAUXILIARES");
    InteraccionGuion ui;
    Credenciales cred;
    cred.Clave = "masterkey";
    TFormImportacionEurowin80 f(cred, bd, ui);
    f.show();
    QApplication::processEvents();
    f.Usuario()->setText("sa");
    f.Password()->setText("Clave-Muy-Secreta-77");
    f.Diario()->setCurrentIndex(1);
    emit f.Diario()->activated(1);
    ASSERT_FALSE(ui.notificaciones().empty());
    const auto& aviso = ui.notificaciones().back();
    // Text and detail are searched together, since each expected piece may land in either part.
    const std::string todo = aviso.texto + "\n" + aviso.detalle;
    EXPECT_NE(todo.find("Error al intentar realizar la conexión"), std::string::npos) << todo;
    EXPECT_NE(todo.find("Importacion_EuroWin"), std::string::npos) << todo;
    EXPECT_NE(todo.find("Unable to connect"), std::string::npos) << todo;
    // The password typed in the window must appear in neither part of the notice.
    EXPECT_EQ(todo.find("Clave-Muy-Secreta-77"), std::string::npos) << todo;
    EXPECT_EQ(f.Empresa()->count(), 0);
    // Without a connection the run does not start.
    f.BotonIniciar()->click();
    // Start after the failed connection is refused with the journal notice, and both tables keep
    // their counts.
    EXPECT_NE(ui.notificaciones().back().detalle.find("Debe de seleccionar el Diario"),
              std::string::npos);
    EXPECT_EQ(Valor(bd, "SELECT COUNT(*) FROM CUENTASAUXILIARES"), antes);
    EXPECT_EQ(Valor(bd, "SELECT COUNT(*) FROM DIARIO"), 0);
}

TEST(VentanaVisualConta, RevealsTheAccountFileAndRunsEitherImport) {
    TempDir dir;
    const std::string bd = dir.file("EMPRESA.FDB");
    std::filesystem::copy_file(BasesEntregadas() / "PLANTILLALEDRA7SQL.FDB", bd);
    // No file data source in this folder.
    ::setenv("ODBCSYSINI", dir.path().c_str(), 1);
    InteraccionGuion ui;
    Credenciales cred;
    cred.Clave = "masterkey";
    TFormImportacionVisualConta f(cred, bd, "2026", ui);
    f.show();
    QApplication::processEvents();
    // The account-code digits start at 8 with a maximum of 12. The account-file path and its
    // button stay hidden until they are revealed.
    EXPECT_EQ(f.Digitos()->value(), 8);
    EXPECT_EQ(f.Digitos()->maximum(), 12);
    EXPECT_FALSE(f.Ruta()->isVisible());
    EXPECT_FALSE(f.BotonZevudo()->isVisible());
    capturar(f, "importacion_visualconta.png");

    f.BotonIniciar()->click();
    ASSERT_FALSE(ui.notificaciones().empty());
    // ODBCSYSINI points at the empty temporary folder, so the window looks for its file data
    // source under it, and the notice must name that path.
    EXPECT_NE(ui.notificaciones().back().texto.find(
                  (dir.path() / "ODBCDataSources" / "VisualConta.dsn").string()),
              std::string::npos)
        << ui.notificaciones().back().texto;

    // Ctrl+X released in the digits box.
    QKeyEvent pulsar(QEvent::KeyPress, Qt::Key_X, Qt::ControlModifier);
    QKeyEvent soltar(QEvent::KeyRelease, Qt::Key_X, Qt::ControlModifier);
    // Pressing and then releasing Ctrl+X in the digits box reveals the hidden account-file path
    // and its import button.
    QApplication::sendEvent(f.Digitos(), &pulsar);
    QApplication::sendEvent(f.Digitos(), &soltar);
    EXPECT_TRUE(f.Ruta()->isVisible());
    EXPECT_TRUE(f.BotonZevudo()->isVisible());
    const auto fichero = dir.path() / "CUENTAS.TXT";
    {
        // One 132-character line is written: the code from column 1, the name from column 10, and
        // the balance in the last eight columns, starting at 124.
        std::string l(132, ' ');
        l.replace(1, 9, "430000001");
        l.replace(10, 7, "CLIENTE");
        l.replace(124, 8, "1,234.56");
        std::ofstream(fichero) << l << "\n";
    }
    f.Ruta()->setText(QString::fromStdString(fichero.string()));
    // The balance "1,234.56" is read with the comma as a thousands separator and lands as an
    // opening debit of 1234.56.
    f.BotonZevudo()->click();
    EXPECT_EQ(ui.notificaciones().back().texto, "¡¡¡ Proceso Terminado !!!");
    EXPECT_EQ(Valor(bd,
                    "SELECT INICIALDEBE_CTA FROM CUENTASAUXILIARES WHERE CODIGO_CTA = "
                    "'430000001'"),
              1234.56);
    capturar(f, "importacion_visualconta_zevudo.png");
}

int main(int argc, char** argv) {
    // Off screen unless told otherwise (also when the build lists the tests).
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // A platform given by the caller is kept, otherwise offscreen is used so the windows need no
    // display. The QApplication must exist before any widget is built, so it is created before the
    // tests are registered and run.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
