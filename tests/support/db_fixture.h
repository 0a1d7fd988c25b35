#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/db/database.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "test_env.h"

namespace ledra::test {

// A fresh embedded database in a temporary folder, opened as SYSDBA with
// ISO8859_1, dialect 1.
class EmbeddedDb : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Runs statements that need no parameters, committing at the end.
    void exec(std::initializer_list<std::string> sqls);

    TempDir dir;
    std::string path;
    std::unique_ptr<db::Database> db;
    std::unique_ptr<db::Transaction> tr;
};

std::vector<std::string> sysdbaParams(const std::string& password = "masterkey");

}  // namespace ledra::test
