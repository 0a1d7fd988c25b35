#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dataset/event.h"
#include "platform/dataset/field.h"
#include "platform/db/value.h"

namespace ledra::data {

enum class DataSetState { Inactive, Browse, Edit, Insert };

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false;  // texts match when they begin with the value searched
};

// Identifies a record of an open dataset until the record is deleted or the
// dataset closes.
using Bookmark = std::uint64_t;
inline constexpr Bookmark kNoBookmark = 0;

using Record = std::vector<db::Value>;

// A set of records with a current one, browsed and edited through states:
// browse, edit (changing the current record) and insert (a new record not yet
// posted). Navigation, editing and searching are here; where the records come
// from and where they go is the work of the derived classes.
//
// Events run in the order of a classic data-access component: before/after
// open, close, insert, edit, post, cancel, delete and scroll, and the new
// record event between before- and after-insert. Each event has the
// owner's handler (assigned) and any number of listeners (Event::listen).
// Derived classes put their own steps in the do...() hooks and call the
// base, which runs the event.
//
// Errors are db::Error (the exception type of the database layer), also for
// misuse such as an unknown field name or an edit on an empty dataset.
class DataSet {
  public:
    using Handler = Event::Handler;

    explicit DataSet(std::string name = {});
    virtual ~DataSet();
    DataSet(const DataSet&) = delete;
    DataSet& operator=(const DataSet&) = delete;

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }

    void open();
    void close();
    bool active() const { return state_ != DataSetState::Inactive; }
    DataSetState state() const { return state_; }
    bool editing() const { return state_ == DataSetState::Edit || state_ == DataSetState::Insert; }

    // Navigation. Moving posts a pending edit or insert first.
    void first();
    void last();
    void next();
    void prior();
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    bool isEmpty() const;
    // Records read so far (all of them after last() or fetchAll()).
    std::size_t recordCount() const { return rows_.size(); }
    // Position of the current record, from 0; -1 when there is none.
    long recNo() const;
    void fetchAll();

    // Editing.
    void append();
    void insert();
    void edit();
    void post();
    void cancel();
    void remove();  // deletes the current record

    // Fields.
    unsigned fieldCount() const { return static_cast<unsigned>(defs_.size()); }
    const std::vector<FieldDef>& fieldDefs() const { return defs_; }
    Field& field(unsigned i);
    // Throws db::Error naming the field when the dataset has none of that name.
    Field& fieldByName(std::string_view name);
    Field* findField(std::string_view name);
    db::Value value(unsigned col) const;  // of the current record

    // Searches from the first record for the one whose fields (names
    // separated by ';') hold the values; makes it current and returns true,
    // or leaves the position alone and returns false.
    bool locate(std::string_view fields, const std::vector<db::Value>& values,
                LocateOptions options = {});

    Bookmark bookmark() const;
    bool bookmarkValid(Bookmark b) const;
    void gotoBookmark(Bookmark b);

    // The old values of the record being edited (the values before edit()).
    const Record& oldValues() const { return oldValues_; }

    Event beforeOpen, afterOpen, beforeClose, afterClose;
    Event beforeInsert, afterInsert, onNewRecord;
    Event beforeEdit, afterEdit, beforePost, afterPost;
    Event beforeCancel, afterCancel, beforeDelete, afterDelete;
    Event beforeScroll, afterScroll;

  protected:
    // Hooks; the base runs the event.
    virtual void doBeforeOpen() { run(beforeOpen); }
    virtual void doAfterOpen() { run(afterOpen); }
    virtual void doBeforeClose() { run(beforeClose); }
    virtual void doAfterClose() { run(afterClose); }
    virtual void doBeforeInsert() { run(beforeInsert); }
    virtual void doAfterInsert() { run(afterInsert); }
    virtual void doOnNewRecord() { run(onNewRecord); }
    virtual void doBeforeEdit() { run(beforeEdit); }
    virtual void doAfterEdit() { run(afterEdit); }
    virtual void doBeforePost() { run(beforePost); }
    virtual void doAfterPost() { run(afterPost); }
    virtual void doBeforeCancel() { run(beforeCancel); }
    virtual void doAfterCancel() { run(afterCancel); }
    virtual void doBeforeDelete() { run(beforeDelete); }
    virtual void doAfterDelete() { run(afterDelete); }
    virtual void doBeforeScroll() { run(beforeScroll); }
    virtual void doAfterScroll() { run(afterScroll); }

    // Storage, for the derived classes.
    // Opens the source: fills the field definitions and starts reading.
    virtual void internalOpen() = 0;
    virtual void internalClose() = 0;
    // Reads more records into the dataset with addFetched(); false when the
    // source has no more.
    virtual bool fetchMore() = 0;
    // Writes the record being posted; may change it (values the server
    // computed). old is null for an insert.
    virtual void internalPost(Record& record, const Record* old) = 0;
    virtual void internalDelete(const Record& record) = 0;
    virtual bool canModify() const { return true; }
    // Value of a fetched record kept in the derived class's own form.
    virtual db::Value fetchedValue(std::uint32_t slot, unsigned col) const;

    void setFieldDefs(std::vector<FieldDef> defs);
    // Adds a record read from the source, kept by the derived class under slot.
    void addFetchedSlot(std::uint32_t slot);
    void addFetched(Record values);
    bool moreToFetch() const { return !exhausted_; }
    void setFieldValue(unsigned col, const db::Value& v);
    // Values of the current record (the edit buffer while editing).
    Record currentRecord() const;
    Record& editBuffer() { return buffer_; }
    bool inserting() const { return state_ == DataSetState::Insert; }
    void run(const Event& e) { e(*this); }
    // Records read but the source not yet exhausted: read everything now
    // (before the source goes away).
    void drainSource();
    // Forgets every record (an in-memory table being emptied).
    void clearRecords();
    // Replaces the values of the current record (re-read from the source).
    void replaceCurrent(Record values);
    // Takes the current record out of the dataset without touching the
    // source (a rolled-back insert).
    void dropCurrent();

    friend class Field;

  private:
    struct Row {
        Bookmark id;
        std::uint32_t slot;              // record of the derived class, or kNoSlot
        std::unique_ptr<Record> values;  // own values, after a post
    };
    static constexpr std::uint32_t kNoSlot = 0xFFFFFFFFu;

    db::Value rowValue(const Row& r, unsigned col) const;
    Record rowRecord(const Row& r) const;
    void checkActive() const;
    void checkBrowseMode();
    bool ensureRow(std::size_t index);  // fetches until index exists
    void moveTo(std::size_t index);
    void resetPosition();
    // A new record at the end (append) or before the current one (insert).
    void beginInsert(bool atEnd);

    std::string name_;
    DataSetState state_ = DataSetState::Inactive;
    std::vector<FieldDef> defs_;
    std::deque<Field> fields_;
    std::vector<Row> rows_;
    std::size_t cur_ = 0;
    bool bof_ = true, eof_ = true;
    bool exhausted_ = true;
    Bookmark nextId_ = 1;
    Record buffer_, oldValues_;
    std::size_t insertAt_ = 0;
};

// Upper case of a UTF-8 text, for the letters of Spanish (ASCII and Latin-1).
std::string upperText(std::string_view s);

}  // namespace ledra::data
