#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/dataset/dataset.h"
#include "platform/db/statement.h"

namespace ledra::data {

// A dataset over a SELECT with named parameters, on a connection and a
// transaction that it does not own. Records are read from the server in
// chunks of kBufferChunks as the dataset moves, kept in the form they
// arrive in, and decoded when a field is read. Before its transaction ends
// for good the dataset reads the rest of its records, so it keeps them.
// The blocks that hold the records stay with the dataset when it closes and
// are filled again at the next open (a form's query is opened many times,
// and may unprepare its statement at each close); they go with the dataset,
// or when a statement with another row size opens.
class SqlDataSet : public DataSet {
  public:
    static constexpr unsigned kBufferChunks = 100;

    SqlDataSet(db::Database& db, db::Transaction& tr, std::string name = {});
    ~SqlDataSet() override;

    db::Database& database() const { return db_; }
    db::Transaction& transaction() const { return tr_; }

    void setSelectSql(std::string sql);
    const std::string& selectSql() const { return select_.sql(); }

    // Parameters of the SELECT, kept until changed and applied at open.
    void setParam(const std::string& name, const db::Value& v);
    db::Value param(const std::string& name) const;
    bool hasParam(const std::string& name);
    std::vector<std::string> paramNames();

    void prepare() { select_.prepare(); }
    void unprepare();
    bool prepared() const { return select_.prepared(); }

    // Closes and opens again, keeping the position where the record is
    // still there.
    void reopen();

  protected:
    void internalOpen() override;
    void internalClose() override;
    bool fetchMore() override;
    db::Value fetchedValue(std::uint32_t slot, unsigned col) const override;
    std::int64_t fetchedInt(std::uint32_t slot, unsigned col) const override;
    double fetchedDouble(std::uint32_t slot, unsigned col) const override;
    db::DateTime fetchedDateTime(std::uint32_t slot, unsigned col) const override;
    std::string fetchedText(std::uint32_t slot, unsigned col) const override;
    bool fetchedIsNull(std::uint32_t slot, unsigned col) const override;

  public:
    std::size_t bytesHeld() const override;

  protected:
    const db::RowLayout& layout() { return select_.outputs(); }
    db::BlobContext blobContext() const;

  private:
    const unsigned char* slotRow(std::uint32_t slot) const {
        return chunks_[slot / kBufferChunks].get() + size_t{slot % kBufferChunks} * rowLength_;
    }
    // Where a column is read from: blobs need the transaction.
    db::BlobContext readContext(unsigned col) const;

    db::Database& db_;
    db::Transaction& tr_;
    db::Statement select_;
    std::vector<std::pair<std::string, db::Value>> params_;
    std::vector<std::unique_ptr<unsigned char[]>> chunks_;  // kept across closes
    unsigned rowLength_ = 0;                                // of the rows in chunks_
    const db::RowLayout* layout_ = nullptr;                 // of the open cursor
    std::uint32_t fetched_ = 0;
};

std::vector<FieldDef> fieldDefsOf(const db::RowLayout& layout);

}  // namespace ledra::data
