#pragma once

#include <firebird/Interface.h>

#include <string>

namespace ledra::db {

// The client library's entry points. They belong to fbclient and live as long
// as the process; nothing here owns them.
Firebird::IMaster* master();
Firebird::IUtil* util();

// Lets the client library do what it does once, at its first attachment
// (successful or not): put its own handlers on SIGINT and SIGTERM, which
// close every attachment and leave the process running. A program that
// ends in order on those signals calls this before installing its own
// handlers again (SenalesTerminacion). Never throws.
void prepararCliente() noexcept;

// A status vector of our own, disposed with the object, with the wrapper that
// turns a failed call into Firebird::FbException. Every object that calls the
// client library owns one.
class Status {
  public:
    Status();
    ~Status();
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;

    Firebird::ThrowStatusWrapper* operator&() { return &wrapper_; }
    Firebird::ThrowStatusWrapper* get() { return &wrapper_; }

  private:
    Firebird::IStatus* status_;
    Firebird::ThrowStatusWrapper wrapper_;
};

// Turns the exception of the client library into db::Error (server code,
// SQLCODE and the formatted message, in UTF-8).
[[noreturn]] void rethrow(const Firebird::FbException& e);

// Runs f, turning client-library exceptions into db::Error.
template <class F>
decltype(auto) guarded(F&& f) {
    try {
        return f();
    } catch (const Firebird::FbException& e) {
        rethrow(e);
    }
}

// A valid SQL identifier (letters, digits, _ and $, starting with a letter);
// used where a name must go into the text of a statement.
bool isIdentifier(const std::string& name) noexcept;

}  // namespace ledra::db
