#pragma once

#include <filesystem>
#include <string>

namespace ledra::test {

// A folder removed with its contents when the object goes. Folders that
// test processes which died before their cleanup left behind are removed
// when the next one is made in the same place.
class TempDir {
  public:
    // Under /tmp for embedded work; under the server's data folder when
    // forServer is true, so that the firebird user can create files there.
    explicit TempDir(bool forServer = false);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

// Removes the folders under base that TempDir made for test processes that
// no longer exist; returns how many went.
int removeLeftovers(const std::filesystem::path& base);

// The Firebird server on 127.0.0.1 that scripts/firebird-server.sh starts.
struct ServerEnv {
    std::string host;      // "127.0.0.1"
    std::string dataDir;   // folder the server can write
    std::string password;  // SYSDBA password
};

// The server's settings, from LEDRA_TEST_SERVER, LEDRA_FB_DATA and the
// SYSDBA password file (or ISC_PASSWORD).
const ServerEnv& serverEnv();

// True when a server answers on the configured host; tests that need one
// call GTEST_SKIP otherwise, unless LEDRA_REQUIRE_SERVER is set (CI), in
// which case they fail.
bool serverAvailable();

}  // namespace ledra::test

// Skips (or, with LEDRA_REQUIRE_SERVER set, fails) a test that needs the server.
#define LEDRA_REQUIRE_SERVER()                                                           \
    do {                                                                                 \
        if (!::ledra::test::serverAvailable()) {                                         \
            if (std::getenv("LEDRA_REQUIRE_SERVER"))                                     \
                FAIL() << "no Firebird server";                                          \
            GTEST_SKIP() << "no Firebird server on " << ::ledra::test::serverEnv().host; \
        }                                                                                \
    } while (0)
