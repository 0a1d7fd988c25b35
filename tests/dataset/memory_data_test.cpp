/*
 * Exercises the in-memory dataset: fields must be declared before open, records are appended and
 * posted one at a time, and a text field's declared length is checked when the record is posted.
 */
#include <gtest/gtest.h>

#include "platform/dataset/memory_data.h"
#include "platform/db/error.h"

using namespace ledra;

TEST(MemoryData, DeclaredFieldsHoldRecords) {
    data::MemoryData m("RxCuentasMayor");
    EXPECT_THROW(m.open(), db::Error);  // no fields yet
    m.addField("CODIGO", data::FieldKind::Text, 4);
    m.addField("SALDO", data::FieldKind::Float);
    m.open();
    for (const char* c : {"4300", "4000", "5700"}) {
        m.append();
        m.fieldByName("CODIGO") = c;
        m.fieldByName("SALDO") = 1.5;
        m.post();
    }
    EXPECT_EQ(m.recordCount(), 3u);
    EXPECT_TRUE(m.locate("CODIGO", {"4000"}));
    m.remove();
    // Removing the located record makes the next one current, so 5700 takes the place of 4000.
    EXPECT_EQ(m.fieldByName("CODIGO").asString(), "5700");
    m.append();
    m.fieldByName("CODIGO") = "43000";  // five characters in a field of four
    EXPECT_THROW(m.post(), db::Error);
    m.fieldByName("CODIGO") = "Año";
    m.post();
    // emptyTable drops the records but leaves the dataset open.
    m.emptyTable();
    EXPECT_TRUE(m.isEmpty());
    EXPECT_TRUE(m.active());
}
