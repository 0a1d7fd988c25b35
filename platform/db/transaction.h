#pragma once

#include <firebird/Interface.h>

#include <string>
#include <vector>

#include "platform/db/database.h"

namespace ledra::db {

// Told before a transaction ends for good (commit, rollback, or the
// connection closing), while its cursors can still fetch. Retaining ends do
// not notify: cursors stay open across them.
class TransactionUser {
  public:
    virtual void transactionEnding() = 0;

  protected:
    ~TransactionUser() = default;
};

// One transaction on one Database, started on first use.
//
// The parameters are lines such as "read_committed", "rec_version",
// "no_rec_version", "wait", "nowait" (also "concurrency", "consistency",
// "read", "write"); none gives the server's defaults (concurrency, wait,
// write). A transaction still active when the object goes, or when its
// connection closes, is rolled back: work that must stay is committed by its
// owner.
class Transaction : private ConnectionUser {
  public:
    explicit Transaction(Database& db, std::vector<std::string> params = {});
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void setParams(std::vector<std::string> lines);
    const std::vector<std::string>& params() const { return params_; }
    Database& database() const { return db_; }

    void start();
    bool active() const { return handle_ != nullptr; }
    void commit();
    void commitRetaining();
    void rollback();
    void rollbackRetaining();

    // The server transaction, started first when none is active.
    Firebird::ITransaction* handle();

    void addUser(TransactionUser* user);
    void removeUser(TransactionUser* user);

  private:
    void connectionClosing() override;
    void notifyEnding();

    Database& db_;
    std::vector<std::string> params_;
    std::vector<unsigned char> tpb_;
    Firebird::ITransaction* handle_ = nullptr;
    std::vector<TransactionUser*> users_;
    Status status_;
};

}  // namespace ledra::db
