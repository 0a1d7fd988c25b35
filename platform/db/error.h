#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace ledra::db {

// The one exception type of the database layer.
//
// A server error carries the Firebird error code (the first code of the
// status vector, for example 335544472 for a failed login) and the SQLCODE;
// the message is the server's own text in UTF-8. Errors found by the layer
// itself (an unknown field or parameter name, a call in the wrong state, a
// text that cannot be stored in Windows-1252) carry code 0.
class Error : public std::runtime_error {
  public:
    explicit Error(const std::string& message, std::int64_t code = 0, int sqlCode = 0,
                   std::vector<std::int64_t> codes = {});

    // Firebird error code, 0 when the error did not come from the server.
    std::int64_t code() const noexcept { return code_; }
    int sqlCode() const noexcept { return sqlCode_; }
    // Every error code of the status vector, in order.
    const std::vector<std::int64_t>& codes() const noexcept { return codes_; }
    bool isServerError() const noexcept { return code_ != 0; }
    bool hasCode(std::int64_t c) const noexcept;

  private:
    std::int64_t code_;
    int sqlCode_;
    std::vector<std::int64_t> codes_;
};

// Well-known Firebird error codes.
namespace codes {
inline constexpr std::int64_t kIoError = 335544344;      // isc_io_error
inline constexpr std::int64_t kUnavailable = 335544375;  // isc_unavailable
inline constexpr std::int64_t kLogin = 335544472;        // isc_login
inline constexpr std::int64_t kUniqueKeyViolation = 335544665;
inline constexpr std::int64_t kNetworkError = 335544721;        // isc_network_error
inline constexpr std::int64_t kLostConnection = 335544741;      // isc_lost_db_connection
inline constexpr std::int64_t kConnectionShutdown = 335544856;  // isc_att_shutdown
inline constexpr std::int64_t kLockConflict = 335544345;        // isc_lock_conflict
inline constexpr std::int64_t kDeadlock = 335544336;            // isc_deadlock
}  // namespace codes

}  // namespace ledra::db
