/*
 * Provides temporary test folders named ledra-test-<pid>-<random> and removes those whose owning
 * process is gone. It also holds the shared server's settings and a one-time reachability check.
 * Each TempDir constructor sweeps its base folder for leftovers the first time that base is used
 * in the process. The pid in each name is what the sweep tests.
 */
#include "test_env.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <regex>
#include <set>

namespace fs = std::filesystem;

namespace ledra::test {

namespace {

// An unset or empty variable gives the fallback.
std::string envOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

// Takes the value of the first ISC_PASSWORD= line, with or without surrounding quotes, e.g.
// ISC_PASSWORD="abc" gives abc; with no such line or no file, masterkey.
std::string passwordFromFile() {
    std::ifstream in("/etc/firebird/3.0/SYSDBA.password");
    std::string line;
    std::regex re(R"re(^ISC_PASSWORD="?([^"]*)"?\s*$)re");
    while (std::getline(in, line)) {
        std::smatch m;
        if (std::regex_match(line, m, re))
            return m[1];
    }
    return "masterkey";
}

constexpr std::string_view kPrefix = "ledra-test-";

// Sweeps each base folder once per process.
void sweepOnce(const fs::path& base) {
    // The mutex serialises concurrent TempDir constructions; the set records each base already
    // swept, so later constructions skip the scan.
    static std::mutex m;
    static std::set<fs::path> swept;
    std::lock_guard<std::mutex> lock(m);
    if (swept.insert(base).second)
        removeLeftovers(base);
}

}  // namespace

int removeLeftovers(const fs::path& base) {
    int removed = 0;
    std::error_code ec;
    // An error opening or advancing the iterator ends the scan, returning what was counted so far.
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, kPrefix.size(), kPrefix) != 0)
            continue;
        const auto dash = name.find('-', kPrefix.size());
        if (dash == std::string::npos)
            continue;
        const std::string digits = name.substr(kPrefix.size(), dash - kPrefix.size());
        // At most nine digits keeps stol and pid_t in range; e.g. ledra-test-abc-5 and
        // ledra-test--3 are skipped.
        if (digits.empty() || digits.size() > 9 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(digits));
        // kill with signal 0 only checks existence: a folder goes only when it fails with ESRCH,
        // so live processes, ones owned by others (EPERM) and this process keep theirs.
        if (pid <= 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH)
            continue;
        // Best effort: a folder that cannot go now goes at a later sweep.
        std::error_code ignored;
        // remove_all returns how many entries went, so a failure that removes nothing is not
        // counted.
        if (fs::remove_all(it->path(), ignored) > 0)
            ++removed;
    }
    return removed;
}

TempDir::TempDir(bool forServer) {
    fs::path base = forServer ? fs::path(serverEnv().dataDir) : fs::temp_directory_path();
    sweepOnce(base);
    std::random_device rd;
    // Up to 100 random suffixes are tried, as create_directory returns false when the name already
    // exists.
    for (int i = 0; i < 100; ++i) {
        fs::path p =
            base / (std::string(kPrefix) + std::to_string(::getpid()) + "-" + std::to_string(rd()));
        if (fs::create_directory(p)) {
            path_ = p;
            if (forServer) {
                // setgid folder of group firebird: let the server write here.
                fs::permissions(p, (fs::perms::all & ~fs::perms::others_write) | fs::perms::set_gid,
                                fs::perm_options::replace);
            }
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder under " + base.string());
}

// Errors are swallowed, so the destructor never throws.
TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

const ServerEnv& serverEnv() {
    // Read once and kept for the process; later changes to the environment are not seen.
    static const ServerEnv env{envOr("LEDRA_TEST_SERVER", "127.0.0.1"),
                               envOr("LEDRA_FB_DATA", "/var/tmp/ledra-fbdata"),
                               envOr("ISC_PASSWORD", passwordFromFile())};
    return env;
}

bool serverAvailable() {
    // Tried once per process; the cached result means a server started later is not noticed.
    static const bool available = [] {
        int s = ::socket(AF_INET, SOCK_STREAM, 0);
        if (s < 0)
            return false;
        // "host" or "host/port", as Firebird names a server.
        std::string host = serverEnv().host;
        int port = 3050;
        if (const auto slash = host.find('/'); slash != std::string::npos) {
            port = std::atoi(host.c_str() + slash + 1);
            host.erase(slash);
        }
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        // Only a numeric IPv4 address parses; a host name makes the result false without
        // connecting.
        bool ok = ::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) == 1 &&
                  ::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        ::close(s);
        return ok;
    }();
    return available;
}

}  // namespace ledra::test
