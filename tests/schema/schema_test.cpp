// The delivered databases, built from sql/ by scripts/build-databases.sh and
// opened with the database layer.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "db_fixture.h"
#include "platform/dataset/stored_proc.h"
#include "platform/db/error.h"
#include "scripts.h"

using namespace ledra;

namespace {

// Wraps a path in single quotes so the script receives it as one shell argument.
std::string quoted(const std::string& s) {
    return "'" + s + "'";
}

// The databases are built once per suite into a heap TempDir held in the static dir_, which every
// test of the suite reads. Template inherits these static hooks, so the build runs again for its
// own suite.
class Delivered : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new test::TempDir();
        auto out = test::runScript("build-databases.sh", quoted(dir_->path().string()));
        ASSERT_EQ(out.codigo, 0) << out.texto;
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }

    // Opens a built file with the administrator parameters; the caller owns the returned
    // connection.
    std::unique_ptr<db::Database> open(const std::string& file) {
        auto d = std::make_unique<db::Database>(dir_->file(file), test::sysdbaParams());
        d->open();
        return d;
    }

    static test::TempDir* dir_;
};
test::TempDir* Delivered::dir_ = nullptr;

// One expected column; longitud is compared only for text columns.
struct Columna {
    std::string tabla, columna, tipo;
    unsigned longitud = 0;
};

// Reads the expected-columns file line by line, skipping blank lines and lines starting with '#'.
// Fields are separated by whitespace: database, table, column, type and length. Only rows whose
// first field equals database are kept, and a row without a length leaves longitud at 0. A missing
// file gives an empty list, which checkColumns rejects.
std::vector<Columna> expected(const std::string& database) {
    std::ifstream in(LEDRA_EXPECTED_COLUMNS);
    std::vector<Columna> out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream ls(line);
        std::string db;
        Columna c;
        ls >> db >> c.tabla >> c.columna >> c.tipo >> c.longitud;
        if (db == database)
            out.push_back(c);
    }
    return out;
}

// Every column the program relies on exists with its type.
void checkColumns(db::Database& d, const std::string& database) {
    db::Transaction tr(d);
    // One prepared query is reused for every column with new parameters. COALESCE takes the
    // character length where the catalog records one, and the byte length otherwise. Each type
    // name must match one type code; text accepts either of two codes and also checks its length.
    db::Statement q(d, tr,
                    "SELECT F.RDB$FIELD_TYPE, COALESCE(F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_LENGTH) "
                    "FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = "
                    "R.RDB$FIELD_SOURCE WHERE R.RDB$RELATION_NAME = :T AND R.RDB$FIELD_NAME = :C");
    auto cols = expected(database);
    // More than 40 columns must be listed for this database, so an empty or mismatched file fails
    // instead of passing with nothing checked.
    ASSERT_GT(cols.size(), 40u);
    for (const auto& c : cols) {
        q.setParam("T", c.tabla);
        q.setParam("C", c.columna);
        q.openCursor();
        // A missing column is reported by name, and the loop goes on to the remaining columns.
        if (!q.fetch()) {
            ADD_FAILURE() << database << ": falta " << c.tabla << "." << c.columna;
            continue;
        }
        int tipo = static_cast<int>(q.value(0u).asInt());
        auto longitud = static_cast<unsigned>(q.value(1u).asInt());
        q.closeCursor();
        std::string where = database + ": " + c.tabla + "." + c.columna;
        if (c.tipo == "integer")
            EXPECT_EQ(tipo, 8) << where;
        else if (c.tipo == "smallint")
            EXPECT_EQ(tipo, 7) << where;
        else if (c.tipo == "double")
            EXPECT_EQ(tipo, 27) << where;
        else if (c.tipo == "timestamp")
            EXPECT_EQ(tipo, 35) << where;
        else if (c.tipo == "blob")
            EXPECT_EQ(tipo, 261) << where;
        else if (c.tipo == "text") {
            EXPECT_TRUE(tipo == 37 || tipo == 14) << where << " type " << tipo;
            EXPECT_EQ(longitud, c.longitud) << where;
        }
    }
}

TEST_F(Delivered, AdministratorColumnsHaveTheirTypes) {
    auto d = open("AdministradorLedra7SQL.GDB");
    checkColumns(*d, "admin");
}

TEST_F(Delivered, AccountingColumnsHaveTheirTypesInBothTemplates) {
    for (const char* f : {"PLANTILLALEDRA7SQL.FDB", "PLANTILLALEDRA7SQL_2007.FDB"}) {
        SCOPED_TRACE(f);
        auto d = open(f);
        checkColumns(*d, "accounting");
    }
}

TEST_F(Delivered, GeneratorsStepByOneAndDialectOneReadsQuotesAsText) {
    auto d = open("AdministradorLedra7SQL.GDB");
    db::Transaction tr(*d);
    // Two reads of each generator must differ by exactly one.
    for (const char* g : {"GENIDEMPRESAS", "GENIDEJERCICIOS", "GENIDUSUARIOS"}) {
        auto a = db::generatorValue(*d, tr, g);
        EXPECT_EQ(db::generatorValue(*d, tr, g), a + 1) << g;
    }
    // In dialect 1 a double-quoted literal is a string, so this query returns abc instead of
    // looking up a column.
    db::Statement q(*d, tr, "SELECT \"abc\" FROM RDB$DATABASE");
    q.openCursor();
    ASSERT_TRUE(q.fetch());
    EXPECT_EQ(q.value(0u).asString(), "abc");
}

class Template : public Delivered {
  protected:
    // Opens the copy with one transaction that lasts the whole test. It adds account 43000001,
    // which the journal inserts and sum() refer to.
    void SetUp() override {
        // Each test works on its own copy of the template.
        copy = std::make_unique<test::TempDir>();
        std::filesystem::copy_file(dir_->file("PLANTILLALEDRA7SQL.FDB"), copy->file("t.fdb"));
        d = std::make_unique<db::Database>(copy->file("t.fdb"), test::sysdbaParams());
        d->open();
        tr = std::make_unique<db::Transaction>(*d);
        db::executeSql(*d, *tr,
                       "INSERT INTO CUENTASAUXILIARES (CODIGO_CTA, NOMBRE_CTA) VALUES "
                       "(\"43000001\", \"Cliente Año\")");
    }
    // The transaction is released before the database it was opened on.
    void TearDown() override {
        tr.reset();
        d.reset();
    }
    // Reads one column of account 43000001's row; the column name is pasted into the SQL, so only
    // column names belong here.
    double sum(const std::string& column) {
        db::Statement q(
            *d, *tr, "SELECT " + column + " FROM CUENTASAUXILIARES WHERE CODIGO_CTA = '43000001'");
        q.openCursor();
        q.fetch();
        return q.value(0u).asDouble();
    }
    std::unique_ptr<test::TempDir> copy;
    std::unique_ptr<db::Database> d;
    std::unique_ptr<db::Transaction> tr;
};

TEST_F(Template, JournalLinesMoveTheMonthlyBalances) {
    // A debit line of 100.25 dated 15 March must show in MES03DEBE_CTA. Raising it to 150 changes
    // that balance, and moving the date to 1 April shifts the 150 from March to April. Deleting
    // the line brings April back to 0.
    db::Statement ins(*d, *tr,
                      "INSERT INTO DIARIO (CUENTA_DIA, DEBEHABER_DIA, FECHAASIENTO_DIA, "
                      "IMPORTEDEBE_DIA, IMPORTEHABER_DIA, TIPOASIENTO_DIA) VALUES "
                      "(:CUENTA, 'D', :FECHA, :DEBE, 0, 0)");
    ins.setParam("CUENTA", "43000001");
    ins.setParam("FECHA", db::DateTime{2024, 3, 15});
    ins.setParam("DEBE", 100.25);
    ins.execute();
    EXPECT_DOUBLE_EQ(sum("MES03DEBE_CTA"), 100.25);
    db::executeSql(*d, *tr,
                   "UPDATE DIARIO SET IMPORTEDEBE_DIA = 150 WHERE CUENTA_DIA = '43000001'");
    EXPECT_DOUBLE_EQ(sum("MES03DEBE_CTA"), 150);
    db::executeSql(
        *d, *tr, "UPDATE DIARIO SET FECHAASIENTO_DIA = '2024-04-01' WHERE CUENTA_DIA = '43000001'");
    EXPECT_DOUBLE_EQ(sum("MES03DEBE_CTA"), 0);
    EXPECT_DOUBLE_EQ(sum("MES04DEBE_CTA"), 150);
    db::executeSql(*d, *tr, "DELETE FROM DIARIO WHERE CUENTA_DIA = '43000001'");
    EXPECT_DOUBLE_EQ(sum("MES04DEBE_CTA"), 0);

    // A month locked in the company record refuses journal lines.
    db::executeSql(*d, *tr, "UPDATE EMPRESAS SET BLOQUEADOSN_MES05_EMP = 1");
    // The lock flag was set on every company row; the same prepared insert is reused with a May
    // date, must fail with a message containing bloqueado, and must leave May's debit at 0.
    ins.setParam("FECHA", db::DateTime{2024, 5, 2});
    try {
        ins.execute();
        FAIL() << "a line went into a locked month";
    } catch (const db::Error& e) {
        EXPECT_NE(std::string(e.what()).find("bloqueado"), std::string::npos) << e.what();
    }
    EXPECT_DOUBLE_EQ(sum("MES05DEBE_CTA"), 0);
}

TEST_F(Template, ProceduresReturnTheirColumns) {
    // Two runs of the numbering procedure must return consecutive numbers. The selectable
    // procedure's columns are read from the statement's description without opening a cursor.
    data::StoredProc num(*d, *tr, "PROBTENERNUMEROASIENTO");
    num.execProc();
    auto first = num.output("NUMEROASIENTO").asInt();
    num.execProc();
    EXPECT_EQ(num.output("NUMEROASIENTO").asInt(), first + 1);

    db::Statement q(*d, *tr, "SELECT * FROM PRSELECCIONARSALDOSCUENTASMAYOR(1)");
    const auto& cols = q.outputs();
    for (const char* c : {"CODIGO", "NOMBRE", "PERMISO", "INICIALDEBE", "MES01DEBE", "MES12HABER"})
        EXPECT_GE(cols.indexOf(c), 0) << c;

    // F_FIXEDPOINT must round halves away from zero: 2.345 to "2.35" and -2.5 to "-3".
    db::Statement f(*d, *tr,
                    "SELECT F_FIXEDPOINT(2.345, 2), F_FIXEDPOINT(-2.5, 0) FROM RDB$DATABASE");
    f.openCursor();
    ASSERT_TRUE(f.fetch());
    EXPECT_EQ(f.value(0u).asString(), "2.35");
    EXPECT_EQ(f.value(1u).asString(), "-3");
}

TEST(DeliveredThroughServer, BuildAndOpenThroughTheServer) {
    LEDRA_REQUIRE_SERVER();
    test::TempDir dir(true);
    // The build targets the server host, and each file is opened as host:path with the server
    // password. Each file must hold more than five user tables (system flag 0).
    auto out = test::runScript("build-databases.sh", "--server " + test::serverEnv().host + " '" +
                                                         dir.path().string() + "'");
    ASSERT_EQ(out.codigo, 0) << out.texto;
    for (const char* f :
         {"AdministradorLedra7SQL.GDB", "PLANTILLALEDRA7SQL.FDB", "PLANTILLALEDRA7SQL_2007.FDB"}) {
        db::Database d(test::serverEnv().host + ":" + dir.file(f),
                       test::sysdbaParams(test::serverEnv().password));
        ASSERT_NO_THROW(d.open()) << f;
        db::Transaction tr(d);
        db::Statement q(d, tr, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0");
        q.openCursor();
        q.fetch();
        EXPECT_GT(q.value(0u).asInt(), 5) << f;
    }
}

TEST(OlderAdministrator, LacksWhatTheStartUpUpdateAdds) {
    test::TempDir dir;
    // With --old-admin the administrator database must lack both EMPRESAS columns CONSOLIDADA_SN
    // and CAMPO1.
    auto out = test::runScript("build-databases.sh", "--old-admin '" + dir.path().string() + "'");
    ASSERT_EQ(out.codigo, 0) << out.texto;
    db::Database d(dir.file("AdministradorLedra7SQL.GDB"), test::sysdbaParams());
    d.open();
    db::Transaction tr(d);
    db::Statement q(d, tr,
                    "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'EMPRESAS' "
                    "AND RDB$FIELD_NAME IN ('CONSOLIDADA_SN', 'CAMPO1')");
    q.openCursor();
    q.fetch();
    EXPECT_EQ(q.value(0u).asInt(), 0);
}

}  // namespace
