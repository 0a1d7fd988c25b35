/*
 * Implements the dataset over a SELECT. On open it prepares the statement, binds those stored
 * parameters the statement declares, builds field definitions from the output layout and opens a
 * cursor. Fetched rows stay as raw row buffers in chunks of kBufferChunks rows, and the base
 * dataset knows each one by its slot number. Values are decoded from a buffer only when read. When
 * the transaction is about to end, the rest of the cursor is read so the records remain usable.
 */
#include "platform/dataset/sql_dataset.h"

#include <ibase.h>

#include <cstring>

#include "platform/db/error.h"

namespace ledra::data {

using db::Error;
using db::Value;

// Integer columns with a scale become Decimal, so a SQL_LONG with scale -2 is Decimal and one with
// scale 0 is Integer. Text blobs (subtype 1) become Memo. Any type not listed becomes Text, sized
// by the column's character count. A field is required when its column is not nullable, and it has
// an origin only when both relation and field are known.
std::vector<FieldDef> fieldDefsOf(const db::RowLayout& layout) {
    std::vector<FieldDef> defs;
    for (const auto& c : layout.columns()) {
        FieldDef d;
        d.name = c.name;
        d.scale = c.scale;
        d.required = !c.nullable;
        if (!c.relation.empty() && !c.field.empty())
            d.origin = c.relation + "." + c.field;
        switch (c.type) {
            case SQL_SHORT:
                d.kind = c.scale ? FieldKind::Decimal : FieldKind::SmallInt;
                break;
            case SQL_LONG:
                d.kind = c.scale ? FieldKind::Decimal : FieldKind::Integer;
                break;
            case SQL_INT64:
                d.kind = c.scale ? FieldKind::Decimal : FieldKind::LargeInt;
                break;
            case SQL_FLOAT:
            case SQL_DOUBLE:
            case SQL_D_FLOAT:
                d.kind = FieldKind::Float;
                break;
            case SQL_TIMESTAMP:
            case SQL_TYPE_DATE:
            case SQL_TYPE_TIME:
                d.kind = FieldKind::DateTime;
                break;
            case SQL_BOOLEAN:
                d.kind = FieldKind::Boolean;
                break;
            case SQL_BLOB:
                d.kind = c.subType == 1 ? FieldKind::Memo : FieldKind::Blob;
                break;
            default:
                d.kind = FieldKind::Text;
                d.size = c.maxChars();
                break;
        }
        defs.push_back(std::move(d));
    }
    return defs;
}

SqlDataSet::SqlDataSet(db::Database& db, db::Transaction& tr, std::string name)
    : DataSet(std::move(name)), db_(db), tr_(tr), select_(db, tr) {
    // Keep the records when the transaction ends: read the rest first.
    select_.onTransactionEnding = [this] { drainSource(); };
}

SqlDataSet::~SqlDataSet() {
    // Cleared so the select does not call back into a dataset that is being destroyed.
    select_.onTransactionEnding = nullptr;
}

void SqlDataSet::setSelectSql(std::string sql) {
    // Closed first because the new SQL may produce different fields.
    if (active())
        close();
    select_.setSql(std::move(sql));
}

// Names are compared in upper case, so "id" and "ID" are one parameter. A value is stored even if
// the statement does not declare it, and it is bound only at the next open.
void SqlDataSet::setParam(const std::string& name, const Value& v) {
    for (auto& p : params_) {
        if (upperText(p.first) == upperText(name)) {
            p.second = v;
            return;
        }
    }
    params_.emplace_back(name, v);
}

Value SqlDataSet::param(const std::string& name) const {
    for (const auto& p : params_)
        if (upperText(p.first) == upperText(name))
            return p.second;
    // An unknown name gives a null Value.
    return {};
}

bool SqlDataSet::hasParam(const std::string& name) {
    return select_.hasParam(name);
}

std::vector<std::string> SqlDataSet::paramNames() {
    return select_.paramNames();
}

void SqlDataSet::unprepare() {
    if (active())
        close();
    select_.unprepare();
}

void SqlDataSet::reopen() {
    // Keeps the position as a count of steps from the first record: at recNo 4 it calls next()
    // four times. It stops early if the new result has fewer records, and with no current record
    // it stays on the first.
    Bookmark at = recNo() >= 0 ? static_cast<Bookmark>(recNo()) : 0;
    close();
    open();
    for (Bookmark i = 0; i < at && !eof(); ++i)
        next();
}

void SqlDataSet::internalOpen() {
    select_.prepare();
    // Only parameters the current statement declares are bound; stored ones it lacks are ignored.
    select_.clearParams();
    for (const auto& p : params_)
        if (select_.hasParam(p.first))
            select_.setParam(p.first, p.second);
    const db::RowLayout& l = select_.outputs();
    if (l.size() == 0)
        throw Error("La sentencia de " + name() + " no devuelve filas: " + selectSql());
    setFieldDefs(fieldDefsOf(l));
    // Chunks from an earlier open are reused when the row length is unchanged. A different length
    // would put slots at the wrong offsets, so the old chunks are discarded.
    if (rowLength_ != l.bufferLength()) {
        chunks_.clear();
        rowLength_ = l.bufferLength();
    }
    // Points into select_, so it is valid only while the statement stays prepared.
    layout_ = &l;
    fetched_ = 0;
    select_.openCursor();
}

void SqlDataSet::internalClose() {
    select_.closeCursor();
    fetched_ = 0;
}

bool SqlDataSet::fetchMore() {
    // With no open cursor there is nothing left to read.
    if (!select_.cursorOpen())
        return false;
    for (unsigned n = 0; n < kBufferChunks; ++n) {
        std::uint32_t slot = fetched_;
        // Slot s lives in chunk s / kBufferChunks at row s % kBufferChunks. A new chunk is added
        // only when s is the first row past the last chunk.
        if (slot / kBufferChunks == chunks_.size())
            // Not zeroed: nothing is read from a row but what its fetch wrote.
            chunks_.push_back(std::make_unique_for_overwrite<unsigned char[]>(size_t{rowLength_} *
                                                                              kBufferChunks));
        unsigned char* row =
            chunks_[slot / kBufferChunks].get() + size_t{slot % kBufferChunks} * rowLength_;
        if (!select_.fetchInto(row))
            return n > 0;
        ++fetched_;
        addFetchedSlot(slot);
    }
    return true;
}

db::BlobContext SqlDataSet::blobContext() const {
    return {db_.attachment(), tr_.handle(), db_.convertsText()};
}

// Blob columns need the attachment and the transaction to read their contents; other columns get
// null handles and only the text-conversion flag.
db::BlobContext SqlDataSet::readContext(unsigned col) const {
    if (layout_->column(col).isBlob())
        return blobContext();
    return db::BlobContext{nullptr, nullptr, db_.convertsText()};
}

Value SqlDataSet::fetchedValue(std::uint32_t slot, unsigned col) const {
    return layout_->read(slotRow(slot), col, readContext(col));
}

std::int64_t SqlDataSet::fetchedInt(std::uint32_t slot, unsigned col) const {
    return layout_->readInt(slotRow(slot), col, readContext(col));
}

double SqlDataSet::fetchedDouble(std::uint32_t slot, unsigned col) const {
    return layout_->readDouble(slotRow(slot), col, readContext(col));
}

db::DateTime SqlDataSet::fetchedDateTime(std::uint32_t slot, unsigned col) const {
    return layout_->readDateTime(slotRow(slot), col, readContext(col));
}

std::string SqlDataSet::fetchedText(std::uint32_t slot, unsigned col) const {
    return layout_->readText(slotRow(slot), col, readContext(col));
}

bool SqlDataSet::fetchedIsNull(std::uint32_t slot, unsigned col) const {
    // The null indicator is read from the row buffer alone, without any context.
    return layout_->isNull(slotRow(slot), col);
}

std::size_t SqlDataSet::bytesHeld() const {
    // Every allocated chunk counts in full, whether or not its rows are filled, plus the capacity
    // of the chunk pointer array.
    return DataSet::bytesHeld() + chunks_.size() * size_t{rowLength_} * kBufferChunks +
           chunks_.capacity() * sizeof(chunks_[0]);
}

}  // namespace ledra::data
