#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/statement.h"

namespace ledra::data {

// A call of a stored procedure by name: its input parameters are looked up
// in the database when it is prepared, set by name, and its output
// parameters read by name after execProc(). Parameter values outlive
// unprepare(), as the outputs of the last call do.
class StoredProc {
  public:
    StoredProc(db::Database& db, db::Transaction& tr, std::string procedure = {});

    void setProcedureName(std::string name);
    const std::string& procedureName() const { return name_; }
    db::Transaction& transaction() const { return tr_; }

    void prepare();
    void unprepare();
    bool prepared() const { return st_ && st_->prepared(); }

    const std::vector<std::string>& inputNames();
    void setParam(const std::string& name, const db::Value& v);
    void execProc();
    // An output parameter after execProc().
    db::Value output(const std::string& name) const;

  private:
    db::Database& db_;
    db::Transaction& tr_;
    std::string name_;
    std::vector<std::string> inputs_;
    std::vector<std::pair<std::string, db::Value>> values_, outputs_;
    std::unique_ptr<db::Statement> st_;
};

}  // namespace ledra::data
