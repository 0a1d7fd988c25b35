/*
 * Opens, creates, shuts down and drops Firebird databases through the client library's dispatcher.
 * Each path first builds a DPB from the "NAME=VALUE" lines with buildDpb, which checks the login,
 * inserts the known tags and works out whether text travels as single bytes. open() keeps the
 * resulting attachment, while create() and shutDownFull() detach at once. close() and drop() first
 * tell every registered ConnectionUser, so that transactions and statements end their handles
 * before the attachment goes.
 */
#include "platform/db/database.h"

#include <ibase.h>

#include <algorithm>
#include <cctype>

#include "platform/db/error.h"
#include "platform/db/login.h"

namespace ledra::db {

namespace {

// Wraps a library XPB builder and disposes of it when the scope ends, whether that scope returns
// or throws.
struct XpbBuilder {
    explicit XpbBuilder(unsigned kind, Status& st)
        : b(guarded([&] { return util()->getXpbBuilder(&st, kind, nullptr, 0); })) {}
    ~XpbBuilder() { b->dispose(); }
    Firebird::IXpbBuilder* b;
};

std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Strips spaces, tabs, CR and LF from both ends; a line that is all blanks gives an empty string.
std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Fills a DPB from the parameter lines; returns whether texts travel as
// single bytes (Windows-1252 to the layer).
bool buildDpb(Firebird::IXpbBuilder* dpb, Status& st, const std::vector<std::string>& lines,
              unsigned dialect) {
    // Starts as true because ISO8859_1 is inserted when no lc_ctype line is given.
    bool singleByte = true;
    bool haveCharset = false;
    // The login is checked as a whole before anything is built: some names
    // stop the server itself.
    {
        std::string user, password;
        for (const auto& line : lines) {
            // A line without '=' is taken whole as the name and gets an empty value.
            const auto eq = line.find('=');
            const std::string name = lower(trim(line.substr(0, eq)));
            const std::string exact = eq == std::string::npos ? std::string() : line.substr(eq + 1);
            if (name == "user_name" || name == "user")
                user = trim(exact);
            else if (name == "password")
                password = exact;
        }
        requireValidLogin(user, password);
    }
    guarded([&] {
        // Every text of the parameter block is UTF-8, whatever the process
        // locale: a password or a path with accents means the same under
        // the desktop's locale and under a service's C locale.
        dpb->insertTag(&st, isc_dpb_utf8_filename);
        for (const auto& line : lines) {
            // Blank lines are skipped, and any name outside the four known ones throws.
            if (trim(line).empty())
                continue;
            auto eq = line.find('=');
            std::string name = lower(trim(line.substr(0, eq)));
            // A password is taken exactly as given: blanks at its ends are
            // part of it.
            std::string exact = eq == std::string::npos ? std::string() : line.substr(eq + 1);
            std::string value = trim(exact);
            if (name == "user_name" || name == "user") {
                dpb->insertString(&st, isc_dpb_user_name, value.c_str());
            } else if (name == "password") {
                dpb->insertString(&st, isc_dpb_password, exact.c_str());
            } else if (name == "lc_ctype") {
                dpb->insertString(&st, isc_dpb_lc_ctype, value.c_str());
                std::string cs = lower(trim(value));
                // "lc_ctype=UTF8" makes this false. If lc_ctype appears twice, both tags are
                // inserted and the last line decides.
                singleByte = cs == "iso8859_1" || cs == "latin1" || cs == "none";
                haveCharset = true;
            } else if (name == "sql_role_name") {
                dpb->insertString(&st, isc_dpb_sql_role_name, value.c_str());
            } else {
                throw Error("Parámetro de conexión desconocido: \"" + name + "\"");
            }
        }
        if (!haveCharset)
            dpb->insertString(&st, isc_dpb_lc_ctype, "ISO8859_1");
        dpb->insertInt(&st, isc_dpb_sql_dialect, static_cast<int>(dialect));
    });
    return singleByte;
}

}  // namespace

Database::Database(std::string location, std::vector<std::string> params)
    : location_(std::move(location)), params_(std::move(params)) {}

// A destructor must not throw, so if close() fails the handle is released without detaching.
Database::~Database() {
    try {
        close();
    } catch (...) {
        release();
    }
}

void Database::open() {
    if (isOpen())
        return;
    if (location_.empty())
        throw Error("No se ha indicado la ruta de la base de datos");
    XpbBuilder dpb(Firebird::IXpbBuilder::DPB, status_);
    // The text mode is decided before the attach, so it follows the parameters even when the
    // attach fails.
    windows1252_ = buildDpb(dpb.b, status_, params_, dialect_);
    guarded([&] {
        Firebird::IProvider* prov = master()->getDispatcher();
        // The provider is released on both the failing and the succeeding path.
        try {
            attachment_ =
                prov->attachDatabase(&status_, location_.c_str(), dpb.b->getBufferLength(&status_),
                                     dpb.b->getBuffer(&status_));
        } catch (...) {
            prov->release();
            throw;
        }
        prov->release();
    });
}

void Database::create(const std::string& location, const std::vector<std::string>& params,
                      unsigned dialect, unsigned pageSize) {
    // The function is static, so it works with its own Status and not with the members of any
    // Database.
    Status st;
    XpbBuilder dpb(Firebird::IXpbBuilder::DPB, st);
    buildDpb(dpb.b, st, params, dialect);
    guarded([&] {
        // Page size, character set and dialect are added only on creation; the login and
        // connection tags come from buildDpb.
        dpb.b->insertInt(&st, isc_dpb_page_size, static_cast<int>(pageSize));
        dpb.b->insertString(&st, isc_dpb_set_db_charset, "ISO8859_1");
        dpb.b->insertInt(&st, isc_dpb_set_db_sql_dialect, static_cast<int>(dialect));
        Firebird::IProvider* prov = master()->getDispatcher();
        Firebird::IAttachment* att = nullptr;
        try {
            att = prov->createDatabase(&st, location.c_str(), dpb.b->getBufferLength(&st),
                                       dpb.b->getBuffer(&st));
        } catch (...) {
            prov->release();
            throw;
        }
        prov->release();
        // Detaching at once leaves the new database closed.
        att->detach(&st);
    });
}

void Database::shutDownFull(const std::string& location, const std::vector<std::string>& params,
                            int waitSeconds) {
    Status st;
    XpbBuilder dpb(Firebird::IXpbBuilder::DPB, st);
    // The dialect is fixed at 1 here; it only sets the connection's dialect for this short
    // attachment.
    buildDpb(dpb.b, st, params, 1);
    guarded([&] {
        // The attachment that asks for the shutdown waits for the others
        // and holds the database alone when it is granted.
        dpb.b->insertInt(&st, isc_dpb_shutdown, isc_dpb_shut_full | isc_dpb_shut_attachment);
        dpb.b->insertInt(&st, isc_dpb_shutdown_delay, waitSeconds);
        Firebird::IProvider* prov = master()->getDispatcher();
        Firebird::IAttachment* att = nullptr;
        try {
            att = prov->attachDatabase(&st, location.c_str(), dpb.b->getBufferLength(&st),
                                       dpb.b->getBuffer(&st));
        } catch (...) {
            prov->release();
            throw;
        }
        prov->release();
        // If the detach fails, the handle is still released before the error goes on.
        try {
            att->detach(&st);
        } catch (...) {
            att->release();
            throw;
        }
    });
}

void Database::close() {
    // Users remove themselves while they are told; work on a copy.
    auto users = users_;
    // Users are told even when nothing is attached.
    for (auto* u : users)
        u->connectionClosing();
    if (!attachment_)
        return;
    try {
        guarded([&] { attachment_->detach(&status_); });
        // The handle is cleared only after a successful detach; any other error is rethrown with
        // the handle kept, so close() can be tried again.
        attachment_ = nullptr;
    } catch (const Error& e) {
        // A connection the server already dropped cannot be detached: let it go.
        if (e.hasCode(codes::kLostConnection) || e.hasCode(codes::kNetworkError) ||
            e.hasCode(codes::kConnectionShutdown)) {
            release();
            return;
        }
        throw;
    }
}

void Database::release() noexcept {
    if (attachment_) {
        attachment_->release();
        attachment_ = nullptr;
    }
}

void Database::drop() {
    auto users = users_;
    for (auto* u : users)
        u->connectionClosing();
    // attachment() throws when the database is not open, after the users have already been told.
    guarded([&] { attachment()->dropDatabase(&status_); });
    attachment_ = nullptr;
}

// Returns false both when there is no attachment and when the ping raises any Error.
bool Database::ping() {
    if (!attachment_)
        return false;
    try {
        guarded([&] { attachment_->ping(&status_); });
        return true;
    } catch (const Error&) {
        return false;
    }
}

Firebird::IAttachment* Database::attachment() {
    if (!attachment_)
        throw Error("La base de datos no está abierta: " + location_);
    return attachment_;
}

void Database::addUser(ConnectionUser* user) {
    // Adding the same user twice keeps one entry, so it is told only once.
    if (std::find(users_.begin(), users_.end(), user) == users_.end())
        users_.push_back(user);
}

void Database::removeUser(ConnectionUser* user) {
    users_.erase(std::remove(users_.begin(), users_.end(), user), users_.end());
}

}  // namespace ledra::db
