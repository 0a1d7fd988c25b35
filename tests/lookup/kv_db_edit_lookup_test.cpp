/*
 * Drives the lookup widgets through simulated keys and clicks. The fixture puts a TkvDBEditLookup
 * and a plain edit after it into a shown window. The lookup edit is linked to the CODIGO field of
 * a one-row in-memory dataset, and the plain edit takes the focus when it leaves.
 * OnConfirmarCambios counts confirmations and keeps IDEMPRESAS of the found row. A search window
 * opens modally inside the key press that asks for it, so each test arms alAbrirScan before that
 * key and works on the window from the callback. The last test covers TkvDBLookupCombo on the
 * exercises table.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>
#include <functional>

#include "admin/shell/interaccion/interaccion_guion.h"
#include "components/controls/fuente_datos.h"
#include "components/controls/kv_db_edit.h"
#include "components/controls/kv_db_grid.h"
#include "components/lookup/kv_db_edit_lookup.h"
#include "components/lookup/kv_db_lookup_combo.h"
#include "components/lookup/kv_scan.h"
#include "fixture_lookup.h"
#include "platform/dataset/memory_data.h"
#include "ventana.h"

using namespace ledra;

namespace {

// Runs f on the search window as soon as it is shown (modal), then makes
// sure it closes.
void alAbrirScan(std::function<void(TkvScan&)> f) {
    // Polls every 10 ms, because the modal window's loop keeps the key press that opened it from
    // returning. The timer has no parent and deletes itself once it has found the window.
    auto* t = new QTimer;
    t->setInterval(10);
    QObject::connect(t, &QTimer::timeout, [t, f] {
        auto* s = qobject_cast<TkvScan*>(QApplication::activeModalWidget());
        // Until a visible search window is the active modal widget, each tick does nothing and the
        // timer keeps running.
        if (!s || !s->isVisible())
            return;
        t->stop();
        t->deleteLater();
        QApplication::setActiveWindow(s);
        s->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(s, 1000));
        f(*s);
        // When f has neither accepted nor cancelled the window, rejecting it ends the modal loop
        // so the test's key press can return.
        if (s->isVisible())
            s->reject();
    });
    t->start();
}

class EditLookup : public test::BaseLookup {
  protected:
    // acceso ends in Browse state with one posted row whose CODIGO is "0002", which the edit shows
    // once it is linked.
    void SetUp() override {
        BaseLookup::SetUp();
        acceso.addField("CODIGO", data::FieldKind::Text, 4);
        acceso.open();
        acceso.append();
        acceso.fieldByName("CODIGO") = "0002";
        acceso.post();
        fuente = std::make_unique<FuenteDatos>(acceso);

        auto* l = new QVBoxLayout(&ventana);
        edit = new TkvDBEditLookup(&ventana);
        edit->setObjectName("kvDBEditLookupEmpresa");
        otro = new TkvDBEdit(&ventana);
        l->addWidget(edit);
        l->addWidget(otro);
        edit->setInteraccion(&ui);
        edit->setDataBase(db.get(), tr.get());
        edit->setSQL(sqlEmpresas());
        edit->FormatoCampos = formatoEmpresas();
        // Selects the small search window, which hides the list of other searches and at first
        // lists every row.
        edit->Ventana_Scan_Grande = false;
        edit->setDataSource(fuente.get(), "CODIGO");
        // Runs only when a typed or chosen code matches a row, and reads id from the lookup's
        // result dataset at that moment.
        edit->OnConfirmarCambios = [this] {
            ++confirmaciones;
            id = edit->DataSetResultado().fieldByName("IDEMPRESAS").asInteger();
        };
        ASSERT_TRUE(test::mostrarActiva(ventana));
    }

    void TearDown() override {
        // The edit is freed before the base teardown; otherwise the window would free it only
        // later, when the fixture itself is destroyed.
        delete edit;
        BaseLookup::TearDown();
    }

    InteraccionGuion ui;
    data::MemoryData acceso{"tAcceso"};
    // Declared after acceso, so it is destroyed before the dataset it was built on.
    std::unique_ptr<FuenteDatos> fuente;
    QWidget ventana;
    TkvDBEditLookup* edit = nullptr;
    TkvDBEdit* otro = nullptr;
    int confirmaciones = 0;
    std::int64_t id = 0;
};

TEST_F(EditLookup, TypedCodeIsLookedUpOnLeaving) {
    EXPECT_EQ(edit->text(), "0002");  // the linked field
    edit->setFocus();
    edit->selectAll();
    // Lower-case "a1" still finds company 6, whose code is "A1"; the edit and the field then take
    // the stored spelling.
    QTest::keyClicks(edit, "a1");
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), otro);
    EXPECT_EQ(confirmaciones, 1);
    EXPECT_EQ(id, 6);
    EXPECT_EQ(edit->text(), "A1");
    EXPECT_EQ(acceso.fieldByName("CODIGO").asString(), "A1");

    // Enter moves on like Tab; a code that does not exist is written but
    // not confirmed.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "zz");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), otro);
    EXPECT_EQ(confirmaciones, 1);
    EXPECT_EQ(acceso.fieldByName("CODIGO").asString(), "zz");
}

TEST_F(EditLookup, F2PicksARowInTheSearchWindow) {
    edit->setFocus();
    edit->selectAll();
    // The typed "0" becomes the initial text of the search window.
    QTest::keyClicks(edit, "0");
    std::string caption, contador, enRejilla;
    alAbrirScan([&](TkvScan& s) {
        caption = s.windowTitle().toStdString();
        contador = s.EtiquetaContador()->text().toStdString();
        EXPECT_FALSE(s.ListaOtrasBusquedas()->isVisible());  // the small window
        // The whole list, on the first code that starts with "0"; F2 again
        // lists only the codes that start with "01".
        EXPECT_EQ(s.Logica().CodigoActual(), "0001");
        // The text comes selected: typing replaces it.
        EXPECT_EQ(s.Busqueda()->selectedText(), "0");
        QTest::keyClicks(s.Busqueda(), "01");
        QTest::keyClick(s.Busqueda(), Qt::Key_F2);
        // Only 0115 and 0150 start with "01".
        EXPECT_EQ(s.EtiquetaContador()->text(), "Nº Reg: 2");
        QTest::keyClick(s.Busqueda(), Qt::Key_Down);
        EXPECT_EQ(QApplication::focusWidget(), s.Rejilla());
        QTest::keyClick(s.Rejilla(), Qt::Key_Down);
        enRejilla = s.Logica().CodigoActual();
        // Return in the grid accepts the current row, 0150, which is company 4.
        QTest::keyClick(s.Rejilla(), Qt::Key_Return);
    });
    QTest::keyClick(edit, Qt::Key_F2);
    EXPECT_EQ(caption, " Búsqueda por Código de EMPRESAS");
    EXPECT_EQ(contador, "Nº Reg: 8");
    EXPECT_EQ(enRejilla, "0150");
    EXPECT_EQ(confirmaciones, 1);
    EXPECT_EQ(id, 4);
    EXPECT_EQ(edit->text(), "0150");
    EXPECT_EQ(acceso.fieldByName("CODIGO").asString(), "0150");
    // Back in the edit, leaving it does not confirm the same row again.
    ASSERT_TRUE(test::mostrarActiva(ventana));
    EXPECT_EQ(QApplication::focusWidget(), edit);
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(confirmaciones, 1);
}

TEST_F(EditLookup, CancellingTheSearchWindowChangesNothing) {
    edit->setFocus();
    bool f4 = false;
    alAbrirScan([&](TkvScan& s) {
        f4 = s.windowTitle().contains("Nombre");
        QTest::keyClicks(s.Busqueda(), "gam");
        QTest::keyClick(s.Busqueda(), Qt::Key_Escape);
    });
    // F4 opens the search by name, which the title check records.
    QTest::keyClick(edit, Qt::Key_F4);
    EXPECT_TRUE(f4);
    EXPECT_EQ(confirmaciones, 0);
    EXPECT_EQ(edit->text(), "0002");
    // Cancelling did not even put the linked dataset into edit state.
    EXPECT_EQ(acceso.state(), data::DataSetState::Browse);
}

TEST_F(EditLookup, ScanByNameSortedFromTheColumnTitleAndTheButton) {
    edit->setFocus();
    edit->selectAll();
    // With "a" typed, F5 keeps 7 of the 8 companies, since every name but Epsilon holds an "a" in
    // some case.
    QTest::keyClicks(edit, "a");
    std::string primero;
    bool boton = false;
    edit->OnButtonClick = [&] { boton = true; };
    alAbrirScan([&](TkvScan& s) {
        // The button searches by code; F5 switches to "anywhere in the
        // name" for the text of the box.
        QTest::keyClick(s.Busqueda(), Qt::Key_F5);
        EXPECT_EQ(s.EtiquetaContador()->text(), "Nº Reg: 7");
        // The menu of column 1, the name column, has two entries; triggering the second sorts
        // descending.
        QMenu* m = s.MenuOrden(1);
        ASSERT_EQ(m->actions().size(), 2);
        EXPECT_EQ(m->actions()[1]->text(), "Ordenar Descendente por el Campo:   Nombre");
        m->actions()[1]->trigger();
        m->close();
        primero = s.Logica().CodigoActual();
        // Enter in the search box accepts the current row too.
        QTest::keyClick(s.Busqueda(), Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_FALSE(s.isVisible());
    });
    // PulsarBoton runs OnButtonClick as well as opening the search window.
    edit->PulsarBoton();
    EXPECT_TRUE(boton);
    EXPECT_EQ(primero, "A1");  // "alfa minúscula" sorts last ascending
    EXPECT_EQ(confirmaciones, 1);
    EXPECT_EQ(id, 6);
}

TEST_F(EditLookup, ScreenshotOfTheSearchWindow) {
    const char* carpeta = std::getenv("LEDRA_SCREENSHOTS");
    if (!carpeta)
        GTEST_SKIP() << "set LEDRA_SCREENSHOTS to a folder to write it";
    // Uses the large window with a third column, so the image shows the full layout.
    edit->Ventana_Scan_Grande = true;
    edit->Caption_Ventana = "Empresas:";
    edit->FormatoCampos = {"CODIGO@4@Código", "NOMBRE@50@Nombre", "OBSERVACIONES@20@Ciudad"};
    bool guardada = false;
    alAbrirScan([&](TkvScan& s) {
        // Lets the window finish its pending events before it is grabbed.
        QApplication::processEvents();
        std::filesystem::create_directories(carpeta);
        guardada = s.grab().save(QString(carpeta) + "/scan.png");
    });
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "a");
    QTest::keyClick(edit, Qt::Key_F5);
    EXPECT_TRUE(guardada);
}

TEST_F(EditLookup, LookupComboWritesTheChosenKey) {
    // Rows are ordered by EJERCICIO, and ids 11 and 12 share "2024".
    TkvIBQuery ejercicios(*db, *tr, "tEjercicios");
    ejercicios.setSelectSql("SELECT IDEJERCICIOS, EJERCICIO FROM EJERCICIOS ORDER BY EJERCICIO");
    FuenteDatos fuenteEjercicios(ejercicios);
    ejercicios.open();
    data::MemoryData empresa{"tEmpresas"};
    empresa.addField("EJERCICIOACTIVO", data::FieldKind::Integer);
    empresa.open();
    empresa.append();
    empresa.fieldByName("EJERCICIOACTIVO") = 11;
    empresa.post();
    FuenteDatos fuenteEmpresa(empresa);

    TkvDBLookupCombo combo(&ventana);
    combo.setLookupTable(&fuenteEjercicios, "IDEJERCICIOS", "EJERCICIO");
    combo.setDataSource(&fuenteEmpresa, "EJERCICIOACTIVO");
    // The combo lists all three exercises and selects the one whose key, 11, is in the linked
    // field.
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.currentIndex(), 1);
    EXPECT_EQ(combo.Valor().asInt(), 11);
    // Choosing key 12 puts the company dataset into Edit, writes 12 into EJERCICIOACTIVO and moves
    // the exercises dataset to that row.
    ASSERT_TRUE(combo.Elegir(db::Value(12)));
    EXPECT_EQ(empresa.state(), data::DataSetState::Edit);
    EXPECT_EQ(empresa.fieldByName("EJERCICIOACTIVO").asInteger(), 12);
    EXPECT_EQ(ejercicios.fieldByName("IDEJERCICIOS").asInteger(), 12);
}

}  // namespace
