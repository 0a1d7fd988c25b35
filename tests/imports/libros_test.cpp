// The VAT-book and portfolio importers on small exports: links to the
// journal, bases and due dates, created master rows, rejected records, and
// importing again.
#include <gtest/gtest.h>

#include "ayudas_importacion.h"
#include "components/avance_proceso.h"

using namespace ledra;
using namespace ledra::test;

namespace {

using Filas = std::vector<std::vector<std::string>>;

std::string unir(const std::vector<std::string>& campos) {
    std::string l;
    for (std::size_t i = 0; i < campos.size(); ++i)
        l += (i ? "\t" : "") + campos[i];
    return l;
}

// A VAT record of "XIVA.TXT": series, kind, key, account, then up to three
// bases of class, operation, deductible, VAT %, surcharge %, base, VAT and
// surcharge.
std::string registroIva(const std::string& serie, const std::string& sr, const std::string& clave,
                        const std::string& cuenta,
                        const std::vector<std::vector<std::string>>& bases) {
    std::vector<std::string> c{serie,      sr,  clave, clave, "A", "F-" + clave,
                               "15/01/24", "0", "1",   "1",   "",  cuenta};
    for (std::size_t k = 0; k < 3; ++k) {
        if (k < bases.size())
            c.insert(c.end(), bases[k].begin(), bases[k].end());
        else
            c.insert(c.end(), {"", "", "", "0", "0", "0", "0", "0"});
    }
    c.push_back("0");
    return unir(c);
}

// A due date of "XCARTERA.TXT".
std::string vencimiento(const std::string& clave, const std::string& cuenta,
                        const std::string& numero, const std::string& fechaVto,
                        const std::string& importeFactura, const std::string& importe,
                        const std::string& estado, const std::string& tipo = "L") {
    return unir({"0", "C", clave, tipo, numero, "15/01/2024", importeFactura, cuenta, fechaVto,
                 importe, estado, "0", "02", " FRA " + clave, "COBRO", "572000001", "0", "0", "0"});
}

class Libros : public ::testing::Test {
  protected:
    ResultadoFichero Importar(FicheroLedra7 f) {
        auto d = empresa.Importacion(ui);
        d->PreguntarRechazos = false;
        AvanceNulo avance;
        return d->ImportarFichero(f, avance);
    }
    // Three invoices (VAT keys 1 to 3, the first two also in the portfolio
    // with key 1 and 2) on the holder's account 430000001.
    void EscribirDiario() {
        std::vector<std::string> lineas;
        for (int n = 1; n <= 3; ++n) {
            Apunte a;
            a.numero = std::to_string(n);
            a.linea = "1";
            a.sr = "R";
            a.claveIva = std::to_string(n);
            a.claveCartera = n <= 2 ? std::to_string(n) : "999999";
            a.tipoCartera = n <= 2 ? "C" : "";
            a.importe = "121";
            Apunte b = a;
            b.linea = "2";
            b.cuenta = "700000000";
            b.lado = "H";
            b.claveCartera = "0";
            b.tipoCartera = "";
            lineas.push_back(a.Linea());
            lineas.push_back(b.Linea());
        }
        empresa.Escribir("XDIARIO.TXT", lineas);
    }
    void SetUp() override {
        empresa.Ejecutar(
            "INSERT INTO CUENTASAUXILIARES (IDCUENTASAUXILIARES_CTA, CODIGO_CTA, NOMBRE_CTA, "
            "RECARGOSN_CTA) VALUES (GEN_ID(GENIDCUENTASAUXILIARES, 1), '430000001', "
            "'CLIENTE UNO', 1)");
        empresa.Ejecutar(
            "INSERT INTO DATOSAUXILIARES (IDDATOSAUXILIARES_DAT, ID_CUENTASAUXILIARES_DAT, "
            "NIF_DAT, NOMBRE_DAT, POBLACION_DAT) SELECT GEN_ID(GENIDDATOSAUXILIARES, 1), "
            "IDCUENTASAUXILIARES_CTA, 'B12345678', 'CLIENTE UNO S.L.', 'MADRID' FROM "
            "CUENTASAUXILIARES WHERE CODIGO_CTA = '430000001'");
        // An existing output type of 21 % whose deductible flag is 0.
        empresa.Ejecutar(
            "INSERT INTO TABLAIVA (IDTABLAIVA_IVA, CODIGO_IVA, SOPOR_REPER_IVA, CLASEIVA_IVA, "
            "OPERACIONIVA_IVA, DEDUCIBLESN_IVA, PORCENTAJEIVA_IVA, PORCENTAJERECARGO_IVA, "
            "CUENTAIVA_IVA, NOMBRE_IVA) VALUES (GEN_ID(GENIDTABLAIVA, 1), '1', 'R', 1, 'N', 0, "
            "21, 0, '477000000', 'IVA 21')");
        EscribirDiario();
        ASSERT_EQ(Importar(FicheroLedra7::Diario).Importados, 6);
    }
    EmpresaPrueba empresa;
    InteraccionGuion ui;
};

const std::vector<std::string> kBase21 = {"1", "N", "1", "21", "0", "100", "21", "0"};
const std::vector<std::string> kBase7 = {"1", "N", "1", "7", "0", "50,5", "3,535", "0"};

}  // namespace

TEST_F(Libros, VatRecordsAreTiedToTheirJournalLinesWithTheirBases) {
    empresa.Escribir(
        "XIVA.TXT",
        {registroIva("0", "R", "1", "430000001", {kBase21}),
         registroIva("0", "R", "2", "430000001", {kBase21, kBase7}),
         // An account that does not exist, and three bases.
         registroIva("0", "R", "3", "430000099",
                     {kBase21, kBase7, {"", "N", "1", "4", "0,5", "10", "0,4", "0,05"}}),
         // Its journal line is not in the journal: stored without it, with
         // its account, and a note in the log.
         registroIva("0", "R", "9", "430000077", {kBase21})});
    auto r = Importar(FicheroLedra7::LibroIva);
    EXPECT_EQ(r.Importados, 4);
    EXPECT_EQ(r.Rechazados, 0);
    EXPECT_EQ(r.Avisos, 1);
    const std::string log = empresa.LeerLog("XIVA.log");
    EXPECT_NE(log.find("Error en el traspaso del Libro del Iva. TipoIva: 0/Soportado o "
                       "Repercutido: R/Orden definitivo :9/Serie :A/Numero :F-9/Fecha "
                       ":15/01/2024/Cuenta :430000077/Contrapartida : Probablemente sus bases "
                       "tambien sean incorrectas / Aviso: no se encuentra el apunte del diario "
                       "de este registro (serie 0, R, clave 9): se guarda sin apunte"),
              std::string::npos)
        << log;
    EXPECT_EQ(empresa.Valor("SELECT COUNT(*) FROM CUENTASAUXILIARES WHERE CODIGO_CTA = "
                            "'430000077'"),
              1);
    EXPECT_EQ(empresa.Filas("SELECT CONTADOR_LIVA, SUMBASEIMPONIBLE_LIVA FROM LIBROIVA WHERE "
                            "ID_DIARIO_LIVA IS NULL"),
              (Filas{{"9", "100"}}));

    // Each record on the first line of its entry, with the holder's data and
    // the sums the bases give.
    EXPECT_EQ(empresa.Filas("SELECT L.CONTADOR_LIVA, D.NUMASIENTOREORDENADO_DIA, D.LINEA_DIA, "
                            "L.NOMBRECUENTA_LIVA, L.NOMBRE_LIVA, L.NIF_LIVA, L.RECARGOSN_LIVA, "
                            "L.SUMBASEIMPONIBLE_LIVA, L.SUMIMPORTEIVA_LIVA, "
                            "L.SUMIMPORTERECARGO_LIVA FROM LIBROIVA L JOIN DIARIO D ON "
                            "D.IDDIARIO_DIA = L.ID_DIARIO_LIVA ORDER BY 1"),
              (Filas{{"1", "1", "1", "CLIENTE UNO", "CLIENTE UNO S.L.", "B12345678", "1", "100",
                      "21", "0"},
                     {"2", "2", "1", "CLIENTE UNO", "CLIENTE UNO S.L.", "B12345678", "1", "150.5",
                      "24.535", "0"},
                     {"3", "3", "1", "430000099", "CUENTA CREADA DESDE EL TRASPASO DE LEDRA7",
                      "<null>", "0", "160.5", "24.935", "0.05"}}));
    // The output type of 21 % is used whatever its deductible flag; the
    // unknown 7 % is created once and reused, coded after the highest code;
    // the next new one follows it.
    EXPECT_EQ(empresa.Filas("SELECT L.CONTADOR_LIVA, B.LINEA_BIVA, T.CODIGO_IVA, "
                            "B.PORCENTAJEIVA_BIVA, B.CLASEIVA_BIVA, B.CUENTAIVABASE_BIVA "
                            "FROM BASESLIBROIVA B JOIN LIBROIVA L ON L.IDLIBROIVA_LIVA = "
                            "B.ID_LIBROIVA_BIVA JOIN TABLAIVA T ON T.IDTABLAIVA_IVA = "
                            "B.ID_TABLAIVA_BIVA ORDER BY 1, 2"),
              (Filas{{"1", "1", "1", "21", "1", "477000000"},
                     {"2", "1", "1", "21", "1", "477000000"},
                     {"2", "2", "2", "7", "1", "<null>"},
                     {"3", "1", "1", "21", "1", "477000000"},
                     {"3", "2", "2", "7", "1", "<null>"},
                     {"3", "3", "3", "4", "1", "<null>"},
                     {"9", "1", "1", "21", "1", "477000000"}}));
    EXPECT_EQ(empresa.Filas("SELECT NOMBRE_IVA, RECARGOSN_IVA FROM TABLAIVA WHERE CODIGO_IVA = "
                            "'3'"),
              (Filas{{"Tipo de Iva creado durante el traspaso de Ledra7", "1"}}));
    EXPECT_EQ(empresa.Filas("SELECT NUMHOJA0_S_EMP, NUMHOJA0_R_EMP FROM EMPRESAS"),
              (Filas{{"<null>", "9"}}));

    // Again, with record 1 now of two bases: updated in place, bases
    // rewritten, nothing duplicated; record 9, still without its line, is
    // found by its own values.
    const auto antes = empresa.Valor("SELECT MAX(IDLIBROIVA_LIVA) FROM LIBROIVA");
    empresa.Escribir("XIVA.TXT", {registroIva("0", "R", "1", "430000001", {kBase21, kBase7}),
                                  registroIva("0", "R", "2", "430000001", {kBase21, kBase7}),
                                  registroIva("0", "R", "9", "430000077", {kBase21})});
    EXPECT_EQ(Importar(FicheroLedra7::LibroIva).Importados, 3);
    EXPECT_EQ(empresa.Valor("SELECT MAX(IDLIBROIVA_LIVA) FROM LIBROIVA"), antes);
    EXPECT_EQ(empresa.Valor("SELECT COUNT(*) FROM LIBROIVA"), 4);
    EXPECT_EQ(empresa.Filas("SELECT COUNT(*), SUM(SUMBASEIMPONIBLE_LIVA) FROM LIBROIVA WHERE "
                            "CONTADOR_LIVA = 1"),
              (Filas{{"1", "150.5"}}));
    EXPECT_EQ(empresa.Valor("SELECT COUNT(*) FROM TABLAIVA"), 3);
}

TEST_F(Libros, TheFirstTypeOfAKindIsCode01AndTheNextFollowsIt) {
    empresa.Ejecutar("DELETE FROM TABLAIVA");
    empresa.Escribir("XIVA.TXT", {registroIva("0", "R", "1", "430000001", {kBase7}),
                                  registroIva("0", "R", "2", "430000001", {kBase21})});
    EXPECT_EQ(Importar(FicheroLedra7::LibroIva).Importados, 2);
    EXPECT_EQ(empresa.Filas("SELECT CODIGO_IVA, PORCENTAJEIVA_IVA FROM TABLAIVA ORDER BY 1"),
              (Filas{{"01", "7"}, {"2", "21"}}));
}

TEST_F(Libros, AnEmptyBaseIsLeftOutWithANoteAndABadNumberRejectsTheWholeRecord) {
    // An empty taxable base in the second base: the record stays with its
    // first base, and the log says which base was empty.
    auto vacia = registroIva("0", "R", "1", "430000055", {kBase7, kBase21});
    vacia.replace(vacia.find("\t100\t21\t"), 8, "\t\t21\t");
    // A taxable base that is not a number, after the first base created a
    // type and the record its account: nothing of it stays.
    auto mala = registroIva("0", "R", "3", "430000066",
                            {{"1", "N", "1", "4", "0", "10", "0,4", "0"}, kBase21});
    mala.replace(mala.find("\t100\t21\t"), 8, "\t1O0\t21\t");
    empresa.Escribir("XIVA.TXT", {vacia, registroIva("0", "R", "2", "430000001", {kBase21}), mala});
    auto r = Importar(FicheroLedra7::LibroIva);
    EXPECT_EQ(r.Importados, 2);
    EXPECT_EQ(r.Rechazados, 1);
    EXPECT_EQ(r.Avisos, 1);
    const std::string log = empresa.LeerLog("XIVA.log");
    EXPECT_NE(log.find("Aviso: la base 2 (campo 26) está vacía"), std::string::npos) << log;
    EXPECT_NE(log.find("(\"1O0\") no es un número"), std::string::npos) << log;
    EXPECT_EQ(empresa.Filas("SELECT L.CONTADOR_LIVA, B.LINEA_BIVA, B.BASEIMPONIBLE_BIVA FROM "
                            "LIBROIVA L JOIN BASESLIBROIVA B ON B.ID_LIBROIVA_BIVA = "
                            "L.IDLIBROIVA_LIVA ORDER BY 1, 2"),
              (Filas{{"1", "1", "50.5"}, {"2", "1", "100"}}));
    EXPECT_EQ(empresa.Valor("SELECT COUNT(*) FROM CUENTASAUXILIARES WHERE CODIGO_CTA = "
                            "'430000066'"),
              0);
    EXPECT_EQ(empresa.Valor("SELECT COUNT(*) FROM TABLAIVA WHERE PORCENTAJEIVA_IVA = 4"), 0);
}

TEST_F(Libros, DueDatesMakeDocumentsTiedToTheJournalAndImportingAgainDuplicatesNothing) {
    empresa.Escribir("XCARTERA.TXT",
                     {// Key 1: three due dates, the first settled; an unknown type "Q".
                      vencimiento("1", "430000001", "1", "15/02/2024", "121", "40,33", "P", "Q"),
                      vencimiento("1", "430000001", "2", "15/03/2024", "121", "40,33", "", "Q"),
                      vencimiento("1", "430000001", "3", "15/04/2024", "121", "40,34", "P"),
                      // Key 2: one due date, empty state.
                      vencimiento("2", "430000001", "1", "15/02/2024", "121", "121", ""),
                      // Key 2 again on another account: another document, and one the
                      // journal does not know.
                      vencimiento("2", "430000002", "1", "  /  /", "50", "50", "")});
    auto r = Importar(FicheroLedra7::Cartera);
    EXPECT_EQ(r.Importados, 5) << empresa.LeerLog("XCARTERA.log");
    const char* documentos =
        "SELECT C.NUMEROVTO_CAR, C.CUENTA_CAR, C.IMPORTEFACTURA_CAR, D.NUMASIENTOREORDENADO_DIA, "
        "D.LINEA_DIA, (SELECT COUNT(*) FROM VTOSCARTERA V WHERE V.ID_CARTERA_VTO = "
        "C.IDCARTERA_CAR), (SELECT SUM(V.IMPORTEVTO_VTO) FROM VTOSCARTERA V WHERE "
        "V.ID_CARTERA_VTO = C.IDCARTERA_CAR) FROM CARTERA C LEFT JOIN DIARIO D ON "
        "D.IDDIARIO_DIA = C.ID_DIARIO_CAR ORDER BY 1, 2";
    const Filas esperados{{"1", "430000001", "121", "1", "1", "3", "121"},
                          {"2", "430000001", "121", "2", "1", "1", "121"},
                          {"2", "430000002", "50", "<null>", "<null>", "1", "50"}};
    EXPECT_EQ(empresa.Filas(documentos), esperados);
    const char* vencimientos =
        "SELECT C.NUMEROVTO_CAR, V.PAGARENUMERO_VTO, V.FECHAVTO_VTO, V.ESTADO_VTO, "
        "T.CODIGO_TCAR, V.CONCEPTODESCRIPCION_VTO, IIF(V.ID_DIARIO_VTO IS NULL, 0, 1) FROM "
        "VTOSCARTERA V JOIN CARTERA C ON C.IDCARTERA_CAR = V.ID_CARTERA_VTO JOIN TIPOCARTERA T "
        "ON T.IDTIPOCARTERA_TCAR = V.ID_TIPOCARTERA_VTO ORDER BY C.IDCARTERA_CAR, "
        "V.PAGARENUMERO_VTO";
    const Filas esperadosVtos{{"1", "1", "15/02/2024", "P", "Q", "COBRO FRA 1", "1"},
                              {"1", "2", "15/03/2024", "I", "Q", "COBRO FRA 1", "0"},
                              {"1", "3", "15/04/2024", "P", "L", "COBRO FRA 1", "0"},
                              {"2", "1", "15/02/2024", "I", "L", "COBRO FRA 2", "1"},
                              {"2", "1", "<null>", "I", "L", "COBRO FRA 2", "0"}};
    EXPECT_EQ(empresa.Filas(vencimientos), esperadosVtos);
    // The types are created once; the conversion rows know their documents,
    // and the unknown document has a row of its own.
    EXPECT_EQ(empresa.Filas("SELECT CODIGO_TCAR, NOMBRE_TCAR FROM TIPOCARTERA ORDER BY 1"),
              (Filas{{"L", "Tipo de Cartera creado en el traspaso de Ledra7"},
                     {"Q", "Tipo de Cartera creado en el traspaso de Ledra7"}}));
    EXPECT_EQ(empresa.Valor("SELECT COUNT(*) FROM CONVERSIONL7 WHERE IDCARTERA_CON IS NOT NULL"),
              3);
    EXPECT_EQ(empresa.Valor("SELECT COUNT(*) FROM CONVERSIONL7"), 7);

    // The same file again, then the journal again (which empties the
    // conversion table) and the file once more: the same documents.
    const auto ultimo = empresa.Valor("SELECT MAX(IDCARTERA_CAR) FROM CARTERA");
    EXPECT_EQ(Importar(FicheroLedra7::Cartera).Importados, 5);
    EXPECT_EQ(Importar(FicheroLedra7::Diario).Importados, 6);
    EXPECT_EQ(Importar(FicheroLedra7::Cartera).Importados, 5);
    EXPECT_EQ(empresa.Filas(documentos), esperados);
    EXPECT_EQ(empresa.Filas(vencimientos), esperadosVtos);
    EXPECT_EQ(empresa.Valor("SELECT MAX(IDCARTERA_CAR) FROM CARTERA"), ultimo);
    EXPECT_EQ(empresa.Valor("SELECT COUNT(*) FROM TIPOCARTERA"), 2);
}

TEST_F(Libros, ADueDateThatCannotBeReadRejectsItAloneAndItsDocumentStillOpens) {
    empresa.Escribir("XCARTERA.TXT",
                     {vencimiento("1", "430000001", "1", "15/02/2024", "121", "6O,5", "P"),
                      vencimiento("1", "430000001", "2", "15/03/2024", "121", "60,5", "")});
    auto r = Importar(FicheroLedra7::Cartera);
    EXPECT_EQ(r.Rechazados, 1);
    const std::string log = empresa.LeerLog("XCARTERA.log");
    EXPECT_NE(log.find("Error en el traspaso de la Cartera. Tipo Cartera: 0/Clase Cartera : "
                       "C/Fecha Emision :15/01/2024/Importe Factura :121.00/Numero de Vtos :1"),
              std::string::npos)
        << log;
    // The second due date opens the document the first could not.
    EXPECT_EQ(empresa.Filas("SELECT C.NUMEROVTO_CAR, V.PAGARENUMERO_VTO, "
                            "IIF(C.ID_DIARIO_CAR IS NULL, 0, 1) FROM VTOSCARTERA V JOIN CARTERA C "
                            "ON C.IDCARTERA_CAR = V.ID_CARTERA_VTO"),
              (Filas{{"1", "2", "1"}}));
}

namespace {

// Stops once the import has looked this many times whether to stop.
class AvanceQueSeDetiene final : public AvanceProceso {
  public:
    explicit AvanceQueSeDetiene(int consultas) : restantes_(consultas) {}
    void iniciar(const std::string&, int) override {}
    void paso() override {}
    void texto(const std::string&) override {}
    bool cancelado() const override { return --restantes_ < 0; }

  private:
    mutable int restantes_;
};

}  // namespace

TEST_F(Libros, AStopInTheMiddleOfADocumentIsCompletedByImportingAgain) {
    empresa.Escribir("XIVA.TXT", {registroIva("0", "R", "1", "430000001", {kBase21}),
                                  registroIva("0", "R", "2", "430000001", {kBase21}),
                                  registroIva("0", "R", "3", "430000001", {kBase21})});
    empresa.Escribir("XCARTERA.TXT",
                     {vencimiento("1", "430000001", "1", "15/02/2024", "121", "40", "P"),
                      vencimiento("1", "430000001", "2", "15/03/2024", "121", "40", ""),
                      vencimiento("1", "430000001", "3", "15/04/2024", "121", "41", ""),
                      vencimiento("2", "430000001", "1", "15/02/2024", "121", "121", "")});
    for (FicheroLedra7 f : {FicheroLedra7::LibroIva, FicheroLedra7::Cartera}) {
        auto d = empresa.Importacion(ui);
        AvanceQueSeDetiene avance(2);
        auto r = d->ImportarFichero(f, avance);
        EXPECT_TRUE(r.Detenido);
        EXPECT_EQ(r.Importados, 2);
    }
    // What was read before the stop is there: two records, and the first
    // document with two of its three due dates.
    EXPECT_EQ(empresa.Valor("SELECT COUNT(*) FROM LIBROIVA"), 2);
    EXPECT_EQ(empresa.Valor("SELECT COUNT(*) FROM VTOSCARTERA"), 2);

    EXPECT_EQ(Importar(FicheroLedra7::LibroIva).Importados, 3);
    EXPECT_EQ(Importar(FicheroLedra7::Cartera).Importados, 4);
    EXPECT_EQ(empresa.Filas("SELECT CONTADOR_LIVA, COUNT(*) FROM LIBROIVA GROUP BY 1 ORDER BY 1"),
              (Filas{{"1", "1"}, {"2", "1"}, {"3", "1"}}));
    EXPECT_EQ(empresa.Filas("SELECT C.NUMEROVTO_CAR, COUNT(*), SUM(V.IMPORTEVTO_VTO) FROM "
                            "CARTERA C JOIN VTOSCARTERA V ON V.ID_CARTERA_VTO = C.IDCARTERA_CAR "
                            "GROUP BY 1 ORDER BY 1"),
              (Filas{{"1", "3", "121"}, {"2", "1", "121"}}));
}
