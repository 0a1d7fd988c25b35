#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ledra::db {

// The longest login name a Firebird 3 server takes, in bytes. A longer one
// stops the server itself (3.0.11 aborts on it while checking the login),
// so it must never be sent.
inline constexpr std::size_t kMaxLoginNameBytes = 31;
// The longest password a connection's parameter block can carry, in bytes.
inline constexpr std::size_t kMaxPasswordBytes = 255;

// Why a login name and password cannot be sent to a server as they are, as
// a Spanish text for the user; nothing when they can. The name must be
// valid UTF-8 of at most kMaxLoginNameBytes bytes without control
// characters; the password valid UTF-8 of at most kMaxPasswordBytes bytes
// without control characters. Neither text ever appears in the reason. An
// empty name or password is not refused here (the embedded engine takes
// them): callers that need a name check that themselves.
std::optional<std::string> invalidLogin(std::string_view user, std::string_view password);

// Throws Error (code 0) with the reason of invalidLogin, if any.
void requireValidLogin(std::string_view user, std::string_view password);

}  // namespace ledra::db
