// Logic: the journal workbook with its date rows, the accounts it creates,
// and the issued invoices tied to the lines whose document is their number.
#include <gtest/gtest.h>

#include "admin/imports/others/hojas/importacion_excel_logic.h"
#include "ayudas_hojas.h"

using namespace ledra;
using namespace ledra::test;

namespace {

using V = ValorPrueba;
// An empty cell.
const V _ = std::monostate{};
V t(const char* s) {
    return std::string(s);
}

TEST(ExcelLogic, JournalAccountsAndIssuedInvoicesTiedToTheirLines) {
    EmpresaHojas emp;
    // Five rows come before the header, the company name and four empty ones, so the header is row
    // 6, the first "Fecha" row is row 7 and the "ciento" cell is in row 13.
    HojaPrueba diario{"Diario", {{t("EMPRESA DEMO")}, {}, {}, {}, {}}};
    // A row with "Fecha" in its first cell dates the lines after it, as a date cell or as
    // dd/mm/yyyy text; a concept "N/Fra.: 123", in either letter case, gives the document 123.
    diario.filas.insert(
        diario.filas.end(),
        {{t("Asiento"), t("Comentario"), t("Descripción"), t("Cuenta"), t("Debe"), t("Haber")},
         {t("Fecha"), FechaPrueba{2015, 1, 15}},
         {1.0, t("N/Fra.: 123"), _, t("4300001"), 121.0, _},
         {1.0, t("n/fra.: 123"), t("IVA REPERCUTIDO"), t("4770000"), _, 21.0},
         {1.0, t("N/Fra.: 123"), t("VENTAS"), t("7000000"), _, 100.0},
         {t("Fecha"), t("16/01/2015")},
         {2.0, t("Cobro"), _, t("5720001"), 121.0, _},
         {2.0, t("Cobro"), _, t("4300001"), _, t("ciento")},
         {2.0, t("Cobro"), _, t("4300001"), _, 121.0}});
    // The invoices sheet also has five leading empty rows. The row with no date or number adds
    // base 50 and quota 5 to the invoice above as its second base; invoice 999 has no journal line
    // with that document and stays untied.
    HojaPrueba facturas{"Emitidas", {{}, {}, {}, {}, {}}};
    facturas.filas.insert(facturas.filas.end(),
                          {{FechaPrueba{2015, 1, 15}, t("A"), t("123"), t("B1"), t("CLIENTE"),
                            121.0, 100.0, 21.0, 21.0, 0.0, 0.0},
                           {_, _, _, _, _, 0.0, 50.0, 10.0, 5.0, 0.0, 0.0},
                           {FechaPrueba{2015, 1, 20}, t("A"), t("999"), t("B2"), t("OTRO"), 12.1,
                            10.0, 21.0, 2.1, 0.0, 0.0}});
    auto fd = emp.Ruta("diario.xlsx"), ff = emp.Ruta("emitidas.xls");
    EscribirXlsx(fd, {diario});
    EscribirXls(ff, {facturas});
    ImportacionExcelLogic imp(*emp.ctx);
    imp.IdTipoDiario = emp.TipoDiario(0);
    ASSERT_TRUE(imp.IniciarProceso(fd, ff));
    // The log is written next to the journal workbook, with ".log" added to its name; column F is
    // Haber.
    EXPECT_NE(emp.Leer(fd.string() + ".log").find("hoja Diario, fila 13, columna F"),
              std::string::npos);
    // A missing 430 account without a name is created with one; a missing
    // 572 without a name is not, but its line is written.
    EXPECT_EQ(emp.e.Filas("SELECT CODIGO_CTA, NOMBRE_CTA FROM CUENTASAUXILIARES ORDER BY 1"),
              (Filas{{"4300001", "4300001 - CUENTA CREADA EN IMPORTACION EXCEL"},
                     {"4770000", "IVA REPERCUTIDO"},
                     {"7000000", "VENTAS"}}));
    // Entry 2's row with "ciento" rejects the whole entry: its rows before
    // and after it are not written either.
    EXPECT_EQ(emp.e.Filas("SELECT NUMASIENTOREORDENADO_DIA, LINEA_DIA, FECHAASIENTO_DIA, "
                          "CUENTA_DIA, DOCUMENTO_DIA, DOCUMENTOENLAZADO_DIA FROM DIARIO ORDER BY "
                          "1, 2"),
              (Filas{{"1", "1", "15/01/2015", "4300001", "123", "I"},
                     {"1", "2", "15/01/2015", "4770000", "123", ""},
                     {"1", "3", "15/01/2015", "7000000", "123", ""}}));
    EXPECT_NE(emp.Leer(fd.string() + ".log").find("se rechaza el asiento 2 entero"),
              std::string::npos);
    EXPECT_EQ(emp.e.Filas("SELECT CONTADOR_LIVA, SERIE_LIVA, NUMERO_LIVA, D.CUENTA_DIA, "
                          "NOMBRECUENTA_LIVA, CONTRAPARTIDA_LIVA FROM LIBROIVA LEFT JOIN DIARIO D "
                          "ON D.IDDIARIO_DIA = ID_DIARIO_LIVA ORDER BY 1"),
              (Filas{{"1", "A", "123", "4300001", "4300001 - CUENTA CREADA EN IMPORTACION EXCEL",
                      "7000000"},
                     {"2", "A", "999", "<null>", "", ""}}));
    EXPECT_EQ(emp.e.Filas("SELECT L.CONTADOR_LIVA, LINEA_BIVA, BASEIMPONIBLE_BIVA, "
                          "IMPORTEIVA_BIVA, CUENTAIVABASE_BIVA FROM BASESLIBROIVA JOIN LIBROIVA L "
                          "ON L.IDLIBROIVA_LIVA = ID_LIBROIVA_BIVA ORDER BY 1, 2"),
              (Filas{{"1", "1", "100", "21", "4770000"},
                     {"1", "2", "50", "5", "4770000"},
                     {"2", "1", "10", "2.1", ""}}));
    // The counter reads 2 even though entry 2 was rejected.
    EXPECT_EQ(emp.e.Valor("SELECT NUMAPUNTE0_EMP FROM EMPRESAS"), 2);
    EXPECT_EQ(emp.ui.notificaciones("mensaje").size(), 1u);
    // Every document found in the concept is kept, joined as written and in upper case.
    EXPECT_EQ(ImportacionExcelLogic::DocumentoDeConcepto("N/Fra.: 7 y n/fra.: 8"), "7 Y 8");
}

}  // namespace
