#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "test_env.h"

namespace ledra::test {

// A Firebird server of the test's own on a free port of 127.0.0.1, with its
// own settings, security database, lock folder and data folder, so that it
// can be stopped and started under a running program without touching the
// installation's server or anybody's logins.
class ServidorPrivado {
  public:
    ServidorPrivado();  // built and started
    ~ServidorPrivado();
    ServidorPrivado(const ServidorPrivado&) = delete;
    ServidorPrivado& operator=(const ServidorPrivado&) = delete;

    void Parar();     // ends the server as a system shutdown would (SIGTERM)
    void Arrancar();  // starts it again on the same port and files
    bool EnMarcha() const { return pid_ > 0; }

    std::string host() const;                                  // "127.0.0.1/<port>"
    const std::string& password() const { return password_; }  // its SYSDBA's
    // A folder for the databases the server opens.
    const std::filesystem::path& datos() const { return datos_; }

  private:
    TempDir raiz_;
    std::filesystem::path datos_;
    int puerto_ = 0;
    std::string password_;
    pid_t pid_ = -1;
};

}  // namespace ledra::test
