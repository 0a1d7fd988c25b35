#pragma once

#include <firebird/Interface.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/db/value.h"

namespace ledra::db {

// What a column (or parameter) of a message is, and where it lies in the
// message buffer.
struct ColumnInfo {
    std::string name;      // alias as the statement gives it (upper case)
    std::string field;     // underlying column name, empty for expressions
    std::string relation;  // table, empty for expressions
    unsigned type = 0;     // SQL_* without the null flag
    int subType = 0;
    int scale = 0;
    unsigned length = 0;  // bytes in the buffer
    unsigned charSet = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
    bool nullable = true;

    bool isText() const;      // CHAR, VARCHAR or a text BLOB
    bool isFloating() const;  // FLOAT, DOUBLE, or NUMERIC kept as a double
    bool isSmallInt() const;  // SMALLINT without scale
    bool isBlob() const;
    bool isDateTime() const;
    // Characters a text column holds (one byte each).
    unsigned maxChars() const;
    const char* typeName() const;
};

// Where blob contents are read from and written to.
struct BlobContext {
    Firebird::IAttachment* attachment = nullptr;
    Firebird::ITransaction* transaction = nullptr;
    bool windows1252 = true;
};

// The columns of a message, built from the client library's metadata; reads
// values out of a message buffer and writes them in.
class RowLayout {
  public:
    RowLayout() = default;
    explicit RowLayout(Firebird::IMessageMetadata* meta);

    unsigned size() const { return static_cast<unsigned>(columns_.size()); }
    unsigned bufferLength() const { return bufferLength_; }
    const ColumnInfo& column(unsigned i) const { return columns_[i]; }
    const std::vector<ColumnInfo>& columns() const { return columns_; }
    // Index of the column of that name (without regard to case), or -1.
    int indexOf(std::string_view name) const;

    bool isNull(const unsigned char* buf, unsigned col) const;
    Value read(const unsigned char* buf, unsigned col, const BlobContext& blobs) const;
    // The value converted as Value::asInt, asDouble, asDateTime and asString
    // would convert read()'s result, read straight from the buffer where the
    // column's type allows.
    std::int64_t readInt(const unsigned char* buf, unsigned col, const BlobContext& blobs) const;
    double readDouble(const unsigned char* buf, unsigned col, const BlobContext& blobs) const;
    DateTime readDateTime(const unsigned char* buf, unsigned col, const BlobContext& blobs) const;
    std::string readText(const unsigned char* buf, unsigned col, const BlobContext& blobs) const;
    // Writes v into the column's slot, converting as a dataset field would.
    // label names the column or parameter in errors.
    void write(unsigned char* buf, unsigned col, const Value& v, const BlobContext& blobs,
               const std::string& label) const;
    void setNull(unsigned char* buf, unsigned col) const;

  private:
    std::vector<ColumnInfo> columns_;
    unsigned bufferLength_ = 0;
};

}  // namespace ledra::db
