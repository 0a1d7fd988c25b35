#pragma once

#include <string>

#include "platform/dataset/dataset.h"

namespace ledra::data {

// An in-memory table with declared fields, for selection grids.
class MemoryData : public DataSet {
  public:
    using DataSet::DataSet;

    // Fields are declared while the table is closed.
    void addField(std::string name, FieldKind kind, unsigned size = 0);
    void clearFields();
    // Removes every record, keeping the table open.
    void emptyTable();
    const std::vector<FieldDef>& declaredFields() const { return declared_; }

  protected:
    void internalOpen() override;
    void internalClose() override {}
    bool fetchMore() override { return false; }
    void internalPost(Record& record, const Record* old) override;
    void internalDelete(const Record&) override {}

  private:
    std::vector<FieldDef> declared_;
};

}  // namespace ledra::data
