// "DIARIO y CUENTAS": accounts and their balances from the special
// entries, journal lines, dates, the same database from .xls and .xlsx,
// rejected rows, unusable files and the stop.
#include <gtest/gtest.h>

#include <fstream>

#include "admin/imports/others/hojas/importacion_excel.h"
#include "ayudas_hojas.h"
#include "platform/readers/workbooks/libro_celdas.h"

using namespace ledra;
using namespace ledra::test;

namespace {

using V = ValorPrueba;
// An empty cell; in journal rows an empty date or entry number takes the previous row's, as the
// expected results show.
const V _ = std::monostate{};

V t(const char* s) {
    return std::string(s);
}
V n(double d) {
    return d;
}

// Header row in the column order the importer requires: ASIENTO in A, FECHA in B, SUBCUENTA in C
// and IMPORTE_DEBE in E. The unusable-files test shows that a moved or renamed header is refused.
std::vector<V> cabeceras() {
    return {t("ASIENTO"),      t("FECHA"),         t("SUBCUENTA"),     t("CONCEPTO"),
            t("IMPORTE_DEBE"), t("IMPORTE_HABER"), t("nombre_cuenta"), t("DOCUMENTO")};
}

// Opening entry 1, ordinary entries 2 and 5, regularisation entry 3,
// closing entry 4.
HojaPrueba diarioCompleto() {
    // The header goes in as the sheet's first row, so data starts at row 2.
    HojaPrueba h{"DIARIO", {cabeceras()}};
    const FechaPrueba ene{2015, 1, 1}, dic{2015, 12, 31};
    // As the expected results show, dots are dropped from account codes, a blank entry number or 0
    // continues entry 2, the text 21 is read as an amount, 50.004 is stored as 50, and 57200001
    // keeps the last name given, CAJA CIERRE.
    h.filas.insert(
        h.filas.end(),
        {
            {n(1), ene, t("57.200.001"), t("Apertura"), n(1000), n(0), t("CAJA")},
            {n(1), _, t("10.000.000"), t("Apertura"), n(0), n(1000), t("CAPITAL")},
            {n(2), t("15-ENE-2015"), t("43.000.001"), t("Factura 1"), n(121), n(0),
             t("CLIENTE UNO"), t("F1")},
            {_, _, t("70.000.000"), t("Factura 1"), n(0), n(100), t("VENTAS"), t("F1")},
            {n(0), _, t("47.700.000"), t("Factura 1"), _, t("21"), t("IVA REPERCUTIDO"), t("F1")},
            {n(3), dic, t("70.000.000"), t("Regularización"), n(100), n(0), t("VENTAS")},
            {n(3), _, t("129.000.000"), t("Regularización"), n(0), n(100), t("RESULTADO")},
            {n(5), t("15.01.2015"), t("A9000001"), t("Pago"), n(50.004), n(0),
             t("DEUDORES VARIOS")},
            {n(5), _, t("57.200.001"), t("Pago"), n(0), n(50.004), t("CAJA EUROS")},
            {n(4), dic, t("55.500.000"), t("Cierre"), n(0), n(10), t("PARTIDAS PENDIENTES")},
            {n(4), _, t("57.200.001"), t("Cierre"), n(10), n(0), t("CAJA CIERRE")},
        });
    return h;
}

class ExcelDiario : public ::testing::Test {
  protected:
    // Each importer gets journal type code 0 and lists entries 1, 4 and 3 as the special ones.
    std::unique_ptr<ImportacionExcel> Nueva() {
        auto imp = std::make_unique<ImportacionExcel>(*emp.ctx);
        imp->IdTipoDiario = emp.TipoDiario(0);
        imp->Asientos = {1, 4, 3};
        return imp;
    }
    EmpresaHojas emp;
};

// Account codes sort as text, which is why 129000000 comes before 43000001.
const char* kCuentas =
    "SELECT CODIGO_CTA, NOMBRE_CTA, INICIALDEBE_CTA, INICIALHABER_CTA, SALDONMENOS1DEBE_CTA, "
    "SALDONMENOS1HABER_CTA, CIERREDEBE_CTA, CIERREHABER_CTA FROM CUENTASAUXILIARES "
    "ORDER BY CODIGO_CTA";
const char* kDiario =
    "SELECT NUMASIENTOREORDENADO_DIA, LINEA_DIA, FECHAASIENTO_DIA, CUENTA_DIA, "
    "IMPORTEDEBE_DIA, IMPORTEHABER_DIA, DEBEHABER_DIA, DOCUMENTO_DIA, T.TIPODIARIO_TDIA, "
    "TIPOASIENTO_DIA FROM DIARIO JOIN TIPODIARIO T ON T.IDTIPODIARIO_TDIA = ID_TIPODIARIO_DIA "
    "ORDER BY NUMASIENTOREORDENADO_DIA, LINEA_DIA";

TEST_F(ExcelDiario, TheSpecialEntriesBecomeBalancesAndTheOthersJournalLines) {
    auto libro = emp.Ruta("diario.xlsx");
    EscribirXlsx(libro, {diarioCompleto()});
    auto p = Nueva();
    auto& imp = *p;
    ASSERT_TRUE(imp.IniciarProceso(libro));
    // Streams the log into the failure message, so a rejected row shows its reason.
    EXPECT_EQ(imp.ResultadoCuentas().Rechazadas + imp.ResultadoDiario().Rechazadas, 0)
        << emp.Leer(imp.LogUsado());
    EXPECT_EQ(emp.ui.notificaciones("mensaje").size(), 1u);

    // Special entries become balances rather than journal lines: entry 1 fills the initial columns
    // of CAPITAL and CAJA CIERRE, and entry 4 fills the closing credit of PARTIDAS PENDIENTES.
    EXPECT_EQ(emp.e.Filas(kCuentas),
              (Filas{
                  {"10000000", "CAPITAL", "0", "1000", "0", "1000", "0", "0"},
                  {"129000000", "RESULTADO", "0", "0", "100", "0", "0", "0"},
                  {"43000001", "CLIENTE UNO", "0", "0", "0", "0", "0", "0"},
                  {"47700000", "IVA REPERCUTIDO", "0", "0", "0", "0", "0", "0"},
                  {"55500000", "PARTIDAS PENDIENTES", "0", "0", "0", "0", "0", "10"},
                  {"57200001", "CAJA CIERRE", "1000", "0", "1000", "0", "0", "0"},
                  {"70000000", "VENTAS", "0", "0", "0", "0", "0", "0"},
                  {"90000001", "DEUDORES VARIOS", "0", "0", "0", "0", "0", "0"},
              }));
    // Entry 3 is still written to the journal, under journal type 9; entries 1 and 4 are absent.
    EXPECT_EQ(emp.e.Filas(kDiario),
              (Filas{
                  {"2", "1", "15/01/2015", "43000001", "121", "0", "D", "F1", "0", "0"},
                  {"2", "2", "15/01/2015", "70000000", "0", "100", "H", "F1", "0", "0"},
                  {"2", "3", "15/01/2015", "47700000", "0", "21", "H", "F1", "0", "0"},
                  {"3", "1", "31/12/2015", "70000000", "100", "0", "D", "", "9", "9"},
                  {"3", "2", "31/12/2015", "129000000", "0", "100", "H", "", "9", "0"},
                  {"5", "1", "15/01/2015", "90000001", "50", "0", "D", "", "0", "0"},
                  {"5", "2", "15/01/2015", "57200001", "0", "50", "H", "", "0", "0"},
              }));
    // Every entry written is balanced; the company's counters follow the
    // journal and the code length is the first row's.
    EXPECT_EQ(emp.e.Filas("SELECT NUMASIENTOREORDENADO_DIA FROM DIARIO GROUP BY 1 HAVING "
                          "SUM(IMPORTEDEBE_DIA) <> SUM(IMPORTEHABER_DIA)"),
              Filas{});
    // Worked example: the highest entry is 5, so the counter is 6; 57.200.001 without its dots has
    // 8 digits.
    EXPECT_EQ(emp.e.Filas("SELECT NUMAPUNTE0_EMP, NUMERODIGITOSCTA__EMP FROM EMPRESAS"),
              (Filas{{"6", "8"}}));
}

// With no special entries, SoloCuentas writes accounts but neither journal lines nor balances; a
// full run then writes all 11 data rows, including entry 1's two.
TEST_F(ExcelDiario, WithoutAnOpeningEntryItsRowsAreOrdinaryLinesAndOnlyAccountsGoWithSoloCuentas) {
    auto libro = emp.Ruta("diario.xls");
    EscribirXls(libro, {diarioCompleto()});
    {
        auto p = Nueva();
        auto& imp = *p;
        imp.Asientos = {};
        imp.SoloCuentas(libro);
    }
    EXPECT_EQ(emp.e.Valor("SELECT COUNT(*) FROM DIARIO"), 0);
    EXPECT_EQ(emp.e.Valor("SELECT COUNT(*) FROM CUENTASAUXILIARES WHERE INICIALDEBE_CTA <> 0 "
                          "OR INICIALHABER_CTA <> 0 OR CIERREHABER_CTA <> 0"),
              0);
    auto p = Nueva();
    auto& imp = *p;
    imp.Asientos = {};
    ASSERT_TRUE(imp.IniciarProceso(libro));
    EXPECT_EQ(emp.e.Valor("SELECT COUNT(*) FROM DIARIO"), 11);
    EXPECT_EQ(emp.e.Valor("SELECT COUNT(*) FROM DIARIO WHERE NUMASIENTOREORDENADO_DIA = 1"), 2);
}

TEST_F(ExcelDiario, AnEmptyRowEndsTheDataAndTheRowsAfterItAreToldNotImported) {
    HojaPrueba h{"DIARIO", {cabeceras()}};
    // The reassignment replaces the constructor's rows, header included, so the sheet has the
    // header on row 1, entry 1 on rows 2 and 3, an empty row 4, and a leftover row 5.
    h.filas = {cabeceras(),
               {n(1), FechaPrueba{2015, 1, 2}, t("43000001"), t("a"), n(10), n(0), t("UNO")},
               {n(1), _, t("70000000"), t("a"), n(0), n(10), t("DOS")},
               {},
               {n(2), _, t("70000001"), t("b"), n(5), n(0), t("TRES")}};
    auto libro = emp.Ruta("hueco.xls");
    EscribirXls(libro, {h});
    auto p = Nueva();
    p->Asientos = {};
    ASSERT_TRUE(p->IniciarProceso(libro));
    // Only the two rows above the gap are imported, giving two journal lines and their two
    // accounts; 70000001 is never created.
    EXPECT_EQ(emp.e.Valor("SELECT COUNT(*) FROM DIARIO"), 2);
    EXPECT_EQ(emp.e.Valor("SELECT COUNT(*) FROM CUENTASAUXILIARES"), 2);
    auto avisos = emp.ui.notificaciones("Aviso");
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_NE(avisos[0].detalle.find("termina en la fila 4"), std::string::npos)
        << avisos[0].detalle;
    EXPECT_NE(emp.Leer(p->LogUsado()).find("desde la 5"), std::string::npos);
}

TEST_F(ExcelDiario, WithoutAJournalTypeNothingIsDone) {
    auto libro = emp.Ruta("diario.xlsx");
    EscribirXlsx(libro, {diarioCompleto()});
    // IdTipoDiario is left unset, so IniciarProceso refuses with a warning and writes no account.
    ImportacionExcel imp(*emp.ctx);
    EXPECT_FALSE(imp.IniciarProceso(libro));
    auto avisos = emp.ui.notificaciones("Aviso");
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_NE(avisos[0].detalle.find("Debe de seleccionar el Diario"), std::string::npos);
    EXPECT_EQ(emp.e.Valor("SELECT COUNT(*) FROM CUENTASAUXILIARES"), 0);
}

// The same sheet written as .xls and as .xlsx, in both date systems, gives
// the same database.
TEST(ExcelDiarioFormatos, TheSameLayoutFromXlsAndXlsxGivesTheSameDatabase) {
    // Four runs, .xls and .xlsx each in the 1900 and 1904 date systems, each on a fresh company;
    // each run's fingerprint plus its journal rows must equal the first run's.
    std::vector<Filas> huellas;
    for (bool xls : {false, true})
        for (bool f1904 : {false, true}) {
            EmpresaHojas emp;
            auto libro = emp.Ruta(xls ? "d.xls" : "d.xlsx");
            if (xls)
                EscribirXls(libro, {diarioCompleto()}, f1904);
            else
                EscribirXlsx(libro, {diarioCompleto()}, f1904);
            ImportacionExcel imp(*emp.ctx);
            imp.IdTipoDiario = emp.TipoDiario(0);
            imp.Asientos = {1, 4, 3};
            ASSERT_TRUE(imp.IniciarProceso(libro));
            Filas h = Huella(emp.e);
            for (auto& f : emp.e.Filas(kDiario))
                h.push_back(f);
            huellas.push_back(h);
        }
    for (std::size_t i = 1; i < huellas.size(); ++i)
        EXPECT_EQ(huellas[i], huellas[0]) << i;
}

TEST_F(ExcelDiario, DatesAreReadFromDateCellsSerialsAndTheUsualTexts) {
    struct Caso {
        V fecha;
        const char* esperada;
    };
    // Serial 42019 is 15/01/2015 in the 1900 system and the text 42020 is one day later; a blank
    // and 0 both reuse the previous row's date.
    const Caso casos[] = {
        {FechaPrueba{2015, 3, 7}, "07/03/2015"},
        {n(42019), "15/01/2015"},
        {t("42020"), "16/01/2015"},
        {t("15-ENE-2015"), "15/01/2015"},
        {t("3-dic-2014"), "03/12/2014"},
        {t(" 15/02/2015"), "15/02/2015"},
        {t("15.01.2015"), "15/01/2015"},
        {_, "15/01/2015"},     // the previous row's
        {n(0), "15/01/2015"},  // the zero date: the previous row's too
    };
    HojaPrueba h{"DIARIO", {cabeceras()}};
    // Each case gets its own entry number, counting up from 10, so ordering by entry gives the
    // cases in order.
    int asiento = 10;
    for (const auto& c : casos)
        h.filas.push_back({n(asiento++), c.fecha, t("43000001"), t("x"), n(1), n(0), t("C")});
    auto libro = emp.Ruta("fechas.xlsx");
    EscribirXlsx(libro, {h});
    auto p = Nueva();
    auto& imp = *p;
    ASSERT_TRUE(imp.IniciarProceso(libro));
    auto filas =
        emp.e.Filas("SELECT FECHAASIENTO_DIA FROM DIARIO ORDER BY NUMASIENTOREORDENADO_DIA");
    ASSERT_EQ(filas.size(), std::size(casos)) << emp.Leer(imp.LogUsado());
    for (std::size_t i = 0; i < filas.size(); ++i)
        EXPECT_EQ(filas[i][0], casos[i].esperada) << "fila " << i + 2;
}

// A text where a number or a date is expected rejects its row, with its
// place in the log, and in the journal its whole entry (entry 1's good
// first row goes with its bad second one); the other entries go in.
TEST_F(ExcelDiario, ATextWhereANumberOrDateIsExpectedRejectsTheRowNamingItsPlace) {
    HojaPrueba h{"DIARIO", {cabeceras()}};
    // Sheet rows 3, 4 and 5 carry the bad amount in column E, the bad date in column B and the bad
    // entry number in column A.
    h.filas = {cabeceras(),
               {n(1), FechaPrueba{2015, 1, 2}, t("43000001"), t("a"), n(10), n(0), t("UNO")},
               {n(1), _, t("70000000"), t("a"), t("diez"), n(0), t("MALA")},
               {n(2), t("32/13/2015"), t("70000001"), t("b"), n(5), n(0), t("FECHA MALA")},
               {t("dos"), _, t("70000002"), t("b"), n(5), n(0), t("ASIENTO MALO")},
               {n(3), _, t("70000003"), t("c"), n(0), n(10), t("TRES")}};
    auto libro = emp.Ruta("malo.xlsx");
    EscribirXlsx(libro, {h});
    auto p = Nueva();
    auto& imp = *p;
    imp.Asientos = {};
    ASSERT_TRUE(imp.IniciarProceso(libro));
    EXPECT_EQ(imp.ResultadoCuentas().Rechazadas, 2);  // IMPORTE_DEBE and ASIENTO
    // The date too, and entry 1's first row.
    EXPECT_EQ(imp.ResultadoDiario().Rechazadas, 4);
    // The accounts pass keeps the account of the bad-date row, 70000001, while the journal keeps
    // only entry 3's row.
    EXPECT_EQ(emp.e.Filas("SELECT CODIGO_CTA FROM CUENTASAUXILIARES ORDER BY 1"),
              (Filas{{"43000001"}, {"70000001"}, {"70000003"}}));
    EXPECT_EQ(emp.e.Filas("SELECT CUENTA_DIA, LINEA_DIA FROM DIARIO ORDER BY 1"),
              (Filas{{"70000003", "1"}}));
    const std::string log = emp.Leer(imp.LogUsado());
    for (const char* lugar : {"hoja DIARIO, fila 3, columna E", "hoja DIARIO, fila 4, columna B",
                              "hoja DIARIO, fila 5, columna A",
                              "se rechaza el asiento 1 entero (se deshace su fila anterior)"})
        EXPECT_NE(log.find(lugar), std::string::npos) << lugar << "\n" << log;
    EXPECT_EQ(emp.ui.notificaciones("AvisoRegistroRechazado").size(), 5u);
}

TEST_F(ExcelDiario, UnusableFilesAreToldBeforeAnythingIsWritten) {
    // Three files that must be refused: HABER in place of IMPORTE_HABER, SUBCUENTA and CONCEPTO
    // swapped, and a text file named .xls.
    auto sinColumna = diarioCompleto();
    sinColumna.filas[0][5] = t("HABER");
    auto columnaMovida = diarioCompleto();
    std::swap(columnaMovida.filas[0][2], columnaMovida.filas[0][3]);
    struct Caso {
        std::string nombre;
        std::function<void(const std::filesystem::path&)> escribir;
        std::string esperado;
    };
    const Caso casos[] = {
        {"texto.xls",
         [](const auto& f) {
             std::ofstream o(f);
             o << "ASIENTO;FECHA\n";
         },
         "no es un libro de Excel"},
        {"sin_columna.xlsx", [&](const auto& f) { EscribirXlsx(f, {sinColumna}); },
         "no tiene la columna \"IMPORTE_HABER\""},
        {"movida.xls", [&](const auto& f) { EscribirXls(f, {columnaMovida}); },
         "\"SUBCUENTA\" de la hoja DIARIO debe ser la columna C"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        auto f = emp.Ruta(c.nombre);
        c.escribir(f);
        auto p = Nueva();
        auto& imp = *p;
        // Not throwing counts as a failure; whatever happens, both tables must stay empty, and the
        // same company is reused across the cases.
        try {
            imp.IniciarProceso(f);
            ADD_FAILURE() << "se importó";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.esperado), std::string::npos) << e.what();
        }
        EXPECT_EQ(emp.e.Valor("SELECT COUNT(*) FROM CUENTASAUXILIARES"), 0);
        EXPECT_EQ(emp.e.Valor("SELECT COUNT(*) FROM DIARIO"), 0);
    }
}

// Thousands of rows; the stop keeps every row before it, committed.
TEST(ExcelDiarioGrande, TheStopKeepsTheRowsBeforeItAndAFullRunWritesThemAll) {
    HojaPrueba h{"DIARIO", {cabeceras()}};
    // 2500 two-row entries: 5000 data rows, with amounts of i + 0.5 and dates cycling through the
    // 12 months.
    for (int i = 0; i < 2500; ++i) {
        h.filas.push_back({n(i + 1), FechaPrueba{2015, 1 + i % 12, 1}, t("43000001"), t("c"),
                           n(i + 0.5), n(0), t("CLIENTE")});
        h.filas.push_back({_, _, t("70000000"), t("c"), n(0), n(i + 0.5), t("VENTAS")});
    }
    {
        // Each paso counts down, and cancelado turns true once all 6234 steps are used.
        AvanceQueSeDetiene detener(5000 + 1234);  // the account pass, then 1234 rows
        EmpresaHojas emp(&detener);
        // Batches hold 500 rows, yet the stop at 1234 rows, which is not a multiple of 500, still
        // keeps every row before it.
        emp.ctx->Politica.RegistrosPorLote = 500;
        auto libro = emp.Ruta("grande.xlsx");
        EscribirXlsx(libro, {h});
        ImportacionExcel imp(*emp.ctx);
        imp.IdTipoDiario = emp.TipoDiario(0);
        ASSERT_TRUE(imp.IniciarProceso(libro));
        EXPECT_TRUE(imp.ResultadoDiario().Detenido);
        // Seen from another connection while this one stays open.
        EXPECT_EQ(emp.e.Valor("SELECT COUNT(*) FROM DIARIO"), 1234);
        // A stopped run shows no message.
        EXPECT_TRUE(emp.ui.notificaciones("mensaje").empty());
    }
    EmpresaHojas emp;
    auto libro = emp.Ruta("grande.xls");
    EscribirXls(libro, {h});
    ImportacionExcel imp(*emp.ctx);
    imp.IdTipoDiario = emp.TipoDiario(0);
    ASSERT_TRUE(imp.IniciarProceso(libro));
    // The full run from .xls writes every line, one entry per two lines, and a counter one past
    // the highest entry, 2500.
    EXPECT_EQ(emp.e.Valor("SELECT COUNT(*) FROM DIARIO"), 5000);
    EXPECT_EQ(emp.e.Valor("SELECT COUNT(DISTINCT NUMASIENTOREORDENADO_DIA) FROM DIARIO"), 2500);
    EXPECT_EQ(emp.e.Valor("SELECT NUMAPUNTE0_EMP FROM EMPRESAS"), 2501);
}

}  // namespace
