#pragma once

#include <cstdint>
#include <string>

#include "platform/db/value.h"

namespace ledra::data {

class DataSet;

// What a field holds.
enum class FieldKind {
    SmallInt,
    Integer,
    LargeInt,
    Float,
    Decimal,
    Text,
    Memo,
    Blob,
    DateTime,
    Boolean
};

// A field's definition: name, kind, size (characters for text) and whether
// it comes from the table (data field) or is computed by the statement.
struct FieldDef {
    std::string name;
    FieldKind kind = FieldKind::Text;
    unsigned size = 0;
    int scale = 0;
    bool required = false;
    bool readOnly = false;
    std::string origin;  // TABLE.COLUMN for fields that come from a table column

    bool isText() const { return kind == FieldKind::Text || kind == FieldKind::Memo; }
    bool isFloating() const { return kind == FieldKind::Float; }
};

// A field of a dataset: reads and writes the dataset's current record.
class Field {
  public:
    Field(DataSet& ds, unsigned index) : ds_(&ds), index_(index) {}

    const FieldDef& def() const;
    const std::string& name() const { return def().name; }
    FieldKind kind() const { return def().kind; }
    unsigned index() const { return index_; }
    DataSet& dataSet() const { return *ds_; }

    db::Value value() const;
    // Conversions of value(), read straight from the record where it can.
    bool isNull() const;
    std::string asString() const;
    std::int64_t asInteger() const;
    double asFloat() const;
    db::DateTime asDateTime() const;
    bool asBoolean() const { return asInteger() != 0; }

    // Needs the dataset in edit or insert state.
    void setValue(const db::Value& v);
    void clear() { setValue(db::Value()); }
    Field& operator=(const db::Value& v) {
        setValue(v);
        return *this;
    }

  private:
    DataSet* ds_;
    unsigned index_;
};

}  // namespace ledra::data
