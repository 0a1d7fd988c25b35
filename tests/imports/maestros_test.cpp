// The six master-data importers: insert, update, and a second import that
// changes nothing.
#include <gtest/gtest.h>

#include "ayudas_importacion.h"
#include "components/avance_proceso.h"

using namespace ledra;
using namespace ledra::test;

namespace {

using Filas = std::vector<std::vector<std::string>>;

class Maestros : public ::testing::Test {
  protected:
    // Each call builds a fresh importer from empresa.Importacion(ui) and runs one file with an
    // AvanceNulo. Rejection prompts are left on here, so a test that expects rejected records
    // queues its answers on ui before importing.
    ResultadoFichero Importar(FicheroLedra7 f) {
        auto d = empresa.Importacion(ui);
        AvanceNulo avance;
        return d->ImportarFichero(f, avance);
    }
    EmpresaPrueba empresa;
    InteraccionGuion ui;
};

}  // namespace

// Both lines count as imported, although 430 already exists and is only renamed. That is why the
// count rises by exactly one.
TEST_F(Maestros, LedgerAccountsAreInsertedThenRenamed) {
    // The template's chart has 430 and not 4391.
    const auto antes = empresa.Valor("SELECT COUNT(*) FROM CUENTASMAYOR");
    empresa.Escribir("XCTASMAY.TXT", {"430\tCLIENTES", "4391\tCLIENTES DUDOSOS"});
    auto r = Importar(FicheroLedra7::CtasMayor);
    EXPECT_EQ(r.Importados, 2);
    empresa.Escribir("XCTASMAY.TXT", {"430\tCLIENTES NACIONALES", "4391\tCLIENTES DUDOSOS"});
    // Same codes again, with 430 under a new name: the row is updated in place and no second 430
    // appears.
    Importar(FicheroLedra7::CtasMayor);
    EXPECT_EQ(empresa.Filas("SELECT CODIGO_MAY, NOMBRE_MAY FROM CUENTASMAYOR WHERE CODIGO_MAY "
                            "IN ('430', '4391') ORDER BY 1"),
              (std::vector<std::vector<std::string>>{{"430", "CLIENTES NACIONALES"},
                                                     {"4391", "CLIENTES DUDOSOS"}}));
    EXPECT_EQ(empresa.Valor("SELECT COUNT(*) FROM CUENTASMAYOR"), antes + 1);
    // No rejected or warned record, so no log file is written at all.
    EXPECT_FALSE(empresa.ExisteLog("XCTASMAY.log"));
}

TEST_F(Maestros, AuxiliaryAccountsCleanTheirNamesAndKeepTheirHolder) {
    // Builds a 21-field line. The given balance is field 4, then come fixed amounts in fields 5, 7
    // and 8, the holder in field 15, and the address after it.
    auto linea = [](std::string codigo, std::string nombre, std::string nif, std::string saldo,
                    std::string titular, std::string numero) {
        return codigo + "\t" + nombre + "\t" + nif + "\t" + saldo +
               "\t10,5\t\t1000,0004\t-20\t\t\t\t\t\t\t" + titular + "\tCALLE\tMAYOR\t" + numero +
               "\t28001\tMADRID\tMADRID";
    };
    // The names arrive as single Windows-1252 bytes. The expected rows show them uppercased,
    // without accents or parentheses, and the holder without its asterisks. The line with an empty
    // code is neither stored nor counted as rejected.
    empresa.Escribir("XSUBCTAS.TXT", {linea("430000001",
                                            "Librer\xED"
                                            "a (Almac\xE9"
                                            "n)",
                                            "B1234567", "-150,1234",
                                            "CA\xA5"
                                            "ADA *S.L.*",
                                            "12"),
                                      linea("570000001", "Caja", "", "25", "", "0"),
                                      linea("", "SIN CODIGO", "", "", "", "")});
    auto r = Importar(FicheroLedra7::CtasAux);
    EXPECT_EQ(r.Rechazados, 0) << empresa.LeerLog("XSUBCTAS.log");
    // The expected rows show the sign choosing the column. A negative -20 in field 8 lands as 20
    // on the credit side, and -150,1234 becomes 150.123 credit. A positive 25 stays on the debit
    // side, and 1000,0004 is kept as 1000.
    EXPECT_EQ(empresa.Filas("SELECT CODIGO_CTA, NOMBRE_CTA, INICIALDEBE_CTA, INICIALHABER_CTA, "
                            "CIERREDEBE_CTA, CIERREHABER_CTA, SALDONMENOS1DEBE_CTA, "
                            "SALDONMENOS1HABER_CTA FROM CUENTASAUXILIARES ORDER BY 1"),
              (std::vector<std::vector<std::string>>{
                  {"430000001", "LIBRERIA ALMACEN", "10.5", "0", "1000", "20", "0", "150.123"},
                  {"570000001", "CAJA", "10.5", "0", "1000", "20", "25", "0"}}));
    // Only 430000001 gets a holder row, since 570000001 has no holder or NIF. The street kind
    // "CALLE" is stored as "CA".
    EXPECT_EQ(
        empresa.Filas("SELECT NIF_DAT, NOMBRE_DAT, DOMICILIO_SG_DAT, DOMICILIO_NUMERO_DAT, "
                      "CODIGOPOSTAL_DAT FROM DATOSAUXILIARES"),
        (std::vector<std::vector<std::string>>{{"B1234567", "CAÑADA S.L.", "CA", "12", "28001"}}));

    // A second import updates the holder and blanks what the file does not
    // carry (telephone, country); it adds no row.
    empresa.Ejecutar("UPDATE DATOSAUXILIARES SET TELEFONO1_DAT = '911234567'");
    // The same file again, after a telephone was set by hand outside the import.
    Importar(FicheroLedra7::CtasAux);
    EXPECT_EQ(empresa.Valor("SELECT COUNT(*) FROM CUENTASAUXILIARES"), 2);
    // The holder row is rewritten from the file, so the telephone the file lacks goes back to
    // null.
    EXPECT_EQ(empresa.Valor("SELECT COUNT(*) FROM DATOSAUXILIARES WHERE TELEFONO1_DAT IS NULL"), 1);
}

// An opening amount that is not a number is left out of the account, which
// goes in with its holder, and the log says which field; a line without its
// empty last field (20 fields) is read as if it were there.
TEST_F(Maestros, AnAmountThatIsNotANumberIsLeftOutAndAShortLineIsRead) {
    auto linea = [](std::vector<std::string> campos) {
        std::string l;
        for (std::size_t i = 0; i < campos.size(); ++i)
            l += (i ? "\t" : "") + campos[i];
        return l;
    };
    // Index 5 is field 6 of the line. "12,5X" makes only that credit amount drop (read back as 0
    // through COALESCE), while the account and its holder still go in.
    const std::vector<std::string> cinco{"430000005", "CLIENTE CINCO",
                                         "B5",        "",
                                         "10",        "12,5X",
                                         "",          "",
                                         "",          "",
                                         "",          "",
                                         "",          "",
                                         "CINCO SL",  "CL",
                                         "MAYOR",     "1",
                                         "28001",     "MADRID",
                                         "MADRID"};
    std::vector<std::string> seis = cinco;
    seis[0] = "430000006";
    seis[1] = "CLIENTE SEIS";
    seis[5] = "3";
    seis[14] = "SEIS SL";
    // Twenty fields and no trailing TAB: the province is read as empty instead of rejecting the
    // line.
    seis.pop_back();  // no province, and no TAB for it
    empresa.Escribir("XSUBCTAS.TXT", {linea(cinco), linea(seis)});
    auto r = Importar(FicheroLedra7::CtasAux);
    EXPECT_EQ(r.Importados, 2);
    EXPECT_EQ(r.Rechazados, 0);
    // The single warning is the bad amount of 430000005; 430000006 carries a valid 3.
    EXPECT_EQ(r.Avisos, 1);
    EXPECT_EQ(empresa.Filas("SELECT CODIGO_CTA, INICIALDEBE_CTA, COALESCE(INICIALHABER_CTA, 0), "
                            "D.NOMBRE_DAT, COALESCE(D.PROVINCIA_DAT, '') FROM CUENTASAUXILIARES "
                            "JOIN DATOSAUXILIARES D ON D.ID_CUENTASAUXILIARES_DAT = "
                            "IDCUENTASAUXILIARES_CTA ORDER BY 1"),
              (Filas{{"430000005", "10", "0", "CINCO SL", "MADRID"},
                     {"430000006", "10", "3", "SEIS SL", ""}}));
    const std::string log = empresa.LeerLog("XSUBCTAS.log");
    EXPECT_NE(log.find("Codigo: 430000005 / Nombre: CLIENTE CINCO / Aviso: el campo 6 "
                       "(\"12,5X\") no es un número: la cuenta se importa sin ese importe / "
                       "XSUBCTAS.TXT, línea 1"),
              std::string::npos)
        << log;
}

TEST_F(Maestros, CodeAndNameTablesMatchByTheExactCode) {
    empresa.Escribir("XCONCEPT.TXT", {"01\tFACTURA", "1\tOTRO"});
    empresa.Escribir("XTIPODIA.TXT", {"99\tREGULARIZACION", "9\tNUEVE", "099\tCERO NUEVE"});
    empresa.Escribir("XTIPOCAR.TXT", {"L\tLETRAS"});
    // Importing twice checks that the second pass matches by code and adds no rows.
    for (int vez = 0; vez < 2; ++vez) {
        Importar(FicheroLedra7::Conceptos);
        Importar(FicheroLedra7::TiposDiario);
        Importar(FicheroLedra7::TiposCartera);
    }
    // Codes are compared as exact text, so "01" and "1" stay two rows, and so do "99", "9" and
    // "099".
    EXPECT_EQ(empresa.Filas("SELECT CODIGO_CON, NOMBRE_CON FROM CONCEPTOS ORDER BY 1"),
              (std::vector<std::vector<std::string>>{{"01", "FACTURA"}, {"1", "OTRO"}}));
    EXPECT_EQ(empresa.Filas("SELECT CODIGO_TDIA, TIPODIARIO_TDIA FROM TIPODIARIO WHERE "
                            "CODIGO_TDIA IN ('99', '9', '099') ORDER BY 1"),
              (std::vector<std::vector<std::string>>{{"099", "0"}, {"9", "0"}, {"99", "9"}}));
    EXPECT_EQ(empresa.Valor("SELECT COUNT(*) FROM TIPOCARTERA WHERE CODIGO_TCAR = 'L'"), 1);
}

TEST_F(Maestros, VatTypesAreTheirSixValuesAndGetTheNextCodeOfTheirKind) {
    // With the table empty, codes start fresh for each kind. These go in as plain "1", whereas the
    // VAT-book import creates its first type as "01".
    empresa.Ejecutar("DELETE FROM TABLAIVA");
    empresa.Escribir("XTIPOIVA.TXT",
                     {"IVA 21\tR\t21\t5,2\t477\t477001\t1\tN",
                      "IVA 21 B\tR\t21\t5,2\t477\t477001\t1\tN", "IVA 10\tS\t10\t0\t472\t\t\tS"});
    for (int vez = 0; vez < 2; ++vez)
        Importar(FicheroLedra7::TiposIva);
    // R receives codes 1 and 2 and S its own 1, so numbering runs per kind. The surcharge flag
    // follows the surcharge: 5,2 gives 1, 0 gives 0.
    EXPECT_EQ(empresa.Filas("SELECT SOPOR_REPER_IVA, CODIGO_IVA, NOMBRE_IVA, DEDUCIBLESN_IVA, "
                            "CLASEIVA_IVA, RECARGOSN_IVA, OPERACIONIVA_IVA FROM TABLAIVA "
                            "ORDER BY 1, 2"),
              (std::vector<std::vector<std::string>>{{"R", "1", "IVA 21", "1", "1", "1", "N"},
                                                     {"R", "2", "IVA 21 B", "1", "1", "1", "N"},
                                                     {"S", "1", "IVA 10", "1", "1", "0", "N"}}));
}

TEST_F(Maestros, ARecordThatCannotBeWrittenIsLoggedWithItsTextsAndTheRestGoesIn) {
    // A ledger code longer than the column and a line with a field too many.
    empresa.Escribir("XCTASMAY.TXT", {"4391\tCLIENTES", "4300000\tDEMASIADO LARGO",
                                      "4392\tEFECTOS\tSOBRA", "4393\tCAJA", "4394\tMAL\x81"});
    // Two "true" answers are queued for the rejection dialog.
    ui.responder(true).responder(true);
    auto r = Importar(FicheroLedra7::CtasMayor);
    EXPECT_EQ(r.Importados, 2);
    EXPECT_EQ(r.Rechazados, 3);
    auto avisos = ui.notificaciones("AvisoRegistroRechazado");
    ASSERT_EQ(avisos.size(), 3u);
    EXPECT_EQ(avisos[0].titulo, "Error en el traspaso");
    EXPECT_EQ(avisos[0].texto, "Cuentas de Mayor: Codigo = 4300000 / Nombre = DEMASIADO LARGO");
    std::string log = empresa.LeerLog("XCTASMAY.log");
    EXPECT_NE(log.find("Error en el traspaso de Cuentas de Mayor. Codigo: 4300000 / Nombre: "
                       "DEMASIADO LARGO / Motivo: "),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("XCTASMAY.TXT, línea 2\n"), std::string::npos) << log;
    EXPECT_NE(log.find("La línea tiene 3 campos y el fichero sólo tiene 2 / XCTASMAY.TXT, "
                       "línea 3\n"),
              std::string::npos)
        << log;
    // A byte that is no character: the line is told by file and number.
    EXPECT_NE(log.find("Error en la lectura de XCTASMAY.TXT / Motivo: El carácter 9 de la línea "
                       "(byte 129) no es un carácter de Windows-1252 / XCTASMAY.TXT, línea 5\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(empresa.Valor("SELECT COUNT(*) FROM CUENTASMAYOR WHERE CODIGO_MAY STARTING "
                            "WITH '439'"),
              2);
}

// An export saved as UTF-8 by a text editor is read as UTF-8, not as
// Windows-1252 mojibake ("TesorerÃ­a"); a character of it that no database
// text can hold makes its line a bad record.
TEST_F(Maestros, AnExportSavedAsUtf8IsReadAsUtf8) {
    // The leading byte-order mark makes the importer read the file as UTF-8.
    empresa.Escribir("XCTASMAY.TXT",
                     {"\xEF\xBB\xBF"
                      "4395\tTesorería",
                      "4396\tNómina", "4397\tNúñez", "4398\tIDA → VUELTA", "4399\tPAGO EN €"});
    ui.responder(true);
    auto r = Importar(FicheroLedra7::CtasMayor);
    EXPECT_EQ(r.Importados, 4);
    EXPECT_EQ(r.Rechazados, 1);
    EXPECT_EQ(empresa.Filas("SELECT CODIGO_MAY, NOMBRE_MAY, OCTET_LENGTH(NOMBRE_MAY) FROM "
                            "CUENTASMAYOR WHERE CODIGO_MAY IN ('4395', '4396', '4397', '4399') "
                            "ORDER BY 1"),
              (std::vector<std::vector<std::string>>{{"4395", "Tesorería", "9"},
                                                     {"4396", "Nómina", "6"},
                                                     {"4397", "Núñez", "5"},
                                                     {"4399", "PAGO EN €", "9"}}));
    const std::string log = empresa.LeerLog("XCTASMAY.log");
    // The log names the offending character with its Unicode code point.
    EXPECT_NE(log.find("«→», U+2192"), std::string::npos) << log;
    EXPECT_NE(log.find("XCTASMAY.TXT, línea 4\n"), std::string::npos) << log;
    EXPECT_EQ(empresa.Valor("SELECT COUNT(*) FROM CUENTASMAYOR WHERE CODIGO_MAY = '4398'"), 0);
}

TEST_F(Maestros, TheRejectionDialogCanLogTheRestOfTheFileWithoutAsking) {
    std::vector<std::string> lineas;
    // Fifty codes, all too long for the column, so every line is rejected.
    for (int i = 0; i < 50; ++i)
        lineas.push_back("4300000" + std::to_string(i) + "\tDEMASIADO LARGO");
    empresa.Escribir("XCTASMAY.TXT", lineas);
    ui.setEstricto(true);
    // Answer 3 logs every later rejection without asking, so the dialog appears only once for
    // fifty rejected lines.
    ui.responder(3);
    auto r = Importar(FicheroLedra7::CtasMayor);
    EXPECT_EQ(r.Rechazados, 50);
    EXPECT_EQ(ui.notificaciones("AvisoRegistroRechazado").size(), 1u);

    // Cancelar ends the file: the record is logged, nothing after it read.
    ui.olvidar();
    // "false" is Cancelar: the first rejected line is logged, reading stops there, and the result
    // is marked as stopped after one line.
    ui.responder(false);
    r = Importar(FicheroLedra7::CtasMayor);
    EXPECT_TRUE(r.Detenido);
    EXPECT_EQ(r.Leidos, 1);
    EXPECT_NE(empresa.LeerLog("XCTASMAY.log").find("detenida por el usuario en la línea 1"),
              std::string::npos);
}
