// The editable dataset, the read-only query and the stored procedure on a
// real embedded database.
#include <gtest/gtest.h>

#include <functional>

#include "db_fixture.h"
#include "platform/dataset/ib_dataset.h"
#include "platform/dataset/ib_query.h"
#include "platform/dataset/stored_proc.h"
#include "platform/db/error.h"

using namespace ledra;
using data::DataSetState;

namespace {

// Fixture for the SQL-backed dataset tests: each test starts from the embedded database that
// EmbeddedDb sets up, plus an EMPRESAS table and the GENIDEMPRESAS generator that supplies its
// keys.
class DataSets : public test::EmbeddedDb {
  protected:
    void SetUp() override {
        // The base SetUp must run first, since exec needs the database it opens.
        EmbeddedDb::SetUp();
        exec(
            {"CREATE TABLE EMPRESAS (IDEMPRESAS INTEGER NOT NULL PRIMARY KEY, CODIGO VARCHAR(4) "
             "NOT NULL, NOMBRE VARCHAR(64), SALDO DOUBLE PRECISION, FECHAALTA DATE)",
             "CREATE GENERATOR GENIDEMPRESAS"});
    }

    // The company table as the windows set it up.
    std::unique_ptr<data::IBDataSet> empresas() {
        // The dataset works through db and the fixture's shared transaction tr, so its changes
        // stay invisible to other transactions until tr commits; "tEmpresas" is the name that
        // error messages quote.
        auto ds = std::make_unique<data::IBDataSet>(*db, *tr, "tEmpresas");
        ds->setSelectSql("SELECT * FROM EMPRESAS ORDER BY CODIGO");
        ds->setInsertSql(
            "INSERT INTO EMPRESAS (IDEMPRESAS, CODIGO, NOMBRE, SALDO, FECHAALTA) VALUES "
            "(:IDEMPRESAS, :CODIGO, :NOMBRE, :SALDO, :FECHAALTA)");
        // The update finds the row through OLD_IDEMPRESAS, the key as it was read rather than as
        // edited, and leaves FECHAALTA as it is.
        ds->setModifySql(
            "UPDATE EMPRESAS SET CODIGO = :CODIGO, NOMBRE = :NOMBRE, SALDO = :SALDO WHERE "
            "IDEMPRESAS = :OLD_IDEMPRESAS");
        ds->setDeleteSql("DELETE FROM EMPRESAS WHERE IDEMPRESAS = :OLD_IDEMPRESAS");
        // After each post the row is read again by its key, so values changed on the server, such
        // as a trigger's, replace what was typed.
        ds->setRefreshSql("SELECT * FROM EMPRESAS WHERE IDEMPRESAS = :IDEMPRESAS");
        // On append the generator's next value goes into IDEMPRESAS, so on a fresh database the
        // first new row gets 1 and the second 2.
        ds->setGeneratorField("IDEMPRESAS", "GENIDEMPRESAS");
        return ds;
    }

    // Counts in a transaction of its own, so it sees only committed rows; the default condition "1
    // = 1" counts them all.
    std::int64_t count(const std::string& where = "1 = 1") {
        db::Transaction t(*db);
        db::Statement q(*db, t, "SELECT COUNT(*) FROM EMPRESAS WHERE " + where);
        q.openCursor();
        q.fetch();
        return q.value(0u).asInt();
    }

    // Codes are the id padded to four digits (7 gives "0007", 1050 gives "1050"), so ORDER BY
    // CODIGO lists rows in id order; the final commit makes them visible to count and to datasets
    // opened afterwards.
    void insertRows(int n) {
        db::Statement ins(*db, *tr, "INSERT INTO EMPRESAS (IDEMPRESAS, CODIGO) VALUES (:ID, :COD)");
        for (int i = 1; i <= n; ++i) {
            ins.setParam("ID", i);
            char code[8];
            std::snprintf(code, sizeof code, "%04d", i);
            ins.setParam("COD", code);
            ins.execute();
        }
        tr->commit();
    }
};

// commitRetaining makes each change visible to count's separate transaction while tr, and with it
// the open dataset, stay usable.
TEST_F(DataSets, InsertEditDeleteReachTheServerWithGeneratedKeys) {
    auto ds = empresas();
    ds->open();
    EXPECT_TRUE(ds->isEmpty());
    ds->append();
    EXPECT_EQ(ds->state(), DataSetState::Insert);
    EXPECT_EQ(ds->fieldByName("IDEMPRESAS").asInteger(), 1);  // filled before the post
    ds->fieldByName("codigo") = "0001";
    ds->fieldByName("NOMBRE") = "Construcciones Añón";
    ds->post();
    ds->append();
    EXPECT_EQ(ds->fieldByName("IDEMPRESAS").asInteger(), 2);
    ds->fieldByName("CODIGO") = "0002";
    ds->post();
    tr->commitRetaining();
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(ds->recordCount(), 2u);

    ASSERT_TRUE(ds->locate("CODIGO", {"0001"}));
    ds->edit();
    ds->fieldByName("NOMBRE") = "Construcciones Añón S.L.";
    ds->post();
    tr->commitRetaining();
    EXPECT_EQ(count("NOMBRE = 'Construcciones Añón S.L.'"), 1);

    // Deleting "0001" leaves the dataset on the next row, "0002".
    ds->remove();
    tr->commitRetaining();
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(ds->recordCount(), 1u);
    EXPECT_EQ(ds->fieldByName("CODIGO").asString(), "0002");
}

TEST_F(DataSets, RefreshStatementBringsBackWhatTheServerComputed) {
    // The trigger upper-cases NOMBRE on the server; only the refresh statement brings that value
    // back into the field.
    exec(
        {"CREATE TRIGGER TRBI FOR EMPRESAS BEFORE INSERT AS BEGIN NEW.NOMBRE = UPPER(NEW.NOMBRE); "
         "END"});
    auto ds = empresas();
    ds->open();
    ds->append();
    ds->fieldByName("CODIGO") = "0001";
    ds->fieldByName("NOMBRE") = "minúsculas";
    ds->post();
    EXPECT_EQ(ds->fieldByName("NOMBRE").asString(), "MINÚSCULAS");
}

TEST_F(DataSets, AFailingPostKeepsTheEditAndThePreviousRows) {
    insertRows(3);
    auto ds = empresas();
    ds->open();
    ds->append();
    // Id 2 already exists after insertRows(3), so the insert fails on the primary key.
    ds->fieldByName("IDEMPRESAS") = 2;  // taken
    ds->fieldByName("CODIGO") = "9999";
    try {
        ds->post();
        FAIL();
    } catch (const db::Error& e) {
        EXPECT_EQ(e.code(), db::codes::kUniqueKeyViolation);
    }
    // The failed post keeps the record in Insert state with its values, so correcting the id and
    // posting again is enough.
    EXPECT_EQ(ds->state(), DataSetState::Insert);
    ds->fieldByName("IDEMPRESAS") = 40;
    ds->post();
    EXPECT_EQ(ds->recordCount(), 4u);
    ds->first();
    // The rows read before the failure are all still there, first one included.
    EXPECT_EQ(ds->fieldByName("CODIGO").asString(), "0001");
    EXPECT_EQ(count(), 3);  // not committed yet, seen by another transaction
    tr->commit();
    EXPECT_EQ(count(), 4);
}

TEST_F(DataSets, UnknownNamesAreClearErrors) {
    auto ds = empresas();
    ds->open();
    try {
        ds->fieldByName("NOEXISTE");
        FAIL();
    } catch (const db::Error& e) {
        EXPECT_NE(std::string(e.what()).find("NOEXISTE"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("tEmpresas"), std::string::npos);
    }
    // Setting a field outside Edit or Insert state throws.
    EXPECT_THROW(ds->fieldByName("CODIGO").setValue("x"), db::Error);  // not editing
    // NOMBRE_NUEVO matches no field, so the post fails and the error names the parameter.
    ds->setModifySql(
        "UPDATE EMPRESAS SET NOMBRE = :NOMBRE_NUEVO WHERE IDEMPRESAS = :OLD_IDEMPRESAS");
    // insertRows commits tr, so the dataset is reopened to read the new row.
    insertRows(1);
    ds->close();
    ds->open();
    ds->edit();
    try {
        ds->post();
        FAIL();
    } catch (const db::Error& e) {
        EXPECT_NE(std::string(e.what()).find("NOMBRE_NUEVO"), std::string::npos) << e.what();
    }
    EXPECT_EQ(ds->state(), DataSetState::Edit);
    ds->cancel();
    EXPECT_EQ(ds->fieldByName("CODIGO").asString(), "0001");
}

// The counts show rows arriving 100 at a time: open brings 100, and moving past the hundredth row
// fetches the next 100, leaving the position on row 101, "0101".
TEST_F(DataSets, RecordsArriveInChunksAndSurviveAHardCommit) {
    insertRows(1050);
    auto ds = empresas();
    ds->open();
    EXPECT_EQ(ds->recordCount(), 100u);
    for (int i = 0; i < 100; ++i)
        ds->next();
    EXPECT_EQ(ds->recordCount(), 200u);
    EXPECT_EQ(ds->fieldByName("CODIGO").asString(), "0101");
    tr->commit();  // the dataset reads the rest before its cursor goes
    EXPECT_EQ(ds->recordCount(), 1050u);
    ds->last();
    EXPECT_EQ(ds->fieldByName("CODIGO").asString(), "1050");
    EXPECT_TRUE(ds->eof());
}

TEST_F(DataSets, NavigationLocateAndBookmarks) {
    insertRows(5);
    auto ds = empresas();
    ds->open();
    // Freshly opened, the dataset sits on its first row with bof set, and prior there does not
    // move it.
    EXPECT_TRUE(ds->bof());
    ds->prior();
    EXPECT_EQ(ds->fieldByName("CODIGO").asString(), "0001");
    ds->next();
    ds->next();
    data::Bookmark b = ds->bookmark();
    ds->last();
    // next on the last row sets eof but keeps that row current.
    ds->next();
    EXPECT_TRUE(ds->eof());
    EXPECT_EQ(ds->fieldByName("CODIGO").asString(), "0005");
    ds->gotoBookmark(b);
    EXPECT_EQ(ds->fieldByName("CODIGO").asString(), "0003");

    // Searches: a miss leaves the position alone.
    EXPECT_FALSE(ds->locate("CODIGO", {"0009"}));
    EXPECT_EQ(ds->fieldByName("CODIGO").asString(), "0003");
    // Several fields are named with semicolons, and the values follow in the same order.
    EXPECT_TRUE(ds->locate("IDEMPRESAS;CODIGO", {4, "0004"}));
    EXPECT_TRUE(ds->locate("IDEMPRESAS", {"5"}));  // text searched in a number field
    ds->edit();
    ds->fieldByName("NOMBRE") = "Ñandú";
    ds->post();
    ds->first();
    // By default locate wants an exact, case-sensitive match; with both options "ñan" finds
    // "Ñandú" as a prefix, on the row with id 5.
    EXPECT_FALSE(ds->locate("NOMBRE", {"ñan"}));
    EXPECT_TRUE(ds->locate("NOMBRE", {"ñan"}, {.caseInsensitive = true, .partialKey = true}));
    EXPECT_EQ(ds->fieldByName("IDEMPRESAS").asInteger(), 5);
    EXPECT_THROW(ds->locate("NADA", {1}), db::Error);

    // The bookmark was taken on "0003"; deleting that row makes it invalid and going to it throws.
    ds->gotoBookmark(b);
    ds->remove();
    EXPECT_FALSE(ds->bookmarkValid(b));
    EXPECT_THROW(ds->gotoBookmark(b), db::Error);
}

TEST_F(DataSets, EventsRunInOrder) {
    auto ds = empresas();
    std::vector<std::string> log;
    // The inner handler keeps n by value and log by reference, so each call appends its own event
    // name to the shared log.
    auto rec = [&](const char* n) { return [&log, n](data::DataSet&) { log.push_back(n); }; };
    ds->beforeOpen = rec("beforeOpen");
    ds->afterOpen = rec("afterOpen");
    ds->beforeInsert = rec("beforeInsert");
    ds->onNewRecord = rec("onNewRecord");
    ds->afterInsert = rec("afterInsert");
    ds->beforeEdit = rec("beforeEdit");
    ds->afterEdit = rec("afterEdit");
    ds->beforePost = rec("beforePost");
    ds->afterPost = rec("afterPost");
    ds->beforeDelete = rec("beforeDelete");
    ds->afterDelete = rec("afterDelete");
    ds->beforeScroll = rec("beforeScroll");
    ds->afterScroll = rec("afterScroll");
    ds->beforeCancel = rec("beforeCancel");
    ds->afterCancel = rec("afterCancel");
    ds->beforeClose = rec("beforeClose");
    ds->afterClose = rec("afterClose");
    ds->open();
    ds->append();
    ds->fieldByName("CODIGO") = "0001";
    ds->post();
    ds->edit();
    ds->cancel();
    ds->remove();
    ds->close();
    // Opening also fires afterScroll, and remove fires a scroll pair inside the delete pair,
    // because the position moves off the deleted row.
    std::vector<std::string> want{"beforeOpen",   "afterOpen",    "afterScroll",  "beforeInsert",
                                  "onNewRecord",  "afterInsert",  "beforePost",   "afterPost",
                                  "beforeEdit",   "afterEdit",    "beforeCancel", "afterCancel",
                                  "beforeDelete", "beforeScroll", "afterDelete",  "afterScroll",
                                  "beforeClose",  "afterClose"};
    EXPECT_EQ(log, want);
}

TEST_F(DataSets, QueryIsReadOnlyAndTakesParameters) {
    insertRows(10);
    data::IBQuery q(*db, *tr, "qEmpresas");
    q.setSelectSql("SELECT CODIGO FROM EMPRESAS WHERE IDEMPRESAS > :DESDE ORDER BY 1");
    q.setParam("DESDE", 7);
    // Ids 8, 9 and 10 are above 7; last reads every row, so recordCount gives all 3.
    q.open();
    q.last();
    EXPECT_EQ(q.recordCount(), 3u);
    EXPECT_THROW(q.edit(), db::Error);
    EXPECT_THROW(q.append(), db::Error);
    q.close();
    // The parameter name is matched without regard to case; with 9 only id 10 remains, "0010".
    q.setParam("desde", 9);
    q.open();
    EXPECT_EQ(q.fieldByName("CODIGO").asString(), "0010");
    // A failing statement leaves the query closed and usable.
    q.close();
    q.setSelectSql("SELECT NADA FROM EMPRESAS");
    // The open fails on the unknown column, the query stays inactive, and setting new SQL makes it
    // work again.
    EXPECT_THROW(q.open(), db::Error);
    EXPECT_FALSE(q.active());
    q.setSelectSql("SELECT COUNT(*) AS N FROM EMPRESAS");
    q.open();
    EXPECT_EQ(q.fieldByName("N").asInteger(), 10);
}

TEST_F(DataSets, StoredProcedureByName) {
    exec(
        {"CREATE PROCEDURE PROBTENERNUMEROASIENTO (EJERCICIO INTEGER, MES SMALLINT) RETURNS "
         "(NUMEROASIENTO INTEGER) AS BEGIN NUMEROASIENTO = :EJERCICIO * 100 + :MES; END"});
    // The procedure is found by name, and its input parameters are listed in the order they are
    // declared.
    data::StoredProc p(*db, *tr, "PROBTENERNUMEROASIENTO");
    EXPECT_EQ(p.inputNames(), (std::vector<std::string>{"EJERCICIO", "MES"}));
    p.setParam("EJERCICIO", 2022);
    p.setParam("MES", 3);
    p.execProc();
    // 2022 * 100 + 3 gives 202203.
    EXPECT_EQ(p.output("NUMEROASIENTO").asInt(), 202203);
    p.unprepare();
    // The output value is still readable after unprepare.
    EXPECT_EQ(p.output("NUMEROASIENTO").asInt(), 202203);
    EXPECT_THROW(p.setParam("DIA", 1), db::Error);
    // A name that carries statement text is rejected when prepare runs.
    data::StoredProc bad(*db, *tr, "PR; DELETE FROM EMPRESAS");
    EXPECT_THROW(bad.prepare(), db::Error);
}

}  // namespace

namespace {

// Fixture for posts that fail: RUTAS holds one row whose RUTA is NULL, and FICHAS one row with id
// 1 named 'uno'.
class PostsQueFallan : public test::EmbeddedDb {
  protected:
    void SetUp() override {
        EmbeddedDb::SetUp();
        exec({"CREATE TABLE RUTAS (RUTA VARCHAR(40), NIFSN SMALLINT)",
              "CREATE TABLE FICHAS (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(20))"});
        exec({"INSERT INTO RUTAS (RUTA, NIFSN) VALUES (NULL, 0)",
              "INSERT INTO FICHAS (ID, NOMBRE) VALUES (1, 'uno')"});
    }
    // Runs any single-value query in a transaction of its own, so it sees only committed data.
    std::int64_t contar(const std::string& sql) {
        db::Transaction t(*db);
        db::Statement q(*db, t, sql);
        q.openCursor();
        q.fetch();
        return q.value(0u).asInt();
    }
    // The refresh statement is a parameter, so tests can supply one that fails.
    std::unique_ptr<data::IBDataSet> fichas(const std::string& refresco) {
        auto ds = std::make_unique<data::IBDataSet>(*db, *tr, "tFichas");
        ds->setSelectSql("SELECT ID, NOMBRE FROM FICHAS ORDER BY ID");
        ds->setInsertSql("INSERT INTO FICHAS (ID, NOMBRE) VALUES (:ID, :NOMBRE)");
        ds->setModifySql("UPDATE FICHAS SET NOMBRE = :NOMBRE WHERE ID = :OLD_ID");
        ds->setRefreshSql(refresco);
        return ds;
    }
};

// An UPDATE that finds no row is no success: the edit stays, and the user
// is told.
TEST_F(PostsQueFallan, AnUpdateThatTouchesNoRowIsReportedAndTheEditKept) {
    // preparar runs after the field has been changed and before the post, so it can change the
    // database under the pending edit.
    struct Caso {
        const char* nombre;
        std::function<void(data::IBDataSet&)> preparar;
        std::string select, modify, campo;
    };
    // In SQL, comparing with NULL is never true, so RUTA = :OLD_RUTA updates zero rows.
    const std::vector<Caso> casos{
        // A key that is NULL: "= :OLD_RUTA" finds nothing.
        {"clave NULL", [](data::IBDataSet&) {}, "SELECT RUTA, NIFSN FROM RUTAS",
         "UPDATE RUTAS SET RUTA = :RUTA, NIFSN = :NIFSN WHERE RUTA = :OLD_RUTA", "NIFSN"},
        // Another connection deleted the row meanwhile.
        {"borrada por otro",
         [this](data::IBDataSet&) {
             // A second connection deletes the row and commits; read_committed lets rc see the
             // deletion, so the update finds nothing.
             db::Database otra(path, test::sysdbaParams());
             otra.open();
             db::Transaction t(otra);
             db::executeSql(otra, t, "DELETE FROM FICHAS WHERE ID = 1");
             t.commit();
         },
         "SELECT ID, NOMBRE FROM FICHAS", "UPDATE FICHAS SET NOMBRE = :NOMBRE WHERE ID = :OLD_ID",
         "NOMBRE"},
    };
    // As the windows' transaction: what others committed is seen.
    db::Transaction rc(*db, {"read_committed", "rec_version", "nowait"});
    for (const Caso& c : casos) {
        data::IBDataSet ds(*db, rc, c.nombre);
        ds.setSelectSql(c.select);
        ds.setModifySql(c.modify);
        ds.open();
        ds.edit();
        // NIFSN takes a number and NOMBRE a text value.
        ds.fieldByName(c.campo) = c.campo == "NIFSN" ? db::Value(1) : db::Value("cambiado");
        c.preparar(ds);
        try {
            ds.post();
            ADD_FAILURE() << c.nombre << ": reported as saved";
        } catch (const db::Error& e) {
            EXPECT_NE(std::string(e.what()).find("modificado o eliminado por otro usuario"),
                      std::string::npos)
                << e.what();
        }
        EXPECT_EQ(ds.state(), DataSetState::Edit) << c.nombre;
        // After the failure the edited value is still in the field.
        EXPECT_EQ(ds.fieldByName(c.campo).asString(), c.campo == "NIFSN" ? "1" : "cambiado");
        ds.cancel();
        // Committing ends each case, so the next one starts from a fresh snapshot.
        rc.commit();
    }
}

// An insert whose re-read fails is undone with it: what the user cancels
// is not committed by the next commit.
TEST_F(PostsQueFallan, AnInsertWhoseRereadFailsLeavesNothingBehind) {
    // The refresh statement names a column that does not exist, so the re-read after the insert
    // fails.
    auto ds = fichas("SELECT ID, NOMBRE, NO_EXISTE FROM FICHAS WHERE ID = :ID");
    ds->open();
    ds->append();
    ds->fieldByName("ID") = 2;
    ds->fieldByName("NOMBRE") = "dos";
    // The post throws and is undone together with the failed re-read, so cancelling and committing
    // leave no row with id 2.
    EXPECT_THROW(ds->post(), db::Error);
    EXPECT_EQ(ds->state(), DataSetState::Insert);
    ds->cancel();
    tr->commit();
    EXPECT_EQ(contar("SELECT COUNT(*) FROM FICHAS WHERE ID = 2"), 0);

    // The same for an edit: the old value stays stored.
    ds->open();
    ds->edit();
    ds->fieldByName("NOMBRE") = "otro";
    // The edit's re-read fails in the same way, and the stored NOMBRE stays 'uno'.
    EXPECT_THROW(ds->post(), db::Error);
    ds->cancel();
    tr->commit();
    EXPECT_EQ(contar("SELECT COUNT(*) FROM FICHAS WHERE NOMBRE = 'uno'"), 1);

    // A good re-read: both stay.
    auto bien = fichas("SELECT ID, NOMBRE FROM FICHAS WHERE ID = :ID");
    bien->open();
    bien->append();
    bien->fieldByName("ID") = 3;
    bien->fieldByName("NOMBRE") = "tres";
    // With a valid refresh statement the post succeeds and the commit stores the row.
    bien->post();
    tr->commit();
    EXPECT_EQ(contar("SELECT COUNT(*) FROM FICHAS WHERE ID = 3"), 1);
}

}  // namespace
