#pragma once

#include <firebird/Interface.h>

#include <string>
#include <vector>

#include "platform/db/master.h"

namespace ledra::db {

// Something that holds client-library handles tied to a connection
// (transactions, statements). The database tells it before it detaches.
class ConnectionUser {
  public:
    virtual void connectionClosing() = 0;

  protected:
    ~ConnectionUser() = default;
};

// One connection to a Firebird database.
//
// The location is a plain path (embedded engine, inside this process) or
// "host:/path" / "host/port:/path" (through a server). The parameters are
// given as lines "NAME=VALUE" (user_name, password, lc_ctype, sql_role_name;
// names in either case) and are read again at every open. Statements run in
// SQL dialect 1 unless setDialect says otherwise.
//
// A Database is used from one thread at a time. It does not own the
// transactions and statements made on it, but it ends and releases their
// handles before it detaches.
class Database {
  public:
    Database() = default;
    explicit Database(std::string location, std::vector<std::string> params = {});
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void setLocation(std::string location) { location_ = std::move(location); }
    const std::string& location() const { return location_; }
    void setParams(std::vector<std::string> lines) { params_ = std::move(lines); }
    const std::vector<std::string>& params() const { return params_; }
    void setDialect(unsigned dialect) { dialect_ = dialect; }
    unsigned dialect() const { return dialect_; }

    void open();
    void close();
    bool isOpen() const { return attachment_ != nullptr; }

    // True when the texts of this connection travel as single bytes (an
    // lc_ctype of ISO8859_1, the default, or NONE): they are Windows-1252
    // and converted to and from UTF-8 (see charset.h).
    bool convertsText() const { return windows1252_; }

    // Asks the server whether the connection still works.
    bool ping();

    // Creates a database file at location with the default character set
    // ISO8859_1 and the given dialect, and leaves it closed.
    static void create(const std::string& location, const std::vector<std::string>& params,
                       unsigned dialect = 1, unsigned pageSize = 8192);
    // Shuts the database at location down fully (nobody attaches until it
    // is brought online again) once every other attachment has gone,
    // waiting for them at most waitSeconds. Throws Error, with the
    // database as it was, when someone stays attached. The work of
    // `gfix -shut full -attach N`, without starting a tool.
    static void shutDownFull(const std::string& location, const std::vector<std::string>& params,
                             int waitSeconds);
    // Drops the open database (removes its file) and closes the connection.
    void drop();

    Firebird::IAttachment* attachment();

    void addUser(ConnectionUser* user);
    void removeUser(ConnectionUser* user);

  private:
    void release() noexcept;

    std::string location_;
    std::vector<std::string> params_;
    unsigned dialect_ = 1;
    bool windows1252_ = true;
    Firebird::IAttachment* attachment_ = nullptr;
    std::vector<ConnectionUser*> users_;
    Status status_;
};

}  // namespace ledra::db
