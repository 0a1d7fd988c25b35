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

// Replaces every :NAME outside quoted texts, q'...' literals and comments by
// "?". Both quote characters delimit texts (in dialect 1 a double-quoted
// token is a text). In code (isCodeDefinition) the :NAME references belong to
// the code and stay; only the input parameter list of an EXECUTE BLOCK takes
// markers.
ParsedSql parseNamedParams(std::string_view sql);

// True when the statement defines code (CREATE/ALTER/RECREATE ... or a
// block), also when comments come before it.
bool isCodeDefinition(std::string_view sql);

}  // namespace ledra::db
