/*
 * Manages one server transaction. Text lines become a transaction parameter block, the transaction
 * starts lazily on handle(), and registered users are told before a commit, rollback or connection
 * close ends it for good. The retaining variants keep the handle and tell no one. A transaction
 * still open at destruction is rolled back.
 */
#include "platform/db/transaction.h"

#include <ibase.h>

#include <algorithm>
#include <cctype>

#include "platform/db/error.h"

namespace ledra::db {

namespace {

// An empty list gives an empty block, which start passes as nullptr for the server defaults. Each
// line is trimmed, lowercased and mapped in order. Example: {" Read_Committed ", "", "nowait"}
// gives version3, read_committed, nowait.
std::vector<unsigned char> buildTpb(const std::vector<std::string>& lines) {
    std::vector<unsigned char> tpb;
    if (lines.empty())
        return tpb;
    tpb.push_back(isc_tpb_version3);
    for (auto line : lines) {
        // An all-blank line erases to empty here, and the blank-line check below then skips it.
        line.erase(0, line.find_first_not_of(" \t\r\n"));
        line.erase(line.find_last_not_of(" \t\r\n") + 1);
        for (char& c : line)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (line.empty())
            continue;
        if (line == "read_committed")
            tpb.push_back(isc_tpb_read_committed);
        else if (line == "rec_version")
            tpb.push_back(isc_tpb_rec_version);
        else if (line == "no_rec_version")
            tpb.push_back(isc_tpb_no_rec_version);
        else if (line == "wait")
            tpb.push_back(isc_tpb_wait);
        else if (line == "nowait")
            tpb.push_back(isc_tpb_nowait);
        else if (line == "concurrency")
            tpb.push_back(isc_tpb_concurrency);
        else if (line == "consistency")
            tpb.push_back(isc_tpb_consistency);
        else if (line == "read")
            tpb.push_back(isc_tpb_read);
        else if (line == "write")
            tpb.push_back(isc_tpb_write);
        else
            throw Error("Parámetro de transacción desconocido: \"" + line + "\"");
    }
    return tpb;
}

}  // namespace

Transaction::Transaction(Database& db, std::vector<std::string> params)
    : db_(db), params_(std::move(params)), tpb_(buildTpb(params_)) {
    db_.addUser(this);
}

Transaction::~Transaction() {
    db_.removeUser(this);
    // Destruction rolls back without notifying users; if the rollback fails, the handle is only
    // released.
    if (handle_) {
        try {
            guarded([&] { handle_->rollback(&status_); });
            handle_ = nullptr;
        } catch (...) {
            handle_->release();
        }
    }
}

void Transaction::setParams(std::vector<std::string> lines) {
    // The block is built first, so a bad line throws with both members unchanged. New lines take
    // effect at the next start.
    tpb_ = buildTpb(lines);
    params_ = std::move(lines);
}

void Transaction::start() {
    if (handle_)
        throw Error("La transacción ya está activa");
    guarded([&] {
        handle_ = db_.attachment()->startTransaction(&status_, static_cast<unsigned>(tpb_.size()),
                                                     tpb_.empty() ? nullptr : tpb_.data());
    });
}

Firebird::ITransaction* Transaction::handle() {
    if (!handle_)
        start();
    return handle_;
}

void Transaction::notifyEnding() {
    // Iterates over a copy, because a user's transactionEnding may remove users from users_.
    auto users = users_;
    for (auto* u : users)
        u->transactionEnding();
}

void Transaction::commit() {
    if (!handle_)
        throw Error("La transacción no está activa");
    notifyEnding();
    // Users are told first. The handle is cleared only after a successful commit, so a failed
    // commit leaves the transaction active.
    guarded([&] { handle_->commit(&status_); });
    handle_ = nullptr;
}

void Transaction::rollback() {
    if (!handle_)
        throw Error("La transacción no está activa");
    notifyEnding();
    try {
        // A failed rollback still drops the handle before rethrowing, so active() turns false
        // either way.
        guarded([&] { handle_->rollback(&status_); });
    } catch (...) {
        // The server undoes an unfinished transaction whose connection is gone.
        handle_->release();
        handle_ = nullptr;
        throw;
    }
    handle_ = nullptr;
}

void Transaction::commitRetaining() {
    if (!handle_)
        throw Error("La transacción no está activa");
    // No notification here: the handle stays, and so do the open cursors.
    guarded([&] { handle_->commitRetaining(&status_); });
}

void Transaction::rollbackRetaining() {
    if (!handle_)
        throw Error("La transacción no está activa");
    guarded([&] { handle_->rollbackRetaining(&status_); });
}

void Transaction::addUser(TransactionUser* user) {
    // A duplicate registration is ignored, and removeUser erases every copy.
    if (std::find(users_.begin(), users_.end(), user) == users_.end())
        users_.push_back(user);
}

void Transaction::removeUser(TransactionUser* user) {
    users_.erase(std::remove(users_.begin(), users_.end(), user), users_.end());
}

void Transaction::connectionClosing() {
    if (!handle_)
        return;
    // Users close their cursors first, then the rollback runs. Errors are swallowed and the handle
    // is always cleared.
    notifyEnding();
    try {
        guarded([&] { handle_->rollback(&status_); });
        handle_ = nullptr;
    } catch (...) {
        handle_->release();
        handle_ = nullptr;
    }
}

}  // namespace ledra::db
