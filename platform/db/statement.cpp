/*
 * Wraps one prepared server statement together with its parameter values and its row buffers.
 * prepare turns :NAME markers into positional ones, prepares the text on the current transaction,
 * and sizes the in_ and out_ buffers and params_ from the input and output layouts. Parameter
 * values wait in params_ and are written into in_ only when execute or openCursor runs. Rows land
 * in out_, either from execute's single output row or from fetch through a cursor. The statement
 * registers with both its Database and its Transaction, so a transaction end closes its cursor and
 * a connection close frees its server handles.
 */
#include "platform/db/statement.h"

#include <ibase.h>

#include <cctype>

#include "platform/db/charset.h"
#include "platform/db/error.h"
#include "platform/db/named_params.h"

namespace ledra::db {

namespace {

// Compares two names ignoring letter case, so "Cliente" and "CLIENTE" match. Names of different
// length fail at once. Each char is cast to unsigned char first, because std::toupper must not get
// a negative value.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

// Registering with both owners lets them call transactionEnding and connectionClosing on this
// statement; the destructor undoes both registrations.
Statement::Statement(Database& db, Transaction& tr, std::string sql)
    : db_(db), tr_(tr), sql_(std::move(sql)) {
    db_.addUser(this);
    tr.addUser(this);
}

Statement::~Statement() {
    // The server handles are released before the statement leaves the transaction's and the
    // database's user lists.
    freeStatement();
    tr_.get().removeUser(this);
    db_.removeUser(this);
}

// The prepared statement is kept across the switch. Only an open cursor is closed, since it runs
// on the old transaction.
void Statement::setTransaction(Transaction& tr) {
    if (&tr == &tr_.get())
        return;
    closeCursor();
    tr_.get().removeUser(this);
    tr_ = tr;
    tr.addUser(this);
}

void Statement::setSql(std::string sql) {
    // Identical text keeps the preparation and the parameter values. New text unprepares, and the
    // cleared params_ is sized again by the next prepare.
    if (sql == sql_)
        return;
    unprepare();
    sql_ = std::move(sql);
    params_.clear();
}

// Must not throw: a close or free that fails falls back to release(), and each pointer is nulled,
// so a second call does nothing.
void Statement::freeStatement() noexcept {
    if (cursor_) {
        try {
            guarded([&] { cursor_->close(&status_); });
        } catch (...) {
            cursor_->release();
        }
        cursor_ = nullptr;
    }
    if (inMeta_)
        inMeta_->release(), inMeta_ = nullptr;
    if (outMeta_)
        outMeta_->release(), outMeta_ = nullptr;
    if (stmt_) {
        try {
            guarded([&] { stmt_->free(&status_); });
        } catch (...) {
            stmt_->release();
        }
        stmt_ = nullptr;
    }
    haveOutputRow_ = false;
}

void Statement::unprepare() {
    freeStatement();
}

void Statement::prepare() {
    // Already prepared returns at once, so parameter values set earlier stay in place.
    if (stmt_)
        return;
    if (sql_.find_first_not_of(" \t\r\n") == std::string::npos)
        throw Error("La sentencia SQL está vacía");
    // Markers are found on the original text, and positionNames_ gets one name per marker in
    // marker order.
    ParsedSql parsed = parseNamedParams(sql_);
    std::string text = std::move(parsed.sql);
    positionNames_ = std::move(parsed.names);
    // The conversion runs after parsing, so the parameter names stay in the original encoding.
    if (db_.convertsText())
        text = toWindows1252(text);
    Firebird::IAttachment* att = db_.attachment();
    Firebird::ITransaction* tra = tr_.get().handle();
    guarded([&] {
        stmt_ = att->prepare(&status_, tra, static_cast<unsigned>(text.size()), text.c_str(),
                             db_.dialect(), Firebird::IStatement::PREPARE_PREFETCH_METADATA);
        inMeta_ = stmt_->getInputMetadata(&status_);
        outMeta_ = stmt_->getOutputMetadata(&status_);
    });
    inLayout_ = RowLayout(inMeta_);
    outLayout_ = RowLayout(outMeta_);
    // Keeps one name per input slot so positional indexing never overruns. Slots the parser gave
    // no name get an empty one, which writeParams labels by number.
    if (positionNames_.size() != inLayout_.size())
        positionNames_.resize(inLayout_.size());
    // Both buffers are zero-filled at the layout's byte length.
    in_.assign(inLayout_.bufferLength(), 0);
    out_.assign(outLayout_.bufferLength(), 0);
    // params_ keeps its values when its size already matches. Otherwise every slot starts as NULL.
    if (params_.size() != inLayout_.size())
        params_.assign(inLayout_.size(), Value());
}

unsigned Statement::type() {
    prepare();
    return guarded([&] { return stmt_->getType(&status_); });
}

// Only the two SELECT kinds need a cursor; everything else goes through execute.
bool Statement::returnsRows() {
    unsigned t = type();
    return t == isc_info_sql_stmt_select || t == isc_info_sql_stmt_select_for_upd;
}

const RowLayout& Statement::inputs() {
    prepare();
    return inLayout_;
}

const RowLayout& Statement::outputs() {
    prepare();
    return outLayout_;
}

// Duplicates are dropped by exact comparison and empty names are skipped. Example: positions {A,
// B, A, ""} give {A, B}.
std::vector<std::string> Statement::paramNames() {
    prepare();
    std::vector<std::string> names;
    for (const auto& n : positionNames_) {
        bool seen = false;
        for (const auto& m : names)
            seen = seen || m == n;
        if (!seen && !n.empty())
            names.push_back(n);
    }
    return names;
}

bool Statement::hasParam(std::string_view name) {
    prepare();
    for (const auto& n : positionNames_)
        if (sameName(n, name))
            return true;
    return false;
}

std::vector<unsigned> Statement::paramPositions(std::string_view name) {
    prepare();
    std::vector<unsigned> out;
    for (size_t i = 0; i < positionNames_.size(); ++i)
        if (sameName(positionNames_[i], name))
            out.push_back(static_cast<unsigned>(i));
    return out;
}

void Statement::setParam(std::string_view name, const Value& v) {
    prepare();
    bool found = false;
    for (size_t i = 0; i < positionNames_.size(); ++i) {
        if (sameName(positionNames_[i], name)) {
            // Every matching position gets the value, so a :ID used twice in the text is set in
            // both places.
            params_[i] = v;
            found = true;
        }
    }
    if (!found)
        throw Error("La sentencia no tiene el parámetro \"" + std::string(name) + "\": " + sql_);
}

void Statement::setParam(unsigned position, const Value& v) {
    prepare();
    // position is zero-based; the error message shows it counted from 1.
    if (position >= params_.size())
        throw Error("La sentencia no tiene el parámetro número " + std::to_string(position + 1));
    params_[position] = v;
}

Value Statement::param(std::string_view name) {
    prepare();
    for (size_t i = 0; i < positionNames_.size(); ++i)
        if (sameName(positionNames_[i], name))
            return params_[i];
    throw Error("La sentencia no tiene el parámetro \"" + std::string(name) + "\": " + sql_);
}

void Statement::clearParams() {
    for (auto& p : params_)
        p = Value();
}

BlobContext Statement::blobContext() const {
    // Uses active() rather than handle(), so building a context never starts a transaction. A
    // closed database or an idle transaction gives null handles.
    return {db_.isOpen() ? db_.attachment() : nullptr,
            tr_.get().active() ? tr_.get().handle() : nullptr, db_.convertsText()};
}

void Statement::writeParams() {
    BlobContext ctx = blobContext();
    for (unsigned i = 0; i < params_.size(); ++i) {
        const std::string& n = positionNames_[i];
        // Empty names are labelled by a 1-based number, named ones as ":NAME", for the error a
        // failed write raises.
        inLayout_.write(in_.data(), i, params_[i], ctx,
                        n.empty() ? "parámetro " + std::to_string(i + 1) : ":" + n);
    }
}

void Statement::execute() {
    prepare();
    closeCursor();
    // handle() starts the transaction before writeParams runs, so blobContext already sees it
    // active when BLOB parameters are written.
    Firebird::ITransaction* tra = tr_.get().handle();
    writeParams();
    haveOutputRow_ = false;
    guarded([&] { stmt_->execute(&status_, tra, inMeta_, in_.data(), outMeta_, out_.data()); });
    // A row is only available when the statement has output columns. After an INSERT with none,
    // output() throws.
    haveOutputRow_ = outLayout_.size() > 0;
}

Value Statement::output(std::string_view name) const {
    int i = outLayout_.indexOf(name);
    if (i < 0)
        throw Error("La sentencia no devuelve el campo \"" + std::string(name) + "\": " + sql_);
    return output(static_cast<unsigned>(i));
}

Value Statement::output(unsigned col) const {
    // Reading is allowed after execute left an output row, or while a cursor is open.
    if (!haveOutputRow_ && !cursor_)
        throw Error("La sentencia no ha devuelto ninguna fila");
    return outLayout_.read(out_.data(), col, blobContext());
}

std::uint64_t Statement::affectedRows() {
    // An unprepared statement reports 0 without calling the server.
    if (!stmt_)
        return 0;
    return guarded([&] { return stmt_->getAffectedRecords(&status_); });
}

void Statement::openCursor() {
    prepare();
    closeCursor();
    Firebird::ITransaction* tra = tr_.get().handle();
    writeParams();
    // The output buffer argument is 0 here; each fetch fills out_ later.
    guarded([&] { cursor_ = stmt_->openCursor(&status_, tra, inMeta_, in_.data(), outMeta_, 0); });
}

bool Statement::fetch() {
    return fetchInto(out_.data());
}

bool Statement::fetchInto(unsigned char* buf) {
    if (!cursor_)
        throw Error("El cursor no está abierto");
    int rc = guarded([&] { return cursor_->fetchNext(&status_, buf); });
    // Any result other than RESULT_OK ends the walk: the cursor is closed and false is returned.
    if (rc == Firebird::IStatus::RESULT_OK)
        return true;
    closeCursor();
    return false;
}

Value Statement::value(unsigned col) const {
    // Reads out_ as it stands, without the row check that output() makes.
    return outLayout_.read(out_.data(), col, blobContext());
}

Value Statement::value(std::string_view name) const {
    // Goes through output(), so unlike value(col) it needs a row or an open cursor.
    return output(name);
}

void Statement::closeCursor() {
    if (!cursor_)
        return;
    // A failed close still releases and nulls the cursor before the error is rethrown, so
    // cursorOpen() turns false either way.
    try {
        guarded([&] { cursor_->close(&status_); });
        cursor_ = nullptr;
    } catch (...) {
        cursor_->release();
        cursor_ = nullptr;
        throw;
    }
}

void Statement::transactionEnding() {
    // The callback runs only with a cursor open, and before closing it, so the remaining rows can
    // still be fetched.
    if (cursor_ && onTransactionEnding)
        onTransactionEnding();
    try {
        closeCursor();
    } catch (const Error&) {
        // The cursor goes with the transaction anyway.
    }
}

void Statement::connectionClosing() {
    // Everything is freed; the next use prepares again, and it must happen on a live connection.
    freeStatement();
}

std::int64_t generatorValue(Database& db, Transaction& tr, const std::string& generator,
                            std::int64_t step) {
    // The name cannot be a parameter and is pasted into the SQL text, so it must pass isIdentifier
    // first. With step 1 the text reads SELECT GEN_ID(name, 1) FROM RDB$DATABASE.
    if (!isIdentifier(generator))
        throw Error("Nombre de generador no válido: " + generator);
    Statement st(
        db, tr, "SELECT GEN_ID(" + generator + ", " + std::to_string(step) + ") FROM RDB$DATABASE");
    st.openCursor();
    if (!st.fetch())
        throw Error("El generador " + generator + " no devolvió ningún valor");
    std::int64_t v = st.value(0u).asInt();
    st.closeCursor();
    return v;
}

void executeSql(Database& db, Transaction& tr, const std::string& sql) {
    // The temporary statement is prepared, run and freed within this call.
    Statement st(db, tr, sql);
    st.execute();
}

}  // namespace ledra::db
