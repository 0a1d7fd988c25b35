// The database layer against a real embedded Firebird.
#include <gtest/gtest.h>

#include "db_fixture.h"
#include "platform/db/error.h"

using namespace ledra;
using ledra::test::EmbeddedDb;

namespace {

// Each test gets a table with one column of every type the layer converts, plus a generator whose
// first step returns 1.
class DbLayer : public EmbeddedDb {
  protected:
    void SetUp() override {
        EmbeddedDb::SetUp();
        exec(
            {"CREATE TABLE TIPOS (ID INTEGER NOT NULL PRIMARY KEY, S SMALLINT, I INTEGER,"
             " F FLOAT, D DOUBLE PRECISION, N92 NUMERIC(9,2), N152 NUMERIC(15,2),"
             " N41 DECIMAL(4,1), C CHAR(10), V VARCHAR(40), TS DATE,"
             " TXT BLOB SUB_TYPE 1, BIN BLOB SUB_TYPE 0)",
             "CREATE GENERATOR GENIDTIPOS"});
    }
};

TEST_F(DbLayer, EveryColumnTypeRoundTripsThroughNamedParameters) {
    db::Statement ins(*db, *tr,
                      "INSERT INTO TIPOS (ID, S, I, F, D, N92, N152, N41, C, V, TS, TXT, BIN) "
                      "VALUES (:ID, :S, :I, :F, :D, :N92, :N152, :N41, :C, :V, :TS, :TXT, :BIN)");
    // The length is given explicitly so that the embedded NUL byte stays in the string.
    std::string binary("\x00\x01\xff\x80", 4);
    ins.setParam("ID", 1);
    // Parameter names match regardless of case, so the lowercase "s" fills :S.
    ins.setParam("s", -32768);
    ins.setParam("I", 2147483647);
    ins.setParam("F", 1.5);
    ins.setParam("D", 12345.678901);
    ins.setParam("N92", 1234567.89);
    ins.setParam("N152", 9876543210.12);
    ins.setParam("N41", -12.3);
    ins.setParam("C", "Año");
    ins.setParam("V", "¡¡ PROCESO TERMINADO !!");
    ins.setParam("TS", db::DateTime{2022, 12, 31, 23, 59, 59, 9990});
    ins.setParam("TXT", std::string(100000, 'x') + "Código");
    ins.setParam("BIN", db::Bytes{binary});
    ins.execute();
    EXPECT_EQ(ins.affectedRows(), 1u);
    ins.setParam("ID", 2);
    for (auto n : {"S", "I", "F", "D", "N92", "N152", "N41", "C", "V", "TS", "TXT", "BIN"})
        ins.setParam(n, nullptr);
    ins.execute();
    tr->commit();

    db::Statement sel(*db, *tr, "SELECT * FROM TIPOS ORDER BY ID");
    sel.openCursor();
    ASSERT_TRUE(sel.fetch());
    EXPECT_EQ(sel.value("S").asInt(), -32768);
    EXPECT_EQ(sel.value("I").asInt(), 2147483647);
    EXPECT_DOUBLE_EQ(sel.value("F").asDouble(), 1.5);
    EXPECT_DOUBLE_EQ(sel.value("D").asDouble(), 12345.678901);
    // Scaled NUMERIC values read as text keep exactly their decimals.
    EXPECT_EQ(sel.value("N92").asString(), "1234567.89");
    EXPECT_DOUBLE_EQ(sel.value("N152").asDouble(), 9876543210.12);
    EXPECT_EQ(sel.value("N41").asString(), "-12.3");
    EXPECT_EQ(sel.value("C").asString(), "Año");  // CHAR padding is dropped
    EXPECT_EQ(sel.value("V").asString(), "¡¡ PROCESO TERMINADO !!");
    EXPECT_EQ(sel.value("TS").asDateTime(), (db::DateTime{2022, 12, 31, 23, 59, 59, 9990}));
    EXPECT_EQ(sel.value("TXT").asString(), std::string(100000, 'x') + "Código");
    EXPECT_EQ(sel.value("BIN").asString(), binary);
    EXPECT_EQ(sel.value("BIN").kind(), db::Value::Kind::Bytes);
    ASSERT_TRUE(sel.fetch());
    for (auto n : {"S", "I", "F", "D", "N92", "N152", "N41", "C", "V", "TS", "TXT", "BIN"})
        EXPECT_TRUE(sel.value(n).isNull()) << n;
    // Fetching past the last row returns false and closes the cursor by itself.
    EXPECT_FALSE(sel.fetch());
    EXPECT_FALSE(sel.cursorOpen());
}

// Worked example: "Código" is six characters but seven UTF-8 bytes, so an OCTET_LENGTH of 6 shows
// that the server holds the single-byte form.
TEST_F(DbLayer, TextIsStoredAsOneBytePerCharacterOnDisk) {
    // The server sees one byte per accented character: OCTET_LENGTH of the
    // Windows-1252 form, not of the UTF-8 form.
    exec({"INSERT INTO TIPOS (ID, V) VALUES (1, \"Código\")"});
    db::Statement q(*db, *tr, "SELECT V, OCTET_LENGTH(V) FROM TIPOS WHERE V = :V");
    // The parameter is converted the same way, so the comparison finds the row.
    q.setParam("V", "Código");
    q.openCursor();
    ASSERT_TRUE(q.fetch());
    EXPECT_EQ(q.value(0u).asString(), "Código");
    EXPECT_EQ(q.value(1u).asInt(), 6);
}

TEST_F(DbLayer, DialectOneReadsDoubleQuotesAsTextAndKnowsNow) {
    // In dialect 1 a double-quoted token is a string, so "NOW" casts to the current date; only the
    // year is compared.
    db::Statement q(*db, *tr, "SELECT \"abc\", CAST(\"NOW\" AS DATE), \"it's\" FROM RDB$DATABASE");
    q.openCursor();
    ASSERT_TRUE(q.fetch());
    EXPECT_EQ(q.value(0u).asString(), "abc");
    EXPECT_EQ(q.value(1u).asDateTime().year, db::DateTime::now().year);
    EXPECT_EQ(q.value(2u).asString(), "it's");
}

TEST_F(DbLayer, NamedParametersRepeatAndIgnoreQuotedColons) {
    exec({"INSERT INTO TIPOS (ID, V) VALUES (1, \"a:B\")",
          "INSERT INTO TIPOS (ID, V) VALUES (2, 'x')"});
    // Only the two :ID markers outside comments and quotes count, and both take the one value.
    // With ID 1 the condition matches rows 1 and 2, and neither V equals the quoted texts, which
    // gives 2.
    db::Statement q(*db, *tr,
                    "SELECT COUNT(*) FROM TIPOS /* :NOPE */ WHERE (ID = :ID OR ID = :ID + 1)"
                    " AND V <> ':NOT' -- :NEITHER\n AND V <> \":NOR\"");
    EXPECT_EQ(q.paramNames(), std::vector<std::string>{"ID"});
    q.setParam("id", 1);
    q.openCursor();
    ASSERT_TRUE(q.fetch());
    EXPECT_EQ(q.value(0u).asInt(), 2);
}

TEST_F(DbLayer, UnknownParameterAndOverlongTextAreClearErrors) {
    db::Statement ins(*db, *tr, "INSERT INTO TIPOS (ID, C) VALUES (:ID, :C)");
    try {
        // A name missing from the statement is rejected on the client, so the error is not a
        // server error and it names the parameter.
        ins.setParam("CODIGO", 1);
        FAIL() << "no error";
    } catch (const db::Error& e) {
        EXPECT_NE(std::string(e.what()).find("CODIGO"), std::string::npos) << e.what();
        EXPECT_FALSE(e.isServerError());
    }
    ins.setParam("ID", 1);
    ins.setParam("C", "ñññññññññññ");  // 11 characters for CHAR(10)
    try {
        // The overflow surfaces at execute, and the message names the offending parameter as :C.
        ins.execute();
        FAIL() << "no error";
    } catch (const db::Error& e) {
        EXPECT_NE(std::string(e.what()).find(":C"), std::string::npos) << e.what();
    }
    // A character without a Windows-1252 form is refused rather than mangled.
    ins.setParam("C", "5 →");
    EXPECT_THROW(ins.execute(), db::Error);
    // The statement stays usable after each refusal.
    ins.setParam("C", "ok");
    EXPECT_NO_THROW(ins.execute());
}

TEST_F(DbLayer, ServerErrorsCarryTheirCode) {
    exec({"INSERT INTO TIPOS (ID) VALUES (1)"});
    try {
        // Inserting the same key a second time gives the unique-key code, and the message names
        // the table.
        db::executeSql(*db, *tr, "INSERT INTO TIPOS (ID) VALUES (1)");
        FAIL() << "no error";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.code(), db::codes::kUniqueKeyViolation) << e.what();
        EXPECT_NE(std::string(e.what()).find("TIPOS"), std::string::npos);
    }
    try {
        db::executeSql(*db, *tr, "SELECT NADA FROM NINGUNA");
        FAIL() << "no error";
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.isServerError());
        // The server's SQL code for a statement naming an unknown column and table is carried
        // through sqlCode.
        EXPECT_EQ(e.sqlCode(), -204) << e.what();
    }
}

TEST_F(DbLayer, TransactionsCommitRollbackAndRetain) {
    // A read-committed transaction on the same connection sees only what tr has committed.
    db::Transaction other(*db, {"read_committed", "rec_version", "nowait"});
    auto count = [&](db::Transaction& t) {
        db::Statement q(*db, t, "SELECT COUNT(*) FROM TIPOS");
        q.openCursor();
        q.fetch();
        return q.value(0u).asInt();
    };
    db::executeSql(*db, *tr, "INSERT INTO TIPOS (ID) VALUES (1)");
    EXPECT_EQ(count(other), 0);
    tr->commitRetaining();
    EXPECT_TRUE(tr->active());
    EXPECT_EQ(count(other), 1);
    db::executeSql(*db, *tr, "INSERT INTO TIPOS (ID) VALUES (2)");
    // rollbackRetaining undoes only ID 2, which was inserted after the last commitRetaining, and
    // keeps tr open, so tr itself still counts 1.
    tr->rollbackRetaining();
    EXPECT_TRUE(tr->active());
    EXPECT_EQ(count(*tr), 1);
    db::executeSql(*db, *tr, "INSERT INTO TIPOS (ID) VALUES (3)");
    // A hard rollback ends tr: ID 3 is gone, and the other transaction still sees the single
    // committed row.
    tr->rollback();
    EXPECT_FALSE(tr->active());
    EXPECT_EQ(count(other), 1);
    // An unknown transaction parameter fails when the transaction is built.
    EXPECT_THROW(db::Transaction(*db, {"read_committed", "sometimes"}), db::Error);
}

TEST_F(DbLayer, CursorSurvivesRetainingAndIsDrainedBeforeAHardEnd) {
    for (int i = 1; i <= 250; ++i)
        db::executeSql(*db, *tr, "INSERT INTO TIPOS (ID) VALUES (" + std::to_string(i) + ")");
    tr->commit();
    db::Statement q(*db, *tr, "SELECT ID FROM TIPOS ORDER BY ID");
    int drained = 0;
    // The hook runs before a hard commit ends the transaction, though not on commitRetaining, so
    // it can read what is left of the cursor.
    q.onTransactionEnding = [&] {
        while (q.fetch())
            ++drained;
    };
    q.openCursor();
    ASSERT_TRUE(q.fetch());
    tr->commitRetaining();
    ASSERT_TRUE(q.fetch());
    EXPECT_EQ(q.value(0u).asInt(), 2);
    tr->commit();
    // Of 250 rows, two were fetched before the commit, which leaves 248 for the hook.
    EXPECT_EQ(drained, 248);
    EXPECT_FALSE(q.cursorOpen());
    EXPECT_THROW(q.fetch(), db::Error);
}

TEST_F(DbLayer, GeneratorsStepByOne) {
    // Each call steps the generator by one and returns the new value; a step of 0 reads it
    // unchanged.
    EXPECT_EQ(db::generatorValue(*db, *tr, "GENIDTIPOS"), 1);
    EXPECT_EQ(db::generatorValue(*db, *tr, "GENIDTIPOS"), 2);
    EXPECT_EQ(db::generatorValue(*db, *tr, "GENIDTIPOS", 0), 2);
    // A name that is not a plain identifier is refused.
    EXPECT_THROW(db::generatorValue(*db, *tr, "X; DROP TABLE TIPOS"), db::Error);
}

TEST_F(DbLayer, ProcedureOutputParameters) {
    exec(
        {"CREATE PROCEDURE PRSUMA (A INTEGER, B NUMERIC(15,2)) RETURNS (TOTAL NUMERIC(15,2), "
         "TEXTO VARCHAR(30)) AS BEGIN TOTAL = :A + :B; TEXTO = \"Año \" || :A; END"});
    db::Statement p(*db, *tr, "EXECUTE PROCEDURE PRSUMA(:A, :B)");
    p.setParam("A", 2022);
    p.setParam("B", 0.5);
    p.execute();
    // TOTAL is 2022 + 0.5. Outputs are read by name after execute, and an unknown name throws.
    EXPECT_DOUBLE_EQ(p.output("TOTAL").asDouble(), 2022.5);
    EXPECT_EQ(p.output("TEXTO").asString(), "Año 2022");
    EXPECT_THROW(p.output("NADA"), db::Error);
}

TEST_F(DbLayer, ClosingTheConnectionReleasesStatementsAndTransactions) {
    db::Statement q(*db, *tr, "SELECT ID FROM TIPOS");
    q.openCursor();
    // Closing the connection unprepares its open statements and ends their transaction.
    db->close();
    EXPECT_FALSE(q.prepared());
    EXPECT_FALSE(tr->active());
    EXPECT_THROW(q.openCursor(), db::Error);
    db->open();
    // After reopening, the same statement object can open its cursor again.
    EXPECT_NO_THROW(q.openCursor());
}

TEST_F(DbLayer, ParameterLinesInEitherCase) {
    // Parameter-line names match regardless of case, and an unknown one such as COLOR makes open
    // fail.
    db::Database other(path, {"user_name=SYSDBA", "password=x", "LC_CTYPE=ISO8859_1"});
    EXPECT_NO_THROW(other.open());
    db::Database bad(path, {"USER_NAME=SYSDBA", "COLOR=blue"});
    EXPECT_THROW(bad.open(), db::Error);
}

}  // namespace
