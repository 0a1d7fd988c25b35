#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ledra::db {

// A statement whose :NAME parameters were turned into the markers the server
// takes. names has one entry per marker, in order, upper case; a marker that
// was already a "?" has an empty name.
struct ParsedSql {
    std::string sql;
    std::vector<std::string> names;
};

// Replaces every :NAME outside quoted texts and comments by "?". Both quote
// characters delimit texts (in dialect 1 a double-quoted token is a text).
ParsedSql parseNamedParams(std::string_view sql);

// True when the statement defines code (CREATE/ALTER/RECREATE ... or a
// block): its :NAME references belong to the code, not to us.
bool isCodeDefinition(std::string_view sql);

}  // namespace ledra::db
