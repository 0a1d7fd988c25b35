// The journal importer: numbers, links, conversion table, created master
// rows, counters, renumbering, and the realistic total import.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <random>

#include "ayudas_importacion.h"
#include "components/avance_proceso.h"

using namespace ledra;
using namespace ledra::test;

namespace {

using Filas = std::vector<std::vector<std::string>>;

class Diario : public ::testing::Test {
  protected:
    ResultadoFichero Importar() {
        auto d = empresa.Importacion(ui);
        AvanceNulo avance;
        return d->ImportarFichero(FicheroLedra7::Diario, avance);
    }
    void EscribirDiario(const std::vector<Apunte>& apuntes) {
        std::vector<std::string> lineas;
        for (const auto& a : apuntes)
            lineas.push_back(a.Linea());
        empresa.Escribir("XDIARIO.TXT", lineas);
    }
    EmpresaPrueba empresa;
    InteraccionGuion ui;
};

Apunte apunte(std::string serie, std::string numero, std::string linea, std::string cuenta,
              std::string lado, std::string importe) {
    Apunte a;
    a.serie = serie;
    a.numero = numero;
    a.linea = linea;
    a.cuenta = cuenta;
    a.lado = lado;
    a.importe = importe;
    return a;
}

}  // namespace

TEST_F(Diario, AnEmptyJournalKeepsThePredecessorsNumbersAndFillsTheConversionTable) {
    Apunte a1 = apunte("0", "7", "1", "430000001", "D", "121,005");
    a1.claveIva = "12";
    a1.claveCartera = "999999";
    a1.sr = "R";
    a1.concepto = "07";
    a1.texto1 = "FRA.";
    a1.texto2 = " N\xBA 3";
    Apunte a2 = apunte("0", "7", "2", "700000000", "H", "100");
    a2.claveIva = "12";
    a2.concepto = "07";
    a2.texto1 = "OTRO NOMBRE";
    Apunte a3 = apunte("0", "7", "3", "477000000", "H", "21,005");
    a3.claveIva = "0";
    a3.claveCartera = "5";
    a3.tipoCartera = "C";
    Apunte b1 = apunte("1", "3", "1", "129000000", "D", "10");
    b1.tipo = "99";
    Apunte b2 = apunte("1", "3", "2", "700000000", "h", "10");
    b2.tipo = "99";
    EscribirDiario({a1, a2, a3, b1, b2});

    auto r = Importar();
    EXPECT_EQ(r.Importados, 5) << empresa.LeerLog("XDIARIO.log");
    EXPECT_TRUE(ui.notificaciones("AvisoError").empty());
    EXPECT_EQ(empresa.Filas(
                  "SELECT TIPOX_DIA, NUMASIENTOORIGINAL_DIA, NUMASIENTOREORDENADO_DIA, LINEA_DIA, "
                  "IMPORTEDEBE_DIA, IMPORTEHABER_DIA, DOCUMENTOENLAZADO_DIA, LINEAIVA_DIA, "
                  "TIPOASIENTO_DIA, CONCEPTONOMBRE_DIA FROM DIARIO ORDER BY IDDIARIO_DIA"),
              (Filas{{"0", "7", "7", "1", "121.005", "0", "I", "1", "0", "FRA. Nº 3"},
                     {"0", "7", "7", "2", "0", "100", "<null>", "1", "0", "OTRO NOMBRE"},
                     {"0", "7", "7", "3", "0", "21.005", "C", "<null>", "0", "FACTURA"},
                     {"1", "3", "3", "1", "10", "0", "<null>", "<null>", "0", "FACTURA"},
                     // "h" is not "H": a debit.
                     {"1", "3", "3", "2", "10", "0", "<null>", "<null>", "9", "FACTURA"}}));
    // One conversion row per line, tied to its journal line.
    EXPECT_EQ(empresa.Filas("SELECT D.LINEA_DIA, C.TIPODIA_CON, C.TIPOIVA_CON, C.CLAVEIVA_CON, "
                            "C.TIPOCARTERA_CON, C.CLAVECARTERA_CON, C.CUENTACARTERA FROM "
                            "CONVERSIONL7 C JOIN DIARIO D ON D.IDDIARIO_DIA = C.IDDIARIO_CON "
                            "ORDER BY C.IDCONVERSIONL7_CON"),
              (Filas{{"1", "0", "R", "12", "<null>", "999999", "430000001"},
                     {"2", "0", "<null>", "12", "<null>", "0", "700000000"},
                     {"3", "0", "<null>", "0", "C", "5", "477000000"},
                     {"1", "1", "<null>", "0", "<null>", "0", "129000000"},
                     {"2", "1", "<null>", "0", "<null>", "0", "700000000"}}));
    // The missing concept is created once with the first line's text; the
    // missing journal type 99 as the regularisation journal.
    EXPECT_EQ(empresa.Filas("SELECT NOMBRE_CON FROM CONCEPTOS WHERE CODIGO_CON = '07'"),
              (Filas{{"FRA."}}));
    EXPECT_EQ(empresa.Filas("SELECT NOMBRE_TDIA, TIPODIARIO_TDIA FROM TIPODIARIO WHERE "
                            "CODIGO_TDIA = '99'"),
              (Filas{{"TIPO DIARIO TRASPASO LEDRA7", "9"}}));
    EXPECT_EQ(empresa.Filas("SELECT NUMAPUNTE0_EMP, NUMAPUNTE1_EMP FROM EMPRESAS"),
              (Filas{{"7", "3"}}));
}

TEST_F(Diario, EntriesAlreadyInTheJournalAreFollowedWhenTheUserAgrees) {
    empresa.Ejecutar(
        "INSERT INTO DIARIO (IDDIARIO_DIA, TIPOX_DIA, NUMASIENTOORIGINAL_DIA, "
        "NUMASIENTOREORDENADO_DIA, LINEA_DIA, CUENTA_DIA, FECHAASIENTO_DIA, IMPORTEDEBE_DIA, "
        "IMPORTEHABER_DIA, TIPOASIENTO_DIA) VALUES (GEN_ID(GENIDDIARIO, 1), 0, 57, 57, 1, "
        "'570000000', '2024-01-01', 5, 0, 0)");
    EscribirDiario({apunte("0", "1", "1", "430000001", "D", "10"),
                    apunte("0", "1", "2", "700000000", "H", "10"),
                    apunte("0", "2", "1", "430000001", "D", "20"),
                    apunte("0", "1", "1", "430000002", "D", "30")});
    ui.responder(true);
    auto r = Importar();
    EXPECT_EQ(r.Importados, 4);
    auto avisos = ui.notificaciones("AvisoError");
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_EQ(avisos[0].texto, "Atención");
    EXPECT_EQ(avisos[0].detalle,
              "Existen asientos en el Diario de la Base de Datos de destino.Se generarán nuevos "
              "numeros de asientos para los asientos traspasados¿Desea continuar?");
    // A new number at every change of the predecessor's number, also when a
    // number comes back.
    EXPECT_EQ(empresa.Filas("SELECT NUMASIENTOORIGINAL_DIA, NUMASIENTOREORDENADO_DIA FROM DIARIO "
                            "WHERE FICHEROTRASPASO_DIA = 'XDIARIO.TXT' ORDER BY IDDIARIO_DIA"),
              (Filas{{"58", "1"}, {"58", "1"}, {"59", "2"}, {"60", "1"}}));
    // The company's counter follows the highest number, the new ones too.
    EXPECT_EQ(empresa.Valor("SELECT NUMAPUNTE0_EMP FROM EMPRESAS"), 60);
}

TEST_F(Diario, RefusingTheRenumberingImportsNothingAndEmptiesTheConversionTable) {
    empresa.Ejecutar(
        "INSERT INTO DIARIO (IDDIARIO_DIA, TIPOX_DIA, NUMASIENTOORIGINAL_DIA, "
        "NUMASIENTOREORDENADO_DIA, LINEA_DIA, CUENTA_DIA, IMPORTEDEBE_DIA, IMPORTEHABER_DIA, "
        "TIPOASIENTO_DIA) VALUES (GEN_ID(GENIDDIARIO, 1), 1, 4, 4, 1, '570000000', 5, 0, 0)");
    empresa.Ejecutar("INSERT INTO CONVERSIONL7 (IDCONVERSIONL7_CON, CLAVEIVA_CON) VALUES (1, 1)");
    EscribirDiario({apunte("0", "1", "1", "430000001", "D", "10")});
    ui.responder(false);
    auto d = empresa.Importacion(ui);
    AvanceNulo avance;
    EXPECT_THROW(d->ImportarDiario(avance), ProcesoAbortado);
    EXPECT_EQ(empresa.Valor("SELECT COUNT(*) FROM DIARIO"), 1);
    EXPECT_EQ(empresa.Valor("SELECT COUNT(*) FROM CONVERSIONL7"), 0);
}

// A line that cannot be imported takes its whole entry with it: the journal
// keeps balanced entries only, and one log line names the field, its value
// and the entry. A line whose bytes cannot be read takes the entry it
// interrupts and the one that begins after it; an entry cut by the end of a
// cut file is not kept.
TEST_F(Diario, ABadLineRejectsItsWholeEntryAndACutFileItsLastEntry) {
    Apunte sinPunteo = apunte("0", "2", "2", "700000000", "H", "10");
    sinPunteo.punteo = "";
    Apunte malImporte = apunte("0", "3", "1", "430000001", "D", "12,5O");
    Apunte malaFecha = apunte("0", "4", "1", "430000001", "D", "1");
    malaFecha.fecha = "31/02/2024";
    Apunte ilegible = apunte("0", "5", "1", "430000001", "D", "1");
    ilegible.texto1 = std::string("PAGO\0", 5);  // a NUL byte: the line cannot be read
    EscribirDiario({apunte("0", "1", "1", "430000001", "D", "10"),
                    apunte("0", "1", "2", "700000000", "H", "10"),
                    apunte("0", "2", "1", "430000001", "D", "10"), sinPunteo, malImporte,
                    apunte("0", "3", "2", "700000000", "H", "12,5"), malaFecha, ilegible,
                    apunte("0", "5", "2", "700000000", "H", "1"),
                    apunte("0", "6", "1", "430000001", "D", "7")});
    {
        // The export was cut in the middle of entry 6's second line.
        std::ofstream f(empresa.enlace / "XDIARIO.TXT", std::ios::binary | std::ios::app);
        f << "0\t6\t2\t15/01/2024\t7000";
    }
    auto r = Importar();
    EXPECT_EQ(r.Leidos, 10);
    EXPECT_EQ(r.Importados, 2);
    EXPECT_EQ(r.Rechazados, 8);
    EXPECT_GT(r.BytesSinFinDeLinea, 0u);
    EXPECT_EQ(empresa.Filas("SELECT NUMASIENTOREORDENADO_DIA, LINEA_DIA FROM DIARIO ORDER BY 1, 2"),
              (Filas{{"1", "1"}, {"1", "2"}}));
    EXPECT_EQ(empresa.Valor("SELECT COUNT(*) FROM CONVERSIONL7"), 2);
    EXPECT_EQ(empresa.Valor("SELECT NUMAPUNTE0_EMP FROM EMPRESAS"), 1);
    std::string log = empresa.LeerLog("XDIARIO.log");
    EXPECT_NE(log.find("Error en el traspaso de Apuntes de Diario. Nº Asiento Original: 2 / "
                       "Fecha Asiento: 15/01/2024 / Linea Apunte: 2 / Cuenta: 700000000 / "
                       "Concepto: FACTURA / Importe: 10 / Motivo: El campo 14 (\"\") no es un "
                       "número entero; se rechaza el asiento 2 entero (se deshace su línea "
                       "anterior) / XDIARIO.TXT, línea 4\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("campo 13 (\"12,5O\") no es un número; se rechaza el asiento 3 entero / "
                       "XDIARIO.TXT, línea 5"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("campo 4 (\"31/02/2024\") no es una fecha; se rechaza el asiento 4"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("sigue a la línea 8, que no se ha podido leer y puede ser suya; se rechaza "
                       "el asiento 5 entero / XDIARIO.TXT, línea 9"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("sin fin de línea (línea 11): no se han importado; tampoco el asiento 6 "
                       "que corta (1 línea)"),
              std::string::npos)
        << log;
    // One notice per rejection (the lines skipped with their entry have
    // none): entries 2, 3 and 4, line 8 and entry 5.
    EXPECT_EQ(ui.notificaciones("AvisoRegistroRechazado").size(), 5u);
}

// Windows-1252 text as the Windows programs write it: the euro sign (byte
// 0x80) and typographic quotes are stored as those bytes and read back as
// their characters.
TEST_F(Diario, WindowsTextIsStoredAsItsBytes) {
    Apunte euro = apunte("0", "1", "2", "700000000", "H", "1");
    euro.texto1 = "PAGO EN \x80";
    euro.texto2 = " \x92OK\x92";
    EscribirDiario({apunte("0", "1", "1", "430000001", "D", "1"), euro});
    auto r = Importar();
    EXPECT_EQ(r.Importados, 2);
    EXPECT_EQ(r.Rechazados, 0);
    EXPECT_EQ(empresa.Filas("SELECT CONCEPTONOMBRE_DIA, OCTET_LENGTH(CONCEPTONOMBRE_DIA) FROM "
                            "DIARIO WHERE LINEA_DIA = 2"),
              (Filas{{"PAGO EN € ’OK’", "14"}}));
}
