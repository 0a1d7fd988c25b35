#pragma once

#include <memory>
#include <string>

#include "platform/dataset/sql_dataset.h"

namespace ledra::data {

// A live, editable result set: a SELECT plus the statements that insert,
// modify, delete and re-read one record. Those statements name the fields
// of the record as :FIELD parameters and the values before the edit as
// :OLD_FIELD. A generator can fill a key field on every new record.
//
// A post writes the record and reads it again as one unit (a savepoint):
// when either fails nothing of it stays in the transaction and the dataset
// keeps the record being edited or inserted. An UPDATE that finds no row
// (another user deleted the record or changed its key) is a failure too,
// never a silent success.
class IBDataSet : public SqlDataSet {
  public:
    using SqlDataSet::SqlDataSet;

    void setInsertSql(std::string sql) { insertSql_ = std::move(sql), ins_.reset(); }
    void setModifySql(std::string sql) { modifySql_ = std::move(sql), mod_.reset(); }
    void setDeleteSql(std::string sql) { deleteSql_ = std::move(sql), del_.reset(); }
    void setRefreshSql(std::string sql) { refreshSql_ = std::move(sql), ref_.reset(); }
    const std::string& insertSql() const { return insertSql_; }
    const std::string& modifySql() const { return modifySql_; }
    const std::string& deleteSql() const { return deleteSql_; }
    const std::string& refreshSql() const { return refreshSql_; }

    // Fills field from generator (stepped by increment) when a new record starts.
    void setGeneratorField(std::string field, std::string generator, int increment = 1);

    // Reads the current record again through the refresh statement.
    void refreshRecord();

  protected:
    void doOnNewRecord() override;
    void internalPost(Record& record, const Record* old) override;
    void internalDelete(const Record& record) override;
    bool canModify() const override { return !insertSql_.empty() || !modifySql_.empty(); }

  private:
    db::Statement& statement(std::unique_ptr<db::Statement>& st, const std::string& sql,
                             const char* what);
    void bind(db::Statement& st, const Record& record, const Record& old);
    bool reread(Record& record);
    void write(Record& record, const Record* old);

    std::string insertSql_, modifySql_, deleteSql_, refreshSql_;
    std::unique_ptr<db::Statement> ins_, mod_, del_, ref_;
    std::unique_ptr<db::Statement> marca_, deshacer_, liberar_;  // the post's savepoint
    std::string generatorField_, generator_;
    int increment_ = 1;
};

}  // namespace ledra::data
