// The client library's row reader against Qt's general JSON reader: the same
// rows and columns for every reply the daemon writes, and no answer (so the
// general reader decides) for error replies and shapes it does not know.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "service/cliente/lector_filas.h"

using namespace ledra::service;

namespace {

TEST(LectorFilas, ReadsRowsAsTheGeneralReaderDoes) {
    for (const char* cuerpo : {
             R"({"id":7,"ok":true,"columns":[],"rows":[]})",
             R"({"id":1,"ok":true,"columns":[{"name":"CODIGO_CTA","type":"VARCHAR","size":12,)"
             R"("scale":0,"nullable":false,"key":true,"readOnly":false,"origin":"C.CODIGO_CTA"},)"
             R"({"name":"SALDO","type":"NUMERIC","size":8,"scale":-2,"subType":0,"nullable":true,)"
             R"("key":false,"readOnly":true,"origin":""}],"rows":[["430000001",150.25],)"
             R"(["43\"0\\1\n\t\u0001",-0.5],["a\u00f1\ud83d\ude00 Ñandú",null]]})",
             R"( { "ok" : true , "rows" : [ [ 9007199254740993 , -9223372036854775808 , 1e3 ,)"
             R"( 12345678901234567890 , true , false , "" ] ] , "columns" : [ { } ] , "x" : )"
             R"({"y":[1,{"z":null}]} } )",
         }) {
        SCOPED_TRACE(cuerpo);
        const auto f = leerFilas(cuerpo);
        ASSERT_TRUE(f.has_value());
        const QJsonObject r = QJsonDocument::fromJson(cuerpo).object();
        const QJsonArray filas = r.value("rows").toArray();
        ASSERT_EQ(f->rows.size(), static_cast<std::size_t>(filas.size()));
        for (qsizetype i = 0; i < filas.size(); ++i)
            EXPECT_EQ(f->rows[static_cast<std::size_t>(i)], filas.at(i).toArray()) << "row " << i;
        const QJsonArray cols = r.value("columns").toArray();
        ASSERT_EQ(f->columns.size(), static_cast<std::size_t>(cols.size()));
        for (qsizetype i = 0; i < cols.size(); ++i) {
            const QJsonObject o = cols.at(i).toObject();
            const ColumnaRemota& c = f->columns[static_cast<std::size_t>(i)];
            EXPECT_EQ(c.name, o.value("name").toString().toStdString());
            EXPECT_EQ(c.type, o.value("type").toString().toStdString());
            EXPECT_EQ(c.origin, o.value("origin").toString().toStdString());
            EXPECT_EQ(c.size, o.value("size").toInt());
            EXPECT_EQ(c.scale, o.value("scale").toInt());
            EXPECT_EQ(c.subType, o.value("subType").toInt());
            EXPECT_EQ(c.nullable, o.value("nullable").toBool());
            EXPECT_EQ(c.key, o.value("key").toBool());
            EXPECT_EQ(c.readOnly, o.value("readOnly").toBool());
        }
    }
    // Exact 64-bit integers, as the daemon sends them.
    const auto f = leerFilas(R"({"ok":true,"columns":[],"rows":[[9007199254740993]]})");
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->rows[0].at(0).toInteger(), 9007199254740993LL);
}

TEST(LectorFilas, LeavesErrorRepliesAndUnknownShapesToTheGeneralReader) {
    for (const char* cuerpo : {
             R"({"id":3,"ok":false,"error":{"kind":"database","message":"x","code":335544349}})",
             R"({"id":3,"columns":[],"rows":[]})",
             R"({"ok":true,"columns":[]})",
             R"({"ok":true,"columns":[],"rows":[[[1]]]})",
             R"({"ok":true,"columns":[],"rows":[[{"a":1}]]})",
             R"({"ok":true,"columns":[],"rows":[["\ud800"]]})",
             R"({"ok":true,"columns":[],"rows":[["sin cierre]]})",
             R"({"ok":true,"columns":[],"rows":[[1,]]})",
             R"({"ok":true,"columns":[],"rows":[[01x]]})",
             R"({"ok":true,"columns":[],"rows":[]} basura)",
             "",
         }) {
        EXPECT_FALSE(leerFilas(cuerpo).has_value()) << cuerpo;
    }
}

}  // namespace
