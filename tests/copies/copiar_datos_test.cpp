// The copy of master data between two years' accounting databases: copies of
// demo years (embedded), the scripted Interaccion answering the questions.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTableWidget>
#include <csignal>
#include <filesystem>
#include <set>

#include "admin/copies/datos_copiar.h"
#include "admin/copies/form_copiar_datos.h"
#include "admin/copies/form_rejilla_copiar_datos.h"
#include "admin/data/conexion_contabilidad.h"
#include "admin/shell/interaccion/interaccion_guion.h"
#include "components/avance_proceso.h"
#include "entregadas.h"
#include "platform/db/statement.h"
#include "test_env.h"
#include "usuarios_fixture.h"

namespace fs = std::filesystem;
using namespace ledra;
using namespace ledra::test;

namespace {

// Statements and readings on a database, each on a fresh connection.
void sql(const std::string& ruta, const std::vector<std::string>& sentencias) {
    // Opens its own connection per call and closes it after the last statement; the tests rely on
    // these changes being seen by the connections the copy opens later.
    ConexionContabilidad c(ruta, Credenciales{});
    for (const auto& s : sentencias)
        db::executeSql(c.BD(), c.Transaccion(), s);
    c.Cerrar();
}
// Every row of a query, one line each, columns separated by '|'.
std::string volcado(const std::string& ruta, const std::string& consulta) {
    // Each value is followed by '|' and each row by a newline, with NULL written as "<null>". One
    // row holding "Mayor nueva" and 129 gives "Mayor nueva|129|\n", and a query with no rows gives
    // an empty string.
    ConexionContabilidad c(ruta, Credenciales{});
    db::Statement q(c.BD(), c.Transaccion(), consulta);
    q.openCursor();
    std::string r;
    while (q.fetch()) {
        for (unsigned i = 0; i < q.outputs().size(); ++i)
            r += (q.value(i).isNull() ? std::string("<null>") : q.value(i).asString()) + "|";
        r += "\n";
    }
    return r;
}
// First column of the first row, so "3|\n" gives "3"; "<ninguno>" when no row came back.
std::string valor(const std::string& ruta, const std::string& consulta) {
    const std::string v = volcado(ruta, consulta);
    return v.empty() ? "<ninguno>" : v.substr(0, v.find('|'));
}

// Answers the questions of the copy: "El Registro ya existe" with existente,
// "Error al Copiar" with error; records them.
class Respuestas : public InteraccionGuion {
  public:
    int existente = 4;
    int error = 1;
    std::vector<MensajeAvisoDatos> avisos;
    // Every notice is recorded before it is answered, so tests can count questions and read their
    // texts.
    int MensajeAviso(const MensajeAvisoDatos& d) override {
        avisos.push_back(d);
        return d.Titulo == "El Registro ya existe" ? existente : error;
    }
    int cuantos(const std::string& titulo) const {
        int n = 0;
        for (const auto& a : avisos)
            n += a.Titulo == titulo;
        return n;
    }
};

// Stops after a number of records have begun.
class ParadaTras : public AvanceProceso {
  public:
    // n is how many texto calls, one per record begun, happen before cancelado turns true; with 2,
    // the copy stops once two records have begun.
    explicit ParadaTras(int n) : n_(n) {}
    void iniciar(const std::string&, int) override {}
    void paso() override {}
    void texto(const std::string&) override { --n_; }
    bool cancelado() const override { return n_ <= 0; }

  private:
    int n_;
};

class CopiarDatos : public ::testing::Test {
  protected:
    // Each test gets the 2023 year of company 0001 as source and the 2024 year of company 0002 as
    // destination, both copied into the temporary directory.
    void SetUp() override {
        if (std::getenv("LEDRA_COPIA_HIJO"))
            return;  // the killed child of a test works on its parent's files
        fs::copy_file(DemoEntregada() / "Datos" / "0001" / "2023.FDB", origen);
        fs::copy_file(DemoEntregada() / "Datos" / "0002" / "2024.FDB", destino);
    }
    // Copies one kind with the rows chosen (all when none are named).
    void copiar(TDatosCopiar& d, int tabla, const std::set<std::string>& codigos = {},
                AvanceProceso* avance = nullptr) {
        // The source is opened and the kind's rows loaded before any ticks are changed.
        ASSERT_TRUE(d.AbrirBDEjercicioACopiar(origen, Credenciales{}));
        d.CargarDatos(tabla);
        // Only a loaded row whose code is in the set stays ticked; named codes with no loaded row
        // are ignored.
        if (!codigos.empty())
            for (auto& f : d.RxDatosCopiar)
                f.Seleccionado = codigos.count(f.Codigo) ? 1 : 0;
        ConexionContabilidad c(destino, Credenciales{});
        AvanceNulo nulo;
        // Without a progress object, the copy reports to a local AvanceNulo.
        d.CopiarDatos(c, avance ? *avance : nulo);
        c.Cerrar();
    }
    // dir is declared before origen and destino, and members initialize in declaration order, so
    // the directory exists when dir.file builds their paths.
    TempDir dir;
    std::string origen = dir.file("ORIGEN.FDB");
    std::string destino = dir.file("DESTINO.FDB");
};

TEST_F(CopiarDatos, NoATodoKeepsEveryExistingRecordWhileTheNewOnesOfEachKindAreInserted) {
    // The source renames every existing record of each kind to "ORIGEN" and adds new records, so
    // overwriting and inserting can be told apart. The "XX" filler means a copied payment form can
    // only show "NW" if its reference was matched by code.
    sql(origen,
        {"UPDATE CUENTASMAYOR SET NOMBRE_MAY = \"ORIGEN\"",
         "UPDATE CUENTASAUXILIARES SET NOMBRE_CTA = \"ORIGEN\", INICIALDEBE_CTA = 5",
         "UPDATE CONCEPTOS SET NOMBRE_CON = \"ORIGEN\"",
         "UPDATE TIPODIARIO SET NOMBRE_TDIA = \"ORIGEN\"",
         "UPDATE TIPOCARTERA SET NOMBRE_TCAR = \"ORIGEN\"",
         "UPDATE FORMASPAGO SET NOMBRE = \"ORIGEN\"", "UPDATE TABLAIVA SET NOMBRE_IVA = \"ORIGEN\"",
         "INSERT INTO CUENTASMAYOR (CODIGO_MAY, NOMBRE_MAY, CODIGOCONVERSION_MAY) VALUES (\"999\", "
         "\"Mayor nueva\", \"129\")",
         "INSERT INTO CUENTASAUXILIARES (CODIGO_CTA, NOMBRE_CTA, INICIALDEBE_CTA, MES03DEBE_CTA) "
         "VALUES (\"99900001\", \"Auxiliar nueva\", 12.5, 40)",
         "INSERT INTO DATOSAUXILIARES (ID_CUENTASAUXILIARES_DAT, NIF_DAT, POBLACION_DAT, "
         "ID_TIPOCARTERA_DAT) SELECT IDCUENTASAUXILIARES_CTA, \"X1234567Z\", \"Soria\", "
         "(SELECT IDTIPOCARTERA_TCAR FROM TIPOCARTERA WHERE CODIGO_TCAR = \"TR\") FROM "
         "CUENTASAUXILIARES WHERE CODIGO_CTA = \"99900001\"",
         "INSERT INTO CONCEPTOS (CODIGO_CON, NOMBRE_CON) VALUES (\"NEW\", \"Concepto nuevo\")",
         "INSERT INTO TIPODIARIO (CODIGO_TDIA, NOMBRE_TDIA, TIPODIARIO_TDIA, IMPORTEDEBE_TDIA) "
         "VALUES (\"NEW\", \"Diario nuevo\", 3, 77)",
         "INSERT INTO TIPOCARTERA (CODIGO_TCAR, NOMBRE_TCAR) VALUES (\"NW\", \"Cartera nueva\")",
         // The source's key of its portfolio type is not the destination's.
         "INSERT INTO TIPOCARTERA (CODIGO_TCAR, NOMBRE_TCAR) VALUES (\"XX\", \"Relleno\")",
         "INSERT INTO FORMASPAGO (CODIGO, NOMBRE, NUMEROVENCIMIENTOS, ID_TIPOCARTERA) SELECT "
         "\"NEW\", \"Forma nueva\", 3, IDTIPOCARTERA_TCAR FROM TIPOCARTERA WHERE CODIGO_TCAR = "
         "\"NW\"",
         "INSERT INTO TABLAIVA (CODIGO_IVA, NOMBRE_IVA, SOPOR_REPER_IVA, PORCENTAJEIVA_IVA, "
         "ID_CUENTAIVACEE_IVA) SELECT \"9\", \"Soportado nuevo\", \"S\", 10, "
         "IDCUENTASAUXILIARES_CTA FROM CUENTASAUXILIARES WHERE CODIGO_CTA = \"99900001\"",
         "INSERT INTO TABLAIVA (CODIGO_IVA, NOMBRE_IVA, SOPOR_REPER_IVA, PORCENTAJEIVA_IVA) "
         "VALUES (\"9\", \"Repercutido nuevo\", \"R\", 4)",
         "INSERT INTO TIPOSBALANCES (CODIGO_TIPB, NOMBRE_TIPB, TIPO_TIPB) VALUES (\"B1\", "
         "\"Situación\", \"S\")",
         "INSERT INTO TIPOSBALANCES (CODIGO_TIPB, NOMBRE_TIPB, TIPO_TIPB) VALUES (\"P1\", "
         "\"Resultados\", \"P\")",
         "INSERT INTO BALANCES (ID_TIPOSBALANCES_BAL, ACTIVO_PASIVO_BAL, NOMBRE_BAL, ORDEN_BAL) "
         "SELECT IDTIPOSBALANCES_TIPB, \"A\", \"Inmovilizado\", 1 FROM TIPOSBALANCES WHERE "
         "CODIGO_TIPB = \"B1\"",
         "INSERT INTO CUENTASBALANCES (ID_BALANCES_CBA, CUENTABALANCE_CBA, MANUALAUTO_CBA) "
         "SELECT IDBALANCES_BAL, \"21\", \"A\" FROM BALANCES WHERE NOMBRE_BAL = \"Inmovilizado\"",
         "INSERT INTO BALANCES (ID_TIPOSBALANCES_BAL, ACTIVO_PASIVO_BAL, NOMBRE_BAL, ORDEN_BAL) "
         "SELECT IDTIPOSBALANCES_TIPB, \"P\", \"Ventas\", 1 FROM TIPOSBALANCES WHERE CODIGO_TIPB "
         "= \"P1\""});
    // Each table with its key column, so its dumps come out ordered by key.
    struct Tabla {
        const char* nombre;
        const char* clave;
    };
    const std::vector<Tabla> tablas{{"CUENTASMAYOR", "IDCUENTASMAYOR_MAY"},
                                    {"CUENTASAUXILIARES", "IDCUENTASAUXILIARES_CTA"},
                                    {"DATOSAUXILIARES", "IDDATOSAUXILIARES_DAT"},
                                    {"CONCEPTOS", "IDCONCEPTO_CON"},
                                    {"TIPODIARIO", "IDTIPODIARIO_TDIA"},
                                    {"TIPOCARTERA", "IDTIPOCARTERA_TCAR"},
                                    {"FORMASPAGO", "IDFORMASPAGO"},
                                    {"TABLAIVA", "IDTABLAIVA_IVA"}};
    // Ordered by key; the check after the copy needs each old dump to be the exact start of the
    // new one.
    std::map<std::string, std::string> antes;
    for (const auto& t : tablas)
        antes[t.nombre] =
            volcado(destino, std::string("SELECT * FROM ") + t.nombre + " ORDER BY " + t.clave);

    Respuestas ui;
    ui.responder(false);  // "¿ Poner Saldos Iniciales, N-1 y Cierre a Cero ?": No
    TDatosCopiar d(ui);
    ConexionContabilidad c;
    // Every kind of the copy, taken from Secuencia.
    std::set<int> todos(TDatosCopiar::Secuencia().begin(), TDatosCopiar::Secuencia().end());
    std::vector<int> vistos;
    AvanceNulo avance;
    // The callback stands in for each kind's selection grid; returning Iniciar copies the rows as
    // loaded.
    auto r = d.ImportarDatos(
        c, destino, origen, Credenciales{}, todos,
        [&](TDatosCopiar& x) {
            vistos.push_back(x.TipoTabla);
            return TDatosCopiar::Rejilla::Iniciar;
        },
        avance);
    c.Cerrar();
    ASSERT_TRUE(r);
    // The callback ran once per kind, in Secuencia order.
    EXPECT_EQ(vistos, TDatosCopiar::Secuencia());
    // Ten result lines, each Ok with one new record, or two for portfolio types.
    ASSERT_EQ(r->size(), 10u);
    for (const auto& linea : *r) {
        EXPECT_TRUE(linea.Ok) << linea.Tabla;
        // Portfolio types: "NW" and "XX".
        EXPECT_EQ(linea.Registros, linea.Tabla == kTiposCartera ? 2 : 1) << linea.Tabla;
    }
    // One question per kind that has existing records, none after "No a Todo".
    EXPECT_EQ(ui.cuantos("El Registro ya existe"), 8);
    EXPECT_EQ(ui.cuantos("Error al Copiar"), 0);
    const std::string& q = ui.avisos.front().Texto;
    EXPECT_EQ(q.rfind("El Registro: \"", 0), 0u) << q;
    EXPECT_NE(q.find("\" se va a sobreescribir ¿Desea Sobreescribirlo?"), std::string::npos);
    EXPECT_EQ(ui.avisos.front().Botones[3], "No a Todo");

    // The records that were there are exactly as they were.
    for (const auto& t : tablas) {
        const std::string despues =
            volcado(destino, std::string("SELECT * FROM ") + t.nombre + " ORDER BY " + t.clave);
        // Each table's old dump must be the start of its new one, so no row already there changed.
        EXPECT_EQ(despues.substr(0, antes[t.nombre].size()), antes[t.nombre]) << t.nombre;
    }
    // No concept in the destination took the source's name.
    EXPECT_EQ(valor(destino, "SELECT COUNT(*) FROM CONCEPTOS WHERE NOMBRE_CON = \"ORIGEN\""), "0");
    // The new ones, with their columns and their references to the
    // destination's own records.
    EXPECT_EQ(volcado(destino,
                      "SELECT NOMBRE_MAY, CODIGOCONVERSION_MAY FROM CUENTASMAYOR WHERE "
                      "CODIGO_MAY = \"999\""),
              "Mayor nueva|129|\n");
    // The new auxiliary account keeps its initial balance of 12.5, since zeroing was answered No,
    // but its month 3 movement of 40 arrives as 0. Its contact data points at the destination's
    // own "TR" portfolio type.
    EXPECT_EQ(volcado(destino,
                      "SELECT C.NOMBRE_CTA, C.INICIALDEBE_CTA, C.MES03DEBE_CTA, D.NIF_DAT, "
                      "D.POBLACION_DAT, T.CODIGO_TCAR FROM CUENTASAUXILIARES C JOIN "
                      "DATOSAUXILIARES D ON D.ID_CUENTASAUXILIARES_DAT = "
                      "C.IDCUENTASAUXILIARES_CTA JOIN TIPOCARTERA T ON T.IDTIPOCARTERA_TCAR = "
                      "D.ID_TIPOCARTERA_DAT WHERE C.CODIGO_CTA = \"99900001\""),
              "Auxiliar nueva|12.5|0|X1234567Z|Soria|TR|\n");
    // The journal type's name and kind come across; its amount of 77 does not.
    EXPECT_EQ(volcado(destino,
                      "SELECT NOMBRE_TDIA, TIPODIARIO_TDIA, IMPORTEDEBE_TDIA FROM "
                      "TIPODIARIO WHERE CODIGO_TDIA = \"NEW\""),
              "Diario nuevo|3|0|\n");
    // The payment form points at the destination's "NW", found by code.
    EXPECT_EQ(volcado(destino,
                      "SELECT F.NOMBRE, F.NUMEROVENCIMIENTOS, T.CODIGO_TCAR FROM "
                      "FORMASPAGO F JOIN TIPOCARTERA T ON T.IDTIPOCARTERA_TCAR = "
                      "F.ID_TIPOCARTERA WHERE F.CODIGO = \"NEW\""),
              "Forma nueva|3|NW|\n");
    // The supported VAT type's account is the auxiliary account copied earlier in the sequence.
    EXPECT_EQ(volcado(destino,
                      "SELECT I.NOMBRE_IVA, C.CODIGO_CTA FROM TABLAIVA I JOIN "
                      "CUENTASAUXILIARES C ON C.IDCUENTASAUXILIARES_CTA = "
                      "I.ID_CUENTAIVACEE_IVA WHERE I.CODIGO_IVA = \"9\" AND "
                      "I.SOPOR_REPER_IVA = \"S\""),
              "Soportado nuevo|99900001|\n");
    // Both balance types arrive with their lines; the LEFT JOIN shows P1's line, which has no
    // accounts, as <null>.
    EXPECT_EQ(volcado(destino,
                      "SELECT T.CODIGO_TIPB, B.NOMBRE_BAL, A.CUENTABALANCE_CBA FROM "
                      "TIPOSBALANCES T JOIN BALANCES B ON B.ID_TIPOSBALANCES_BAL = "
                      "T.IDTIPOSBALANCES_TIPB LEFT JOIN CUENTASBALANCES A ON "
                      "A.ID_BALANCES_CBA = B.IDBALANCES_BAL ORDER BY T.CODIGO_TIPB"),
              "B1|Inmovilizado|21|\nP1|Ventas|<null>|\n");
}

TEST_F(CopiarDatos, TheAnswersToTheExistingRecordQuestionDecideRecordByRecord) {
    // Each case lists the button answers in question order, the expected overwrite pattern and the
    // expected question count.
    struct Caso {
        std::vector<int> respuestas;
        std::string sobreescritos;  // COB, FC, FV in code order: 1 = overwritten
        int preguntas;
    };
    for (const Caso& caso : std::vector<Caso>{
             {{1, 2, 1}, "101", 3},  // Si, No, Si
             {{3}, "111", 1},        // Si a Todo
             {{2, 4}, "000", 2},     // No, No a Todo
         }) {
        SCOPED_TRACE(caso.sobreescritos);
        // Each case starts from fresh copies; the files are removed first because copy_file fails
        // when the target already exists.
        fs::remove(origen);
        fs::remove(destino);
        SetUp();
        // Each concept's name ends in its own code, so every overwrite can be checked record by
        // record.
        sql(origen, {"UPDATE CONCEPTOS SET NOMBRE_CON = \"ORIGEN \" || CODIGO_CON"});
        InteraccionGuion ui;
        ui.setEstricto(true);
        for (int r : caso.respuestas)
            ui.responder(r);
        TDatosCopiar d(ui);
        copiar(d, kConceptos);
        EXPECT_EQ(ui.notificaciones("MensajeAviso").size(),
                  static_cast<std::size_t>(caso.preguntas));
        // Every scripted answer was used.
        EXPECT_EQ(ui.respuestasPendientes(), 0u);
        std::string hecho;
        for (const char* codigo : {"COB", "FC", "FV"})
            hecho += valor(destino, std::string("SELECT NOMBRE_CON FROM CONCEPTOS WHERE "
                                                "CODIGO_CON = \"") +
                                        codigo + "\"") == std::string("ORIGEN ") + codigo
                         ? "1"
                         : "0";
        EXPECT_EQ(hecho, caso.sobreescritos);
        // numeroregistros counts only the records written, here the overwritten ones.
        EXPECT_EQ(d.numeroregistros, static_cast<int>(std::count(hecho.begin(), hecho.end(), '1')));
        EXPECT_TRUE(d.terminacion);
    }
}

TEST_F(CopiarDatos, SupportedVatTypesNeverOverwriteAChargedTypeOfTheSameCode) {
    // The source adds supported type "1" and renames the rest "ORIGEN"; existence is judged among
    // supported types only.
    sql(origen, {"UPDATE TABLAIVA SET NOMBRE_IVA = \"ORIGEN\"",
                 "INSERT INTO TABLAIVA (CODIGO_IVA, NOMBRE_IVA, SOPOR_REPER_IVA) VALUES (\"1\", "
                 "\"Soportado 1\", \"S\")"});
    // Charged types are compared whole before and after the copy.
    const std::string repercutidos =
        volcado(destino, "SELECT * FROM TABLAIVA WHERE SOPOR_REPER_IVA = \"R\"");
    InteraccionGuion ui;
    ui.setEstricto(true);
    ui.responder(3);  // Si a Todo on "2"
    TDatosCopiar d(ui);
    copiar(d, kIvaSoportado);
    EXPECT_EQ(volcado(destino, "SELECT * FROM TABLAIVA WHERE SOPOR_REPER_IVA = \"R\""),
              repercutidos);
    // "1" arrives as a new supported type, and "2", the one asked about, is overwritten.
    EXPECT_EQ(volcado(destino,
                      "SELECT CODIGO_IVA, NOMBRE_IVA FROM TABLAIVA WHERE "
                      "SOPOR_REPER_IVA = \"S\" ORDER BY CODIGO_IVA"),
              "1|Soportado 1|\n2|ORIGEN|\n");
}

TEST_F(CopiarDatos, AnExistingBalanceTypeKeepsItsKeyAndGetsTheSourceLinesAndAccounts) {
    // Statement heads, each completed by an insert below.
    const std::string tipo = "INSERT INTO TIPOSBALANCES (CODIGO_TIPB, NOMBRE_TIPB, TIPO_TIPB) ";
    const std::string linea =
        "INSERT INTO BALANCES (ID_TIPOSBALANCES_BAL, NOMBRE_BAL, "
        "ORDEN_BAL, FORMULA_BAL) SELECT IDTIPOSBALANCES_TIPB, ";
    const std::string cuenta =
        "INSERT INTO CUENTASBALANCES (ID_BALANCES_CBA, "
        "CUENTABALANCE_CBA, MANUALAUTO_CBA) SELECT IDBALANCES_BAL, ";
    // The destination has code B1 twice: a situation type with two lines and account 10, and a
    // results type with one line. The source's B1 is a situation type whose single line has
    // accounts 20 and 21.
    sql(destino,
        {tipo + "VALUES (\"B1\", \"Viejo\", \"S\")", tipo + "VALUES (\"B1\", \"Otro tipo\", \"P\")",
         linea + "\"Vieja 1\", 1, NULL FROM TIPOSBALANCES WHERE TIPO_TIPB = \"S\"",
         linea + "\"Vieja 2\", 2, NULL FROM TIPOSBALANCES WHERE TIPO_TIPB = \"S\"",
         linea + "\"De P\", 1, NULL FROM TIPOSBALANCES WHERE TIPO_TIPB = \"P\"",
         cuenta + "\"10\", \"M\" FROM BALANCES WHERE NOMBRE_BAL = \"Vieja 1\""});
    sql(origen, {tipo + "VALUES (\"B1\", \"Nuevo\", \"S\")",
                 linea + "\"Activo\", 1, \"A+B\" FROM TIPOSBALANCES",
                 cuenta + "\"20\", \"A\" FROM BALANCES", cuenta + "\"21\", \"M\" FROM BALANCES"});
    // The destination situation type's key, which must survive the overwrite.
    const std::string clave = valor(destino,
                                    "SELECT IDTIPOSBALANCES_TIPB FROM TIPOSBALANCES "
                                    "WHERE TIPO_TIPB = \"S\"");
    // Snapshot of the results type with its line, expected unchanged after the copy.
    const std::string otro = volcado(destino,
                                     "SELECT T.*, B.* FROM TIPOSBALANCES T JOIN BALANCES "
                                     "B ON B.ID_TIPOSBALANCES_BAL = "
                                     "T.IDTIPOSBALANCES_TIPB WHERE TIPO_TIPB = \"P\"");
    InteraccionGuion ui;
    ui.setEstricto(true);
    ui.responder(1);
    TDatosCopiar d(ui);
    copiar(d, kBalancesSituacion);
    // The type counts as one record, with its lines and accounts included.
    EXPECT_EQ(d.numeroregistros, 1);
    // The kept key now carries the source name and only the source's line with its two accounts;
    // account 10 left along with the old lines.
    EXPECT_EQ(volcado(destino,
                      "SELECT IDTIPOSBALANCES_TIPB, NOMBRE_TIPB FROM TIPOSBALANCES "
                      "WHERE TIPO_TIPB = \"S\""),
              clave + "|Nuevo|\n");
    EXPECT_EQ(volcado(destino,
                      "SELECT B.NOMBRE_BAL, B.FORMULA_BAL, A.CUENTABALANCE_CBA, "
                      "A.MANUALAUTO_CBA FROM BALANCES B JOIN CUENTASBALANCES A ON "
                      "A.ID_BALANCES_CBA = B.IDBALANCES_BAL WHERE "
                      "B.ID_TIPOSBALANCES_BAL = " +
                          clave + " ORDER BY A.CUENTABALANCE_CBA"),
              "Activo|A+B|20|A|\nActivo|A+B|21|M|\n");
    // The old lines' accounts went with them; the other kind is untouched.
    EXPECT_EQ(valor(destino,
                    "SELECT COUNT(*) FROM CUENTASBALANCES WHERE CUENTABALANCE_CBA = "
                    "\"10\""),
              "0");
    EXPECT_EQ(volcado(destino,
                      "SELECT T.*, B.* FROM TIPOSBALANCES T JOIN BALANCES B ON "
                      "B.ID_TIPOSBALANCES_BAL = T.IDTIPOSBALANCES_TIPB WHERE TIPO_TIPB "
                      "= \"P\""),
              otro);
}

TEST_F(CopiarDatos, AuxiliaryAccountsWithZeroBalancesKeepTheirMonthsAndFollowTheSourceData) {
    // The existing account 43000001 gets every balance column set, RECARGOSN set and its contact
    // data removed in the source. The new 43000099 has contact data pointing at a portfolio type
    // that only the source has.
    sql(origen,
        {"UPDATE CUENTASAUXILIARES SET NOMBRE_CTA = \"ORIGEN\", INICIALDEBE_CTA = 1, "
         "INICIALHABER_CTA = 2, CIERREDEBE_CTA = 3, CIERREHABER_CTA = 4, SALDONMENOS1DEBE_CTA = "
         "5, SALDONMENOS1HABER_CTA = 6, SALDONMENOS2DEBE_CTA = 7, SALDONMENOS2HABER_CTA = 8, "
         "RECARGOSN_CTA = 1 WHERE CODIGO_CTA = \"43000001\"",
         "DELETE FROM DATOSAUXILIARES WHERE ID_CUENTASAUXILIARES_DAT = (SELECT "
         "IDCUENTASAUXILIARES_CTA FROM CUENTASAUXILIARES WHERE CODIGO_CTA = \"43000001\")",
         "INSERT INTO TIPOCARTERA (CODIGO_TCAR, NOMBRE_TCAR) VALUES (\"ZZ\", \"Solo origen\")",
         "INSERT INTO CUENTASAUXILIARES (CODIGO_CTA, NOMBRE_CTA, CIERREDEBE_CTA) VALUES "
         "(\"43000099\", \"Nueva\", 9)",
         "INSERT INTO DATOSAUXILIARES (ID_CUENTASAUXILIARES_DAT, NIF_DAT, ID_TIPOCARTERA_DAT) "
         "SELECT C.IDCUENTASAUXILIARES_CTA, \"B99999999\", T.IDTIPOCARTERA_TCAR FROM "
         "CUENTASAUXILIARES C, TIPOCARTERA T WHERE C.CODIGO_CTA = \"43000099\" AND "
         "T.CODIGO_TCAR = \"ZZ\""});
    const std::string meses =
        "SELECT MES01DEBE_CTA, MES02DEBE_CTA, MES03DEBE_CTA, "
        "MES06HABER_CTA, MES12DEBE_CTA FROM CUENTASAUXILIARES WHERE "
        "CODIGO_CTA = \"43000001\"";
    // Month columns of the existing account in the destination, expected to survive the overwrite.
    const std::string mesesAntes = volcado(destino, meses);
    ASSERT_NE(mesesAntes, "0|0|0|0|0|\n") << "the demo's account should have movements";
    ASSERT_EQ(valor(destino,
                    "SELECT COUNT(*) FROM DATOSAUXILIARES D JOIN CUENTASAUXILIARES C "
                    "ON D.ID_CUENTASAUXILIARES_DAT = C.IDCUENTASAUXILIARES_CTA WHERE "
                    "C.CODIGO_CTA = \"43000001\""),
              "1");
    InteraccionGuion ui;
    ui.setEstricto(true);
    ui.responder(1);
    TDatosCopiar d(ui);
    // With this false, every balance column is written as zero, as the results below show.
    d.SaldosIniciales_SN = false;
    // 43000001 exists and asks once; 43000099 is new.
    copiar(d, kCuentasAuxiliares, {"43000001", "43000099"});
    EXPECT_EQ(d.numeroregistros, 2);
    const std::string saldos =
        "SELECT NOMBRE_CTA, RECARGOSN_CTA, INICIALDEBE_CTA, "
        "INICIALHABER_CTA, CIERREDEBE_CTA, CIERREHABER_CTA, "
        "SALDONMENOS1DEBE_CTA, SALDONMENOS1HABER_CTA, "
        "SALDONMENOS2DEBE_CTA, SALDONMENOS2HABER_CTA FROM "
        "CUENTASAUXILIARES WHERE CODIGO_CTA = ";
    // Name and RECARGOSN come from the source, and every balance is zero.
    EXPECT_EQ(volcado(destino, saldos + "\"43000001\""), "ORIGEN|1|0|0|0|0|0|0|0|0|\n");
    EXPECT_EQ(volcado(destino, saldos + "\"43000099\""), "Nueva|0|0|0|0|0|0|0|0|0|\n");
    EXPECT_EQ(volcado(destino, meses), mesesAntes);
    // The destination's contact data for 43000001 is gone, since the source had none.
    EXPECT_EQ(valor(destino,
                    "SELECT COUNT(*) FROM DATOSAUXILIARES D JOIN CUENTASAUXILIARES C "
                    "ON D.ID_CUENTASAUXILIARES_DAT = C.IDCUENTASAUXILIARES_CTA WHERE "
                    "C.CODIGO_CTA = \"43000001\""),
              "0");
    // "ZZ" has no match in the destination, so the reference is stored as null.
    EXPECT_EQ(volcado(destino,
                      "SELECT D.NIF_DAT, D.ID_TIPOCARTERA_DAT FROM DATOSAUXILIARES D "
                      "JOIN CUENTASAUXILIARES C ON D.ID_CUENTASAUXILIARES_DAT = "
                      "C.IDCUENTASAUXILIARES_CTA WHERE C.CODIGO_CTA = \"43000099\""),
              "B99999999|<null>|\n");
}

TEST_F(CopiarDatos, ARecordThatFailsLeavesNothingOfItselfAndTheUserChoosesToGoOn) {
    struct Caso {
        int respuesta;  // to "Error al Copiar": 1 Si, 2 No
        std::string copiadas;
    };
    for (const Caso& caso : std::vector<Caso>{{1, "99900002|\n"}, {2, ""}}) {
        SCOPED_TRACE(caso.respuesta);
        fs::remove(origen);
        fs::remove(destino);
        SetUp();
        // The destination refuses the contact data of one account: the
        // account itself, written first, must go too.
        sql(destino, {"CREATE EXCEPTION EXPRUEBACOPIA \"Rechazado por la prueba\"",
                      "CREATE TRIGGER TRPRUEBACOPIA FOR DATOSAUXILIARES BEFORE INSERT AS BEGIN "
                      "IF (NEW.NIF_DAT = 'FALLO') THEN EXCEPTION EXPRUEBACOPIA; END"});
        // 99900001's contact data has NIF "FALLO", which the trigger created above rejects;
        // 99900002's does not.
        sql(origen,
            {"INSERT INTO CUENTASAUXILIARES (CODIGO_CTA, NOMBRE_CTA) VALUES (\"99900001\", "
             "\"Falla\")",
             "INSERT INTO CUENTASAUXILIARES (CODIGO_CTA, NOMBRE_CTA) VALUES (\"99900002\", "
             "\"Bien\")",
             "INSERT INTO DATOSAUXILIARES (ID_CUENTASAUXILIARES_DAT, NIF_DAT) SELECT "
             "IDCUENTASAUXILIARES_CTA, IIF(CODIGO_CTA = \"99900001\", \"FALLO\", \"B1\") FROM "
             "CUENTASAUXILIARES WHERE CODIGO_CTA STARTING WITH \"9990000\""});
        InteraccionGuion ui;
        ui.setEstricto(true);
        ui.responder(caso.respuesta);
        TDatosCopiar d(ui);
        copiar(d, kCuentasAuxiliares, {"99900001", "99900002"});
        // A failed record leaves terminacion false, whether the user goes on or not.
        EXPECT_FALSE(d.terminacion);
        const auto avisos = ui.notificaciones("MensajeAviso");
        // One question quotes the account code, its name and the database's message, and asks
        // whether to continue.
        ASSERT_EQ(avisos.size(), 1u);
        EXPECT_EQ(avisos[0].titulo, "Error al Copiar");
        EXPECT_EQ(avisos[0].texto.rfind("Error al copiar la Cta Aux: 99900001   FallaError : ", 0),
                  0u)
            << avisos[0].texto;
        EXPECT_NE(avisos[0].texto.find("Rechazado por la prueba"), std::string::npos);
        EXPECT_NE(avisos[0].texto.find("    ¿Desea Continuar?"), std::string::npos);
        // Continuing copies 99900002 alone, and stopping copies neither. Either way 99900001 is
        // absent, although its account row is written before its contact data.
        EXPECT_EQ(volcado(destino,
                          "SELECT CODIGO_CTA FROM CUENTASAUXILIARES WHERE CODIGO_CTA "
                          "STARTING WITH \"9990000\""),
                  caso.copiadas);
        EXPECT_EQ(d.numeroregistros, caso.respuesta == 1 ? 1 : 0);
        // No contact data is left without its account.
        EXPECT_EQ(valor(destino,
                        "SELECT COUNT(*) FROM DATOSAUXILIARES WHERE "
                        "ID_CUENTASAUXILIARES_DAT IS NULL OR ID_CUENTASAUXILIARES_DAT "
                        "NOT IN (SELECT IDCUENTASAUXILIARES_CTA FROM CUENTASAUXILIARES)"),
                  "0");
    }
}

TEST_F(CopiarDatos, AStopKeepsTheWholeRecordsDoneAndCommitsThem) {
    // Five new major accounts, 991 to 995, all ticked below.
    std::vector<std::string> nuevas;
    for (int i = 1; i <= 5; ++i)
        nuevas.push_back("INSERT INTO CUENTASMAYOR (CODIGO_MAY, NOMBRE_MAY) VALUES (\"99" +
                         std::to_string(i) + "\", \"Parada " + std::to_string(i) + "\")");
    sql(origen, nuevas);
    InteraccionGuion ui;
    ui.setEstricto(true);
    TDatosCopiar d(ui);
    ParadaTras parada(2);
    copiar(d, kCuentasMayor, {"991", "992", "993", "994", "995"}, &parada);
    // Stopping after two records have begun keeps exactly 991 and 992 and still counts as a
    // finished copy.
    EXPECT_EQ(d.numeroregistros, 2);
    EXPECT_TRUE(d.terminacion);
    EXPECT_EQ(volcado(destino,
                      "SELECT CODIGO_MAY FROM CUENTASMAYOR WHERE CODIGO_MAY STARTING "
                      "WITH \"99\" ORDER BY CODIGO_MAY"),
              "991|\n992|\n");
}

// The process killed in the middle of a kind: the records it wrote were
// never committed, so the destination is as it was and opens normally.
TEST_F(CopiarDatos, AProcessKilledInTheMiddleOfAKindLeavesTheDestinationAsItWas) {
    // The child run, started below with LEDRA_COPIA_HIJO holding the parent's directory.
    if (const char* hijo = std::getenv("LEDRA_COPIA_HIJO")) {
        // The child: copies until the third record begins, then dies.
        class Muerte : public AvanceProceso {
          public:
            void iniciar(const std::string&, int) override {}
            void paso() override {}
            // Kills the process without cleanup when the third record begins, after two records
            // have been written but not committed.
            void texto(const std::string&) override {
                if (++n_ == 3)
                    std::raise(SIGKILL);
            }
            bool cancelado() const override { return false; }

          private:
            int n_ = 0;
        } muerte;
        // The child works on the parent's files; its own SetUp did nothing.
        const std::string base = hijo;
        origen = base + "/ORIGEN.FDB";
        destino = base + "/DESTINO.FDB";
        InteraccionGuion ui;
        TDatosCopiar d(ui);
        copiar(d, kCuentasMayor, {"991", "992", "993", "994", "995"}, &muerte);
        // Only reached if SIGKILL did not end the process.
        ADD_FAILURE() << "the child was not killed";
        return;
    }
    std::vector<std::string> nuevas;
    for (int i = 1; i <= 5; ++i)
        nuevas.push_back("INSERT INTO CUENTASMAYOR (CODIGO_MAY, NOMBRE_MAY) VALUES (\"99" +
                         std::to_string(i) + "\", \"Muerte " + std::to_string(i) + "\")");
    sql(origen, nuevas);
    const std::string antes = volcado(destino, "SELECT * FROM CUENTASMAYOR ORDER BY 1, 2");
    // Runs this same binary, filtered to this one test, as the child, and waits up to 300000 ms
    // for it.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LEDRA_COPIA_HIJO", QString::fromStdString(dir.path().string()));
    p.setProcessEnvironment(env);
    p.start(
        QCoreApplication::applicationFilePath(),
        {"--gtest_filter=CopiarDatos.AProcessKilledInTheMiddleOfAKindLeavesTheDestinationAsItWas"});
    ASSERT_TRUE(p.waitForFinished(300000));
    // CrashExit confirms the kill, and the destination dump equals the one taken before.
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit) << p.readAll().toStdString();
    EXPECT_EQ(volcado(destino, "SELECT * FROM CUENTASMAYOR ORDER BY 1, 2"), antes);
    // The destination takes the copy again afterwards.
    InteraccionGuion ui;
    ui.setEstricto(true);
    TDatosCopiar d(ui);
    // A later copy of all five succeeds on the same destination.
    copiar(d, kCuentasMayor, {"991", "992", "993", "994", "995"});
    EXPECT_EQ(d.numeroregistros, 5);
}

TEST_F(CopiarDatos, ASourceThatCannotBeUsedIsRefusedBeforeAnyKindIsOffered) {
    struct Caso {
        std::string destino, origen, mensaje;
    };
    // A path inside the temporary directory that is never created.
    const std::string falta = dir.file("NO_EXISTE.FDB");
    // Same path for both, empty source, missing source, missing destination. Each case pins its
    // own exact wording, and the two missing-file texts differ in punctuation.
    for (const Caso& caso : std::vector<Caso>{
             {destino, destino, "El ejercicio de Destino y el de Origen no pueden ser el mismo"},
             {destino, "", "Primero debe de elegir una Empresa y Ejercicio para copiar"},
             {destino, falta, "Error en: " + falta + ", asegurese de que el enlace es correcto"},
             {falta, origen, "Error en: " + falta + " Asegurese de que el enlace es correcto"},
         }) {
        SCOPED_TRACE(caso.mensaje);
        InteraccionGuion ui;
        TDatosCopiar d(ui);
        ConexionContabilidad c;
        AvanceNulo avance;
        bool ofrecido = false;
        auto r = d.ImportarDatos(
            c, caso.destino, caso.origen, Credenciales{}, {kConceptos},
            [&](TDatosCopiar&) {
                ofrecido = true;
                return TDatosCopiar::Rejilla::Iniciar;
            },
            avance);
        // No result and no kind offered; the last plain message is the expected one.
        EXPECT_FALSE(r);
        EXPECT_FALSE(ofrecido);
        const auto m = ui.notificaciones("mensaje");
        ASSERT_FALSE(m.empty());
        EXPECT_EQ(m.back().texto, caso.mensaje);
    }
}

TEST_F(CopiarDatos, SkippedKindsShowNothingWrittenAndCancellingStopsTheSequence) {
    sql(origen, {"UPDATE CONCEPTOS SET NOMBRE_CON = \"ORIGEN\""});
    const std::string conceptos = volcado(destino, "SELECT * FROM CONCEPTOS");
    InteraccionGuion ui;
    ui.setEstricto(true);
    ui.responder(true);  // balances to zero
    TDatosCopiar d(ui);
    ConexionContabilidad c;
    AvanceNulo avance;
    std::vector<int> vistos;
    // Kinds requested out of Secuencia order.
    auto r = d.ImportarDatos(
        c, destino, origen, Credenciales{},
        {kFormasDePago, kConceptos, kCuentasAuxiliares, kIvaSoportado},
        [&](TDatosCopiar& x) {
            vistos.push_back(x.TipoTabla);
            EXPECT_FALSE(x.RxDatosCopiar.empty());
            // Cancel on payment forms, skip every other kind.
            return x.TipoTabla == kFormasDePago ? TDatosCopiar::Rejilla::CancelarTodo
                                                : TDatosCopiar::Rejilla::SaltarTabla;
        },
        avance);
    c.Cerrar();
    ASSERT_TRUE(r);
    // Kinds are visited in Secuencia order, not request order; cancelling on payment forms ends
    // the run before VAT is offered.
    EXPECT_EQ(vistos, (std::vector<int>{kCuentasAuxiliares, kConceptos, kFormasDePago}));
    // Only the two skipped kinds get a result line, with zero records and Ok; the cancelled kind
    // gets none.
    ASSERT_EQ(r->size(), 2u);
    EXPECT_EQ((*r)[0].Tabla, kCuentasAuxiliares);
    EXPECT_EQ((*r)[1].Tabla, kConceptos);
    for (const auto& linea : *r) {
        EXPECT_EQ(linea.Registros, 0);
        EXPECT_TRUE(linea.Ok);
    }
    // Answering yes to zeroing leaves SaldosIniciales_SN false.
    EXPECT_FALSE(d.SaldosIniciales_SN);
    EXPECT_EQ(ui.notificaciones("preguntarSiNo").at(0).texto,
              "¿ Poner Saldos Iniciales, N-1 y Cierre a Cero ?");
    EXPECT_EQ(volcado(destino, "SELECT * FROM CONCEPTOS"), conceptos);
}

// The windows over a company with two years.
class VentanaCopiarDatos : public DatosUsuariosEmbebidos {};

TEST_F(VentanaCopiarDatos, TheSourceStartsAtThePreviousYearAndOneWindowCopiesOnce) {
    // Two years of one company, and a second company holding a 2023 file under the year "2022".
    const std::string r2023 = dir.file("V2023.FDB"), r2024 = dir.file("V2024.FDB");
    fs::copy_file(DemoEntregada() / "Datos" / "0001" / "2023.FDB", r2023);
    fs::copy_file(DemoEntregada() / "Datos" / "0001" / "2024.FDB", r2024);
    auto [empresa, ej2024] = NuevaEmpresa("CP1", r2024, "2024");
    auto [otra, ejOtra] = NuevaEmpresa("CP2", r2023, "2022");
    (void)ej2024;
    (void)otra;
    (void)ejOtra;
    {
        // Adds year 2023 to the first company, pointing at r2023; commitRetaining makes it visible
        // to the window's reads.
        db::Statement i(datos->BDAdministrador, datos->BDTAdministrador,
                        "INSERT INTO EJERCICIOS (IDEJERCICIOS, ID_EMPRESAS, NOMBRE, RUTA, "
                        "EJERCICIO, FECHAALTA, MESAPERTURA, FECHAINICIO, FECHAFINAL) SELECT "
                        "GEN_ID(GENIDEJERCICIOS, 1), IDEMPRESAS, NOMBRE, :R, \"2023\", \"NOW\", 1, "
                        "\"2023-01-01\", \"2023-12-31\" FROM EMPRESAS WHERE IDEMPRESAS = :E");
        i.setParam("R", r2023);
        i.setParam("E", empresa);
        i.execute();
        datos->BDTAdministrador.commitRetaining();
    }
    std::string nombre;
    {
        db::Statement q(datos->BDAdministrador, datos->BDTAdministrador,
                        "SELECT NOMBRE FROM EMPRESAS WHERE IDEMPRESAS = :E");
        q.setParam("E", empresa);
        q.openCursor();
        ASSERT_TRUE(q.fetch());
        nombre = q.value(0u).asString();
        q.closeCursor();
    }
    // The window is opened over the 2024 year, and the grid callback skips every kind.
    TDatosCopiar copiar(ui);
    TFormCopiarDatos w(*datos, copiar, r2024, nombre, "2024");
    std::vector<int> vistos;
    w.MostrarRejilla = [&](TDatosCopiar& d) {
        vistos.push_back(d.TipoTabla);
        return TDatosCopiar::Rejilla::SaltarTabla;
    };
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(w.windowTitle(), "Traspasar Datos Entre Ejercicios");
    // The source starts at the same company and its previous year, 2023, with r2023 as its path.
    EXPECT_EQ(w.DBComboBoxEmpresas()->currentText().toStdString(), nombre);
    EXPECT_EQ(w.DBComboBoxEjercicios()->currentText(), "2023");
    EXPECT_EQ(w.RutaOrigen(), r2023);
    EXPECT_FALSE(w.PanelResultados()->isVisible());
    // No kind starts ticked.
    for (int t : TDatosCopiar::Secuencia())
        EXPECT_FALSE(w.Casilla(t)->isChecked());
    w.Casilla(kConceptos)->setChecked(true);
    w.Casilla(kCuentasMayor)->setChecked(true);
    // Yes to the zeroing question.
    ui.responder(true);
    // Kinds run in Secuencia order though ticked the other way round. Afterwards the results panel
    // shows and the import button is disabled, so one window copies only once.
    w.BotonImportarDatosClick();
    EXPECT_EQ(vistos, (std::vector<int>{kCuentasMayor, kConceptos}));
    EXPECT_TRUE(w.PanelResultados()->isVisible());
    EXPECT_EQ(w.LineaResultado(kConceptos)->text(), "Conceptos: 0   Ok");
    EXPECT_FALSE(w.BotonImportarDatos()->isEnabled());
    if (const char* carpeta = std::getenv("LEDRA_SCREENSHOTS")) {
        fs::create_directories(carpeta);
        EXPECT_TRUE(w.grab().save(QString(carpeta) + "/copiar_datos.png"));
    }

    // The grid of a kind: ticks toggle with one click and go back to the rows.
    ASSERT_TRUE(copiar.AbrirBDEjercicioACopiar(r2023, Credenciales{}));
    // The source year holds three concepts, loaded all ticked for the selection grid.
    copiar.CargarDatos(kConceptos);
    ASSERT_EQ(copiar.RxDatosCopiar.size(), 3u);
    TFormRejillaCopiarDatos g(copiar, "Conceptos");
    g.show();
    QApplication::processEvents();
    EXPECT_EQ(g.windowTitle(), "Seleccionar Datos a Copiar");
    // One click on row 1 unticks it; the ticks reach RxDatosCopiar when a button closes the grid,
    // and row 0 stays ticked.
    emit g.Rejilla()->cellClicked(1, 0);
    g.findChild<QPushButton*>("BotonSaltarTabla")->click();
    EXPECT_EQ(g.Eleccion(), TDatosCopiar::Rejilla::SaltarTabla);
    EXPECT_EQ(copiar.RxDatosCopiar[0].Seleccionado, 1);
    EXPECT_EQ(copiar.RxDatosCopiar[1].Seleccionado, 0);
    if (const char* carpeta = std::getenv("LEDRA_SCREENSHOTS")) {
        EXPECT_TRUE(g.grab().save(QString(carpeta) + "/rejilla_copiar_datos.png"));
    }
    // Unticking all and then cancelling still writes the ticks back.
    g.MarcarTodas(false);
    g.findChild<QPushButton*>("BotonCancelarTodo")->click();
    EXPECT_EQ(g.Eleccion(), TDatosCopiar::Rejilla::CancelarTodo);
    EXPECT_EQ(copiar.RxDatosCopiar[0].Seleccionado, 0);
}

}  // namespace

int main(int argc, char** argv) {
    // Without a display, the offscreen platform is chosen before QApplication is built, because
    // the platform is fixed at construction; one test also reruns this binary as its child.
    if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
