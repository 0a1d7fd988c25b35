// GEYCE AGP: the year's accounts and journal replaced from the two
// fixed-width files; files that do not fit the layout change nothing.
#include <gtest/gtest.h>

#include <fstream>

#include "admin/imports/others/hojas/importacion_geyce.h"
#include "ayudas_hojas.h"

using namespace ledra;
using namespace ledra::test;

namespace {

// Cuts s to its first ancho characters and pads it with blanks to exactly ancho, so every field
// keeps its column: campo("43", 4) gives "43  " and campo("ABCDE", 3) gives "ABC".
std::string campo(const std::string& s, std::size_t ancho) {
    std::string r = s.substr(0, ancho);
    r.resize(ancho, ' ');
    return r;
}

// Builds one record of the accounts file, 161 characters wide: 6 blank, prefix 4, suffix 10, name
// 30, NIF 15, address 37, postcode 5, 36 blank, then two phones of 9 each. Every record gets the
// same address and postcode.
std::string cuenta(const std::string& prefijo, const std::string& sufijo, const std::string& nombre,
                   const std::string& nif = "", const std::string& tel1 = "",
                   const std::string& tel2 = "") {
    return campo("", 6) + campo(prefijo, 4) + campo(sufijo, 10) + campo(nombre, 30) +
           campo(nif, 15) + campo("C/ MAYOR  1", 37) + campo("28001", 5) + campo("", 36) +
           campo(tel1, 9) + campo(tel2, 9);
}

// Builds one journal record, 90 characters wide: 6 blank, the date as yyyymmdd, entry and line in
// 6 and 4 columns, 9 blank, concept 30, one side character, prefix 4, suffix 10 and the amount as
// text in 12.
std::string apunte(int asiento, int linea, const std::string& concepto, char lado,
                   const std::string& prefijo, const std::string& sufijo,
                   const std::string& importe, const std::string& fecha = "20150115") {
    char num[16];
    // Ten characters for entries of up to 6 digits and lines of up to 4, with room left in num for
    // the terminator.
    std::snprintf(num, sizeof num, "%6d%4d", asiento, linea);
    return campo("", 6) + fecha + num + campo("", 9) + campo(concepto, 30) + lado +
           campo(prefijo, 4) + campo(sufijo, 10) + campo(importe, 12);
}

void escribir(const std::filesystem::path& f, const std::vector<std::string>& lineas) {
    // Binary mode writes the "\r\n" below as both bytes on every platform; every record, the last
    // one too, ends with it.
    std::ofstream o(f, std::ios::binary);
    for (const auto& l : lineas)
        o << l << "\r\n";
}

// Every test starts from one old account, 57000000, and one old journal line of entry 99, so it
// can see whether a run replaced the year or left it as it was.
class Geyce : public ::testing::Test {
  protected:
    void SetUp() override {
        // What the year had before: replaced by the import.
        emp.e.Ejecutar(
            "INSERT INTO CUENTASAUXILIARES (IDCUENTASAUXILIARES_CTA, CODIGO_CTA, NOMBRE_CTA) "
            "VALUES (GEN_ID(GENIDCUENTASAUXILIARES, 1), '57000000', 'VIEJA')");
        emp.e.Ejecutar(
            "INSERT INTO DIARIO (IDDIARIO_DIA, TIPOX_DIA, NUMASIENTOREORDENADO_DIA, LINEA_DIA, "
            "FECHAASIENTO_DIA, CUENTA_DIA, IMPORTEDEBE_DIA, IMPORTEHABER_DIA, TIPOASIENTO_DIA) "
            "VALUES (GEN_ID(GENIDDIARIO, 1), 0, 99, 1, '2015-03-01', '57000000', 5, 0, 0)");
    }
    // A journal type is set here because a run without one does nothing, as the last test shows.
    std::unique_ptr<ImportacionGEYCE> Nueva() {
        auto g = std::make_unique<ImportacionGEYCE>(*emp.ctx);
        g->IdTipoDiario = emp.TipoDiario(0);
        return g;
    }
    EmpresaHojas emp;
};

TEST_F(Geyce, TheYearsAccountsAndJournalAreReplaced) {
    auto cuentas = emp.Ruta("CUENTAS.TXT"), diario = emp.Ruta("DIARIO.TXT");
    // The fourth record repeats 43/1 and is dropped, so the first one's name stays. Codes are
    // prefix, zeros, suffix to 8 digits (43 and 1 give 43000001), while 4300 and 12345 already
    // make 9 digits and get no zeros.
    escribir(cuentas, {cuenta("43", "1", "ALFA  BETA", "B 123 456", "", "91 555"),
                       cuenta("4300", "12345", "GAMMA   DELTA"), cuenta("70", "0", "VENTAS"),
                       cuenta("43", "1", "REPETIDA")});
    // Entry 1, whose lines carry this concept, ends up as the opening balances of 43000001 (150.25
    // debit, 10 credit), and no journal row of entry 1 is written.
    const std::string apertura = "Asiento de Apertura Ejercicio ";
    // 121.005 is stored as 121.01; the lowercase 'h' line of 0.001 rounds to zero; the 'X' side is
    // kept as written, with its amount in the credit column.
    escribir(
        diario,
        {apunte(1, 1, apertura, 'D', "43", "1", "150.25"),
         apunte(1, 2, apertura, 'H', "43", "1", "10"),
         apunte(2, 1, "FRA 1", 'D', "43", "1", "121.005"),
         apunte(2, 2, "FRA 1", 'H', "70", "0", "100"), apunte(2, 3, "FRA 1", 'H', "70", "0", "21"),
         apunte(2, 3, "FRA 1 REPETIDA", 'H', "70", "0", "21"),
         apunte(2, 4, "FRA 1", 'h', "70", "0", "0.001"), apunte(2, 4, "FRA 1", 'X', "70", "0", "5"),
         apunte(3, 1, "UNA LINEA", 'D', "43", "1", "7", "20151231"),
         apunte(4, 1, "OTRA", 'H', "70", "0", "7", "20151231")});
    auto g = Nueva();
    ASSERT_TRUE(g->IniciarProceso(cuentas, diario));
    // A finished run gives exactly one "mensaje" notification.
    EXPECT_EQ(emp.ui.notificaciones("mensaje").size(), 1u);
    // 57000000 from SetUp is gone. Two blanks between words vanish ("ALFA  BETA" becomes
    // "ALFABETA") while three leave one ("GAMMA   DELTA" becomes "GAMMA DELTA").
    EXPECT_EQ(emp.e.Filas("SELECT CODIGO_CTA, NOMBRE_CTA, INICIALDEBE_CTA, INICIALHABER_CTA, "
                          "SALDONMENOS1DEBE_CTA, SALDONMENOS1HABER_CTA FROM CUENTASAUXILIARES "
                          "ORDER BY 1"),
              (Filas{{"43000001", "ALFABETA", "150.25", "10", "150.25", "10"},
                     {"430012345", "GAMMA DELTA", "0", "0", "0", "0"},
                     {"70000000", "VENTAS", "0", "0", "0", "0"}}));
    // Only the first account has holder data. Blanks are taken out of NIF, address and phone, and
    // its one phone, given in the second phone field, is stored as TELEFONO1_DAT.
    EXPECT_EQ(emp.e.Filas("SELECT NIF_DAT, NOMBRE_DAT, DOMICILIO_VIAPUBLICA_DAT, TELEFONO1_DAT, "
                          "CODIGOPOSTAL_DAT FROM DATOSAUXILIARES"),
              (Filas{{"B123456", "ALFABETA", "C/ MAYOR1", "91555", "28001"}}));
    // Lines 1, 2, 3, 3, 4 of an entry give LINEA_DIA 1, 2, 3 and 5 (the
    // amount that rounds to 0 is no record); a one-line entry after
    // another keeps its line.
    EXPECT_EQ(emp.e.Filas("SELECT NUMASIENTOREORDENADO_DIA, LINEA_DIA, CUENTA_DIA, "
                          "IMPORTEDEBE_DIA, IMPORTEHABER_DIA, DEBEHABER_DIA, FECHAASIENTO_DIA "
                          "FROM DIARIO ORDER BY 1, 2"),
              (Filas{{"2", "1", "43000001", "121.01", "0", "D", "15/01/2015"},
                     {"2", "2", "70000000", "0", "100", "H", "15/01/2015"},
                     {"2", "3", "70000000", "0", "21", "H", "15/01/2015"},
                     {"2", "5", "70000000", "0", "5", "X", "15/01/2015"},
                     {"3", "1", "43000001", "7", "0", "D", "31/12/2015"},
                     {"4", "1", "70000000", "0", "7", "H", "31/12/2015"}}));
}

// Each case writes both files, expects IniciarProceso to throw with the text in esperado, and then
// finds the account and journal line of SetUp untouched.
TEST_F(Geyce, FilesThatDoNotFitTheLayoutChangeNothing) {
    auto cuentas = emp.Ruta("CUENTAS.TXT"), diario = emp.Ruta("DIARIO.TXT");
    const std::string bien = apunte(2, 1, "FRA", 'D', "43", "1", "10");
    struct Caso {
        std::vector<std::string> cuentas, diario;
        std::string esperado;
    };
    // In order: an accounts line of only 9 characters; a journal line cut to 80 of its 90; an
    // amount with a comma, quoted with its padding to 12; a date that does not exist; letters
    // where the month goes.
    const Caso casos[] = {
        {{cuenta("43", "1", "A"), "  4300000"}, {bien}, "línea 2 del fichero CUENTAS.TXT tiene 9"},
        {{cuenta("43", "1", "A")}, {bien, bien.substr(0, 80)}, "línea 2 del fichero DIARIO.TXT"},
        {{cuenta("43", "1", "A")},
         {bien, apunte(2, 2, "X", 'H', "43", "1", "1,5")},
         "\"1,5         \" como importe"},
        {{cuenta("43", "1", "A")},
         {apunte(2, 1, "X", 'H', "43", "1", "1", "20150230")},
         "línea 1 del fichero DIARIO.TXT tiene la fecha 30/02/2015"},
        {{cuenta("43", "1", "A")},
         {apunte(2, 1, "X", 'H', "43", "1", "1", "2015AB15")},
         "como mes"},
    };
    for (const auto& c : casos) {
        // The loop reuses the same two files, so each failure message names its case.
        SCOPED_TRACE(c.esperado);
        escribir(cuentas, c.cuentas);
        escribir(diario, c.diario);
        auto g = Nueva();
        try {
            g->IniciarProceso(cuentas, diario);
            ADD_FAILURE() << "se importó";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.esperado), std::string::npos) << e.what();
        }
        EXPECT_EQ(emp.e.Filas("SELECT CODIGO_CTA FROM CUENTASAUXILIARES"), (Filas{{"57000000"}}));
        EXPECT_EQ(emp.e.Valor("SELECT COUNT(*) FROM DIARIO"), 1);
    }
}

// A run without IdTipoDiario returns false and gives no notification at all.
TEST_F(Geyce, WithoutAJournalTypeOrFilesNothingHappens) {
    auto cuentas = emp.Ruta("CUENTAS.TXT");
    escribir(cuentas, {cuenta("43", "1", "A")});
    ImportacionGEYCE sinTipo(*emp.ctx);
    EXPECT_FALSE(sinTipo.IniciarProceso(cuentas, {}));
    EXPECT_TRUE(emp.ui.notificaciones().empty());
    // A journal file that does not exist is left out; the accounts go in.
    auto g = Nueva();
    ASSERT_TRUE(g->IniciarProceso(cuentas, emp.Ruta("NO_ESTA.TXT")));
    EXPECT_EQ(emp.e.Filas("SELECT CODIGO_CTA FROM CUENTASAUXILIARES"), (Filas{{"43000001"}}));
    // Count 0: SetUp's line of entry 99 is gone too, so the old journal is replaced even though no
    // journal file was read.
    EXPECT_EQ(emp.e.Valor("SELECT COUNT(*) FROM DIARIO"), 0);
    // Blanks are taken out of prefix and suffix and zeros fill the gap up to the digit count: "43"
    // and "1" at 12 digits give "430000000001".
    EXPECT_EQ(ImportacionGEYCE::DevolverCuentaFiltrada(" 4 3", "1 ", 12), "430000000001");
    // Blanks go two at a time: three leave one, four leave none.
    EXPECT_EQ(ImportacionGEYCE::QuitarDoblesBlancos("A   B    C"), "A BC");
}

}  // namespace
