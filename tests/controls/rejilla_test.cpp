/*
 * Exercises TkvDBGrid, a table view over a MemoryData dataset reached through a FuenteDatos, and
 * the ArchivoRejillas file where a grid keeps its column layout under a section named after its
 * window and itself. The Rejilla fixture puts dataset, source, grid and a second focusable editor
 * into one window. The tests check that grid rows and the dataset's current record follow each
 * other and that edits post. They also check how Enter and Tab move, and when a layout is read
 * from or written to the file. A column is a tab-separated text parsed by ColumnaRejilla, and
 * separarColumnas splits a list of them at ";;".
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QVBoxLayout>
#include <fstream>
#include <sstream>

#include "components/controls/archivo_rejillas.h"
#include "components/controls/fuente_datos.h"
#include "components/controls/kv_db_grid.h"
#include "components/controls/modelo_dataset.h"
#include "test_env.h"
#include "ventana.h"

using namespace ledra;

namespace {

// Design columns: field, width in characters, title and an F/T flag. SALDO's T becomes the true
// flag of its saved entry and makes its column the one the model refuses to edit.
const std::vector<std::string> kColumnas = {"CODIGO\t4\tCódigo\tF", "NOMBRE\t30\tNombre\tF",
                                            "SALDO\t10\tSaldo\tT"};

// Members are destroyed in reverse order, so the window and the grid it owns go before the source,
// and the source before the dataset it reads: the grid never outlives what it was given.
struct Rejilla {
    data::MemoryData m;
    std::unique_ptr<FuenteDatos> fuente;
    QWidget ventana;
    // A second focusable widget in the same window, used to take focus off the grid.
    QLineEdit* otro = new QLineEdit(&ventana);
    TkvDBGrid* grid = new TkvDBGrid(&ventana);

    // The dataset is filled and opened before source and grid see it; the two object names form
    // the section key "FormPrincipal.kvDBGridEmpresas" that the tests read back.
    explicit Rejilla(const std::filesystem::path& ini, int filas = 3) {
        test::llenarEmpresas(m, filas);
        fuente = std::make_unique<FuenteDatos>(m);
        ventana.setObjectName("FormPrincipal");
        grid->setObjectName("kvDBGridEmpresas");
        grid->setArchivoRejillas(ini);
        grid->setFuente(fuente.get());
        // These become the grid's initial list, which later loads and views are built from and
        // which stays as given.
        grid->setColumnas(kColumnas);
        auto* l = new QVBoxLayout(&ventana);
        l->addWidget(otro);
        l->addWidget(grid);
        ventana.resize(700, 300);
    }
};

TEST(Rejilla, ShowsTheRecordsAndFollowsTheCurrentOne) {
    test::TempDir dir;
    Rejilla r(dir.file("Rejillas.ini"));
    // llenarEmpresas numbers from 1, so row 1 holds "Empresa 2", and the header shows the title
    // "Código" rather than the field name.
    ASSERT_EQ(r.grid->model()->rowCount(), 3);
    EXPECT_EQ(r.grid->model()->headerData(0, Qt::Horizontal).toString(), "Código");
    EXPECT_EQ(r.grid->model()->data(r.grid->model()->index(1, 1)).toString(), "Empresa 2");

    // Both directions of the link: moving the dataset to its last record moves the grid to row 2
    // of 3, and choosing row 0 in the grid moves the dataset to "0001".
    r.m.last();
    EXPECT_EQ(r.grid->currentIndex().row(), 2);
    r.grid->setCurrentIndex(r.grid->model()->index(0, 1));
    EXPECT_EQ(r.m.fieldByName("CODIGO").asString(), "0001");

    // A cell written through the grid is posted to the record.
    ASSERT_TRUE(r.grid->model()->setData(r.grid->model()->index(1, 1), "Nueva"));
    // The record holds the new name and the dataset is back in Browse, so the write was posted
    // rather than left in edit.
    EXPECT_EQ(r.m.fieldByName("NOMBRE").asString(), "Nueva");
    EXPECT_EQ(r.m.state(), data::DataSetState::Browse);
    EXPECT_EQ(r.grid->model()->data(r.grid->model()->index(1, 1)).toString(), "Nueva");
    // A read-only column is not editable.
    EXPECT_FALSE(r.grid->model()->flags(r.grid->model()->index(0, 2)) & Qt::ItemIsEditable);

    // Closing the dataset leaves the model with no rows.
    r.m.close();
    EXPECT_EQ(r.grid->model()->rowCount(), 0);
}

// Every row number shows whole, from 1 to the last one (two digits here).
TEST(Rejilla, RowNumbersShowWhole) {
    test::TempDir dir;
    // 99 rows make the last row number two digits wide; showing the window gives the vertical
    // header a laid-out width to compare with the text "99".
    Rejilla r(dir.file("Rejillas.ini"), 99);
    r.ventana.show();
    ASSERT_EQ(r.grid->model()->rowCount(), 99);
    const QHeaderView* filas = r.grid->verticalHeader();
    EXPECT_EQ(r.grid->model()->headerData(98, Qt::Vertical).toString(), "99");
    EXPECT_GE(filas->width(), filas->fontMetrics().horizontalAdvance("99"));
}

TEST(Rejilla, EnterAndTabMoveByColumnThenByRow) {
    test::TempDir dir;
    Rejilla r(dir.file("Rejillas.ini"));
    r.grid->GuardarColumnas = false;
    // Key clicks only move focus in an active window, hence mostrarActiva before the first
    // keyClick.
    ASSERT_TRUE(test::mostrarActiva(r.ventana));
    r.grid->setFocus();
    r.grid->setCurrentIndex(r.grid->model()->index(0, 0));

    // From (0,0), Return goes to (0,1) and Tab to (0,2). Return on the last column wraps to (1,0)
    // and the dataset follows to "0002". Shift+Tab from (1,0) goes back to (0,2).
    QTest::keyClick(r.grid, Qt::Key_Return);
    EXPECT_EQ(r.grid->currentIndex(), r.grid->model()->index(0, 1));
    QTest::keyClick(r.grid, Qt::Key_Tab);
    EXPECT_EQ(r.grid->currentIndex(), r.grid->model()->index(0, 2));
    QTest::keyClick(r.grid, Qt::Key_Return);  // last column: next row, first column
    EXPECT_EQ(r.grid->currentIndex(), r.grid->model()->index(1, 0));
    EXPECT_EQ(r.m.fieldByName("CODIGO").asString(), "0002");
    QTest::keyClick(r.grid, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(r.grid->currentIndex(), r.grid->model()->index(0, 2));

    // With MoveByRow off, Return on the last column stays at (0,2), Down does not leave row 0, and
    // focus stays on the grid.
    r.grid->MoveByRow = false;
    QTest::keyClick(r.grid, Qt::Key_Return);
    EXPECT_EQ(r.grid->currentIndex(), r.grid->model()->index(0, 2));
    QTest::keyClick(r.grid, Qt::Key_Down);
    EXPECT_EQ(r.grid->currentIndex().row(), 0);
    EXPECT_EQ(QApplication::focusWidget(), r.grid);
}

TEST(Rejilla, LayoutIsSavedOnExitAndLoadedOnEntry) {
    test::TempDir dir;
    const auto ini = dir.path() / "Rejillas.ini";
    {
        Rejilla r(ini);
        ASSERT_TRUE(test::mostrarActiva(r.ventana));
        r.grid->setFocus();
        // The user widens the name and puts the balance first.
        const int porCaracter = r.grid->fontMetrics().averageCharWidth();
        // 45 average characters plus 8 pixels comes back as a width of 45, so the pixel width is
        // turned back into characters; with 7-pixel characters, for instance, the section is 323
        // pixels.
        r.grid->horizontalHeader()->resizeSection(1, 45 * porCaracter + 8);
        // Moving visual section 2 (SALDO) to the front gives the saved order SALDO, CODIGO,
        // NOMBRE.
        r.grid->horizontalHeader()->moveSection(2, 0);
        // Focus leaves the grid, then the window is destroyed at the end of the block; the file is
        // read only after both.
        r.otro->setFocus();
    }
    const auto guardada = ArchivoRejillas(ini).Leer("FormPrincipal.kvDBGridEmpresas");
    ASSERT_TRUE(guardada.has_value());
    ASSERT_EQ(guardada->size(), 3u);
    // Index 0 is SALDO with its design width and true flag; index 2 is NOMBRE with the new width.
    EXPECT_EQ((*guardada)[0], (ColumnaRejilla{"SALDO", 10, "Saldo", true}));
    EXPECT_EQ((*guardada)[2], (ColumnaRejilla{"NOMBRE", 45, "Nombre", false}));

    // The file is not Unicode, and an entry holds four tab-separated parts.
    std::ifstream in(ini, std::ios::binary);
    // Read as raw bytes, so the accented title is checked in its stored single-byte form along
    // with the four parts of the entry.
    std::stringstream bruto;
    bruto << in.rdbuf();
    EXPECT_NE(bruto.str().find("CODIGO\t4\tC\xF3"
                               "digo\tF"),
              std::string::npos)
        << bruto.str();
    // Each grid's entries sit under a bracketed section named after window and grid.
    EXPECT_NE(bruto.str().find("[FormPrincipal.kvDBGridEmpresas]"), std::string::npos);

    // A new grid over the same file takes the saved layout once it has focus: SALDO first, NOMBRE
    // 45 wide, header 0 titled "Saldo".
    Rejilla r(ini);
    ASSERT_TRUE(test::mostrarActiva(r.ventana));
    r.grid->setFocus();
    const auto cols = r.grid->Columnas();
    ASSERT_EQ(cols.size(), 3u);
    EXPECT_EQ(cols[0].campo, "SALDO");
    EXPECT_EQ(cols[2].ancho, 45);
    EXPECT_EQ(r.grid->model()->headerData(0, Qt::Horizontal).toString(), "Saldo");
    // The design list is kept apart from the loaded one.
    EXPECT_EQ(r.grid->ListaInicialColumnas()[0].campo, "CODIGO");
}

// A saved layout whose entry count differs from the grid's three columns is dropped and replaced.
TEST(Rejilla, SavedLayoutWithAnotherColumnCountIsReplaced) {
    test::TempDir dir;
    const auto ini = dir.path() / "Rejillas.ini";
    // Another grid's section is written first, so the test can show that rewriting this grid's
    // section leaves it in place.
    ASSERT_TRUE(ArchivoRejillas(ini).Guardar("Otra.Rejilla", {{"X", 3, "X", false}}));
    ASSERT_TRUE(ArchivoRejillas(ini).Guardar("FormPrincipal.kvDBGridEmpresas",
                                             {{"NOMBRE", 20, "Nombre viejo", false}}));
    Rejilla r(ini);
    ASSERT_TRUE(test::mostrarActiva(r.ventana));
    r.grid->setFocus();
    // The grid keeps its three design columns, and its section is rewritten with three entries.
    EXPECT_EQ(r.grid->Columnas().size(), 3u);
    const auto guardada = ArchivoRejillas(ini).Leer("FormPrincipal.kvDBGridEmpresas");
    ASSERT_TRUE(guardada.has_value());
    EXPECT_EQ(guardada->size(), 3u);
    // The other grids' sections are kept.
    EXPECT_TRUE(ArchivoRejillas(ini).Leer("Otra.Rejilla").has_value());
}

TEST(Rejilla, ClosedDatasetNeitherChecksNorLoads) {
    test::TempDir dir;
    const auto ini = dir.path() / "Rejillas.ini";
    ASSERT_TRUE(ArchivoRejillas(ini).Guardar("FormPrincipal.kvDBGridEmpresas",
                                             {{"NOMBRE", 20, "Nombre viejo", false}}));
    Rejilla r(ini);
    // With the dataset closed, neither the check nor the load changes anything: the file keeps its
    // single entry and the grid its three columns.
    r.m.close();
    r.grid->Comprobar_rejillas();
    r.grid->CargarListaColumnas();
    const auto guardada = ArchivoRejillas(ini).Leer("FormPrincipal.kvDBGridEmpresas");
    ASSERT_EQ(guardada->size(), 1u);
    EXPECT_EQ(r.grid->Columnas().size(), 3u);
}

TEST(Rejilla, ViewsAndTitlesWorkOnTheInitialList) {
    test::TempDir dir;
    Rejilla r(dir.file("Rejillas.ini"));
    // CambioVisor picks by index from the initial list. Indexes 0 and 2 give CODIGO and SALDO, 7
    // lies past the three columns and yields nothing, so two columns remain and Visor becomes 2.
    r.grid->CambioVisor(2, {0, 2, 7});
    ASSERT_EQ(r.grid->Columnas().size(), 2u);
    EXPECT_EQ(r.grid->Columnas()[1].campo, "SALDO");
    EXPECT_EQ(r.grid->Visor, 2);
    // Picking 0, 1 and 2 restores all three columns. The new title is written to the file at once
    // and read back with no focus change.
    r.grid->CambioVisor(0, {0, 1, 2});
    r.grid->CambiarDisplayLabel("NOMBRE", "Razón social");
    EXPECT_EQ(r.grid->Columnas()[1], (ColumnaRejilla{"NOMBRE", 30, "Razón social", false}));
    EXPECT_EQ(ArchivoRejillas(dir.file("Rejillas.ini"))
                  .Leer("FormPrincipal.kvDBGridEmpresas")
                  ->at(1)
                  .titulo,
              "Razón social");
}

TEST(Rejilla, UnknownEntriesAreIgnoredAndWidthsClampedWithoutWritingBack) {
    test::TempDir dir;
    const auto ini = dir.path() / "Rejillas.ini";
    // Three entries, two of fields the grid does not have, and an absurd width.
    ASSERT_TRUE(ArchivoRejillas(ini).Guardar("FormPrincipal.kvDBGridEmpresas",
                                             {{"NO_EXISTE", 10, "X", false},
                                              {"NOMBRE", 2000000000, "Nombre", false},
                                              {"TAMPOCO", 5, "Y", false}}));
    // Write time and bytes are taken before the grid exists, so equality afterwards shows the file
    // was neither rewritten nor touched.
    const auto antes = std::filesystem::last_write_time(ini);
    std::ifstream in(ini, std::ios::binary);
    std::stringstream original;
    original << in.rdbuf();
    {
        Rejilla r(ini);
        ASSERT_TRUE(test::mostrarActiva(r.ventana));
        r.grid->setFocus();
        const auto cols = r.grid->Columnas();
        // NO_EXISTE and TAMPOCO are dropped. NOMBRE keeps its saved first place, and the design
        // columns absent from the file follow in design order.
        ASSERT_EQ(cols.size(), 3u);
        // The saved order of the known column, then the grid's others.
        EXPECT_EQ(cols[0].campo, "NOMBRE");
        EXPECT_EQ(cols[0].ancho, ColumnaRejilla::kAnchoMaximo);
        EXPECT_EQ(cols[1].campo, "CODIGO");
        EXPECT_EQ(cols[2].campo, "SALDO");
        // The clamped width still gives a positive pixel section, below the maximum in average
        // characters plus a margin.
        EXPECT_GT(r.grid->horizontalHeader()->sectionSize(0), 0);
        EXPECT_LT(r.grid->horizontalHeader()->sectionSize(0),
                  ColumnaRejilla::kAnchoMaximo * r.grid->fontMetrics().averageCharWidth() + 100);
        // Focus leaves, returns and leaves again; the clamp and dropped entries are not user
        // changes, so none of this writes the file.
        r.otro->setFocus();
        r.grid->setFocus();
        r.otro->setFocus();
    }
    // Nothing the user changed: the file is as it was.
    std::ifstream despues(ini, std::ios::binary);
    std::stringstream ahora;
    ahora << despues.rdbuf();
    EXPECT_EQ(ahora.str(), original.str());
    EXPECT_EQ(std::filesystem::last_write_time(ini), antes);
    // A width that overflows an int clamps to the maximum; a negative one falls back to 10, the
    // same width an empty width part gets.
    EXPECT_EQ(ColumnaRejilla::desdeTexto("A\t99999999999999999999\tA\tF").ancho,
              ColumnaRejilla::kAnchoMaximo);
    EXPECT_EQ(ColumnaRejilla::desdeTexto("A\t-5\tA\tF").ancho, 10);
}

TEST(ColumnaRejilla, EntriesRoundTrip) {
    // An entry missing its width gets 10, one missing its title takes the field name, and one
    // missing its flag gets false. Joining and splitting again gives the same list.
    const auto c = separarColumnas("A\t5\tUno\tF;;B\t\tDos;;C");
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[1], (ColumnaRejilla{"B", 10, "Dos", false}));
    EXPECT_EQ(c[2], (ColumnaRejilla{"C", 10, "C", false}));
    EXPECT_EQ(separarColumnas(unirColumnas(c)), c);
    // Converting to UTF-8 and back returns the original byte string.
    EXPECT_EQ(utf8ALatin1(latin1AUtf8("C\xF3"
                                      "digo")),
              "C\xF3"
              "digo");
}

}  // namespace
