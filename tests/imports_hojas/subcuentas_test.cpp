// "CUENTAS con Datos AUX.": accounts, opening balances, customer and
// supplier records, countries, and rejected rows.
#include <gtest/gtest.h>

#include "admin/imports/others/hojas/importacion_subcuentas_excel.h"
#include "ayudas_hojas.h"

using namespace ledra;
using namespace ledra::test;

namespace {

using V = ValorPrueba;
const V _ = std::monostate{};
V t(const char* s) {
    return std::string(s);
}

TEST(SubCuentasExcel, AccountsBalancesAndHolderRecordsFromEitherFormat) {
    // The same sheet is written as xlsx and as xls, and both must give the same rows.
    for (bool xls : {false, true}) {
        SCOPED_TRACE(xls ? "xls" : "xlsx");
        EmpresaHojas emp;
        // 40000009 is there before the run.
        emp.e.Ejecutar(
            "INSERT INTO CUENTASAUXILIARES (IDCUENTASAUXILIARES_CTA, CODIGO_CTA, NOMBRE_CTA) "
            "VALUES (GEN_ID(GENIDCUENTASAUXILIARES, 1), '40000009', 'YA ESTABA')");
        // Row 6, SALDO MALO, has text as its debit balance and is the one row rejected. 43000004,
        // after the empty row 7, is neither imported nor counted as rejected.
        HojaPrueba h{
            "CUENTAS",
            {{t("CUENTA"), t("NOMBRE_CUENTA"), t("RAZON_SOCIAL"), t("NIF"), t("DOMICILIO"),
              t("PAIS"), t("SALDO_INICIAL_DEBE"), t("SALDO_INICIAL_HABER"), t("LOCALIDAD")},
             {t("43000001"), t("CLIENTE UNO"), t("CLIENTE UNO SL"), t("B12345678"), t("C/ MAYOR"),
              _, 150.5, _, t("MADRID")},
             {t("43000002"), t("CLIENT FR"), t("CLIENT SARL"), t("X123"), t("RUE"), t("fr"), _, _,
              _},
             {t("62900001"), t("GASTOS"), _, _, t("sin nif"), _, 20.0, 5.0, _},
             {t("40000009"), t("OTRO NOMBRE"), t("PROV"), t("A1"), t("CALLE"), _, 99.0, _, _},
             {t("43000003"), t("SALDO MALO"), _, t("B1"), t("DOM"), _, t("mucho"), _, _},
             {},
             {t("43000004"), t("SIN DOMICILIO"), _, t("B2"), _, _, _, _, _}}};
        auto libro = emp.Ruta(xls ? "c.xls" : "c.xlsx");
        if (xls)
            EscribirXls(libro, {h});
        else
            EscribirXlsx(libro, {h});
        ImportacionSubCuentasExcel imp(*emp.ctx);
        auto r = imp.CargarXLSCuentasContables(libro);
        EXPECT_EQ(r.Rechazadas, 1);
        // Column G is SALDO_INICIAL_DEBE.
        EXPECT_NE(emp.Leer(imp.LogUsado()).find("hoja CUENTAS, fila 6, columna G"),
                  std::string::npos);
        // The existing 40000009 keeps its name and zero balances, while its row still gives it a
        // holder record below. 43000001's balance goes to both opening and previous-year columns;
        // 62900001's 20 and 5 go only to the previous-year ones.
        EXPECT_EQ(emp.e.Filas("SELECT CODIGO_CTA, NOMBRE_CTA, INICIALDEBE_CTA, "
                              "INICIALHABER_CTA, SALDONMENOS1DEBE_CTA, SALDONMENOS1HABER_CTA "
                              "FROM CUENTASAUXILIARES ORDER BY 1"),
                  (Filas{{"40000009", "YA ESTABA", "0", "0", "0", "0"},
                         {"43000001", "CLIENTE UNO", "150.5", "0", "150.5", "0"},
                         {"43000002", "CLIENT FR", "0", "0", "0", "0"},
                         {"62900001", "GASTOS", "0", "0", "20", "5"}}));
        // Only rows with a NIF get a holder record, so 62900001 has none. An empty country gives
        // ES with key 1; "fr" is kept as written, with key 2 and the NIF moved to
        // NUM_IDENT_PAIS_RESI_DAT. No LOCALIDAD gives null.
        EXPECT_EQ(emp.e.Filas("SELECT C.CODIGO_CTA, NIF_DAT, NOMBRE_DAT, CODIGOPAIS_DAT, "
                              "CLAVE_IDENT_PAIS_RESI_DAT, NUM_IDENT_PAIS_RESI_DAT, POBLACION_DAT "
                              "FROM DATOSAUXILIARES JOIN CUENTASAUXILIARES C ON "
                              "C.IDCUENTASAUXILIARES_CTA = ID_CUENTASAUXILIARES_DAT ORDER BY 1"),
                  (Filas{{"40000009", "A1", "PROV", "ES", "1", "", "<null>"},
                         {"43000001", "B12345678", "CLIENTE UNO SL", "ES", "1", "", "MADRID"},
                         {"43000002", "", "CLIENT SARL", "fr", "2", "X123", "<null>"}}));
    }
}

}  // namespace
