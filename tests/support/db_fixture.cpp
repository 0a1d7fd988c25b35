/*
 * Gives each test a newly created embedded database opened through one transaction, and tears down
 * the transaction before the database it was opened on.
 */
#include "db_fixture.h"

namespace ledra::test {

std::vector<std::string> sysdbaParams(const std::string& password) {
    return {"USER_NAME=SYSDBA", "PASSWORD=" + password, "lc_ctype=ISO8859_1"};
}

void EmbeddedDb::SetUp() {
    path = dir.file("test.fdb");
    db::Database::create(path, sysdbaParams());
    db = std::make_unique<db::Database>(path, sysdbaParams());
    db->open();
    tr = std::make_unique<db::Transaction>(*db);
}

void EmbeddedDb::TearDown() {
    tr.reset();
    db.reset();
}

void EmbeddedDb::exec(std::initializer_list<std::string> sqls) {
    for (const auto& s : sqls)
        db::executeSql(*db, *tr, s);
    // One commit after the whole list, so every statement of the list is committed together.
    tr->commit();
}

}  // namespace ledra::test
