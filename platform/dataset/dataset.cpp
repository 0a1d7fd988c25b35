/*
 * A record set that keeps its rows as a list of 32-bit keys. Each key points either to a row a
 * subclass fetched, read through fetchedValue and the typed fetched calls, or to a record held
 * here: in owned_ for keys with kOwnKey, or in edited_ for a changed fetched row. Rows are fetched
 * lazily through fetchMore, so moves and locate read only as far as they need. cur_ with bof_ and
 * eof_ is the position. Edits go to buffer_, and post stores them after internalPost succeeds.
 * Hooks wrap every move and change, and bookmarks pair a key with the generation that each clear
 * bumps.
 */
#include "platform/dataset/dataset.h"

#include "platform/db/error.h"

namespace ledra::data {

using db::Error;
using db::Value;

// Upper-cases ASCII letters and the two-byte UTF-8 Latin-1 lower-case letters: "á" (C3 A1) becomes
// "Á" (C3 81), while "÷" (C3 B7), "ÿ" (C3 BF) and other scripts stay as they are.
std::string upperText(std::string_view s) {
    std::string out(s);
    for (size_t i = 0; i < out.size(); ++i) {
        auto c = static_cast<unsigned char>(out[i]);
        if (c >= 'a' && c <= 'z') {
            out[i] = static_cast<char>(c - 32);
        } else if (c == 0xC3 && i + 1 < out.size()) {
            auto d = static_cast<unsigned char>(out[i + 1]);
            if (d >= 0xA0 && d <= 0xBE && d != 0xB7)
                out[i + 1] = static_cast<char>(d - 0x20);
            ++i;
        }
    }
    return out;
}

const FieldDef& Field::def() const {
    return ds_->defs_[index_];
}

Value Field::value() const {
    return ds_->value(index_);
}

bool Field::isNull() const {
    return ds_->isNullValue(index_);
}

std::string Field::asString() const {
    return ds_->textValue(index_);
}

std::int64_t Field::asInteger() const {
    return ds_->intValue(index_);
}

double Field::asFloat() const {
    return ds_->doubleValue(index_);
}

db::DateTime Field::asDateTime() const {
    return ds_->dateTimeValue(index_);
}

void Field::setValue(const Value& v) {
    ds_->setFieldValue(index_, v);
}

DataSet::DataSet(std::string name) : name_(std::move(name)) {}

DataSet::~DataSet() = default;

void DataSet::checkActive() const {
    if (!active())
        throw Error("El conjunto de datos " + name_ + " no está abierto");
}

// A move from Edit or Insert first posts the pending buffer, so scrolling never drops an edit; a
// failing post stops the move with its exception.
void DataSet::checkBrowseMode() {
    checkActive();
    if (editing())
        post();
}

// Field objects are rebuilt only when names or kinds change, so Field references taken before a
// reopen with the same layout stay usable.
void DataSet::setFieldDefs(std::vector<FieldDef> defs) {
    bool same = defs.size() == defs_.size();
    for (size_t i = 0; same && i < defs.size(); ++i)
        same = defs[i].name == defs_[i].name && defs[i].kind == defs_[i].kind;
    defs_ = std::move(defs);
    if (!same) {
        fields_.clear();
        for (unsigned i = 0; i < defs_.size(); ++i)
            fields_.emplace_back(*this, i);
    }
}

void DataSet::open() {
    if (active())
        return;
    doBeforeOpen();
    clearRecords();
    exhausted_ = false;
    try {
        internalOpen();
        state_ = DataSetState::Browse;
        resetPosition();
    } catch (...) {
        state_ = DataSetState::Inactive;
        clearRecords();
        exhausted_ = true;
        try {
            internalClose();
        } catch (const std::exception&) {
            // The open's error is the one the caller must hear of. The
            // dataset is already marked closed, and the next open prepares
            // its statement again, so nothing is left half-open.
        }
        throw;
    }
    doAfterOpen();
    doAfterScroll();
}

void DataSet::close() {
    if (!active())
        return;
    doBeforeClose();
    // Any pending edit is dropped here without being posted.
    buffer_.clear();
    state_ = DataSetState::Inactive;
    clearRecords();
    exhausted_ = true;
    internalClose();
    doAfterClose();
}

void DataSet::resetPosition() {
    // Fetches row 0 when needed; bof_ is true on the first row, and eof_ is true only when there
    // are no rows.
    cur_ = 0;
    ensureRow(0);
    bof_ = true;
    eof_ = rows_.empty();
}

// Example: with 2 rows held, ensureRow(3) keeps calling fetchMore until a fourth row exists; one
// false from fetchMore marks the source exhausted, so later calls return at once.
bool DataSet::ensureRow(std::size_t index) {
    while (rows_.size() <= index && !exhausted_) {
        if (!fetchMore())
            exhausted_ = true;
    }
    return index < rows_.size();
}

void DataSet::drainSource() {
    while (!exhausted_)
        if (!fetchMore())
            exhausted_ = true;
}

void DataSet::clearRecords() {
    rows_.clear();
    owned_.clear();
    edited_.clear();
    ++generation_;  // bookmarks of the records gone stay invalid
    cur_ = 0;
    bof_ = eof_ = true;
}

// Ignored while editing or on an empty set; no hooks run.
void DataSet::replaceCurrent(Record values) {
    if (!rows_.empty() && !editing())
        setOwnValues(rows_[cur_], std::move(values));
}

// Removes the row without internalDelete or hooks; the cursor stays on the row that took its
// place, or on the new last one.
void DataSet::dropCurrent() {
    if (rows_.empty() || editing())
        return;
    eraseRow(cur_);
    if (rows_.empty()) {
        cur_ = 0;
        bof_ = eof_ = true;
    } else if (cur_ >= rows_.size()) {
        cur_ = rows_.size() - 1;
    }
}

void DataSet::fetchAll() {
    checkActive();
    drainSource();
}

void DataSet::addFetchedSlot(std::uint32_t slot) {
    rows_.push_back(slot);
}

void DataSet::addFetched(Record values) {
    rows_.push_back(addOwn(std::move(values)));
}

// Reached only for keys without kOwnKey that have no edited record, that is rows added by
// addFetchedSlot, which a subclass then has to read itself.
Value DataSet::fetchedValue(std::uint32_t, unsigned) const {
    throw Error("El conjunto de datos " + name_ + " no guarda registros leídos");
}

// Own keys index owned_ directly; other keys have own values only when a post or replaceCurrent
// stored them in edited_.
const Record* DataSet::ownValues(std::uint32_t key) const {
    if (key & kOwnKey)
        return &owned_[key & ~kOwnKey];
    if (edited_.empty())
        return nullptr;
    auto it = edited_.find(key);
    return it == edited_.end() ? nullptr : &it->second;
}

void DataSet::setOwnValues(std::uint32_t key, Record values) {
    if (key & kOwnKey)
        owned_[key & ~kOwnKey] = std::move(values);
    else
        edited_[key] = std::move(values);
}

// owned_ only grows, and a key is its index with the kOwnKey bit, so keys stay valid after other
// rows are erased.
std::uint32_t DataSet::addOwn(Record values) {
    owned_.push_back(std::move(values));
    return kOwnKey | static_cast<std::uint32_t>(owned_.size() - 1);
}

void DataSet::forget(std::uint32_t key) {
    // Swapping with an empty record frees the values but keeps the slot, so later indices do not
    // shift.
    if (key & kOwnKey)
        Record().swap(owned_[key & ~kOwnKey]);
    else if (!edited_.empty())
        edited_.erase(key);
}

void DataSet::eraseRow(std::size_t index) {
    forget(rows_[index]);
    rows_.erase(index);
}

Value DataSet::rowValue(std::uint32_t key, unsigned col) const {
    if (const Record* own = ownValues(key))
        return (*own)[col];
    return fetchedValue(key, col);
}

Record DataSet::rowRecord(std::uint32_t key) const {
    if (const Record* own = ownValues(key))
        return *own;
    Record rec;
    rec.reserve(defs_.size());
    for (unsigned c = 0; c < defs_.size(); ++c)
        rec.push_back(fetchedValue(key, c));
    return rec;
}

std::size_t DataSet::bytesHeld() const {
    // An estimate: texts with a capacity over 15 count as heap blocks, shorter ones as held inside
    // the Value, and each edited_ entry adds its key, a Record and two pointers for the map node.
    std::size_t n = rows_.bytesHeld() + owned_.capacity() * sizeof(Record);
    auto recordBytes = [&](const Record& r) {
        std::size_t b = r.capacity() * sizeof(Value);
        for (const auto& v : r)
            if (const std::string* t = v.text(); t && t->capacity() > 15)
                b += t->capacity();
        return b;
    };
    for (const auto& r : owned_)
        n += recordBytes(r);
    for (const auto& [key, r] : edited_)
        n += sizeof(key) + sizeof(Record) + 2 * sizeof(void*) + recordBytes(r);
    return n;
}

bool DataSet::isEmpty() const {
    return rows_.empty();
}

long DataSet::recNo() const {
    if (!active() || rows_.empty())
        return -1;
    return static_cast<long>(cur_);
}

void DataSet::moveTo(std::size_t index) {
    cur_ = index;
    bof_ = false;
    eof_ = false;
}

void DataSet::first() {
    checkBrowseMode();
    doBeforeScroll();
    resetPosition();
    doAfterScroll();
}

// Reads the whole source; on the last row eof_ is true at once, unlike with next, and bof_ is true
// only when the set is empty.
void DataSet::last() {
    checkBrowseMode();
    doBeforeScroll();
    drainSource();
    cur_ = rows_.empty() ? 0 : rows_.size() - 1;
    eof_ = true;
    bof_ = rows_.empty();
    doAfterScroll();
}

// At the last row cur_ stays and only eof_ is set: with 3 rows and cur_ 2, ensureRow(3) fails and
// eof_ becomes true, and the scroll hooks still run.
void DataSet::next() {
    checkBrowseMode();
    if (eof_)
        return;
    doBeforeScroll();
    if (ensureRow(cur_ + 1)) {
        moveTo(cur_ + 1);
    } else {
        eof_ = true;
    }
    doAfterScroll();
}

// Mirrors next: at row 0 only bof_ is set.
void DataSet::prior() {
    checkBrowseMode();
    if (bof_)
        return;
    doBeforeScroll();
    if (cur_ > 0) {
        moveTo(cur_ - 1);
    } else {
        bof_ = true;
    }
    doAfterScroll();
}

Field& DataSet::field(unsigned i) {
    if (i >= fields_.size())
        throw Error("El conjunto de datos " + name_ + " no tiene el campo número " +
                    std::to_string(i + 1));
    return fields_[i];
}

// Both names pass through upperText, so "codigo" finds "CODIGO" and "año" finds "AÑO"; the first
// match wins.
Field* DataSet::findField(std::string_view name) {
    std::string upper = upperText(name);
    for (auto& f : fields_)
        if (upperText(f.name()) == upper)
            return &f;
    return nullptr;
}

Field& DataSet::fieldByName(std::string_view name) {
    if (Field* f = findField(name))
        return *f;
    throw Error("El conjunto de datos " + name_ + " no tiene el campo \"" + std::string(name) +
                "\"");
}

// While editing, the buffer is returned even when rows exist; an inactive or empty set gives a
// default Value.
Value DataSet::value(unsigned col) const {
    if (col >= defs_.size())
        throw Error("Campo fuera de rango en " + name_);
    if (editing())
        return buffer_[col];
    if (!active() || rows_.empty())
        return {};
    return rowValue(rows_[cur_], col);
}

void DataSet::checkColumn(unsigned col) const {
    if (col >= defs_.size())
        throw Error("Campo fuera de rango en " + name_);
}

// True only for a fetched row without own values, which lets the typed getters read the subclass
// storage through fetchedInt and the like instead of building a Value.
bool DataSet::currentSlot(std::uint32_t& slot) const {
    if (editing() || !active() || rows_.empty())
        return false;
    std::uint32_t key = rows_[cur_];
    if (ownValues(key))
        return false;
    slot = key;
    return true;
}

std::int64_t DataSet::intValue(unsigned col) const {
    checkColumn(col);
    std::uint32_t slot;
    return currentSlot(slot) ? fetchedInt(slot, col) : value(col).asInt();
}

double DataSet::doubleValue(unsigned col) const {
    checkColumn(col);
    std::uint32_t slot;
    return currentSlot(slot) ? fetchedDouble(slot, col) : value(col).asDouble();
}

db::DateTime DataSet::dateTimeValue(unsigned col) const {
    checkColumn(col);
    std::uint32_t slot;
    return currentSlot(slot) ? fetchedDateTime(slot, col) : value(col).asDateTime();
}

std::string DataSet::textValue(unsigned col) const {
    checkColumn(col);
    std::uint32_t slot;
    return currentSlot(slot) ? fetchedText(slot, col) : value(col).asString();
}

bool DataSet::isNullValue(unsigned col) const {
    checkColumn(col);
    std::uint32_t slot;
    return currentSlot(slot) ? fetchedIsNull(slot, col) : value(col).isNull();
}

Record DataSet::currentRecord() const {
    if (editing())
        return buffer_;
    if (!active() || rows_.empty())
        return Record(defs_.size());
    return rowRecord(rows_[cur_]);
}

void DataSet::setFieldValue(unsigned col, const Value& v) {
    if (!editing())
        throw Error("El conjunto de datos " + name_ + " no está en modo de edición o inserción");
    const FieldDef& d = defs_[col];
    if (d.readOnly)
        throw Error("El campo " + d.name + " de " + name_ + " es de solo lectura");
    buffer_[col] = v;
}

void DataSet::append() {
    beginInsert(true);
}

void DataSet::insert() {
    beginInsert(false);
}

void DataSet::beginInsert(bool atEnd) {
    checkBrowseMode();
    if (!canModify())
        throw Error("El conjunto de datos " + name_ + " no se puede modificar");
    doBeforeInsert();
    // The new row goes at the end for append or an empty set, otherwise before the current row:
    // with 5 rows and cur_ 2, insert gives 2 and append gives 5. cur_ changes only at post.
    insertAt_ = atEnd || rows_.empty() ? rows_.size() : cur_;
    buffer_.assign(defs_.size(), Value());
    oldValues_.clear();
    state_ = DataSetState::Insert;
    try {
        doOnNewRecord();
    } catch (...) {
        state_ = DataSetState::Browse;
        buffer_.clear();
        throw;
    }
    doAfterInsert();
}

void DataSet::edit() {
    checkActive();
    if (editing())
        return;
    if (rows_.empty())
        throw Error("El conjunto de datos " + name_ + " está vacío: no hay registro que modificar");
    if (!canModify())
        throw Error("El conjunto de datos " + name_ + " no se puede modificar");
    doBeforeEdit();
    buffer_ = rowRecord(rows_[cur_]);
    // oldValues_ is what internalPost receives as the values from before the edit.
    oldValues_ = buffer_;
    state_ = DataSetState::Edit;
    doAfterEdit();
}

void DataSet::post() {
    checkActive();
    if (!editing())
        return;
    doBeforePost();
    Record rec = buffer_;
    // internalPost runs before any local change, so when it throws the set stays in Edit or Insert
    // with its buffer kept; inserts pass null as the old values.
    internalPost(rec, state_ == DataSetState::Insert ? nullptr : &oldValues_);
    if (state_ == DataSetState::Insert) {
        std::size_t at = std::min(insertAt_, rows_.size());
        rows_.insert(at, addOwn(std::move(rec)));
        cur_ = at;
    } else {
        setOwnValues(rows_[cur_], std::move(rec));
    }
    state_ = DataSetState::Browse;
    buffer_.clear();
    bof_ = eof_ = false;
    doAfterPost();
}

void DataSet::cancel() {
    if (!editing())
        return;
    doBeforeCancel();
    state_ = DataSetState::Browse;
    buffer_.clear();
    if (rows_.empty())
        bof_ = eof_ = true;
    doAfterCancel();
}

void DataSet::remove() {
    checkActive();
    // An insert not yet posted has stored nothing, so deleting it only cancels.
    if (state_ == DataSetState::Insert) {
        cancel();
        return;
    }
    if (rows_.empty())
        throw Error("El conjunto de datos " + name_ + " está vacío: no hay registro que borrar");
    doBeforeDelete();
    if (editing()) {
        state_ = DataSetState::Browse;
        buffer_.clear();
    }
    doBeforeScroll();
    // internalDelete gets the stored values, not the edit buffer.
    internalDelete(rowRecord(rows_[cur_]));
    eraseRow(cur_);
    // Fetches the row that now takes the deleted row's place; when the last row went, the cursor
    // moves to the new last row with eof_ set.
    ensureRow(cur_);
    if (rows_.empty()) {
        cur_ = 0;
        bof_ = eof_ = true;
    } else if (cur_ >= rows_.size()) {
        cur_ = rows_.size() - 1;
        eof_ = true;
    }
    doAfterDelete();
    doAfterScroll();
}

namespace {

// Null matches only null. Texts compare whole or, with partialKey, as a prefix: "Madrid" matches
// "mad" with caseInsensitive and partialKey. Dates compare as DateTime and other kinds as doubles,
// and a failed conversion counts as no match.
bool matches(const FieldDef& def, const Value& have, const Value& want, LocateOptions opt) {
    if (want.isNull() || have.isNull())
        return want.isNull() && have.isNull();
    if (def.isText()) {
        std::string a = have.asString(), b = want.asString();
        if (opt.caseInsensitive)
            a = upperText(a), b = upperText(b);
        return opt.partialKey ? a.compare(0, b.size(), b) == 0 : a == b;
    }
    try {
        if (def.kind == FieldKind::DateTime)
            return have.asDateTime() == want.asDateTime();
        return have.asDouble() == want.asDouble();
    } catch (const Error&) {
        return false;
    }
}

}  // namespace

bool DataSet::locate(std::string_view fields, const std::vector<Value>& values,
                     LocateOptions options) {
    checkBrowseMode();
    std::vector<unsigned> cols;
    size_t start = 0;
    // The <= makes the part after the last ';' be read too; blank names are skipped, so "A;;B"
    // gives two columns, and an unknown name throws.
    while (start <= fields.size()) {
        size_t end = fields.find(';', start);
        if (end == std::string_view::npos)
            end = fields.size();
        std::string_view n = fields.substr(start, end - start);
        while (!n.empty() && n.front() == ' ')
            n.remove_prefix(1);
        while (!n.empty() && n.back() == ' ')
            n.remove_suffix(1);
        if (!n.empty())
            cols.push_back(fieldByName(n).index());
        start = end + 1;
    }
    if (cols.size() != values.size())
        throw Error("Locate en " + name_ + ": " + std::to_string(cols.size()) + " campos y " +
                    std::to_string(values.size()) + " valores");
    // Scans from row 0, fetching as needed; the position changes and the hooks run only on a
    // match.
    for (std::size_t i = 0; ensureRow(i); ++i) {
        bool ok = true;
        for (size_t k = 0; ok && k < cols.size(); ++k)
            ok = matches(defs_[cols[k]], rowValue(rows_[i], cols[k]), values[k], options);
        if (ok) {
            doBeforeScroll();
            moveTo(i);
            doAfterScroll();
            return true;
        }
    }
    return false;
}

Bookmark DataSet::bookmark() const {
    if (!active() || rows_.empty())
        return kNoBookmark;
    // The generation sits in the high 32 bits and the key in the low ones, so a bookmark from
    // before a clear never matches.
    return (Bookmark{generation_} << 32) | rows_[cur_];
}

bool DataSet::bookmarkValid(Bookmark b) const {
    if (b == kNoBookmark || (b >> 32) != generation_)
        return false;
    return rows_.find(static_cast<std::uint32_t>(b)) >= 0;
}

void DataSet::gotoBookmark(Bookmark b) {
    checkBrowseMode();
    // A bookmark from another generation, or one for an erased row, throws.
    long i = (b >> 32) == generation_ ? rows_.find(static_cast<std::uint32_t>(b)) : -1;
    if (i < 0)
        throw Error("El registro marcado ya no está en " + name_);
    doBeforeScroll();
    moveTo(static_cast<std::size_t>(i));
    doAfterScroll();
}

}  // namespace ledra::data
