// The windows of the spreadsheet and text imports, offscreen: a run
// through each window's controls, and their screenshots.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <fstream>

#include "admin/imports/others/hojas/ventanas/form_importacion_excel.h"
#include "admin/imports/others/hojas/ventanas/form_importacion_excel_logic.h"
#include "admin/imports/others/hojas/ventanas/form_importacion_excel_logoconta.h"
#include "admin/imports/others/hojas/ventanas/form_importacion_geyce.h"
#include "admin/imports/others/hojas/ventanas/form_importacion_subcuentas_excel.h"
#include "ayudas_hojas.h"
#include "components/lookup/kv_db_edit_lookup.h"

using namespace ledra;
using namespace ledra::test;

namespace {

// Credentials of the database administrator user that each window is opened with.
Credenciales sysdba() {
    Credenciales c;
    c.Usuario = "SYSDBA";
    c.Clave = "masterkey";
    return c;
}

// Creates the directory named by LEDRA_CAPTURAS if needed and saves the window's image there; a
// failed save fails the test.
void Captura(QWidget& w, const std::string& nombre) {
    QDir().mkpath(LEDRA_CAPTURAS);
    EXPECT_TRUE(w.grab().save(QString(LEDRA_CAPTURAS) + "/" + QString::fromStdString(nombre)));
}

TEST(VentanasHojas, DiarioYCuentasRunsFromItsControls) {
    EmpresaPrueba e;
    InteraccionGuion ui;
    auto libro = e.dir.path() / "diario.xlsx";
    // An entry's date is given on its first line only; subaccount codes come with dots, and
    // 57.200.001 is stored as 57200001.
    HojaPrueba h{"DIARIO",
                 {{std::string("ASIENTO"), std::string("FECHA"), std::string("SUBCUENTA"),
                   std::string("CONCEPTO"), std::string("IMPORTE_DEBE"),
                   std::string("IMPORTE_HABER"), std::string("NOMBRE_CUENTA")},
                  {1.0, FechaPrueba{2015, 1, 1}, std::string("57.200.001"), std::string("Ap"),
                   100.0, 0.0, std::string("CAJA")},
                  {1.0, std::monostate{}, std::string("10.000.000"), std::string("Ap"), 0.0, 100.0,
                   std::string("CAPITAL")},
                  {2.0, FechaPrueba{2015, 2, 1}, std::string("43.000.001"), std::string("F"), 10.0,
                   0.0, std::string("CLIENTE")},
                  {2.0, std::monostate{}, std::string("70.000.000"), std::string("F"), 0.0, 10.0,
                   std::string("VENTAS")}}};
    EscribirXlsx(libro, {h});
    {
        // The window lives in this block; the counts after it are read once it is gone.
        TFormImportacionExcel w(sysdba(), e.bd, ui);
        w.show();
        QApplication::processEvents();
        EXPECT_EQ(w.windowTitle(), "Importación desde Formato Excel");
        EXPECT_FALSE(w.LabelCuenta()->isVisible());
        // Without a journal type: the notice, nothing else.
        w.FicheroExcel()->setText(QString::fromStdString("\"" + libro.string() + "\""));
        EXPECT_EQ(w.FicheroExcel()->text().toStdString(), libro.string());
        w.suitempsuiButtonIniciarClick();
        ASSERT_EQ(ui.notificaciones("Aviso").size(), 1u);
        EXPECT_EQ(e.Valor("SELECT COUNT(*) FROM CUENTASAUXILIARES"), 0);

        // Picking "Diario general" in the lookup, without opening its window, sets IdTipoDiario.
        ASSERT_TRUE(w.Diario()->CargarDataSetResultadoSinVentana("Diario general", true));
        EXPECT_GT(w.IdTipoDiario, 0);
        // With entry 1 as opening, its two lines become balances: of the four accounts, 57200001
        // gets 100 as opening debit, and only entry 2's two lines reach the journal.
        w.findChild<QLineEdit*>("kvDBEditAsientoApertura")->setText("1");
        w.suitempsuiButtonIniciarClick();
        // The account label shows once a run has gone through, and the start button is enabled
        // again for another run.
        EXPECT_TRUE(w.LabelCuenta()->isVisible());
        EXPECT_TRUE(w.BotonIniciar()->isEnabled());
        EXPECT_EQ(ui.notificaciones("mensaje").size(), 1u);
        // A finished run stays at 100 %.
        EXPECT_EQ(w.Progreso()->value(), w.Progreso()->maximum());
        Captura(w, "importacion_excel_diario.png");
        w.accept();
    }
    EXPECT_EQ(e.Valor("SELECT COUNT(*) FROM CUENTASAUXILIARES"), 4);
    EXPECT_EQ(e.Valor("SELECT COUNT(*) FROM DIARIO"), 2);
    EXPECT_EQ(e.Doble("SELECT INICIALDEBE_CTA FROM CUENTASAUXILIARES WHERE CODIGO_CTA = "
                      "'57200001'"),
              100.0);
}

// A file holding only the text "no" under an xlsx name.
TEST(VentanasHojas, AnUnusableWorkbookIsToldAndTheWindowStays) {
    EmpresaPrueba e;
    InteraccionGuion ui;
    auto libro = e.dir.path() / "no.xlsx";
    { std::ofstream(libro) << "no"; }
    TFormImportacionExcel w(sysdba(), e.bd, ui);
    w.show();
    QApplication::processEvents();
    ASSERT_TRUE(w.Diario()->CargarDataSetResultadoSinVentana("Diario general", true));
    w.FicheroExcel()->setText(QString::fromStdString(libro.string()));
    w.suitempsuiButtonIniciarClick();
    auto errores = ui.notificaciones("AvisoError");
    ASSERT_EQ(errores.size(), 1u);
    // The failure is one AvisoError whose detail says the file is no Excel workbook; the window
    // stays open for another try.
    EXPECT_NE(errores[0].detalle.find("no es un libro de Excel"), std::string::npos);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.BotonIniciar()->isEnabled());
    // Refused before any stage: the bar was never started and does not
    // claim a finished run.
    EXPECT_EQ(w.Progreso()->value(), 0);
}

TEST(VentanasHojas, SubCuentasRunsFromItsControls) {
    EmpresaPrueba e;
    InteraccionGuion ui;
    auto libro = e.dir.path() / "cuentas.xls";
    EscribirXls(libro,
                {HojaPrueba{"C",
                            {{std::string("CUENTA"), std::string("NOMBRE_CUENTA"),
                              std::string("NIF"), std::string("X"), std::string("DOMICILIO")},
                             {std::string("43000001"), std::string("UNO"), std::string("B1"),
                              std::monostate{}, std::string("C/")}}}});
    // This window takes no journal type: Diario() is null and the run goes ahead without one.
    TFormImportacionSubCuentasExcel w(sysdba(), e.bd, ui);
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(w.windowTitle(), "Importación SubCuentas Formato Excel");
    EXPECT_EQ(w.Diario(), nullptr);
    w.FicheroExcel()->setText(QString::fromStdString(libro.string()));
    w.suitempsuiButtonIniciarClick();
    // The run ends with the label text and no "mensaje" notification, unlike the other windows.
    EXPECT_EQ(w.LabelCuenta()->text(), "Proceso terminado.");
    EXPECT_TRUE(ui.notificaciones("mensaje").empty());
    Captura(w, "importacion_subcuentas_excel.png");
    w.accept();
    // The single row, with NIF B1, gives one holder record.
    EXPECT_EQ(e.Valor("SELECT COUNT(*) FROM DATOSAUXILIARES"), 1);
}

TEST(VentanasHojas, GeyceRunsFromItsControls) {
    EmpresaPrueba e;
    InteraccionGuion ui;
    auto cuentas = e.dir.path() / "CUENTAS.TXT";
    {
        std::ofstream o(cuentas, std::ios::binary);
        // One accounts record with prefix 43 and suffix 1; no journal file is given.
        o << "      43  1         CLIENTE                       \r\n";
    }
    TFormImportacionGEYCE w(sysdba(), e.bd, ui);
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(w.windowTitle(), "Importación desde Formato GEYCE AGP");
    // Account digits start at 8 and go up to 12.
    EXPECT_EQ(w.DigitosCuentas()->value(), 8);
    EXPECT_EQ(w.DigitosCuentas()->maximum(), 12);
    w.FicheroCuentas()->setText(QString::fromStdString(cuentas.string()));
    // Here there is no notification at all, where the Excel window gives an Aviso.
    w.suitempsuiButtonIniciarClick();  // no journal type: nothing
    EXPECT_TRUE(ui.notificaciones().empty());
    ASSERT_TRUE(w.Diario()->CargarDataSetResultadoSinVentana("Diario general", true));
    // At 10 digits, 43 and 1 give 4300000001.
    w.DigitosCuentas()->setValue(10);
    w.suitempsuiButtonIniciarClick();
    EXPECT_EQ(ui.notificaciones("mensaje").size(), 1u);
    EXPECT_EQ(w.Progreso()->value(), w.Progreso()->maximum());
    Captura(w, "importacion_geyce.png");
    w.accept();
    EXPECT_EQ(e.Filas("SELECT CODIGO_CTA, NOMBRE_CTA FROM CUENTASAUXILIARES"),
              (Filas{{"4300000001", "CLIENTE"}}));
}

TEST(VentanasHojas, LogoContaRunsFromItsControls) {
    EmpresaPrueba e;
    InteraccionGuion ui;
    auto libro = e.dir.path() / "facturas.xlsx";
    // One invoice row under a header whose fourth column is Proveedor.
    EscribirXlsx(libro,
                 {HojaPrueba{"F",
                             {{std::string("Orden"), std::string("Fecha"), std::string("Factura"),
                               std::string("Proveedor")},
                              {1.0, FechaPrueba{2015, 2, 1}, std::string("A-1"), std::string("P"),
                               std::string("B2"), 100.0, 21.0, 21.0, 121.0}}}});
    TFormImportacionExcelLogoConta w(sysdba(), e.bd, ui);
    w.show();
    QApplication::processEvents();
    // The title starts with two blanks.
    EXPECT_EQ(w.windowTitle(), "  Importación LogoConta");
    w.FicheroIVA()->setText(QString::fromStdString(libro.string()));
    w.suitempsuiButtonIniciarClick();
    // The first click, without a journal type, gives one Aviso.
    EXPECT_EQ(ui.notificaciones("Aviso").size(), 1u);
    ASSERT_TRUE(w.Diario()->CargarDataSetResultadoSinVentana("Diario general", true));
    w.suitempsuiButtonIniciarClick();
    EXPECT_EQ(ui.notificaciones("mensaje").size(), 1u);
    Captura(w, "importacion_excel_logoconta.png");
    w.accept();
    // The record is stored on side S; the LogoConta test with a Cliente header gets R.
    EXPECT_EQ(e.Filas("SELECT SOPOR_REPER_LIVA, NUMERO_LIVA FROM LIBROIVA"), (Filas{{"S", "A-1"}}));
}

TEST(VentanasHojas, LogicRunsFromItsControls) {
    EmpresaPrueba e;
    InteraccionGuion ui;
    auto diario = e.dir.path() / "logic.xlsx";
    // Five empty rows before the header, as in the Logic journal workbook.
    HojaPrueba h{"D", {{}, {}, {}, {}, {}}};
    h.filas.push_back({std::string("Asiento"), std::string("Comentario"),
                       std::string("Descripción"), std::string("Cuenta"), std::string("Debe"),
                       std::string("Haber")});
    h.filas.push_back({std::string("Fecha"), FechaPrueba{2015, 3, 1}});
    h.filas.push_back({1.0, std::string("x"), std::string("CLIENTE"), std::string("4300001"), 10.0,
                       std::monostate{}});
    h.filas.push_back({1.0, std::string("x"), std::string("VENTAS"), std::string("7000001"),
                       std::monostate{}, 10.0});
    EscribirXlsx(diario, {h});
    TFormImportacionExcelLogic w(sysdba(), e.bd, ui);
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(w.windowTitle(), "Importación desde Formato Excel Logic");
    // This window has no Excel help button.
    EXPECT_EQ(w.findChild<QPushButton*>("suitempsuiButtonAyudaExcel"), nullptr);
    w.FicheroDiario()->setText(QString::fromStdString(diario.string()));
    w.FicheroIVA()->setText(QString::fromStdString(diario.string()));
    ASSERT_TRUE(w.Diario()->CargarDataSetResultadoSinVentana("Diario general", true));
    // Without the invoices: an empty sheet of invoices gives none.
    w.FicheroIVA()->setText(QString::fromStdString((e.dir.path() / "vacio.xlsx").string()));
    EscribirXlsx(e.dir.path() / "vacio.xlsx", {HojaPrueba{"F", {}}});
    w.suitempsuiButtonIniciarClick();
    EXPECT_EQ(ui.notificaciones("mensaje").size(), 1u);
    Captura(w, "importacion_excel_logic.png");
    w.accept();
    // Both lines of entry 1 are written.
    EXPECT_EQ(e.Valor("SELECT COUNT(*) FROM DIARIO"), 2);
}

}  // namespace

// The platform is set before the QApplication is built, as Qt picks its platform plugin then; a
// value already set is kept.
int main(int argc, char** argv) {
    // Off screen unless told otherwise (also when the build lists the tests).
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
