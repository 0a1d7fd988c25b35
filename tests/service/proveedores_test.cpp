// The providers of TDatosComunes and TDatosPlan over real TCP, on a copy of
// the accounting template with a few rows of our own.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "entorno_servicio.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "service/cliente/cliente.h"
#include "service/proveedor.h"

#include <thread>

namespace ledra::test {
namespace {

using service::Cliente;
using service::ErrorCliente;
using service::FilasRemotas;

// Each test gets a fresh copy of the accounting template in a temporary directory, a direct
// database handle for seeding rows and checking what the service wrote, a test server, and a
// client already connected and logged in to that copy. ruta must be set first, because both db and
// the client open it.
class Proveedores : public ::testing::Test {
  protected:
    void SetUp() override {
        ruta = copiaContabilidad(dir.path(), "c.fdb");
        db = abrir(ruta);
        c.conectar("127.0.0.1", servidor.puerto());
        c.AbrirBaseDeDatos("SYSDBA", "masterkey", ruta);
    }
    // Closes the direct database handle before the fixture's other members are destroyed.
    void TearDown() override { db.reset(); }

    // Builds row i as a JSON object keyed by column name, the shape a change's "old" takes.
    QJsonObject fila(const FilasRemotas& f, std::size_t i) {
        QJsonObject o;
        for (std::size_t k = 0; k < f.columns.size(); ++k)
            o.insert(QString::fromStdString(f.columns[k].name), f.rows[i].at(k));
        return o;
    }
    // Runs f and returns the kind of the ErrorCliente it threw, or "none" if it finished; any
    // other exception passes through.
    std::string kind(const std::function<void()>& f) {
        try {
            f();
        } catch (const ErrorCliente& e) {
            return e.kind();
        }
        return "none";
    }

    // Members are destroyed in reverse order, so the client goes before the server and the
    // temporary directory goes last.
    TempDir dir;
    std::string ruta;
    std::unique_ptr<db::Database> db;
    ServidorDePrueba servidor;
    Cliente c;
};

// Every provider's own statement prepares and runs on the template schema.
TEST_F(Proveedores, EveryOwnStatementRunsOnTheTemplate) {
    // A sample value for each parameter name; the next map says which of them each provider needs,
    // and any provider missing from it is read with no parameters.
    const std::map<std::string, QJsonValue> ejemplo = {{"PARTIPO", "S"},
                                                       {"PARIDLIBROIVA", 1},
                                                       {"PARID", 1},
                                                       {"PARIDUSUARIO", 1},
                                                       {"PARNIF", "B0000000"},
                                                       {"Usuario", 1},
                                                       {"PARIDCUENTASAUXILIARES", 1},
                                                       {"Prefijo", "43"},
                                                       {"PARUSUARIO", 1},
                                                       {"PARCODIGO", "43"},
                                                       {"ParIdCuentaAuxiliar", 1}};
    const std::map<std::string, std::vector<std::string>> parametros = {
        {"qLibroIvaProvider", {"PARTIPO"}},
        {"qBasesLibroIvaProvider", {"PARIDLIBROIVA"}},
        {"qLibroIvaSIIProvider", {"PARID"}},
        {"qLibroIvaRECProvider", {"PARIDLIBROIVA"}},
        {"VisorProvider", {"PARIDUSUARIO"}},
        {"qCobrosMetalicoProvider", {"PARNIF"}},
        {"qCobrosPagosRECCProvider", {"PARTIPO"}},
        {"tLibroIvaProvider", {"PARIDLIBROIVA"}},
        {"tFiltrosBusquedasProvider", {"Usuario"}},
        {"tCuentasAuxMantenimientoProvider", {"PARIDCUENTASAUXILIARES"}},
        {"qUltimasCuentasProvider", {"Prefijo"}},
        {"tCuentasMayorProvider", {"PARUSUARIO"}},
        {"qModoConsultaMayorProvider", {"PARUSUARIO"}},
        {"qAcumuladosCuentasMayorProvider", {"PARCODIGO"}},
        {"tDatosAuxiliaresProvider", {"ParIdCuentaAuxiliar"}}};
    // Walks both classes' provider tables; entries with an empty sql have no statement of their
    // own to check here.
    for (const auto& [clase, lista] :
         {std::pair{"TDatosComunes", &service::proveedoresDatosComunes()},
          std::pair{"TDatosPlan", &service::proveedoresDatosPlan()}}) {
        for (const auto& def : *lista) {
            if (def.sql.empty())
                continue;
            QJsonObject p;
            if (auto it = parametros.find(def.nombre); it != parametros.end())
                for (const auto& n : it->second)
                    p.insert(QString::fromStdString(n), ejemplo.at(n));
            try {
                const FilasRemotas f = c.leer(clase, def.nombre, p);
                // A non-empty column list shows the statement was prepared and described even when
                // the template has no rows.
                EXPECT_FALSE(f.columns.empty()) << def.nombre;
            } catch (const ErrorCliente& e) {
                ADD_FAILURE() << def.nombre << ": " << e.what();
            }
        }
    }
}

// Seeds one account, one VAT rate of 21, and three entries. Entry 1 is 'S' with deductible bases
// 100/21 and 50/10.5 and a non-deductible 7. Entry 2 is 'S' with only a non-deductible base and a
// null series. Entry 3 is 'R'. Entry 1 also gets two submissions: 9 'NUEVO' and 5 'VIEJO'.
class LibroIva : public Proveedores {
  protected:
    void SetUp() override {
        Proveedores::SetUp();
        ejecutar(
            *db,
            {
                "INSERT INTO CUENTASAUXILIARES (IDCUENTASAUXILIARES_CTA, CODIGO_CTA, NOMBRE_CTA) "
                "VALUES (1, '40000001', 'PROVEEDOR')",
                "INSERT INTO TABLAIVA (IDTABLAIVA_IVA, CODIGO_IVA, PORCENTAJEIVA_IVA) VALUES (1, "
                "'G', 21)",
                "INSERT INTO LIBROIVA (IDLIBROIVA_LIVA, SOPOR_REPER_LIVA, TIPOX_LIVA, SERIE_LIVA, "
                "NUMERO_LIVA, ID_CUENTAAUXILIAR_LIVA, NIF_LIVA, FECHAFACTURA_LIVA, FECHAALTA_LIVA) "
                "VALUES (1, 'S', 0, 'A', '001', 1, 'B11111111', '2024-02-01', '2024-02-01 "
                "10:11:12.3456')",
                "INSERT INTO LIBROIVA (IDLIBROIVA_LIVA, SOPOR_REPER_LIVA, TIPOX_LIVA, SERIE_LIVA, "
                "NUMERO_LIVA, ID_CUENTAAUXILIAR_LIVA, FECHAFACTURA_LIVA) VALUES (2, 'S', 0, NULL, "
                "'002', "
                "1, '2024-01-01')",
                "INSERT INTO LIBROIVA (IDLIBROIVA_LIVA, SOPOR_REPER_LIVA, TIPOX_LIVA, NUMERO_LIVA, "
                "ID_CUENTAAUXILIAR_LIVA) VALUES (3, 'R', 0, '003', 1)",
                "INSERT INTO BASESLIBROIVA (IDBASESLIBROIVA_BIVA, ID_LIBROIVA_BIVA, "
                "ID_TABLAIVA_BIVA, "
                "LINEA_BIVA, BASEIMPONIBLE_BIVA, IMPORTEIVA_BIVA, DEDUCIBLESN_BIVA) VALUES (1, 1, "
                "1, 1, "
                "100, 21, 1)",
                "INSERT INTO BASESLIBROIVA (IDBASESLIBROIVA_BIVA, ID_LIBROIVA_BIVA, "
                "ID_TABLAIVA_BIVA, "
                "LINEA_BIVA, BASEIMPONIBLE_BIVA, IMPORTEIVA_BIVA, DEDUCIBLESN_BIVA) VALUES (2, 1, "
                "1, 2, "
                "50, 10.5, 1)",
                "INSERT INTO BASESLIBROIVA (IDBASESLIBROIVA_BIVA, ID_LIBROIVA_BIVA, "
                "ID_TABLAIVA_BIVA, "
                "LINEA_BIVA, BASEIMPONIBLE_BIVA, DEDUCIBLESN_BIVA) VALUES (3, 1, 1, 3, 7, 0)",
                "INSERT INTO BASESLIBROIVA (IDBASESLIBROIVA_BIVA, ID_LIBROIVA_BIVA, "
                "ID_TABLAIVA_BIVA, "
                "LINEA_BIVA, BASEIMPONIBLE_BIVA, DEDUCIBLESN_BIVA) VALUES (4, 2, 1, 1, 80, 0)",
                "INSERT INTO BASESLIBROIVA (IDBASESLIBROIVA_BIVA, ID_LIBROIVA_BIVA, "
                "ID_TABLAIVA_BIVA, "
                "LINEA_BIVA, BASEIMPONIBLE_BIVA, DEDUCIBLESN_BIVA) VALUES (5, 3, 1, 1, 30, 1)",
                "INSERT INTO LIBROIVA_SII (IDLIBROIVA_SII, ID_LIBROIVA_SII, REC_ESTADO_SII) VALUES "
                "(9, "
                "1, 'NUEVO')",
                "INSERT INTO LIBROIVA_SII (IDLIBROIVA_SII, ID_LIBROIVA_SII, REC_ESTADO_SII) VALUES "
                "(5, "
                "1, 'VIEJO')",
            });
    }
};

TEST_F(LibroIva, OneRowPerEntryWithDeductibleBasesAndTheLatestSubmission) {
    const FilasRemotas f = c.leer("TDatosComunes", "qLibroIvaProvider", {{"PARTIPO", "S"}});
    ASSERT_EQ(f.rows.size(), 1u);  // entry 2 has only a non-deductible base, entry 3 is "R"
    EXPECT_EQ(f.valor(0, "IDLIBROIVA_LIVA").toInt(), 1);
    // 100 + 50 from the two deductible bases; base 3, worth 7, is left out because
    // DEDUCIBLESN_BIVA is 0.
    EXPECT_DOUBLE_EQ(f.valor(0, "BASEIMPONIBLE_BIVA").toDouble(), 150);
    // 21 + 10.5 from the same two bases.
    EXPECT_DOUBLE_EQ(f.valor(0, "IMPORTEIVA_BIVA").toDouble(), 31.5);
    // Of entry 1's two submissions, the row with the higher id (9) is the one shown.
    EXPECT_EQ(f.valor(0, "REC_ESTADO_SII").toString(), "NUEVO");
    // Series "A" joined with number "001".
    EXPECT_EQ(f.valor(0, "SERIENUMERO").toString(), "A001");
    EXPECT_EQ(f.valor(0, "CODIGO_CTA").toString(), "40000001");
    // Four fraction digits of the timestamp survive the round trip.
    EXPECT_EQ(f.valor(0, "FECHAALTA_LIVA").toString(), "2024-02-01 10:11:12.3456");

    // Column types and widths travel with the rows, and which are read only.
    const auto& col = [&](const char* n) {
        return f.columns[static_cast<std::size_t>(f.indice(n))];
    };
    EXPECT_EQ(col("NIF_LIVA").type, "VARCHAR");
    EXPECT_EQ(col("NIF_LIVA").size, 12);
    EXPECT_FALSE(col("NIF_LIVA").readOnly);
    // origin names the table and column the value is written to.
    EXPECT_EQ(col("NIF_LIVA").origin, "LIBROIVA.NIF_LIVA");
    EXPECT_EQ(col("SERIENUMERO").size, 39);
    for (const char* ro :
         {"SERIENUMERO", "CODIGO_CTA", "REC_ESTADO_SII", "BASEIMPONIBLE_BIVA", "PERIODO_303"})
        EXPECT_TRUE(col(ro).readOnly) << ro;
    EXPECT_EQ(col("BASEIMPONIBLE_BIVA").type, "DOUBLE PRECISION");

    // A missing series counts as empty in SERIENUMERO.
    const FilasRemotas t = c.leer("TDatosComunes", "tLibroIvaProvider", {{"PARIDLIBROIVA", 2}});
    ASSERT_EQ(t.rows.size(), 1u);
    EXPECT_EQ(t.valor(0, "SERIENUMERO").toString(), "002");
    // Entry 2 has no submission, so the joined column is null.
    EXPECT_TRUE(t.valor(0, "REC_ESTADO_SII").isNull());
}

TEST_F(LibroIva, ChangesToAnEntryAreMatchedOnAllItsColumns) {
    const FilasRemotas t = c.leer("TDatosComunes", "tLibroIvaProvider", {{"PARIDLIBROIVA", 1}});
    ASSERT_EQ(t.rows.size(), 1u);
    // The whole row as read becomes "old", so every column takes part in matching the row.
    const QJsonObject viejo = fila(t, 0);
    const QJsonArray cambio{QJsonObject{
        {"action", "modify"},
        {"old", viejo},
        {"values", QJsonObject{{"NOMBRE_LIVA", "NUEVO NOMBRE"}, {"CODIGO_CTA", "99999999"}}}}};
    // CODIGO_CTA comes from the joined account, so only NOMBRE_LIVA is written; the reply counts
    // one applied change.
    EXPECT_EQ(c.aplicar("TDatosComunes", "tLibroIvaProvider", cambio).value("applied").toInt(), 1);
    EXPECT_EQ(consultar(*db, "SELECT NOMBRE_LIVA FROM LIBROIVA WHERE IDLIBROIVA_LIVA = 1"),
              "NUEVO NOMBRE");
    // The joined account was not written.
    EXPECT_EQ(consultar(*db, "SELECT CODIGO_CTA FROM CUENTASAUXILIARES"), "40000001");
    // The same change again: the row no longer looks as sent.
    try {
        // Sent again, "old" still holds the previous name, so the row no longer matches: a
        // conflict with nothing applied.
        c.aplicar("TDatosComunes", "tLibroIvaProvider", cambio);
        FAIL();
    } catch (const ErrorCliente& e) {
        EXPECT_EQ(e.kind(), "conflict");
        EXPECT_EQ(e.reply().value("applied").toInt(), 0);
    }
}

TEST_F(LibroIva, BasesByKeyAndTheirJoinedCodeIsNeverWritten) {
    const FilasRemotas b =
        c.leer("TDatosComunes", "qBasesLibroIvaProvider", {{"PARIDLIBROIVA", 1}});
    // Entry 1 has bases 1, 2 and 3.
    ASSERT_EQ(b.rows.size(), 3u);
    EXPECT_EQ(b.valor(2, "LINEA_BIVA").toInt(), 3);
    EXPECT_TRUE(b.columns[static_cast<std::size_t>(b.indice("IDBASESLIBROIVA_BIVA"))].key);
    // Modify base 3 (its joined CODIGO_IVA is ignored), delete base 2, then delete base 2 again.
    const QJsonArray cambios{
        QJsonObject{{"action", "modify"},
                    {"old", QJsonObject{{"IDBASESLIBROIVA_BIVA", 3}}},
                    {"values", QJsonObject{{"BASEIMPONIBLE_BIVA", 8.25}, {"CODIGO_IVA", "X"}}}},
        QJsonObject{{"action", "delete"}, {"old", QJsonObject{{"IDBASESLIBROIVA_BIVA", 2}}}},
        QJsonObject{{"action", "delete"}, {"old", QJsonObject{{"IDBASESLIBROIVA_BIVA", 2}}}}};
    try {
        c.aplicar("TDatosComunes", "qBasesLibroIvaProvider", cambios);
        FAIL();
    } catch (const ErrorCliente& e) {
        // The first two are committed; the third finds nothing to delete.
        EXPECT_EQ(e.kind(), "conflict");
        // "index" is the zero-based position of the change that failed, and "applied" counts the
        // ones before it.
        EXPECT_EQ(e.reply().value("applied").toInt(), 2);
        EXPECT_EQ(e.reply().value("index").toInt(), 2);
    }
    EXPECT_EQ(consultar(*db,
                        "SELECT BASEIMPONIBLE_BIVA FROM BASESLIBROIVA WHERE "
                        "IDBASESLIBROIVA_BIVA = 3"),
              "8.25");
    // Bases 1 and 3 remain after base 2 was deleted.
    EXPECT_EQ(consultar(*db, "SELECT COUNT(*) FROM BASESLIBROIVA WHERE ID_LIBROIVA_BIVA = 1"), "2");
    EXPECT_EQ(consultar(*db, "SELECT CODIGO_IVA FROM TABLAIVA"), "G");
}

TEST_F(Proveedores, VisorInsertModifyDeleteAndConflicts) {
    const QJsonObject r =
        c.aplicar("TDatosComunes", "VisorProvider",
                  {QJsonObject{{"action", "insert"},
                               {"values", QJsonObject{{"USUARIOALTA", 7},
                                                      {"NOMBRE", "Rejilla"},
                                                      {"FECHAALTA", "2024-03-04 05:06:07"}}}}});
    // An insert's reply returns the new row's generated key under "returned".
    const int id =
        r.value("returned").toArray().at(0).toObject().value("IDVISOR_FORMULARIOS").toInt();
    EXPECT_GT(id, 0);
    FilasRemotas f = c.leer("TDatosComunes", "VisorProvider", {{"PARIDUSUARIO", 7}});
    ASSERT_EQ(f.rows.size(), 1u);
    // A timestamp with no fraction comes back in the same form.
    EXPECT_EQ(f.valor(0, "FECHAALTA").toString(), "2024-03-04 05:06:07");
    c.aplicar("TDatosComunes", "VisorProvider",
              {QJsonObject{{"action", "modify"},
                           {"old", QJsonObject{{"IDVISOR_FORMULARIOS", id}}},
                           {"values", QJsonObject{{"CAPTION", "Título ñ"}}}}});
    f = c.leer("TDatosComunes", "VisorProvider", {{"PARIDUSUARIO", 7}});
    // Non-ASCII text written through the service reads back unchanged.
    EXPECT_EQ(f.valor(0, "CAPTION").toString(), QString::fromUtf8("Título ñ"));

    // Applies a single change to VisorProvider and returns the kind of error, or "none".
    const auto aplicar = [&](QJsonObject cambio) {
        return kind([&] { c.aplicar("TDatosComunes", "VisorProvider", {cambio}); });
    };
    // An unknown column is a request error.
    EXPECT_EQ(aplicar({{"action", "insert"}, {"values", QJsonObject{{"NO_SUCH", 1}}}}), "request");
    // A date that does not parse is a request error too.
    EXPECT_EQ(aplicar({{"action", "insert"}, {"values", QJsonObject{{"FECHAALTA", "ayer"}}}}),
              "request");
    EXPECT_EQ(aplicar({{"action", "delete"}, {"old", QJsonObject{{"NOMBRE", "Rejilla"}}}}),
              "request");  // no key in "old"
    // The first delete removes the row; the same delete again finds nothing and is a conflict.
    EXPECT_EQ(aplicar({{"action", "delete"}, {"old", QJsonObject{{"IDVISOR_FORMULARIOS", id}}}}),
              "none");
    EXPECT_EQ(aplicar({{"action", "delete"}, {"old", QJsonObject{{"IDVISOR_FORMULARIOS", id}}}}),
              "conflict");
    // The inserted row is gone and nothing else was written.
    EXPECT_EQ(consultar(*db, "SELECT COUNT(*) FROM VISOR_FORMULARIOS"), "0");

    // Providers without a table of their own take no changes.
    for (const char* p : {"qConsultaProvider", "qLibroMetalicoProvider", "qCobrosMetalicoProvider",
                          "kvQueryScanProvider"})
        EXPECT_EQ(kind([&] {
                      c.aplicar(
                          "TDatosComunes", p,
                          {QJsonObject{{"action", "insert"}, {"values", QJsonObject{{"A", 1}}}}});
                  }),
                  "request")
            << p;
}

TEST_F(Proveedores, ClientStatementsOnlyRead) {
    // One account, 43000001, for the client statements below to read and attempt to change.
    ejecutar(*db, {"INSERT INTO CUENTASAUXILIARES (IDCUENTASAUXILIARES_CTA, CODIGO_CTA) VALUES "
                   "(1, '43000001')"});
    // A client-supplied SELECT with a named parameter runs through a provider.
    const FilasRemotas f =
        c.leer("TDatosPlan", "qMayor3Provider", {{"C", "43%"}},
               "SELECT CODIGO_CTA FROM CUENTASAUXILIARES WHERE CODIGO_CTA LIKE :C");
    ASSERT_EQ(f.rows.size(), 1u);
    // Writes, DDL, procedure calls, a second statement after a SELECT, and transaction control
    // must each be refused, either by the service ("request") or by the database ("database"); the
    // count after the loop shows none of them changed the row.
    for (const char* sql : {
             "DELETE FROM CUENTASAUXILIARES",
             "UPDATE CUENTASAUXILIARES SET CODIGO_CTA = '1'",
             "EXECUTE BLOCK AS BEGIN DELETE FROM CUENTASAUXILIARES; END",
             "DROP TABLE CUENTASAUXILIARES",
             "SELECT 1 FROM RDB$DATABASE; DELETE FROM CUENTASAUXILIARES",
             "INSERT INTO CUENTASAUXILIARES (CODIGO_CTA) VALUES ('9') RETURNING CODIGO_CTA",
             "EXECUTE PROCEDURE PRTOTALIZARLIBROIVA 1",
             "SET TRANSACTION",
         }) {
        const std::string k = kind([&] { c.leer("TDatosComunes", "qConsultaProvider", {}, sql); });
        EXPECT_TRUE(k == "request" || k == "database") << sql << ": " << k;
    }
    // A SELECT that would write through the read transaction is refused by the server.
    EXPECT_EQ(kind([&] {
                  c.leer("TDatosComunes", "kvQueryScanProvider", {},
                         "SELECT * FROM CUENTASAUXILIARES WITH LOCK");
              }),
              "database");
    // The account survived every attempt above.
    EXPECT_EQ(
        consultar(*db, "SELECT COUNT(*) FROM CUENTASAUXILIARES WHERE CODIGO_CTA = '43000001'"),
        "1");
    // Free providers without a statement, and unknown parameters.
    EXPECT_EQ(kind([&] { c.leer("TDatosPlan", "qMayor1Provider"); }), "request");
    // A parameter the provider's own statement does not have is a request error.
    EXPECT_EQ(kind([&] {
                  c.leer("TDatosPlan", "qUltimasCuentasProvider", {{"Otro", 1}});
              }),
              "request");
}

// Client statements change nothing: generators are stepped neither directly
// nor through what the statement calls, and what hides in literals and
// comments is not taken for code.
TEST_F(Proveedores, ClientStatementsStepNoGenerator) {
    // The procedure steps the generator one level down and the view two levels down, so the
    // service must look past the statement's own text.
    ejecutar(*db, {"CREATE PROCEDURE PASO_OCULTO RETURNS (X INTEGER) AS BEGIN "
                   "X = GEN_ID(GENIDVISOR_FORMULARIOS, 1); SUSPEND; END",
                   "CREATE VIEW VISTA_PASO (X) AS SELECT X FROM PASO_OCULTO"});
    const auto generador = [&] {
        // A step of 0 reads the generator without moving it.
        return consultar(*db, "SELECT GEN_ID(GENIDVISOR_FORMULARIOS, 0) FROM RDB$DATABASE");
    };
    const std::string antes = generador();
    // Every form must be refused: a negative step, lower case with spacing, NEXT VALUE FOR, a call
    // after a line comment (the newline ends the comment, so WHERE is live code), EXECUTE BLOCK,
    // and the procedure reached directly, through the view or through a CTE.
    for (const char* sql : {
             "SELECT GEN_ID(GENIDVISOR_FORMULARIOS, -1) FROM RDB$DATABASE",
             "select gen_id ( GENIDVISOR_FORMULARIOS , 1 ) from rdb$database",
             "SELECT NEXT VALUE FOR GENIDVISOR_FORMULARIOS FROM RDB$DATABASE",
             "SELECT 1 FROM RDB$DATABASE --\n WHERE GEN_ID(GENIDVISOR_FORMULARIOS, 1) > 0",
             "EXECUTE BLOCK RETURNS (X INTEGER) AS BEGIN X = GEN_ID(GENIDVISOR_FORMULARIOS, 1); "
             "SUSPEND; END",
             "SELECT X FROM PASO_OCULTO",
             "SELECT X FROM VISTA_PASO",
             "WITH T AS (SELECT X FROM PASO_OCULTO) SELECT X FROM T",
         }) {
        EXPECT_EQ(kind([&] { c.leer("TDatosComunes", "qConsultaProvider", {}, sql); }), "request")
            << sql;
    }
    // The generator has not moved after all those attempts.
    EXPECT_EQ(generador(), antes);
    // Reading a generator, and the same words inside literals and comments, are allowed.
    for (const char* sql : {
             "SELECT GEN_ID(GENIDVISOR_FORMULARIOS, 0) FROM RDB$DATABASE",
             "SELECT 'GEN_ID(GENIDVISOR_FORMULARIOS, 1)' FROM RDB$DATABASE",
             "SELECT 1 /* NEXT VALUE FOR GENIDVISOR_FORMULARIOS; EXECUTE BLOCK */ FROM "
             "RDB$DATABASE",
             "SELECT 'it''s -- not a comment' FROM RDB$DATABASE",
         }) {
        // A zero step, the words inside a string literal or a block comment, and a doubled quote
        // that keeps "--" inside the literal must all run.
        EXPECT_EQ(kind([&] { c.leer("TDatosComunes", "qConsultaProvider", {}, sql); }), "none")
            << sql;
    }
    EXPECT_EQ(generador(), antes);
}

// Read parameters take values as changes do: dates in every accepted form,
// with their fractions, and binary values from Base64.
TEST_F(Proveedores, ReadParametersAreConvertedAsChangesAre) {
    // FECHAALTA holds a date and FECHAMODIFICACION a timestamp with four fraction digits, so each
    // accepted form can match one of the two columns.
    ejecutar(*db, {"INSERT INTO VISOR_FORMULARIOS (IDVISOR_FORMULARIOS, USUARIOALTA, FECHAALTA, "
                   "FECHAMODIFICACION) VALUES (1, 3, '2024-03-05', '2024-03-05 10:11:12.3456')"});
    const std::string sql =
        "SELECT COUNT(*) FROM VISOR_FORMULARIOS WHERE FECHAALTA = :F OR FECHAMODIFICACION = :F";
    // The first four forms match the date; "05/03/2024" reads day first, giving 5 March; the last
    // form matches the timestamp to the full fraction.
    for (const char* f : {"2024-03-05", "05/03/2024", "2024-03-05T00:00", "05/03/2024 00:00:00",
                          "2024-03-05 10:11:12.3456"}) {
        const FilasRemotas r = c.leer("TDatosComunes", "qConsultaProvider", {{"F", f}}, sql);
        EXPECT_EQ(r.rows.at(0).at(0).toInt(), 1) << f;
    }
    // .3 against the stored .3456 gives no match, so the fraction is kept in the comparison.
    EXPECT_EQ(c.leer("TDatosComunes", "qConsultaProvider", {{"F", "2024-03-05 10:11:12.3"}}, sql)
                  .rows.at(0)
                  .at(0)
                  .toInt(),
              0);  // a fraction is compared, not dropped
    // A two-digit year in this short form is not accepted.
    EXPECT_EQ(kind([&] {
                  c.leer("TDatosComunes", "qConsultaProvider", {{"F", "3/5/24"}}, sql);
              }),
              "request");
    const FilasRemotas b =
        c.leer("TDatosComunes", "qConsultaProvider", {{"B", "AAEC"}},
               "SELECT OCTET_LENGTH(CAST(:B AS BLOB SUB_TYPE 0)) FROM RDB$DATABASE");
    // Four Base64 characters carry three bytes, so a length of 3 shows the text was decoded before
    // binding.
    EXPECT_EQ(b.rows.at(0).at(0).toInt(), 3);  // the bytes, not their Base64 text
}

// A value its parameter or column cannot hold is the request's fault (kind
// "request"), not the database's; a text that reads as a number still serves.
TEST_F(Proveedores, ValuesOfTheWrongTypeAreRequestErrors) {
    const std::string fecha = "SELECT COUNT(*) FROM VISOR_FORMULARIOS WHERE FECHAALTA = :F";
    const std::string real =
        "SELECT COUNT(*) FROM RDB$DATABASE WHERE CAST(:D AS DOUBLE PRECISION) > 0";
    struct Caso {
        const char* proveedor;
        QJsonObject params;
        std::string sql;
        const char* tipo;
    };
    // The integer parameter takes 7, "7" and true, and refuses "abc" and 1e12; the date parameter
    // refuses the number 5; the double parameter refuses "x" and takes 2.5.
    const Caso casos[] = {
        {"qBasesLibroIvaProvider", {{"PARIDLIBROIVA", 7}}, "", "none"},
        {"qBasesLibroIvaProvider", {{"PARIDLIBROIVA", "7"}}, "", "none"},
        {"qBasesLibroIvaProvider", {{"PARIDLIBROIVA", "abc"}}, "", "request"},
        {"qBasesLibroIvaProvider", {{"PARIDLIBROIVA", 1e12}}, "", "request"},
        {"qBasesLibroIvaProvider", {{"PARIDLIBROIVA", true}}, "", "none"},
        {"qConsultaProvider", {{"F", 5}}, fecha, "request"},
        {"qConsultaProvider", {{"F", "2024-03-05"}}, fecha, "none"},
        {"qConsultaProvider", {{"D", "x"}}, real, "request"},
        {"qConsultaProvider", {{"D", 2.5}}, real, "none"},
    };
    for (const auto& k : casos) {
        // Puts the case's parameters into any failure message, so it shows which case failed.
        SCOPED_TRACE(QJsonDocument(k.params).toJson(QJsonDocument::Compact).toStdString());
        EXPECT_EQ(kind([&] {
                      c.leer("TDatosComunes", k.proveedor, k.params,
                             k.sql.empty() ? std::nullopt : std::optional<std::string>(k.sql));
                  }),
                  k.tipo);
    }
    try {
        // Text that does not read as an integer goes into the integer column USUARIOALTA.
        c.aplicar(
            "TDatosComunes", "VisorProvider",
            {QJsonObject{{"action", "insert"},
                         {"values", QJsonObject{{"USUARIOALTA", "tres"}, {"CAPTION", "x"}}}}});
        ADD_FAILURE() << "applied";
    } catch (const ErrorCliente& e) {
        EXPECT_EQ(e.kind(), "request") << e.what();
        // toInt(-1) makes a missing field fail the check instead of reading as 0.
        EXPECT_EQ(e.reply().value("applied").toInt(-1), 0);
        EXPECT_EQ(e.reply().value("index").toInt(-1), 0);
    }
    // The refused insert left no row behind.
    EXPECT_EQ(consultar(*db, "SELECT COUNT(*) FROM VISOR_FORMULARIOS"), "0");
}

// A modify that writes nothing still needs its row as it was read.
TEST_F(LibroIva, ModifyOfReadOnlyColumnsOnlyNeedsItsRow) {
    // A modify whose only value is the joined CODIGO_IVA, so nothing is written.
    const auto modificar = [&](int id) {
        return kind([&] {
            c.aplicar("TDatosComunes", "qBasesLibroIvaProvider",
                      {QJsonObject{{"action", "modify"},
                                   {"old", QJsonObject{{"IDBASESLIBROIVA_BIVA", id}}},
                                   {"values", QJsonObject{{"CODIGO_IVA", "X"}}}}});
        });
    };
    // Base 999 does not exist, so even a change that writes nothing is a conflict.
    EXPECT_EQ(modificar(999), "conflict");
    EXPECT_EQ(modificar(1), "none");
    // The joined rate's code stays as seeded.
    EXPECT_EQ(consultar(*db, "SELECT CODIGO_IVA FROM TABLAIVA"), "G");
}

// A stale joined or computed column is a conflict, never a lost update.
TEST_F(LibroIva, StaleJoinedColumnsOfAnEntryAreAConflict) {
    const FilasRemotas t = c.leer("TDatosComunes", "tLibroIvaProvider", {{"PARIDLIBROIVA", 1}});
    ASSERT_EQ(t.rows.size(), 1u);
    // Changing the joined account after the read makes the CODIGO_CTA in "old" stale.
    ejecutar(*db, {"UPDATE CUENTASAUXILIARES SET CODIGO_CTA = '40000009'"});
    const QJsonArray cambio{QJsonObject{{"action", "modify"},
                                        {"old", fila(t, 0)},
                                        {"values", QJsonObject{{"NOMBRE_LIVA", "OTRO"}}}}};
    EXPECT_EQ(kind([&] { c.aplicar("TDatosComunes", "tLibroIvaProvider", cambio); }), "conflict");
    // With the account code restored, the same change matches again and is applied.
    ejecutar(*db, {"UPDATE CUENTASAUXILIARES SET CODIGO_CTA = '40000001'"});
    EXPECT_EQ(kind([&] { c.aplicar("TDatosComunes", "tLibroIvaProvider", cambio); }), "none");
    EXPECT_EQ(consultar(*db, "SELECT NOMBRE_LIVA FROM LIBROIVA WHERE IDLIBROIVA_LIVA = 1"), "OTRO");
}

// The four providers that wait for row locks do wait: a change blocked by
// another user's transaction goes through once that one ends.
TEST_F(Proveedores, VisorWaitsForALockHeldByAnotherUser) {
    ejecutar(*db, {"INSERT INTO VISOR_FORMULARIOS (IDVISOR_FORMULARIOS, USUARIOALTA, CAPTION) "
                   "VALUES (1, 3, 'A')"});
    // A second transaction on the direct handle holds an uncommitted update to the row.
    db::Transaction otro(*db);
    db::executeSql(*db, otro, "UPDATE VISOR_FORMULARIOS SET CAPTION = 'B'");
    // It is rolled back after 800 ms, from another thread, while the apply is waiting.
    std::thread suelta([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        otro.rollback();
    });
    const auto inicio = std::chrono::steady_clock::now();
    const std::string k = kind([&] {
        c.aplicar("TDatosComunes", "VisorProvider",
                  {QJsonObject{{"action", "modify"},
                               {"old", QJsonObject{{"IDVISOR_FORMULARIOS", 1}}},
                               {"values", QJsonObject{{"CAPTION", "C"}}}}});
    });
    suelta.join();
    EXPECT_EQ(k, "none");
    // At least 700 ms passed, so the apply blocked until the rollback instead of failing at once.
    EXPECT_GE(std::chrono::steady_clock::now() - inicio, std::chrono::milliseconds(700));
    // The waiting change was written after the lock was released.
    EXPECT_EQ(consultar(*db, "SELECT CAPTION FROM VISOR_FORMULARIOS"), "C");
}

// qCobrosMetalicoProvider takes changes as its dataset would: its only column
// is computed, so nothing is written; a delete has no row to remove.
TEST_F(Proveedores, CashCollectionsAcceptChangesThatWriteNothing) {
    // DIARIO's row count is taken now and compared at the end, to show no change below wrote to
    // it.
    const std::string diario = consultar(*db, "SELECT COUNT(*) FROM DIARIO");
    const QJsonObject r = c.aplicar(
        "TDatosComunes", "qCobrosMetalicoProvider",
        {QJsonObject{{"action", "modify"},
                     {"old", QJsonObject{{"TOTALCOBRADO", QJsonValue()}}},
                     {"values", QJsonObject{{"TOTALCOBRADO", 5}}}},
         QJsonObject{{"action", "insert"}, {"values", QJsonObject{{"TOTALCOBRADO", 1}}}}});
    // Both the modify and the insert count as applied although neither writes anything.
    EXPECT_EQ(r.value("applied").toInt(), 2);
    EXPECT_EQ(kind([&] {
                  c.aplicar("TDatosComunes", "qCobrosMetalicoProvider",
                            {QJsonObject{{"action", "delete"},
                                         {"old", QJsonObject{{"TOTALCOBRADO", 1}}}}});
              }),
              "request");
    // No row was added to or removed from DIARIO.
    EXPECT_EQ(consultar(*db, "SELECT COUNT(*) FROM DIARIO"), diario);
}

// 64-bit integers travel exactly both ways; text that is not valid Unicode
// is refused, never stored as "?".
TEST_F(Proveedores, LargeIntegersStayExactAndInvalidTextIsRefused) {
    // The value reaches the database as sent (these dialect 1 databases
    // store no 64-bit column, so it comes back as text).
    c.enviarTrama(R"({"id":1,"class":"TDatosComunes","provider":"qConsultaProvider",)"
                  R"("commandText":"SELECT CAST(:P AS VARCHAR(30)) AS P FROM RDB$DATABASE",)"
                  R"("params":{"P":9007199254740993}})");
    // The reply to the raw frame must hold the value as exact text.
    const auto r = c.recibirTrama();
    ASSERT_TRUE(r);
    EXPECT_NE(r->find("[[\"9007199254740993\"]]"), std::string::npos) << *r;
    // The same through the client library's calls, which write the request.
    const QJsonObject grande{{"P", QJsonValue(qint64{9007199254740993})}};
    const char* sql = "SELECT CAST(:P AS VARCHAR(30)) AS P FROM RDB$DATABASE";
    const FilasRemotas f = c.leer("TDatosComunes", "qConsultaProvider", grande, sql);
    ASSERT_EQ(f.rows.size(), 1u);
    EXPECT_EQ(f.rows[0][0].texto(), "9007199254740993");
    const QJsonObject respuesta = c.llamar({{"class", "TDatosComunes"},
                                            {"provider", "qConsultaProvider"},
                                            {"operation", "read"},
                                            {"commandText", sql},
                                            {"params", grande}});
    EXPECT_EQ(respuesta.value("rows").toArray().at(0).toArray().at(0).toString(),
              "9007199254740993");

    ejecutar(*db, {"INSERT INTO VISOR_FORMULARIOS (IDVISOR_FORMULARIOS, USUARIOALTA, CAPTION) "
                   "VALUES (1, 3, 'A')"});
    c.enviarTrama(R"({"id":2,"class":"TDatosComunes","provider":"VisorProvider",)"
                  R"("operation":"apply","changes":[{"action":"modify",)"
                  R"("old":{"IDVISOR_FORMULARIOS":1},"values":{"CAPTION":"x\ud800y"}}]})");
    // A lone surrogate in a change's text fails the whole request as a protocol error.
    const auto e = c.recibirTrama();
    ASSERT_TRUE(e);
    EXPECT_NE(e->find("\"kind\":\"protocol\""), std::string::npos) << *e;
    // The caption keeps its earlier value.
    EXPECT_EQ(consultar(*db, "SELECT CAPTION FROM VISOR_FORMULARIOS"), "A");
}

// The database's text is Windows-1252: a byte 0x80 a Windows workstation
// wrote reads as "€" in the reply, a "€" sent is stored as 0x80, and a
// character the code page lacks is the client's error, naming the column.
TEST_F(Proveedores, WindowsTextTravelsAsItsCharacters) {
    {
        // Writes the bytes straight through the direct handle, so the service meets them only when
        // reading.
        db::Transaction tr(*db);
        db::Statement ins(*db, tr,
                          "INSERT INTO VISOR_FORMULARIOS (IDVISOR_FORMULARIOS, USUARIOALTA, "
                          "CAPTION) VALUES (1, 3, :C)");
        // Bytes as they are: no conversion on the way in.
        ins.setParam("C", db::Bytes{"PAGO \x80 \x93OK\x94 \x85"});
        ins.execute();
        tr.commit();
    }
    // Reads CAPTION cast to OCTETS, so the stored bytes come back with no conversion.
    const auto octetos = [&] {
        return consultar(*db,
                         "SELECT CAST(CAPTION AS VARCHAR(200) CHARACTER SET OCTETS) FROM "
                         "VISOR_FORMULARIOS WHERE IDVISOR_FORMULARIOS = 1");
    };
    c.enviarTrama(R"({"id":1,"class":"TDatosComunes","provider":"VisorProvider",)"
                  R"("params":{"PARIDUSUARIO":3}})");
    const auto r = c.recibirTrama();
    ASSERT_TRUE(r);
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(*r)).object();
    const QJsonArray columnas = o.value("columns").toArray();
    int caption = -1;
    // Finds CAPTION's position in the reply's column list, so the check does not depend on column
    // order.
    for (int i = 0; i < columnas.size(); ++i)
        if (columnas.at(i).toObject().value("name").toString() == "CAPTION")
            caption = i;
    ASSERT_GE(caption, 0) << *r;
    ASSERT_EQ(o.value("rows").toArray().size(), 1) << *r;
    // The stored bytes come back as the characters the test expects.
    EXPECT_EQ(o.value("rows").toArray().at(0).toArray().at(caption).toString().toStdString(),
              "PAGO € “OK” …")
        << *r;

    c.enviarTrama(R"({"id":2,"class":"TDatosComunes","provider":"VisorProvider",)"
                  R"("operation":"apply","changes":[{"action":"modify",)"
                  R"("old":{"IDVISOR_FORMULARIOS":1},"values":{"CAPTION":"PAGO EN €"}}]})");
    const auto a = c.recibirTrama();
    ASSERT_TRUE(a);
    // A reply with no "kind" field means the change was applied.
    EXPECT_EQ(a->find("\"kind\""), std::string::npos) << *a;
    EXPECT_EQ(octetos(), "PAGO EN \x80");

    c.enviarTrama(R"({"id":3,"class":"TDatosComunes","provider":"VisorProvider",)"
                  R"("operation":"apply","changes":[{"action":"modify",)"
                  R"("old":{"IDVISOR_FORMULARIOS":1},"values":{"CAPTION":"IDA → VUELTA"}}]})");
    const auto e = c.recibirTrama();
    ASSERT_TRUE(e);
    // The arrow has no byte in the code page, so the change is a request error whose message names
    // the column and the code point.
    EXPECT_NE(e->find("\"kind\":\"request\""), std::string::npos) << *e;
    EXPECT_NE(e->find("CAPTION"), std::string::npos) << *e;
    EXPECT_NE(e->find("U+2192"), std::string::npos) << *e;
    // The refused change left the stored bytes as they were.
    EXPECT_EQ(octetos(), "PAGO EN \x80");
}

// Empties the permission, ledger, auxiliary-data and account tables, then seeds: four accounts,
// 43000002 (debit 100, credit 40, opening 5), 43000001 (debit 10), 40000001, and 4_000001 with a
// literal underscore; one auxiliary-data row for account 1; ledgers 430, 572 and 600; and
// permissions of user 10 on 572 type '1', 430 type '2' and 600 type '3'.
class Plan : public Proveedores {
  protected:
    void SetUp() override {
        Proveedores::SetUp();
        ejecutar(
            *db,
            {
                "DELETE FROM PERMUSUARIO_CTAS",
                "DELETE FROM CUENTASMAYOR",
                "DELETE FROM DATOSAUXILIARES",
                "DELETE FROM CUENTASAUXILIARES",
                "INSERT INTO CUENTASAUXILIARES (IDCUENTASAUXILIARES_CTA, CODIGO_CTA, NOMBRE_CTA, "
                "MES01DEBE_CTA, MES01HABER_CTA, INICIALDEBE_CTA) VALUES (1, '43000002', 'B', 100, "
                "40, 5)",
                "INSERT INTO CUENTASAUXILIARES (IDCUENTASAUXILIARES_CTA, CODIGO_CTA, NOMBRE_CTA, "
                "MES01DEBE_CTA) VALUES (2, '43000001', 'A', 10)",
                "INSERT INTO CUENTASAUXILIARES (IDCUENTASAUXILIARES_CTA, CODIGO_CTA, NOMBRE_CTA) "
                "VALUES "
                "(3, '40000001', 'P')",
                "INSERT INTO CUENTASAUXILIARES (IDCUENTASAUXILIARES_CTA, CODIGO_CTA, NOMBRE_CTA) "
                "VALUES "
                "(4, '4_000001', 'RARA')",
                "INSERT INTO DATOSAUXILIARES (IDDATOSAUXILIARES_DAT, ID_CUENTASAUXILIARES_DAT, "
                "NIF_DAT, "
                "CODIGOPAISIBAN_DAT, DCIBAN_DAT, CUENTAIBAN_DAT) VALUES (1, 1, 'B1', 'ES', 7, "
                "'123')",
                "INSERT INTO CUENTASMAYOR (IDCUENTASMAYOR_MAY, CODIGO_MAY, NOMBRE_MAY) VALUES (1, "
                "'430', 'CLIENTES')",
                "INSERT INTO CUENTASMAYOR (IDCUENTASMAYOR_MAY, CODIGO_MAY, NOMBRE_MAY) VALUES (2, "
                "'572', 'BANCOS')",
                "INSERT INTO CUENTASMAYOR (IDCUENTASMAYOR_MAY, CODIGO_MAY, NOMBRE_MAY) VALUES (3, "
                "'600', 'COMPRAS')",
                "INSERT INTO PERMUSUARIO_CTAS (IDPERMUSUARIO_PCTAS, CUENTA_PCTAS, "
                "TIPOPERMISO_PCTAS, "
                "ID_USUARIO_PCTAS) VALUES (1, '572', '1', 10)",
                "INSERT INTO PERMUSUARIO_CTAS (IDPERMUSUARIO_PCTAS, CUENTA_PCTAS, "
                "TIPOPERMISO_PCTAS, "
                "ID_USUARIO_PCTAS) VALUES (2, '430', '2', 10)",
                "INSERT INTO PERMUSUARIO_CTAS (IDPERMUSUARIO_PCTAS, CUENTA_PCTAS, "
                "TIPOPERMISO_PCTAS, "
                "ID_USUARIO_PCTAS) VALUES (3, '600', '3', 10)",
            });
    }
    // Collects column n of every row as text, in reply order.
    std::vector<std::string> columna(const FilasRemotas& f, const char* n) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < f.rows.size(); ++i)
            out.push_back(f.valor(i, n).toString().toStdString());
        return out;
    }
};

TEST_F(Plan, LastAccountsByPrefixInCodeOrder) {
    using V = std::vector<std::string>;
    // Code order here is byte order, so '4_000001' comes after '43000002' because '_' sorts after
    // '3'. '4_' matches all four, since '_' matches any one character. '%0001' matches codes
    // ending in 0001, which leaves 43000002 out.
    const std::pair<const char*, V> casos[] = {
        {"43", V{"43000001", "43000002"}},
        {"", V{"40000001", "43000001", "43000002", "4_000001"}},
        // The prefix goes to LIKE as it is: its wildcards match as patterns.
        {"4_", V{"40000001", "43000001", "43000002", "4_000001"}},
        {"%0001", V{"40000001", "43000001", "4_000001"}},
        {"9", V{}},
    };
    for (const auto& [prefijo, esperado] : casos)
        EXPECT_EQ(columna(c.leer("TDatosPlan", "qUltimasCuentasProvider", {{"Prefijo", prefijo}}),
                          "CODIGO_CTA"),
                  esperado)
            << prefijo;
}

TEST_F(Plan, LedgerAccountsOfAUserFollowThePermissionRows) {
    // User 10's permissions on 430 and 572 appear, but not the type '3' permission on 600; user 11
    // has none.
    EXPECT_EQ(
        columna(c.leer("TDatosPlan", "tCuentasMayorProvider", {{"PARUSUARIO", 10}}), "CODIGO_MAY"),
        (std::vector<std::string>{"430", "572"}));
    EXPECT_TRUE(c.leer("TDatosPlan", "tCuentasMayorProvider", {{"PARUSUARIO", 11}}).rows.empty());
}

TEST_F(Plan, AccumulatedBalancesByPrefix) {
    FilasRemotas f = c.leer("TDatosPlan", "qAcumuladosCuentasMayorProvider", {{"PARCODIGO", "43"}});
    ASSERT_EQ(f.rows.size(), 1u);
    // Accounts 43000002 and 43000001 are summed: 100 + 10 = 110.
    EXPECT_DOUBLE_EQ(f.valor(0, "MES01DEBE").toDouble(), 110);
    // Debit 110 less credit 40 = 70.
    EXPECT_DOUBLE_EQ(f.valor(0, "SALDOMES01").toDouble(), 70);
    EXPECT_DOUBLE_EQ(f.valor(0, "TOTALDEBE").toDouble(), 110);  // without the opening
    EXPECT_DOUBLE_EQ(f.valor(0, "INICIALDEBE").toDouble(), 5);
    // No account starts with 7, yet one row still comes back, with every column null.
    f = c.leer("TDatosPlan", "qAcumuladosCuentasMayorProvider", {{"PARCODIGO", "7"}});
    ASSERT_EQ(f.rows.size(), 1u);
    for (std::size_t i = 0; i < f.rows[0].size(); ++i)
        EXPECT_TRUE(f.rows[0][i].esNulo()) << f.columns[i].name;
}

TEST_F(Plan, AuxiliaryAccountsWriteOwnColumnsUnderTheirAliases) {
    FilasRemotas f = c.leer("TDatosPlan", "qCuentasAuxiliaresProvider");
    ASSERT_EQ(f.rows.size(), 4u);
    const auto col = [&](const char* n) {
        return f.columns[static_cast<std::size_t>(f.indice(n))];
    };
    // CIERREDEBE is an alias of a column of the table itself and is writable; TOTALDEBE is
    // computed and NIF_DAT is joined, so both are read-only.
    EXPECT_FALSE(col("CIERREDEBE").readOnly);
    EXPECT_TRUE(col("TOTALDEBE").readOnly);
    EXPECT_TRUE(col("NIF_DAT").readOnly);
    EXPECT_EQ(col("IBAN_COMPLETO").size, 801);
    // Only CIERREDEBE, written as CIERREDEBE_CTA, and NOMBRE_CTA reach the table; TOTALDEBE and
    // NIF_DAT are dropped.
    c.aplicar("TDatosPlan", "qCuentasAuxiliaresProvider",
              {QJsonObject{{"action", "modify"},
                           {"old", QJsonObject{{"IDCUENTASAUXILIARES_CTA", 1}}},
                           {"values", QJsonObject{{"CIERREDEBE", 12.5},
                                                  {"TOTALDEBE", 1},
                                                  {"NIF_DAT", "X"},
                                                  {"NOMBRE_CTA", "NUEVO"}}}}});
    EXPECT_EQ(consultar(*db,
                        "SELECT CIERREDEBE_CTA || ' ' || NOMBRE_CTA FROM CUENTASAUXILIARES "
                        "WHERE IDCUENTASAUXILIARES_CTA = 1"),
              "12.50000000000000 NUEVO");
    // The joined auxiliary data was not touched.
    EXPECT_EQ(consultar(*db, "SELECT NIF_DAT FROM DATOSAUXILIARES"), "B1");

    // tDatosAuxiliares: the computed IBAN is read, never written.
    f = c.leer("TDatosPlan", "tDatosAuxiliaresProvider", {{"ParIdCuentaAuxiliar", 1}});
    ASSERT_EQ(f.rows.size(), 1u);
    // Built from 'ES', check digits 7 shown as "07", and '123'.
    EXPECT_EQ(f.valor(0, "IBAN_COMPLETO").toString(), "ES07123");
    c.aplicar(
        "TDatosPlan", "tDatosAuxiliaresProvider",
        {QJsonObject{{"action", "modify"},
                     {"old", QJsonObject{{"IDDATOSAUXILIARES_DAT", 1}}},
                     {"values", QJsonObject{{"IBAN_COMPLETO", "X"}, {"CUENTAIBAN_DAT", "9"}}}}});
    // The IBAN value sent was ignored; the new CUENTAIBAN_DAT '9' gives "ES079" when it is read
    // back.
    EXPECT_EQ(consultar(*db, "SELECT IBAN_COMPLETO FROM DATOSAUXILIARES"), "ES079");

    // The maintenance form never writes the expense-group links.
    f = c.leer("TDatosPlan", "tCuentasAuxMantenimientoProvider", {{"PARIDCUENTASAUXILIARES", 2}});
    ASSERT_EQ(f.rows.size(), 1u);
    c.aplicar(
        "TDatosPlan", "tCuentasAuxMantenimientoProvider",
        {QJsonObject{{"action", "modify"},
                     {"old", fila(f, 0)},
                     {"values", QJsonObject{{"ED_ID_GRUPOGASTOS_CTA", 5}, {"MES02DEBE", 3}}}}});
    // COALESCE gives -1 because the link stayed null, while MES02DEBE was written as 3.
    EXPECT_EQ(consultar(*db,
                        "SELECT COALESCE(ED_ID_GRUPOGASTOS_CTA, -1) || ' ' || MES02DEBE_CTA "
                        "FROM CUENTASAUXILIARES WHERE IDCUENTASAUXILIARES_CTA = 2"),
              "-1 3.000000000000000");
}

}  // namespace
}  // namespace ledra::test
