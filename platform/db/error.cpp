/*
 * Builds the layer's exception. hasCode() matches the main code or any code in the status-vector
 * list.
 */
#include "platform/db/error.h"

#include <algorithm>

namespace ledra::db {

Error::Error(const std::string& message, std::int64_t code, int sqlCode,
             std::vector<std::int64_t> codes)
    : std::runtime_error(message), code_(code), sqlCode_(sqlCode), codes_(std::move(codes)) {}

bool Error::hasCode(std::int64_t c) const noexcept {
    return code_ == c || std::find(codes_.begin(), codes_.end(), c) != codes_.end();
}

}  // namespace ledra::db
