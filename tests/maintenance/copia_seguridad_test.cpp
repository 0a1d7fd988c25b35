// The backup window's work: backup, restore in place with its safety copy
// and parked file, and the refusals, on real files through the server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "admin/data/datos.h"
#include "admin/maintenance/copia_seguridad.h"
#include "admin/maintenance/ventanas/form_copia_seguridad.h"
#include "admin/shell/interaccion/interaccion_guion.h"
#include "ayudas.h"
#include "platform/db/statement.h"
#include "test_env.h"

using namespace ledra;
namespace fs = std::filesystem;

namespace {

// MON$SHUTDOWN_MODE of the database: 0 when open to everyone.
std::int64_t modoCierre(const std::string& bd) {
    // valorEnServidor returns the first column as a number; the tests further down rely on it
    // throwing db::Error when the file cannot be attached, as with the safety copy at the end of
    // the round-trip test.
    return test::valorEnServidor(bd, "SELECT MON$SHUTDOWN_MODE FROM MON$DATABASE");
}

// The backup name swaps the extension for .gbk. The parked name puts _BACKUP before the extension
// and keeps a server prefix such as "srv:" in front. The safety copy appends the moment as
// day.month.year_hour.minute.second, so 13 December 2021 at 23:10:05 gives ".13.12.2021_23.10.05".
TEST(NombresCopia, BackupSafetyCopyAndParkedNames) {
    EXPECT_EQ(NombreBackupCopia("/DATOS/EMP01_2021.FDB"), "/DATOS/EMP01_2021.gbk");
    EXPECT_EQ(NombreAparcado("/DATOS/EMP01_2021.FDB"), "/DATOS/EMP01_2021_BACKUP.FDB");
    EXPECT_EQ(NombreAparcado("srv:/DATOS/EMP01_2021.FDB"), "srv:/DATOS/EMP01_2021_BACKUP.FDB");
    std::tm t{};
    t.tm_year = 2021 - 1900;
    // tm_mon counts from zero, so 11 is December; tm_year counts from 1900.
    t.tm_mon = 11;
    t.tm_mday = 13;
    t.tm_hour = 23;
    t.tm_min = 10;
    t.tm_sec = 5;
    // -1 lets mktime work out daylight saving itself, so the time point maps back to the same
    // local wall time of 23:10:05 that the expected name spells.
    t.tm_isdst = -1;
    auto momento = std::chrono::system_clock::from_time_t(std::mktime(&t));
    EXPECT_EQ(NombreCopiaSegura("/DATOS/EMP01_2021.FDB", momento),
              "/DATOS/EMP01_2021.FDB.13.12.2021_23.10.05");
}

// Builds a 3000-row database in a folder the server can reach and points TCopiaDeSeguridad at it
// and at a .gbk beside it. Fields are built in declaration order, so base must stay before
// registro and datos, which use its path, and datos before copia, which is built from it.
class CopiaServidor : public ::testing::Test {
  protected:
    void SetUp() override {
        // Without a server the fields stay empty; every test here opens with LEDRA_REQUIRE_SERVER
        // before using them.
        if (!test::serverAvailable())
            return;
        carpeta = test::carpetaServidor(base.path(), "Datos");
        bd = test::enServidor(carpeta / "EMP01_2024.FDB");
        test::crearBaseConFilas(bd, test::parametrosServidor(), 3000);
        // The fingerprint that a correct restore must give back.
        original = test::huella(bd, test::parametrosServidor());
        datos.Password = test::serverEnv().password;
        // FormCreate runs first, so the two paths assigned after it are the ones the tests use.
        copia.FormCreate();
        copia.BaseDeDatos = bd;
        copia.GuardarEn = (carpeta / "EMP01_2024.gbk").string();
    }
    // Removes every row with ID above 10 and commits, so the fingerprint differs from original and
    // a restore can be seen bringing the rows back.
    void borrarFilas() {
        db::Database c(bd, test::parametrosServidor());
        c.open();
        db::Transaction tr(c);
        db::executeSql(c, tr, "DELETE FROM T WHERE ID > 10");
        tr.commit();
    }
    test::TempDir base{true};
    fs::path carpeta;
    std::string bd;
    test::HuellaTabla original;
    Registro registro{base.path() / "registro.ini"};
    InteraccionGuion ui;
    TDatos datos{ui, registro, base.path()};
    TCopiaDeSeguridad copia{datos};
};

// Round trip: back up, delete rows, then restore over the live file. The rows come back, the
// database is open to everyone again, and the folder holds exactly six files.
TEST_F(CopiaServidor, BackupAndRestoreInPlaceKeepEveryRowAndLeaveTheSafetyCopy) {
    LEDRA_REQUIRE_SERVER();
    // Only the notification count is printed on failure, since the silent backup reports nothing
    // else here.
    ASSERT_TRUE(copia.BotonCrearCopiaClick())
        << ::testing::PrintToString(ui.notificaciones().size());
    borrarFilas();
    // Without this check the comparison after the restore would pass even if the restore did
    // nothing.
    ASSERT_NE(test::huella(bd, test::parametrosServidor()), original);
    ASSERT_TRUE(copia.BotonRestaurarCopiaClick())
        << ::testing::PrintToString(copia.IbManager.UltimaSalida());
    EXPECT_EQ(test::huella(bd, test::parametrosServidor()), original);
    EXPECT_EQ(modoCierre(bd), 0);
    auto f = test::ficheros(carpeta);
    // Expected names, sorted: the database, the timestamped safety copy, the backup and its three
    // side files. The parked file is no longer there.
    ASSERT_EQ(f.size(), 6u) << ::testing::PrintToString(f);
    EXPECT_EQ(f[0], "EMP01_2024.FDB");
    EXPECT_EQ(f[1].rfind("EMP01_2024.FDB.", 0), 0u);  // the safety copy
    EXPECT_EQ(f[2], "EMP01_2024.gbk");
    EXPECT_EQ(f[3], "EMP01_2024.gbk.filas");
    EXPECT_EQ(f[4], "EMP01_2024.gbk.origen");
    EXPECT_EQ(f[5], "EMP01_2024.gbk.sha256");
    // The safety copy is the replaced file, kept shut down.
    EXPECT_THROW(modoCierre(test::enServidor(carpeta / f[1])), db::Error);
    // RutaDeDestino still names the parked file even though that file has gone from the folder.
    EXPECT_EQ(copia.RutaDeDestino, test::enServidor(carpeta / "EMP01_2024_BACKUP.FDB"));
    EXPECT_TRUE(ui.notificaciones("AvisoError").empty());
}

// A truncated backup without its checksum must fail, leave the deleted-rows state as it was,
// reopen the database and not leave the parked file behind.
TEST_F(CopiaServidor, ABrokenBackupLeavesTheOldDatabaseUnderItsOwnNameAndReportsIt) {
    LEDRA_REQUIRE_SERVER();
    ASSERT_TRUE(copia.BotonCrearCopiaClick());
    // Half a backup made by another tool (no checksum): gbak starts to
    // rebuild the database beside it, then fails.
    const auto tam = fs::file_size(copia.GuardarEn);
    fs::resize_file(copia.GuardarEn, tam / 2);
    // With the .sha256 file gone the restore asks a second question about the missing checksum,
    // which is checked at 121.
    fs::remove(copia.GuardarEn + ".sha256");
    fs::remove(copia.GuardarEn + ".filas");
    borrarFilas();
    // The state that the failed restore must leave exactly as it is.
    const auto antes = test::huella(bd, test::parametrosServidor());

    // With VerMensajesSN set the restore asks its questions through ui, and the scripted answers
    // queued below are used in order.
    copia.VerMensajesSN = true;
    ui.responder(true).responder(true);  // restore it, also without a checksum
    EXPECT_FALSE(copia.BotonRestaurarCopiaClick());
    auto preguntas = ui.notificaciones("ConfirmarProceso");
    ASSERT_EQ(preguntas.size(), 2u);
    EXPECT_NE(preguntas[1].texto.find("no tiene suma de comprobación"), std::string::npos);
    auto errores = ui.notificaciones("AvisoError");
    ASSERT_EQ(errores.size(), 1u);
    // The short text carries a trailing space; the explanation goes in detalle.
    EXPECT_EQ(errores[0].texto, "Error ");
    EXPECT_EQ(errores[0].detalle.rfind(
                  "¡¡ Ha ocurrido un error en el proceso de \r\nrestauración de la copia de "
                  "seguridad !!\r\n\r\n",
                  0),
              0u)
        << errores[0].detalle;
    EXPECT_NE(errores[0].detalle.find("ERROR"), std::string::npos);  // the tool's reason
    EXPECT_EQ(test::huella(bd, test::parametrosServidor()), antes);
    EXPECT_EQ(modoCierre(bd), 0);  // not left shut down
    // Even on failure the parked file does not remain beside the database.
    EXPECT_FALSE(fs::exists(carpeta / "EMP01_2024_BACKUP.FDB"));
}

// While another process holds an attachment the restore is refused with a warning listing the
// connections, and nothing on disk changes.
TEST_F(CopiaServidor, RestoreIsRefusedWhileAnotherProcessIsAttached) {
    LEDRA_REQUIRE_SERVER();
    ASSERT_TRUE(copia.BotonCrearCopiaClick());
    borrarFilas();
    const auto antes = test::huella(bd, test::parametrosServidor());
    {
        // esperarConexiones waits until the server counts the attachment, so the refusal does not
        // depend on timing. The scope ends the other process before the checks below.
        test::ProcesoConectado otro(bd, "SYSDBA", test::serverEnv().password);
        ASSERT_TRUE(test::esperarConexiones(bd, 1));
        EXPECT_FALSE(copia.BotonRestaurarCopiaClick());
    }
    auto avisos = ui.notificaciones("Aviso");
    ASSERT_EQ(avisos.size(), 1u);
    // Each connection appears as the user name, a dash and the padded address.
    EXPECT_NE(avisos[0].detalle.find("SYSDBA-     127.0.0.1"), std::string::npos)
        << avisos[0].detalle;
    EXPECT_EQ(test::huella(bd, test::parametrosServidor()), antes);
    // Only the five files from the backup remain: no safety copy and no parked file.
    EXPECT_EQ(test::ficheros(carpeta),
              (std::vector<std::string>{"EMP01_2024.FDB", "EMP01_2024.gbk", "EMP01_2024.gbk.filas",
                                        "EMP01_2024.gbk.origen", "EMP01_2024.gbk.sha256"}));
}

// A missing backup or database is reported with the path, and neither the folder nor the data
// change.
TEST_F(CopiaServidor, MissingFilesAreReportedAndNothingIsTouched) {
    LEDRA_REQUIRE_SERVER();
    copia.GuardarEn = (carpeta / "NOHAY.gbk").string();
    copia.VerMensajesSN = true;
    ui.responder(true);  // the confirmation
    EXPECT_FALSE(copia.BotonRestaurarCopiaClick());
    ASSERT_EQ(ui.notificaciones("ConfirmarProceso").size(), 1u);
    EXPECT_EQ(ui.notificaciones("ConfirmarProceso")[0].titulo, "Restaurar Copia Seguridad");
    auto errores = ui.notificaciones("AvisoError");
    ASSERT_EQ(errores.size(), 1u);
    EXPECT_EQ(errores[0].texto, "El Fichero NO EXISTE ");
    // rfind(..., 0) == 0 is a starts-with test, since the detail goes on after the sentence.
    EXPECT_EQ(
        errores[0].detalle.rfind("El fichero de Backup : " + copia.GuardarEn + " NO EXISTE.", 0),
        0u);

    ui.responder(false);  // "no" ends the restore before anything
    EXPECT_FALSE(copia.BotonRestaurarCopiaClick());
    // Answering no adds no error: the count is still the one from the first attempt.
    EXPECT_EQ(ui.notificaciones("AvisoError").size(), 1u);

    // The backup itself checks its source database and reports it with the full server path.
    copia.BaseDeDatos = test::enServidor(carpeta / "NOHAY.FDB");
    EXPECT_FALSE(copia.BotonCrearCopiaClick());
    EXPECT_EQ(
        ui.notificaciones("AvisoError")
            .back()
            .detalle.rfind("El fichero de Base de Datos : " + copia.BaseDeDatos + " NO EXISTE.", 0),
        0u);
    // Three refused calls, and the folder still holds only the database.
    EXPECT_EQ(test::ficheros(carpeta), (std::vector<std::string>{"EMP01_2024.FDB"}));
    EXPECT_EQ(test::huella(bd, test::parametrosServidor()), original);
}

// Runs the window's backup button on an embedded database and watches the modal progress dialog
// from a timer, because click() does not return until that dialog closes.
TEST(TFormCopiaDeSeguridad, BacksUpWithTheProgressWindowAndShowsBoth) {
    test::TempDir dir;
    const std::string bd = dir.file("EMP02_2024.FDB");
    test::crearBaseConFilas(bd, {"USER_NAME=SYSDBA", "lc_ctype=ISO8859_1"}, 150000, 120);
    Registro registro(dir.path() / "registro.ini");
    InteraccionGuion ui;
    TDatos datos(ui, registro, dir.path());
    TFormCopiaDeSeguridad ventana(datos, &registro);
    ventana.EditBaseDatos()->setText(QString::fromStdString(bd));
    ventana.EditGuardarEn()->setText(QString::fromStdString(dir.file("EMP02_2024.gbk")));
    ventana.show();
    QApplication::processEvents();
    // An optional folder; when it is set, both windows are saved as images for inspection.
    const char* capturas = std::getenv("LEDRA_SCREENSHOTS");
    if (capturas) {
        EXPECT_TRUE(ventana.grab().save(QString(capturas) + "/copia_seguridad.png"));
    }

    int lineasVistas = 0;
    QString titulo;
    // The function holds a shared_ptr to itself so it can schedule itself again. It polls every 5
    // ms until the active modal widget is the progress dialog with at least 12 lines, then records
    // the title and the line count.
    auto mirar = std::make_shared<std::function<void()>>();
    *mirar = [&, mirar] {
        auto* p = qobject_cast<TFCopyProgressIB*>(QApplication::activeModalWidget());
        if (!p || p->Lista()->count() < 12) {
            QTimer::singleShot(5, *mirar);
            return;
        }
        titulo = p->windowTitle();
        lineasVistas = p->Lista()->count();
        if (capturas) {
            EXPECT_TRUE(p->grab().save(QString(capturas) + "/progreso_copia.png"));
        }
    };
    // Scheduled before the click because the click blocks inside the dialog's event loop, where
    // this timer then fires.
    QTimer::singleShot(0, *mirar);
    ventana.BotonCrearCopia()->click();
    EXPECT_GE(lineasVistas, 12);
    // The title has two spaces after the colon.
    EXPECT_EQ(titulo.toStdString(), "Copia de seguridad:  " + bd);
    EXPECT_TRUE(fs::exists(dir.path() / "EMP02_2024.gbk"));
    EXPECT_TRUE(ui.notificaciones("AvisoError").empty());
    // The destination field keeps the path typed into it after the backup.
    EXPECT_EQ(ventana.EditGuardarEn()->text().toStdString(), dir.file("EMP02_2024.gbk"));
}

}  // namespace
