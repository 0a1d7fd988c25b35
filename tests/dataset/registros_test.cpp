// How a dataset keeps the records it reads: values through typed reads and
// through Value agree (dates over the whole range included), records
// changed, deleted and inserted keep their place and bookmarks, and a
// dataset opened again reuses its storage instead of growing.
#include <gtest/gtest.h>

#include <cstdio>

#include "db_fixture.h"
#include "platform/dataset/ib_dataset.h"
#include "platform/dataset/ib_query.h"
#include "platform/db/error.h"

using namespace ledra;

namespace {

class RegistrosLeidos : public test::EmbeddedDb {
  protected:
    void SetUp() override {
        EmbeddedDb::SetUp();
        exec(
            {"CREATE TABLE FILAS (ID INTEGER NOT NULL PRIMARY KEY, CODIGO VARCHAR(8), "
             "IMPORTE NUMERIC(15,2), FECHA DATE)"});
    }

    void insertRows(int n) {
        db::Statement ins(*db, *tr,
                          "INSERT INTO FILAS (ID, CODIGO, IMPORTE) VALUES (:ID, :COD, :IMP)");
        for (int i = 1; i <= n; ++i) {
            ins.setParam("ID", i);
            char code[9];
            std::snprintf(code, sizeof code, "C%04d", i);
            ins.setParam("COD", code);
            ins.setParam("IMP", db::Decimal{i * 101, -2});
            ins.execute();
        }
        tr->commit();
    }

    std::unique_ptr<data::IBDataSet> filas() {
        auto ds = std::make_unique<data::IBDataSet>(*db, *tr, "tFilas");
        ds->setSelectSql("SELECT ID, CODIGO, IMPORTE, FECHA FROM FILAS ORDER BY ID");
        ds->setInsertSql("INSERT INTO FILAS (ID, CODIGO, IMPORTE) VALUES (:ID, :CODIGO, :IMPORTE)");
        ds->setModifySql(
            "UPDATE FILAS SET CODIGO = :CODIGO, IMPORTE = :IMPORTE WHERE ID = :OLD_ID");
        ds->setDeleteSql("DELETE FROM FILAS WHERE ID = :OLD_ID");
        return ds;
    }

    // Codes of the dataset's records in order, read both ways.
    static std::vector<std::string> codes(data::DataSet& ds) {
        std::vector<std::string> out;
        for (ds.first(); !ds.eof(); ds.next()) {
            EXPECT_EQ(ds.field(1).asString(), ds.value(1).asString());
            EXPECT_EQ(ds.field(0).asInteger(), ds.value(0).asInt());
            EXPECT_EQ(ds.field(2).asFloat(), ds.value(2).asDouble());
            out.push_back(ds.field(1).asString());
        }
        return out;
    }
};

TEST_F(RegistrosLeidos, DatesOverTheWholeRangeReadTheSameThroughFieldsAndValues) {
    const std::vector<db::DateTime> fechas{
        {1, 1, 1},
        {9999, 12, 31, 23, 59, 59, 9999},
        {2024, 2, 29, 12, 34, 56, 7890},
        {2000, 2, 29},
        {1900, 2, 28, 23, 59, 59},
        {1900, 3, 1},
        {1858, 11, 16, 6, 0, 0, 1},
        {1858, 11, 17},
    };
    db::Statement ins(*db, *tr, "INSERT INTO FILAS (ID, FECHA) VALUES (:ID, :FECHA)");
    for (size_t i = 0; i < fechas.size(); ++i) {
        ins.setParam("ID", static_cast<int>(i));
        ins.setParam("FECHA", fechas[i]);
        ins.execute();
    }
    ins.setParam("ID", 100);
    ins.setParam("FECHA", db::Value());
    ins.execute();
    tr->commit();

    data::IBQuery q(*db, *tr, "qFechas");
    q.setSelectSql("SELECT FECHA FROM FILAS ORDER BY ID");
    q.open();
    for (const auto& f : fechas) {
        ASSERT_FALSE(q.eof());
        EXPECT_FALSE(q.field(0).isNull());
        EXPECT_EQ(q.field(0).asDateTime(), f) << f.toString();
        EXPECT_EQ(q.value(0).asDateTime(), f) << f.toString();
        q.next();
    }
    EXPECT_TRUE(q.field(0).isNull());
    EXPECT_EQ(q.field(0).asDateTime(), db::DateTime{});
    EXPECT_EQ(q.field(0).asString(), "");
    EXPECT_EQ(q.field(0).asInteger(), 0);
}

TEST_F(RegistrosLeidos, ChangedDeletedAndInsertedRecordsKeepTheirPlaceAndBookmarks) {
    insertRows(250);
    auto ds = filas();
    ds->open();
    ds->last();  // all 250, in three blocks
    ASSERT_EQ(ds->recordCount(), 250u);

    ASSERT_TRUE(ds->locate("ID", {200}));
    data::Bookmark b200 = ds->bookmark();
    ASSERT_TRUE(ds->locate("ID", {150}));
    ds->edit();
    ds->fieldByName("CODIGO") = "EDITADO";
    ds->fieldByName("IMPORTE") = 7.5;
    ds->post();
    // Typed reads see the edit, not the row as it was read.
    EXPECT_EQ(ds->fieldByName("CODIGO").asString(), "EDITADO");
    EXPECT_EQ(ds->fieldByName("IMPORTE").asFloat(), 7.5);
    EXPECT_EQ(ds->fieldByName("ID").asInteger(), 150);

    ASSERT_TRUE(ds->locate("ID", {3}));
    ds->remove();
    EXPECT_EQ(ds->fieldByName("ID").asInteger(), 4);
    ds->insert();  // before the current record, the fourth
    ds->fieldByName("ID") = 1000;
    ds->fieldByName("CODIGO") = "NUEVO";
    ds->post();

    std::vector<std::string> c = codes(*ds);
    ASSERT_EQ(c.size(), 250u);
    EXPECT_EQ(c[1], "C0002");
    EXPECT_EQ(c[2], "NUEVO");
    EXPECT_EQ(c[3], "C0004");
    EXPECT_EQ(c[149], "EDITADO");
    EXPECT_EQ(c[249], "C0250");
    EXPECT_TRUE(ds->bookmarkValid(b200));
    ds->gotoBookmark(b200);
    EXPECT_EQ(ds->fieldByName("ID").asInteger(), 200);
    EXPECT_EQ(ds->recNo(), 199);

    // Opened again: the database's records, and bookmarks of the closed
    // records no longer lead anywhere.
    ds->close();
    ds->open();
    EXPECT_FALSE(ds->bookmarkValid(b200));
    EXPECT_THROW(ds->gotoBookmark(b200), db::Error);
    c = codes(*ds);
    ASSERT_EQ(c.size(), 250u);
    EXPECT_EQ(c[2], "C0004");
    EXPECT_EQ(c[148], "EDITADO");
    EXPECT_EQ(c[200], "C0202");
    EXPECT_EQ(c[249], "NUEVO");  // ID 1000, last in the database's order
}

TEST_F(RegistrosLeidos, OpeningAgainReusesTheStorageOfTheRecords) {
    insertRows(1000);
    data::IBQuery q(*db, *tr, "qFilas");
    q.setSelectSql("SELECT ID, CODIGO, IMPORTE, FECHA FROM FILAS ORDER BY ID");
    q.open();
    q.fetchAll();
    const std::size_t held = q.bytesHeld();
    // The row buffers only: no per-record bookkeeping while records are read in order.
    EXPECT_LT(held, 1000u * 64u);
    EXPECT_GT(held, 1000u * 20u);
    for (int i = 0; i < 5; ++i) {
        q.close();
        q.open();
        q.fetchAll();
        EXPECT_EQ(q.bytesHeld(), held) << "open number " << i + 2;
    }
    q.last();
    EXPECT_EQ(q.field(0).asInteger(), 1000);
    EXPECT_DOUBLE_EQ(q.field(2).asFloat(), 1010.0);
}

}  // namespace
