// The operating-account and fixed-asset importers: prefixes, tables, cards
// with the rows they create, depreciation lines, and importing again.
#include <gtest/gtest.h>

// GCC 12 takes the text alternative of an answer built from a bool for
// uninitialised (a false positive of its variant analysis).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "admin/imports/predecessor/importadores_inmovilizado.h"
#include "ayudas_importacion.h"
#include "components/avance_proceso.h"

using namespace ledra;
using namespace ledra::test;

namespace {

using Filas = std::vector<std::vector<std::string>>;

// Joins the fields with tabs: {"E1", "X"} gives "E1\tX".
std::string unir(const std::vector<std::string>& campos) {
    std::string l;
    for (std::size_t i = 0; i < campos.size(); ++i)
        l += (i ? "\t" : "") + campos[i];
    return l;
}

// A card of "INMOVIL.TXT" with its 43 fields; the ones a test sets by
// number (1 for the first).
std::string ficha(const std::map<int, std::string>& valores) {
    // Field numbers run from 1 to 43, so n = 21 sets c[20]. By default the card has code AF1, name
    // FURGONETA, and every other field empty.
    std::vector<std::string> c(43);
    c[0] = "AF1";
    c[1] = "FURGONETA";
    for (const auto& [n, v] : valores)
        c[static_cast<std::size_t>(n - 1)] = v;
    return unir(c);
}

// Each test works on a company of its own, and its answers come from a scripted interaction.
class Inmovilizado : public ::testing::Test {
  protected:
    // Imports one file into the company with the rejection questions turned off and no progress
    // shown. It returns the counts of imported and rejected records.
    ResultadoFichero Importar(FicheroLedra7 f) {
        auto d = empresa.Importacion(ui);
        d->PreguntarRechazos = false;
        AvanceNulo avance;
        return d->ImportarFichero(f, avance);
    }
    EmpresaPrueba empresa;
    InteraccionGuion ui;
};

}  // namespace

TEST_F(Inmovilizado, OperatingAccountsTakeEveryPrefixWithItsNameAndKeepTheirNameOnceImported) {
    // The major account 7099 and the auxiliary 70990001 exist beforehand, so prefixes naming them,
    // with or without the leading '-', take their names.
    empresa.Ejecutar(
        "INSERT INTO CUENTASMAYOR (IDCUENTASMAYOR_MAY, CODIGO_MAY, NOMBRE_MAY) "
        "VALUES (GEN_ID(GENIDCUENTASMAYOR, 1), '7099', 'VENTAS DE PRUEBA')");
    empresa.Ejecutar(
        "INSERT INTO CUENTASAUXILIARES (IDCUENTASAUXILIARES_CTA, CODIGO_CTA, "
        "NOMBRE_CTA) VALUES (GEN_ID(GENIDCUENTASAUXILIARES, 1), '70990001', "
        "'VENTAS TIENDA')");
    // Forty debit and forty credit prefixes, the most a record holds.
    std::vector<std::string> c{"E1", "EXPLOTACION TIENDA"};
    // Fields 1 to 40 are debit prefixes and 41 to 80 credit ones. The empty field 3 is skipped,
    // which leaves 39 debit and 40 credit. Every other field becomes "6" + (100 + i), e.g. 6104
    // for i = 4.
    for (int i = 1; i <= 80; ++i)
        c.push_back(i == 1    ? "-7099"
                    : i == 2  ? "70990001"
                    : i == 41 ? "-70990001"
                    : i == 3  ? ""
                              : "6" + std::to_string(100 + i));
    empresa.Escribir("XEXPLOTA.TXT", {unir(c)});
    auto r = Importar(FicheroLedra7::CuentasExplotacion);
    EXPECT_EQ(r.Importados, 1) << empresa.LeerLog("XEXPLOTA.log");
    EXPECT_EQ(empresa.Filas("SELECT TIPOPREFIJO_PEXP, COUNT(*) FROM PREFIJOSEXPLOTACION GROUP BY "
                            "1 ORDER BY 1"),
              (Filas{{"D", "39"}, {"H", "40"}}));
    // Ordered by id, which follows the file order.
    EXPECT_EQ(empresa.Filas("SELECT PREFIJO_PEXP, TIPOPREFIJO_PEXP, NOMBREPREFIJO_PEXP FROM "
                            "PREFIJOSEXPLOTACION WHERE PREFIJO_PEXP STARTING WITH '-' OR "
                            "PREFIJO_PEXP STARTING WITH '7' ORDER BY IDPREFIJOSEXPLOTACION_PEXP"),
              (Filas{{"-7099", "D", "VENTAS DE PRUEBA"},
                     {"70990001", "D", "VENTAS TIENDA"},
                     {"-70990001", "H", "VENTAS TIENDA"}}));

    // Again with another name and two prefixes: the name stays, the
    // prefixes are exactly the new ones. The 83rd field exporters write
    // is read (and is no prefix); a field more is rejected.
    c.resize(4);
    // After resize(4), E1 keeps just two prefixes, -7099 and 70990001, under a new name that the
    // import must ignore.
    c[1] = "OTRO NOMBRE";
    // E3 has one prefix, padded to 83 fields with a "0" at the end, and is accepted.
    std::vector<std::string> exportada{"E3", "EXPORTADA", "6001"};
    exportada.resize(83, "");
    exportada[82] = "0";
    // E2 has 84 fields, 82 of them "600" prefixes, and is the one rejected.
    std::vector<std::string> larga{"E2", "DEMASIADOS"};
    larga.resize(84, "600");
    empresa.Escribir("XEXPLOTA.TXT", {unir(c), unir(exportada), unir(larga)});
    r = Importar(FicheroLedra7::CuentasExplotacion);
    EXPECT_EQ(r.Importados, 2);
    EXPECT_EQ(r.Rechazados, 1);
    EXPECT_NE(empresa.LeerLog("XEXPLOTA.log")
                  .find("Error en el traspaso de las Cuentas de Explotación: Codigo = E2 / "
                        "Nombre = DEMASIADOS"),
              std::string::npos);
    // E1's 77 earlier prefixes are gone; only the two it now names remain, next to E3's single
    // one.
    EXPECT_EQ(empresa.Filas("SELECT E.NOMBRE_EXP, P.PREFIJO_PEXP FROM CUENTASEXPLOTACION E JOIN "
                            "PREFIJOSEXPLOTACION P ON P.ID_CUENTASEXPLOTACION_PEXP = "
                            "E.IDCUENTASEXPLOTACION_EXP ORDER BY P.IDPREFIJOSEXPLOTACION_PEXP"),
              (Filas{{"EXPLOTACION TIENDA", "-7099"},
                     {"EXPLOTACION TIENDA", "70990001"},
                     {"EXPORTADA", "6001"}}));
}

TEST_F(Inmovilizado, TablesCardsAndLinesGoInWithTheRowsTheyNameAndImportingAgainAddsNothing) {
    // A table the accounting program keeps (kind 2) is left as it is.
    empresa.Ejecutar(
        "INSERT INTO TIPOINMOVILIZADO (IDTIPOINMOVILIZADO_TIP, CODIGO_TIP, "
        "NOMBRE_TIP, ANYOSMAX_TIP, PORCENTAJEMAX_TIP, TIPOTABLA_TIP) VALUES "
        "(GEN_ID(GENIDTIPOINMOVILIZADO, 1), 'OFI', 'OFICIAL', 50, 2, 2)");
    // Rows give activity, code, name, years and percentage. VEH is new and gets activity A01. OFI
    // already exists as kind 2, so its name, 50 years and 2% stay as they are.
    empresa.Escribir("TABLAMOR.TXT",
                     {"A01\tVEH\tVEHICULOS\t10\t16,6666", "A01\tOFI\tCAMBIADA\t1\t99"});
    // Card AF1 shows the clean-up: " loc 1" becomes LOC1, "dep a" becomes DEPA with the name
    // TALLER from field 42, and "nue va" becomes a new table NUEVA with 8 years and 12.346%.
    // Prefix 91 is joined to the phone and fax. The invalid purchase date gives way to 31/12/2023.
    empresa.Escribir(
        "INMOVIL.TXT",
        {// Codes with lower case and blanks; an invalid purchase date and a
         // valid date of last depreciation; a table code with no table.
         ficha({{4, " loc 1"},
                {5, "dep a"},
                {6, "nue va"},
                {14, "91"},
                {15, "5551234"},
                {16, "5554321"},
                {20, "S"},
                {21, "31/02/2020"},
                {22, "30000,1234"},
                {26, "8"},
                {27, ""},
                {28, "C"},
                {29, "12,3456"},
                {31, "31/12/2023"},
                {42, "TALLER"}}),
         ficha({{1, "AF2"}, {2, "ORDENADOR"}, {6, "VEH"}, {21, "01/03/2022"}, {28, "X"}}),
         ficha({{1, "AF3"}, {2, "SIN NADA"}}),
         // A date with letters in it is refused.
         ficha({{1, "AF4"}, {2, "MALA"}, {21, "0l/03/2022"}})});
    // Of the five lines, the two undated AF1 lines fall on one date and both count as imported.
    // AF9 has no card and AF2's third field is not a number, which leaves 3 imported.
    empresa.Escribir("LINMOVIL.TXT",
                     {"AF1\t31/12/2023\t3703,7037\tL\t12,3456\t3703,7037\tA\tS",
                      "AF1\t\t1\tL\t1\t1\tA\tN", "AF1\t\t2\tL\t2\t2\tA\tN",
                      "AF9\t31/12/2023\t1\tL\t1\t1\tA\tS", "AF2\t31/12/2023\tuno\tL\t1\t1\tA\tS"});

    // Two table rows, three cards (AF4 refused for its date) and three lines, both times round.
    auto importarTodo = [&] {
        EXPECT_EQ(Importar(FicheroLedra7::TablaAmortizacion).Importados, 2);
        EXPECT_EQ(Importar(FicheroLedra7::Inmovilizado).Importados, 3);
        EXPECT_EQ(Importar(FicheroLedra7::LineasInmovilizado).Importados, 3);
    };
    importarTodo();
    EXPECT_NE(empresa.LeerLog("INMOVIL.log")
                  .find("Error en el traspaso de las Fichas de Inmovilizado: Codigo = AF4 / "
                        "Nombre = MALA"),
              std::string::npos);
    const std::string lineasLog = empresa.LeerLog("LINMOVIL.log");
    EXPECT_NE(lineasLog.find("Codigo = AF9 / Fecha = 31/12/2023 / Motivo: No existe la ficha"),
              std::string::npos)
        << lineasLog;
    EXPECT_NE(lineasLog.find("Codigo = AF2 / Fecha = 31/12/2023 / Motivo: El campo 3"),
              std::string::npos)
        << lineasLog;

    // Checked after both runs, so the second run must leave exactly the same rows.
    auto comprobar = [&] {
        // Percentages come back with three decimals: 16,6666 reads 16.667. The table created from
        // a card is kind 1 and has no activity.
        EXPECT_EQ(empresa.Filas("SELECT CODIGO_TIP, NOMBRE_TIP, ANYOSMAX_TIP, PORCENTAJEMAX_TIP, "
                                "TIPOTABLA_TIP, A.CLAVEACTIVIDAD_ACT FROM TIPOINMOVILIZADO LEFT "
                                "JOIN ACTIVIDADESEMPRESA A ON A.IDACTIVIDAD_ACT = "
                                "ID_ACTIVIDADESEMPRESA_ACT ORDER BY 1"),
                  (Filas{{"NUEVA", "TABLA CREADA EN LA IMPORTACIÓN (NUEVA)", "8", "12.346", "1",
                          "<null>"},
                         {"OFI", "OFICIAL", "50", "2", "2", "<null>"},
                         {"VEH", "VEHICULOS", "10", "16.667", "1", "A01"}}));
        EXPECT_EQ(empresa.Filas("SELECT CLAVEACTIVIDAD_ACT, ACTIVIDAD_ACT FROM "
                                "ACTIVIDADESEMPRESA"),
                  (Filas{{"A01", "ACTIVIDAD CREADA POR DEFECTO (A01)"}}));
        EXPECT_EQ(empresa.Filas("SELECT CODIGO_LOC, NOMBRE_LOC FROM LOCALES"),
                  (Filas{{"LOC1", "LOCAL CREADO EN LA IMPORTACIÓN (LOC1)"}}));
        EXPECT_EQ(empresa.Filas("SELECT CODIGO_DEP, NOMBRE_DEP FROM DEPARTAMENTOS"),
                  (Filas{{"DEPA", "TALLER"}}));
        // AF3 shows the defaults of an almost empty card: no local, department or table, period
        // "A", and 0 for years and percentage. Type C reads back as "P", while AF2's "X" gives
        // null.
        EXPECT_EQ(
            empresa.Filas(
                "SELECT I.CODIGO_INM, I.NOMBRE_INM, L.CODIGO_LOC, D.CODIGO_DEP, T.CODIGO_TIP, "
                "I.TELEFONO1_INM, I.FAX_INM, I.BIENUSADO_SN_INM, I.FECHACOMPRA_INM, "
                "I.PRECIOCOMPRA_INM, I.PERIODOAMORTIZACION_INM, I.TIPOAMORTIZACION_INM, "
                "I.ANYOSMAX_INM, I.PORCENTAJEMAX_INM FROM INMOVILIZADO I LEFT JOIN LOCALES L ON "
                "L.IDLOCALES_LOC = I.ID_LOCALES_INM LEFT JOIN DEPARTAMENTOS D ON "
                "D.IDDEPARTAMENTOS_DEP = I.ID_DEPARTAMENTOS_INM LEFT JOIN TIPOINMOVILIZADO T ON "
                "T.IDTIPOINMOVILIZADO_TIP = I.ID_TIPOINMOVILIZADO_INM ORDER BY 1"),
            (Filas{{"AF1", "FURGONETA", "LOC1", "DEPA", "NUEVA", "915551234", "915554321", "1",
                    "31/12/2023", "30000.123", "A", "P", "8", "12.346"},
                   {"AF2", "ORDENADOR", "<null>", "<null>", "VEH", "", "", "0", "01/03/2022", "0",
                    "A", "<null>", "10", "16.667"},
                   {"AF3", "SIN NADA", "<null>", "<null>", "<null>", "", "", "0", "<null>", "0",
                    "A", "<null>", "0", "0"}}));
        // Lines without date fall on 30/12/1899: the second updates the first.
        EXPECT_EQ(
            empresa.Filas("SELECT FECHAAMORTIZACION_AMO, VALORNETOAMORTIZADO_AMO, "
                          "CUOTAAMORTIZADA_AMO, AMORTIZADO_SN_AMO FROM AMORTIZACIONES "
                          "ORDER BY 1"),
            (Filas{{"30/12/1899", "2", "2", "0"}, {"31/12/2023", "3703.704", "3703.704", "1"}}));
    };
    comprobar();

    // Again, with new names in the file: cards keep theirs, nothing new.
    empresa.Escribir("INMOVIL.TXT",
                     {ficha({{2, "OTRO NOMBRE"},
                             {4, "LOC1"},
                             {5, "DEPA"},
                             {6, "NUEVA"},
                             {14, "91"},
                             {15, "5551234"},
                             {16, "5554321"},
                             {20, "S"},
                             {21, "31/12/2023"},
                             {22, "30000,1234"},
                             {26, "8"},
                             {28, "C"},
                             {29, "12,3456"}}),
                      ficha({{1, "AF2"}, {2, "ORDENADOR"}, {6, "VEH"}, {21, "01/03/2022"}}),
                      ficha({{1, "AF3"}, {2, "SIN NADA"}}),
                      ficha({{1, "AF4"}, {2, "MALA"}, {21, "0l/03/2022"}})});
    importarTodo();
    comprobar();
}

TEST_F(Inmovilizado, TheSelectiveImportRunsTheFourFilesInOrderAndOffersTheirLogs) {
    // Lines before their cards in the file order would be rejected: the
    // import order puts the cards first.
    empresa.Escribir("LINMOVIL.TXT", {"AF1\t31/12/2023\t10\tL\t10\t10\tA\tS",
                                      "AF7\t31/12/2023\t10\tL\t10\t10\tA\tS"});
    // Card AF1 names table VEH, and TABLAMOR gives VEH the name VEHICULOS.
    empresa.Escribir("INMOVIL.TXT", {ficha({{6, "VEH"}})});
    empresa.Escribir("TABLAMOR.TXT", {"A01\tVEH\tVEHICULOS\t10\t16"});
    empresa.Escribir("XEXPLOTA.TXT", {"E1\tTIENDA\t70"});
    // Queues a yes for the question the selective import asks.
    ui.responder(true);
    auto d = empresa.Importacion(ui);
    d->PreguntarRechazos = false;
    AvanceNulo avance;
    auto logs = d->ImportacionSelectiva(
        {FicheroLedra7::CuentasExplotacion, FicheroLedra7::TablaAmortizacion,
         FicheroLedra7::Inmovilizado, FicheroLedra7::LineasInmovilizado},
        avance);
    // Only the lines file had a rejection (AF7, which has no card), and its log is the only one
    // returned.
    EXPECT_EQ(logs, std::vector<std::filesystem::path>{empresa.enlace / "LINMOVIL.log"});
    // The table's name is VEHICULOS, not a name created during the import. This shows the tables
    // went in before the cards, and the cards before the lines.
    EXPECT_EQ(empresa.Filas("SELECT I.CODIGO_INM, T.NOMBRE_TIP, A.CUOTAAMORTIZADA_AMO FROM "
                            "AMORTIZACIONES A JOIN INMOVILIZADO I ON I.IDINMOVILIZADO_INM = "
                            "A.ID_INMOVILIZADO_AMO JOIN TIPOINMOVILIZADO T ON "
                            "T.IDTIPOINMOVILIZADO_TIP = I.ID_TIPOINMOVILIZADO_INM"),
              (Filas{{"AF1", "VEHICULOS", "10"}}));
    // XEXPLOTA's single record names one prefix, 70.
    EXPECT_EQ(empresa.Valor("SELECT COUNT(*) FROM PREFIJOSEXPLOTACION"), 1);
}
