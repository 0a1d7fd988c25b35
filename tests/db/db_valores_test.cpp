// Awkward values and statement texts at the database layer: dates typed as
// text, impossible dates, NaN and infinities, bytes that are not UTF-8, and
// the :NAME parameters of statements with comments, code and q'' literals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "db_fixture.h"
#include "platform/db/error.h"
#include "platform/db/named_params.h"

using namespace ledra;
using ledra::test::EmbeddedDb;

namespace {

// DateTime::parse accepts day/month/year with slashes or dots, ISO order, surrounding spaces, and
// an optional hh:mm or hh:mm:ss time.
TEST(FechaTexto, ADateWithoutTimeIsReadAndAnImpossibleOneRefused) {
    struct Caso {
        const char* texto;
        db::DateTime esperada;
    };
    for (const Caso& c : {
             Caso{"31/12/2022", {2022, 12, 31}},
             Caso{"29/02/2024", {2024, 2, 29}},
             Caso{" 01/01/2000 ", {2000, 1, 1}},
             Caso{"31/12/2022 00:00", {2022, 12, 31}},
             Caso{"31/12/2022 23:59", {2022, 12, 31, 23, 59}},
             Caso{"31/12/2022 23:59:58", {2022, 12, 31, 23, 59, 58}},
             Caso{"2022-12-31", {2022, 12, 31}},
             Caso{"31.12.2022", {2022, 12, 31}},
         }) {
        try {
            EXPECT_EQ(db::DateTime::parse(c.texto), c.esperada) << c.texto;
        } catch (const db::Error& e) {
            ADD_FAILURE() << c.texto << ": " << e.what();
        }
    }
    // Each of these must throw a db::Error whose message holds the invalid-date text: impossible
    // days and months, hour 24, minute 60, a missing year, trailing text, mixed separators and
    // empty input.
    for (const char* malo :
         {"29/02/2023", "31/04/2022", "01/13/2022", "00/01/2022", "32/12/2022", "31/12/2022 24:00",
          "31/12/2022 23:60", "31/12", "31/12/2022 x", "31/12-2022", "abc", ""}) {
        try {
            db::DateTime::parse(malo);
            ADD_FAILURE() << "accepted \"" << malo << "\"";
        } catch (const db::Error& e) {
            EXPECT_NE(std::string(e.what()).find("no es una fecha válida"), std::string::npos);
        }
    }
}

// parseNamedParams replaces each :NAME outside quotes and comments with ?, listing the names
// upper-cased in marker order. Definitions of procedures and triggers pass through untouched and
// yield no names.
TEST(SentenciasConNombres, MarkersOnlyWhereTheCallerGivesValues) {
    struct Caso {
        std::string sql, esperada;
        std::vector<std::string> nombres;
    };
    const std::string cuerpo = " AS BEGIN X = :A; END";
    // In an EXECUTE BLOCK only the input list takes values: a bare ? there yields an empty name,
    // and the :A in the body stays a variable of the block. In seq':X' the quote opens an ordinary
    // string, so :X is not a marker.
    for (const Caso& c : std::vector<Caso>{
             {"SELECT A FROM T WHERE B = :B AND C = 'x:NO' AND D = \"y:NO\"",
              "SELECT A FROM T WHERE B = ? AND C = 'x:NO' AND D = \"y:NO\"",
              {"B"}},
             {"UPDATE T SET A = :a -- :NO\n WHERE B = :B /* :NO */",
              "UPDATE T SET A = ? -- :NO\n WHERE B = ? /* :NO */",
              {"A", "B"}},
             // Code after a comment is still code: its :A is its own.
             {"-- cabecera\nCREATE PROCEDURE P (A INTEGER)" + cuerpo,
              "-- cabecera\nCREATE PROCEDURE P (A INTEGER)" + cuerpo,
              {}},
             {"/* x */ /* y */\n RECREATE TRIGGER TR FOR T" + cuerpo,
              "/* x */ /* y */\n RECREATE TRIGGER TR FOR T" + cuerpo,
              {}},
             // A block takes the caller's values in its input list only.
             {"/* c */ EXECUTE BLOCK (A INTEGER = :A, B VARCHAR(5) = ?) RETURNS (R INTEGER)"
              " AS BEGIN R = :A; SUSPEND; END",
              "/* c */ EXECUTE BLOCK (A INTEGER = ?, B VARCHAR(5) = ?) RETURNS (R INTEGER)"
              " AS BEGIN R = :A; SUSPEND; END",
              {"A", ""}},
             // q'' literals with each kind of delimiter hold no parameter.
             {"SELECT q'{it's :NO}', Q'[:NO]', q'<:NO>', q'(:NO)', q'!:NO!' FROM T WHERE A = :SI",
              "SELECT q'{it's :NO}', Q'[:NO]', q'<:NO>', q'(:NO)', q'!:NO!' FROM T WHERE A = ?",
              {"SI"}},
             // A name that only ends in q is no literal.
             {"SELECT seq':X' FROM T WHERE A = :A", "SELECT seq':X' FROM T WHERE A = ?", {"A"}},
         }) {
        const db::ParsedSql p = db::parseNamedParams(c.sql);
        EXPECT_EQ(p.sql, c.esperada) << c.sql;
        EXPECT_EQ(p.names, c.nombres) << c.sql;
    }
    // isCodeDefinition looks past leading comments to the first statement word, so a CREATE inside
    // a comment does not count.
    EXPECT_TRUE(db::isCodeDefinition("-- a\n/* b */ create or alter procedure P as begin end"));
    EXPECT_FALSE(db::isCodeDefinition("-- CREATE\nSELECT 1 FROM RDB$DATABASE"));
}

// One column for each kind of value that the refusals below exercise.
class DbValores : public EmbeddedDb {
  protected:
    void SetUp() override {
        EmbeddedDb::SetUp();
        exec(
            {"CREATE TABLE V (ID INTEGER NOT NULL PRIMARY KEY, I INTEGER, F FLOAT, D DOUBLE "
             "PRECISION, N NUMERIC(15,2), N92 NUMERIC(9,2), TS DATE, T VARCHAR(20))"});
    }
};

TEST_F(DbValores, CodeAfterACommentAndQLiteralsRunOnTheServer) {
    // The leading comment does not hide the procedure definition, so the body's :A reaches the
    // server as the procedure's own variable.
    exec(
        {"-- suma uno\nCREATE PROCEDURE PMAS (A INTEGER) RETURNS (R INTEGER) AS BEGIN R = :A + "
         "1; END"});
    db::Statement p(*db, *tr, "EXECUTE PROCEDURE PMAS(:A)");
    p.setParam("A", 41);
    p.execute();
    EXPECT_EQ(p.output("R").asInt(), 42);

    // The q'{...}' literal comes back as written, colon and inner quotes included, while the :SI
    // outside it is bound.
    db::Statement q(*db, *tr, "SELECT q'{a:NO 'b'}', CAST(:SI AS VARCHAR(10)) FROM RDB$DATABASE");
    q.setParam("SI", "valor");
    q.openCursor();
    ASSERT_TRUE(q.fetch());
    EXPECT_EQ(q.value(0u).asString(), "a:NO 'b'");
    EXPECT_EQ(q.value(1u).asString(), "valor");

    db::Statement b(*db, *tr,
                    "EXECUTE BLOCK (A INTEGER = :A) RETURNS (R INTEGER) AS BEGIN R = :A * 2; "
                    "SUSPEND; END");
    // 21 is bound to the block's input :A, and the body doubles it to 42.
    b.setParam("A", 21);
    b.openCursor();
    ASSERT_TRUE(b.fetch());
    EXPECT_EQ(b.value(0u).asInt(), 42);
}

TEST_F(DbValores, ImpossibleDatesNonNumbersAndBadTextAreRefusedNotStored) {
    db::Statement ins(*db, *tr,
                      "INSERT INTO V (ID, I, F, D, N, N92, TS, T) VALUES (:ID, :I, :F, "
                      ":D, :N, :N92, :TS, :T)");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Caso {
        const char* param;
        db::Value valor;
    };
    int id = 1;
    for (const Caso& c : {
             Caso{"TS", db::DateTime{2023, 2, 29}}, Caso{"TS", db::DateTime{2022, 13, 1}},
             Caso{"TS", db::DateTime{2022, 4, 31}}, Caso{"TS", "29/02/2023"}, Caso{"F", nan},
             Caso{"D", inf}, Caso{"D", -inf}, Caso{"N", nan}, Caso{"N92", inf}, Caso{"I", nan},
             Caso{"D", "nan"}, Caso{"N", "inf"},
             Caso{"T", "caf\xE9"},          // ISO8859_1 bytes, not UTF-8
             Caso{"T", "a\xC3"},            // a cut sequence
             Caso{"T", "\xC0\xAF"},         // an overlong "/"
             Caso{"T", "\xED\xA0\x80"},     // a UTF-16 surrogate
             Caso{"T", "\xF4\x90\x80\x80"}  // beyond U+10FFFF
         }) {
        // Each case starts from cleared parameters, so only ID and the one bad value are bound,
        // and any failure comes from that value.
        ins.clearParams();
        ins.setParam("ID", id++);
        ins.setParam(c.param, c.valor);
        // Dates that cannot exist, NaN or infinite numbers, and text that is not valid UTF-8 are
        // all refused at execute.
        EXPECT_THROW(ins.execute(), db::Error) << c.param << " " << c.valor.asString();
    }
    tr->commit();
    db::Statement n(*db, *tr, "SELECT COUNT(*) FROM V");
    n.openCursor();
    ASSERT_TRUE(n.fetch());
    // None of the refused rows reached the table, even after the commit.
    EXPECT_EQ(n.value(0u).asInt(), 0);

    // The valid forms of the same values are stored.
    ins.clearParams();
    ins.setParam("ID", 100);
    // A date given as text is accepted when the day exists.
    ins.setParam("TS", "29/02/2024");
    ins.setParam("D", 1.5);
    ins.setParam("T", "café ñ");
    ins.execute();
    db::Statement q(*db, *tr, "SELECT TS, D, T FROM V WHERE ID = 100");
    q.openCursor();
    ASSERT_TRUE(q.fetch());
    EXPECT_EQ(q.value(0u).asDateTime(), (db::DateTime{2024, 2, 29}));
    EXPECT_EQ(q.value(2u).asString(), "café ñ");
}

}  // namespace
