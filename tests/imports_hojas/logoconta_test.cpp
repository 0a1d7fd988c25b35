// LogoConta: VAT-book records tied to the journal lines already in the
// year, series of issued invoices, continuation rows, VAT types.
#include <gtest/gtest.h>

#include "admin/imports/others/hojas/importacion_excel_logoconta.h"
#include "ayudas_hojas.h"

using namespace ledra;
using namespace ledra::test;

namespace {

using V = ValorPrueba;
V t(const char* s) {
    return std::string(s);
}

TEST(LogoConta, IssuedInvoicesAreTiedToTheirJournalLinesWithTheirBases) {
    EmpresaHojas emp;
    // Account 43000001 exists with NIF B111, so the first invoice finds it and its name.
    emp.e.Ejecutar(
        "INSERT INTO CUENTASAUXILIARES (IDCUENTASAUXILIARES_CTA, CODIGO_CTA, NOMBRE_CTA) "
        "VALUES (GEN_ID(GENIDCUENTASAUXILIARES, 1), '43000001', 'CLIENTE UNO')");
    emp.e.Ejecutar(
        "INSERT INTO DATOSAUXILIARES (IDDATOSAUXILIARES_DAT, NIF_DAT, ID_CUENTASAUXILIARES_DAT) "
        "SELECT GEN_ID(GENIDDATOSAUXILIARES, 1), 'B111', IDCUENTASAUXILIARES_CTA FROM "
        "CUENTASAUXILIARES WHERE CODIGO_CTA = '43000001'");
    // Entry 7 of the year: 176 debit on the customer against 150 sales and 26 VAT, each line with
    // the concept "FRA AB15/0234".
    for (const char* l :
         {"1, '43000001', 'FRA AB15/0234', 176, 0", "2, '70000000', 'FRA AB15/0234', 0, 150",
          "3, '47700000', 'FRA AB15/0234', 0, 26"})
        emp.e.Ejecutar(
            "INSERT INTO DIARIO (IDDIARIO_DIA, TIPOX_DIA, NUMASIENTOREORDENADO_DIA, LINEA_DIA, "
            "CUENTA_DIA, CONCEPTONOMBRE_DIA, IMPORTEDEBE_DIA, IMPORTEHABER_DIA, "
            "FECHAASIENTO_DIA, TIPOASIENTO_DIA) VALUES (GEN_ID(GENIDDIARIO, 1), 0, 7, " +
            std::string(l) + ", '2015-01-15', 0)");
    const FechaPrueba d{2015, 1, 15};
    // Row 2 and the order-0 row under it are one invoice: 121 + 55 = 176, the customer line's
    // debit, with bases 100 and 50. Row 5 has text as base and is rejected; the empty row 6 is
    // passed over and row 7 is still imported.
    HojaPrueba h{"FACTURAS",
                 {{t("Orden"), t("Fecha"), t("Factura"), t("Cliente"), t("NIF"), t("Base"),
                   t("%IVA"), t("Cuota"), t("Total")},
                  {1.0, d, t("AB15/0234"), t("CLIENTE UNO"), t("B111"), 100.0, 21.0, 21.0, 121.0},
                  {0.0, d, t("AB15/0234"), t("CLIENTE UNO"), t("B111"), 50.0, 10.0, 5.0, 55.0},
                  {2.0, d, t("F-1"), t("OTRO"), t("B999"), 10.0, 21.0, 2.1, 12.1},
                  {3.0, d, t("15/77"), t("OTRO"), t("B999"), t("diez"), 21.0, 2.1, 12.1},
                  {},
                  {4.0, d, t("15/78"), t("OTRO"), t("B999"), 10.0, 4.0, 0.4, 10.4}}};
    auto libro = emp.Ruta("logoconta.xls");
    EscribirXls(libro, {h});
    ImportacionExcelLogoConta imp(*emp.ctx);
    imp.IdTipoDiario = emp.TipoDiario(0);
    ASSERT_TRUE(imp.IniciarProceso(libro));
    // Row 5, column F is the base "diez".
    EXPECT_NE(emp.Leer(imp.LogUsado()).find("hoja FACTURAS, fila 5, columna F"), std::string::npos);
    EXPECT_EQ(emp.e.Filas("SELECT CONTADOR_LIVA, SOPOR_REPER_LIVA, SERIE_LIVA, NUMERO_LIVA, "
                          "D.LINEA_DIA, C.CODIGO_CTA, NOMBRECUENTA_LIVA, CONTRAPARTIDA_LIVA, "
                          "NIF_LIVA FROM LIBROIVA LEFT JOIN DIARIO D ON D.IDDIARIO_DIA = "
                          "ID_DIARIO_LIVA LEFT JOIN CUENTASAUXILIARES C ON "
                          "C.IDCUENTASAUXILIARES_CTA = ID_CUENTAAUXILIAR_LIVA ORDER BY 1"),
              (Filas{{"1", "R", "AB15", "0234", "1", "43000001", "CLIENTE UNO", "70000000", "B111"},
                     {"2", "R", "", "F-1", "<null>", "<null>", "", "", "B999"},
                     {"3", "R", "15", "78", "<null>", "<null>", "", "", "B999"}}));
    // Both bases of invoice 1 carry LINEA_BIVA 1 and take the accounts 47700000 and 70000000 from
    // entry 7; the untied invoices have none.
    EXPECT_EQ(emp.e.Filas("SELECT L.CONTADOR_LIVA, LINEA_BIVA, BASEIMPONIBLE_BIVA, "
                          "PORCENTAJEIVA_BIVA, IMPORTEIVA_BIVA, CUENTAIVABASE_BIVA, "
                          "CONTRAPARTIDA_BIVA, T.CODIGO_IVA FROM BASESLIBROIVA JOIN LIBROIVA L ON "
                          "L.IDLIBROIVA_LIVA = ID_LIBROIVA_BIVA JOIN TABLAIVA T ON "
                          "T.IDTABLAIVA_IVA = ID_TABLAIVA_BIVA ORDER BY 1, 3 DESC"),
              (Filas{{"1", "1", "100", "21", "21", "47700000", "70000000", "1"},
                     {"1", "1", "50", "10", "5", "47700000", "70000000", "2"},
                     {"2", "1", "10", "21", "2.1", "", "", "1"},
                     {"3", "1", "10", "4", "0.4", "", "", "3"}}));
    // The NACIONAL types of side R have codes 1, 2 and 3 for the rates 21, 10 and 4, in the order
    // the rates appear in the sheet.
    EXPECT_EQ(emp.e.Filas("SELECT CODIGO_IVA, NOMBRE_IVA, PORCENTAJEIVA_IVA FROM TABLAIVA WHERE "
                          "SOPOR_REPER_IVA = 'R' AND NOMBRE_IVA = 'NACIONAL' ORDER BY 1"),
              (Filas{{"1", "NACIONAL", "21"}, {"2", "NACIONAL", "10"}, {"3", "NACIONAL", "4"}}));
    // A number with no slash gives an empty series and the whole text as number.
    EXPECT_EQ(ImportacionExcelLogoConta::SerieYNumero("F-1"),
              (std::pair<std::string, std::string>{"", "F-1"}));
}

}  // namespace
