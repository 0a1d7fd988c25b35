#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dataset/event.h"
#include "platform/dataset/field.h"
#include "platform/dataset/row_order.h"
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
    // Memory the records take in the dataset (row buffers, order, own
    // values), for measuring.
    virtual std::size_t bytesHeld() const;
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
    // The same value converted as Value::asInt, asDouble, asDateTime,
    // asString and isNull would, read without building a Value where the
    // record is one read from the source.
    std::int64_t intValue(unsigned col) const;
    double doubleValue(unsigned col) const;
    db::DateTime dateTimeValue(unsigned col) const;
    std::string textValue(unsigned col) const;
    bool isNullValue(unsigned col) const;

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
    // The same, converted; the derived class may read them more directly.
    virtual std::int64_t fetchedInt(std::uint32_t slot, unsigned col) const {
        return fetchedValue(slot, col).asInt();
    }
    virtual double fetchedDouble(std::uint32_t slot, unsigned col) const {
        return fetchedValue(slot, col).asDouble();
    }
    virtual db::DateTime fetchedDateTime(std::uint32_t slot, unsigned col) const {
        return fetchedValue(slot, col).asDateTime();
    }
    virtual std::string fetchedText(std::uint32_t slot, unsigned col) const {
        return fetchedValue(slot, col).asString();
    }
    virtual bool fetchedIsNull(std::uint32_t slot, unsigned col) const {
        return fetchedValue(slot, col).isNull();
    }

    void setFieldDefs(std::vector<FieldDef> defs);
    // Adds a record read from the source, kept by the derived class under
    // slot. Slots are numbered from 0 in the order read.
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
    // A record is known by a key: the slot of a record read from the source
    // (kept by the derived class), or kOwnKey | index in owned_ for a record
    // the dataset keeps itself. A record read and then changed keeps its
    // slot key and has its own values in edited_.
    static constexpr std::uint32_t kOwnKey = 0x80000000u;

    db::Value rowValue(std::uint32_t key, unsigned col) const;
    Record rowRecord(std::uint32_t key) const;
    // Own values of key, or null when the record is as the source gave it.
    const Record* ownValues(std::uint32_t key) const;
    void setOwnValues(std::uint32_t key, Record values);
    std::uint32_t addOwn(Record values);
    void forget(std::uint32_t key);
    void eraseRow(std::size_t index);
    // The slot of the current record when its values are the source's.
    bool currentSlot(std::uint32_t& slot) const;
    void checkColumn(unsigned col) const;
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
    RowOrder rows_;
    std::vector<Record> owned_;
    std::unordered_map<std::uint32_t, Record> edited_;
    std::uint32_t generation_ = 1;  // of the records' bookmarks
    std::size_t cur_ = 0;
    bool bof_ = true, eof_ = true;
    bool exhausted_ = true;
    Record buffer_, oldValues_;
    std::size_t insertAt_ = 0;
};

// Upper case of a UTF-8 text, for the letters of Spanish (ASCII and Latin-1).
std::string upperText(std::string_view s);

}  // namespace ledra::data
