// The client library's row reader against Qt's general JSON reader: the same
// rows and columns for every reply the daemon writes, and no answer (so the
// general reader decides) for error replies and shapes it does not know.
#include <gtest/gtest.h>

#include <cstdint>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "service/cliente/lector_filas.h"

using namespace ledra::service;

namespace {

// Three bodies are checked: an empty result, two described columns with escapes and a surrogate
// pair, and one with spacing, unknown keys, huge numbers and an empty column object. leerFilas
// must agree with QJsonDocument on every row and column attribute.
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
            EXPECT_EQ(f->rows[static_cast<std::size_t>(i)].json(), filas.at(i).toArray())
                << "row " << i;
        const QJsonArray cols = r.value("columns").toArray();
        ASSERT_EQ(f->columns.size(), static_cast<std::size_t>(cols.size()));
        for (qsizetype i = 0; i < cols.size(); ++i) {
            // For the empty column object {}, Qt's defaults are what both sides must give: an
            // empty text, 0 and false.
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

// The cells as the service sent them, read without Qt's JSON: their kind,
// exact 64-bit integers and UTF-8 text; cells found by column name.
TEST(LectorFilas, GivesEachCellItsKindAndExactValue) {
    const auto f = leerFilas(
        R"({"ok":true,"columns":[{"name":"A"},{"name":"Texto"}],"rows":[[9007199254740993,)"
        R"("a\u00f1\"b"],[-9223372036854775808,"Ñ"],[1.5,true],[false,null]]})");
    ASSERT_TRUE(f.has_value());
    ASSERT_EQ(f->rows.size(), 4u);
    using T = CeldaRemota::Tipo;
    // Every cell answers every accessor. A non-integer gives entero 0 (1.5 gives 1), real gives
    // the nearest double (9007199254740993 becomes 9007199254740992.0), and non-text gives "".
    // Only Logico cells can be true.
    const struct {
        std::size_t fila, columna;
        T tipo;
        std::int64_t entero;
        double real;
        const char* texto;
        bool logico;
    } casos[] = {
        {0, 0, T::Entero, 9007199254740993LL, 9007199254740992.0, "", false},
        {0, 1, T::Texto, 0, 0, "a\xc3\xb1\"b", false},
        {1, 0, T::Entero, INT64_MIN, -9223372036854775808.0, "", false},
        {1, 1, T::Texto, 0, 0, "\xc3\x91", false},
        {2, 0, T::Real, 1, 1.5, "", false},
        {2, 1, T::Logico, 0, 0, "", true},
        {3, 0, T::Logico, 0, 0, "", false},
        {3, 1, T::Nulo, 0, 0, "", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << "row " << c.fila << ", column " << c.columna);
        const CeldaRemota& v = f->rows[c.fila][c.columna];
        EXPECT_EQ(v.tipo(), c.tipo);
        EXPECT_EQ(v.esNulo(), c.tipo == T::Nulo);
        EXPECT_EQ(v.entero(), c.entero);
        EXPECT_EQ(v.real(), c.real);
        EXPECT_EQ(v.texto(), c.texto);
        EXPECT_EQ(v.logico(), c.logico);
    }
    // Column names match regardless of case ("texto" finds "Texto"). An unknown name or a row past
    // the last (row 4 of 4) gives nullptr.
    EXPECT_EQ(f->celda(0, "texto"), &f->rows[0][1]);
    EXPECT_EQ(f->celda(0, "OTRA"), nullptr);
    EXPECT_EQ(f->celda(4, "A"), nullptr);
    EXPECT_EQ(f->valor(0, "TEXTO").toString(), QString::fromUtf8("a\xc3\xb1\"b"));
    EXPECT_EQ(f->valor(0, "A").toInteger(), 9007199254740993LL);
    // A null cell gives a null value, while an unknown column gives an undefined one, so the two
    // can be told apart.
    EXPECT_TRUE(f->valor(3, "TEXTO").isNull());
    EXPECT_TRUE(f->valor(0, "OTRA").isUndefined());
}

TEST(LectorFilas, LeavesErrorRepliesAndUnknownShapesToTheGeneralReader) {
    // Each body must yield no value: an error reply, a missing ok, missing rows, nested arrays or
    // objects in a cell, a lone surrogate, an unterminated string, a trailing comma, a malformed
    // number, trailing text, or an empty body.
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
