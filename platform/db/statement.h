#pragma once

#include <firebird/Interface.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/database.h"
#include "platform/db/row_layout.h"
#include "platform/db/transaction.h"
#include "platform/db/value.h"

namespace ledra::db {

// One SQL statement with named :PARAM parameters, run in the dialect of its
// database on a given transaction (started when needed). It is also the
// cursor of a SELECT: openCursor, then fetch until it returns false.
//
// The statement is prepared on first use and stays prepared until its text
// changes, unprepare is called or the connection closes. A hard end of the
// transaction closes an open cursor; onTransactionEnding runs just before,
// while the cursor can still fetch.
class Statement : private ConnectionUser, private TransactionUser {
  public:
    Statement(Database& db, Transaction& tr, std::string sql = {});
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void setSql(std::string sql);
    const std::string& sql() const { return sql_; }
    Database& database() const { return db_; }
    Transaction& transaction() const { return tr_; }
    void setTransaction(Transaction& tr);

    void prepare();
    void unprepare();
    bool prepared() const { return stmt_ != nullptr; }
    // isc_info_sql_stmt_* kind of the prepared statement.
    unsigned type();
    bool returnsRows();  // a SELECT: use a cursor

    const RowLayout& inputs();
    const RowLayout& outputs();

    // Distinct parameter names in order of first appearance.
    std::vector<std::string> paramNames();
    bool hasParam(std::string_view name);
    // The positions (in inputs()) where :name appears.
    std::vector<unsigned> paramPositions(std::string_view name);
    // Sets every occurrence of :name. Throws db::Error naming it when the
    // statement has no such parameter.
    void setParam(std::string_view name, const Value& v);
    void setParam(unsigned position, const Value& v);
    Value param(std::string_view name);
    void clearParams();

    // Runs a statement that returns no cursor; an EXECUTE PROCEDURE's output
    // row is then read with output().
    void execute();
    Value output(std::string_view name) const;
    Value output(unsigned col) const;
    std::uint64_t affectedRows();

    void openCursor();
    bool cursorOpen() const { return cursor_ != nullptr; }
    // Moves to the next row; false (and the cursor closed) at the end.
    bool fetch();
    // The same, writing the row into buf (outputs().bufferLength() bytes)
    // instead of the statement's own buffer.
    bool fetchInto(unsigned char* buf);
    // The current row's message buffer, laid out as outputs().
    const unsigned char* row() const { return out_.data(); }
    Value value(unsigned col) const;
    Value value(std::string_view name) const;
    void closeCursor();

    BlobContext blobContext() const;

    std::function<void()> onTransactionEnding;

  private:
    void connectionClosing() override;
    void transactionEnding() override;
    void writeParams();
    const std::vector<unsigned>& positionsOf(std::string_view name);
    void freeStatement() noexcept;

    Database& db_;
    std::reference_wrapper<Transaction> tr_;
    std::string sql_;
    std::vector<std::string> positionNames_;  // one per marker
    Firebird::IStatement* stmt_ = nullptr;
    Firebird::IResultSet* cursor_ = nullptr;
    Firebird::IMessageMetadata* inMeta_ = nullptr;
    Firebird::IMessageMetadata* outMeta_ = nullptr;
    RowLayout inLayout_, outLayout_;
    std::vector<Value> params_;
    std::vector<unsigned char> in_, out_;
    bool haveOutputRow_ = false;
    Status status_;
};

// Next value of a generator, stepped by step, on the given transaction.
std::int64_t generatorValue(Database& db, Transaction& tr, const std::string& generator,
                            std::int64_t step = 1);

// Runs one statement without parameters (DDL, a script line).
void executeSql(Database& db, Transaction& tr, const std::string& sql);

}  // namespace ledra::db
