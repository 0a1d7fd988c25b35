/*
 * A read-only query, reading through its SqlDataSet base, that reports it cannot be modified.
 */
#pragma once

#include "platform/dataset/sql_dataset.h"

namespace ledra::data {

// A read-only parameterised query.
class IBQuery : public SqlDataSet {
  public:
    using SqlDataSet::SqlDataSet;

  protected:
    bool canModify() const override { return false; }
    void internalPost(Record&, const Record*) override;
    void internalDelete(const Record&) override;
};

}  // namespace ledra::data
