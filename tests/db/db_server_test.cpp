// What only a Firebird server shows: logins, missing files over the network,
// connections dropped by someone else.
#include <gtest/gtest.h>

#include "db_fixture.h"
#include "platform/db/error.h"

using namespace ledra;

namespace {

// Fixture for tests that need a network server: it creates a fresh database in a temporary
// directory and addresses it as host:path.
class DbServer : public ::testing::Test {
  protected:
    void SetUp() override {
        LEDRA_REQUIRE_SERVER();
        dir = std::make_unique<test::TempDir>(true);
        location = test::serverEnv().host + ":" + dir->file("server.fdb");
        db::Database::create(location, test::sysdbaParams(test::serverEnv().password));
    }
    std::vector<std::string> params() const {
        return test::sysdbaParams(test::serverEnv().password);
    }

    std::unique_ptr<test::TempDir> dir;
    std::string location;
};

// Opens a connection with the given location and parameters and returns the code of the db::Error
// it raised, or 0 if it opened.
std::int64_t openError(const std::string& location, const std::vector<std::string>& params) {
    db::Database d(location, params);
    try {
        d.open();
    } catch (const db::Error& e) {
        return e.code();
    }
    return 0;
}

TEST_F(DbServer, LoginAndLocationErrorsCarryTheServerCodes) {
    EXPECT_EQ(openError(location, test::sysdbaParams("wrong-password")), db::codes::kLogin);
    // A file missing on the server comes back as an I/O error, not a login error.
    EXPECT_EQ(openError(test::serverEnv().host + ":" + dir->file("missing.fdb"), params()),
              db::codes::kIoError);
    EXPECT_EQ(openError(location, params()), 0);
    // Nothing listens on this port: the network error.
    EXPECT_EQ(openError("127.0.0.1/3999:" + dir->file("server.fdb"), params()),
              db::codes::kNetworkError);
}

TEST_F(DbServer, UniqueKeyViolationThroughTheServer) {
    db::Database d(location, params());
    d.open();
    db::Transaction tr(d);
    db::executeSql(d, tr, "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, V VARCHAR(10))");
    tr.commit();
    db::executeSql(d, tr, "INSERT INTO T VALUES (1, \"Año\")");
    try {
        db::executeSql(d, tr, "INSERT INTO T VALUES (1, \"otro\")");
        FAIL();
    } catch (const db::Error& e) {
        // The server's duplicate-key error maps to the same code as the embedded engine's.
        EXPECT_EQ(e.code(), db::codes::kUniqueKeyViolation);
    }
    // The failed statement leaves the transaction usable.
    db::Statement q(d, tr, "SELECT V FROM T");
    q.openCursor();
    ASSERT_TRUE(q.fetch());
    EXPECT_EQ(q.value(0u).asString(), "Año");
}

TEST_F(DbServer, ADroppedConnectionIsReportedNotACrash) {
    db::Database victim(location, params());
    victim.open();
    db::Transaction tr(victim);
    // Reads the connection's own attachment id so that another connection can end it.
    db::Statement q(victim, tr, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
    q.openCursor();
    ASSERT_TRUE(q.fetch());
    auto id = q.value(0u).asInt();
    // The cursor is closed and the transaction committed before the drop, so the failure comes
    // from q's next use.
    q.closeCursor();
    tr.commit();

    db::Database admin(location, params());
    admin.open();
    db::Transaction atr(admin);
    // Deleting the attachment's row in MON$ATTACHMENTS makes the server drop that connection.
    db::Statement kill(admin, atr, "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :ID");
    kill.setParam("ID", id);
    kill.execute();
    atr.commit();

    // ping reports the drop by returning false rather than throwing.
    EXPECT_FALSE(victim.ping());
    try {
        q.openCursor();
        FAIL() << "the dropped connection still answered";
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.isServerError()) << e.what();
    }
    // Closing a dropped connection still succeeds and leaves it marked closed.
    EXPECT_NO_THROW(victim.close());
    EXPECT_FALSE(victim.isOpen());
}

}  // namespace
