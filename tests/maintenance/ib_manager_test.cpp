// The services manager running the real gbak and gfix: silently and with
// its progress window, through the server and embedded.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <thread>

#include "admin/maintenance/ib_manager.h"
#include "admin/maintenance/ventanas/form_copy_progress_ib.h"
#include "admin/shell/interaccion/interaccion_guion.h"
#include "ayudas.h"
#include "platform/db/statement.h"
#include "test_env.h"

using namespace ledra;
namespace fs = std::filesystem;

namespace {

// Counts the notifications whose text contains texto; each match adds the bool as 0 or 1.
int contar(const InteraccionGuion& ui, const std::string& texto) {
    int n = 0;
    for (const auto& a : ui.notificaciones())
        n += a.texto.find(texto) != std::string::npos;
    return n;
}

// Runs accion on the progress window once it is on screen.
void conVentana(std::function<void(TFCopyProgressIB&)> accion) {
    // Checks every 20 ms for the progress dialog as the active modal widget and schedules itself
    // again until it appears. Callers set it up before the call that opens the dialog, since that
    // call blocks until the dialog closes.
    QTimer::singleShot(20, [accion] {
        if (auto* v = qobject_cast<TFCopyProgressIB*>(QApplication::activeModalWidget()))
            accion(*v);
        else
            conVentana(accion);
    });
}

// A backup and restore through the server, with blanks in both folder and file names, bring back
// every row and record no password in the tool's arguments.
TEST(TIbManagerServidor, BackupAndRestoreThroughTheServerKeepEveryRowInPathsWithBlanks) {
    LEDRA_REQUIRE_SERVER();
    test::TempDir base(true);
    fs::path carpeta = test::carpetaServidor(base.path(), "Datos Conta");
    const std::string bd = test::enServidor(carpeta / "EMP 01.FDB");
    test::crearBaseConFilas(bd, test::parametrosServidor(), 5000);
    const auto antes = test::huella(bd, test::parametrosServidor());

    InteraccionGuion ui;
    TIbManager m(ui);
    // Without the progress window the calls run silently and need no timer.
    m.ShowProgress = false;
    m.Password = test::serverEnv().password;
    m.PageSize = TPageSize::tp8192;
    m.Filename = bd;
    ASSERT_TRUE(m.Backup(false, true)) << ::testing::PrintToString(m.UltimaSalida());
    // With no Destination set, the backup name comes from Filename by swapping the extension, and
    // it is gbak's last argument.
    const fs::path backup = carpeta / "EMP 01.gbk";  // the default name
    EXPECT_TRUE(fs::exists(backup));
    EXPECT_EQ(m.UltimaOrden().argumentos.back(), backup.string());
    EXPECT_EQ(m.UltimaSalida().back(), "Proceso Terminado.");

    // Rows written after the backup disappear with the restore.
    {
        db::Database c(bd, test::parametrosServidor());
        c.open();
        db::Transaction tr(c);
        db::executeSql(c, tr, "DELETE FROM T WHERE ID > 100");
        tr.commit();
    }
    // The restore replaces the rows deleted after the backup, so the fingerprint matches antes
    // again.
    ASSERT_TRUE(m.Restore(false, true)) << ::testing::PrintToString(m.UltimaSalida());
    EXPECT_EQ(test::huella(bd, test::parametrosServidor()), antes);
    EXPECT_EQ(antes.filas, 5000);
    // Every argument recorded for the last tool is searched for the password.
    for (const auto& a : m.UltimaOrden().argumentos)
        EXPECT_EQ(a.find(test::serverEnv().password), std::string::npos) << a;
    EXPECT_TRUE(ui.notificaciones().empty());
}

// A wrong password makes Backup return false, and the tool's collected output mentions the
// password.
TEST(TIbManagerServidor, AWrongPasswordEndsFalseWithTheServersMessage) {
    LEDRA_REQUIRE_SERVER();
    test::TempDir base(true);
    const std::string bd = test::enServidor(base.path() / "E.FDB");
    test::crearBaseConFilas(bd, test::parametrosServidor(), 10);
    InteraccionGuion ui;
    TIbManager m(ui);
    m.ShowProgress = false;
    m.Password = "no-es-la-clave";
    m.Filename = bd;
    EXPECT_FALSE(m.Backup(false, true));
    std::string salida;
    for (const auto& l : m.UltimaSalida())
        salida += l + "\n";
    EXPECT_NE(salida.find("password"), std::string::npos) << salida;
    // Either no backup file was written or it is empty.
    EXPECT_FALSE(fs::exists(base.path() / "E.gbk") && fs::file_size(base.path() / "E.gbk") > 0);
}

// The restore first runs gfix on the database. When that fails on a missing file, gbak never
// starts and no database is created.
TEST(TIbManagerServidor, RestoreStopsWhenTheShutdownFails) {
    LEDRA_REQUIRE_SERVER();
    test::TempDir base(true);
    InteraccionGuion ui;
    TIbManager m(ui);
    m.ShowProgress = false;
    m.Password = test::serverEnv().password;
    m.Filename = test::enServidor(base.path() / "NOEXISTE.FDB");
    m.Destination = base.file("x.gbk");
    EXPECT_FALSE(m.Restore(false, true));
    EXPECT_EQ(m.UltimaOrden().herramienta, "gfix");  // gbak never ran
    EXPECT_FALSE(fs::exists(base.path() / "NOEXISTE.FDB"));
}

// While gbak runs, the manager reports itself busy, refuses a second tool and cannot be closed. At
// the end the list is cleared down to one bold line and the button reads "&Aceptar".
TEST(TFCopyProgressIB, ListsTheToolsLinesNewestOnTopAndRefusesASecondToolWhileBusy) {
    test::TempDir dir;
    const std::string bd = dir.file("E 1.FDB");
    test::crearBaseConFilas(bd, {"USER_NAME=SYSDBA", "lc_ctype=ISO8859_1"}, 2000);
    InteraccionGuion ui;
    VentanaProgresoIBQt ventana;
    TIbManager m(ui, nullptr, &ventana);
    m.Filename = bd;

    std::string ocupado, titulo, boton, primera, fuente;
    bool noSeCierra = false;
    int lineas = 0;
    // Runs inside the modal dialog while Backup is still in progress.
    conVentana([&](TFCopyProgressIB& v) {
        titulo = v.windowTitle().toStdString();
        EXPECT_TRUE(m.Busy());
        try {
            // A second tool while one runs throws ErrorIbManager; its message is checked at 379.
            m.Sweep();
        } catch (const ErrorIbManager& e) {
            ocupado = e.what();
        }
        // Wait for the end: the window stays open with "&Aceptar".
        auto comprobar = std::make_shared<std::function<void()>>();
        *comprobar = [&, comprobar] {
            if (v.Boton()->text() != "&Aceptar") {
                QTimer::singleShot(20, *comprobar);
                return;
            }
            // "&Aceptar" marks the end of the run. The list is read and the button clicked, which
            // closes the dialog and lets Backup return.
            boton = v.Boton()->text().toStdString();
            lineas = v.Lista()->count();
            primera = v.Lista()->item(0)->text().toStdString();
            fuente = v.Lista()->item(0)->font().bold() ? "negrita" : "normal";
            EXPECT_FALSE(m.Busy());
            v.Boton()->click();
        };
        // Closing the window while the tool runs does nothing.
        noSeCierra = !v.close();
        (*comprobar)();
    });
    EXPECT_TRUE(m.Backup(false, false));
    EXPECT_EQ(titulo, "Copia de seguridad:  " + bd);
    EXPECT_EQ(ocupado, "Servidor ocupado");
    EXPECT_TRUE(noSeCierra);
    EXPECT_EQ(boton, "&Aceptar");
    EXPECT_EQ(primera, "Proceso Terminado.");
    EXPECT_EQ(fuente, "negrita");
    EXPECT_EQ(lineas, 1);  // the list was cleared for it
    EXPECT_FALSE(m.Busy());
    // UltimaSalida keeps every line of the tool even though the window ends showing one.
    EXPECT_GT(m.UltimaSalida().size(), 10u);
    EXPECT_TRUE(fs::exists(dir.path() / "E 1.gbk"));
}

// A failing gbak leaves its lines in the window with the newest on top, so the first item is the
// exit code and the last is the tool's opening version line.
TEST(TFCopyProgressIB, AFailingToolLeavesItsMessagesAndTheExitCodeOnTop) {
    test::TempDir dir;
    InteraccionGuion ui;
    VentanaProgresoIBQt ventana;
    TIbManager m(ui, nullptr, &ventana);
    m.Filename = dir.file("NOEXISTE.FDB");
    std::vector<std::string> vistas;
    conVentana([&](TFCopyProgressIB& v) {
        auto comprobar = std::make_shared<std::function<void()>>();
        *comprobar = [&, comprobar] {
            if (v.Boton()->text() != "&Aceptar") {
                QTimer::singleShot(20, *comprobar);
                return;
            }
            for (int i = 0; i < v.Lista()->count(); ++i)
                vistas.push_back(v.Lista()->item(i)->text().toStdString());
            v.Boton()->click();
        };
        (*comprobar)();
    });
    EXPECT_FALSE(m.Backup(false, false));
    ASSERT_GE(vistas.size(), 2u);
    // The exit code is shown as the last line the tool produced, and so it appears at the top of
    // the list.
    EXPECT_EQ(vistas.front(), "1");  // gbak's exit code, newest on top
    EXPECT_NE(vistas.back().find("gbak version"), std::string::npos) << vistas.back();
    int nombran = 0;
    for (const auto& l : vistas)
        nombran += l.find("NOEXISTE.FDB") != std::string::npos;
    EXPECT_GE(nombran, 1) << ::testing::PrintToString(vistas);
    // A failure shown in the window raises no notification.
    EXPECT_TRUE(ui.notificaciones().empty());
}

// Cancelling a long backup once gbak has written output makes Backup return false quickly, closes
// the dialog without a second click and adds a single "Operación abortada" notification.
TEST(TFCopyProgressIB, CancellingALongBackupEndsFalseWithOperacionAbortada) {
    test::TempDir dir;
    const std::string bd = dir.file("GRANDE.FDB");
    test::crearBaseConFilas(bd, {"USER_NAME=SYSDBA", "lc_ctype=ISO8859_1"}, 400000, 200);
    InteraccionGuion ui;
    VentanaProgresoIBQt ventana;
    TIbManager m(ui, nullptr, &ventana);
    m.Filename = bd;
    bool cerradaSola = false;
    conVentana([&](TFCopyProgressIB& v) {
        auto pulsar = std::make_shared<std::function<void()>>();
        *pulsar = [&, pulsar] {
            // Cancel once gbak has started.
            if (v.Lista()->count() < 2) {
                QTimer::singleShot(5, *pulsar);
                return;
            }
            // While gbak runs, the button offers to cancel.
            EXPECT_EQ(v.Boton()->text(), "&Cancelar");
            v.Boton()->click();
            EXPECT_TRUE(v.cancelat());
        };
        (*pulsar)();
        // Connected as soon as the dialog is found; finished fires when the dialog closes itself
        // after the cancel.
        QObject::connect(&v, &QDialog::finished, [&] { cerradaSola = true; });
    });
    auto inicio = std::chrono::steady_clock::now();
    EXPECT_FALSE(m.Backup(false, false));
    // The bound shows the cancel stopped gbak rather than waiting for 400000 rows to be backed up.
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(20));
    EXPECT_TRUE(cerradaSola);  // a cancelled run closes the window itself
    EXPECT_EQ(contar(ui, "Operación abortada"), 1);
    EXPECT_FALSE(m.Busy());
}

}  // namespace
