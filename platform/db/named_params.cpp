#include "platform/db/named_params.h"

#include <cctype>

namespace ledra::db {

namespace {

bool identStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool identChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
}

// The closing delimiter of a q'...' literal opened with c.
char closingOf(char c) {
    switch (c) {
        case '(':
            return ')';
        case '[':
            return ']';
        case '{':
            return '}';
        case '<':
            return '>';
        default:
            return c;
    }
}

// When a quoted text, a q'...' literal or a comment starts at i, the
// position just after it (the end of the text when it is not closed);
// otherwise i.
size_t skipOpaque(std::string_view in, size_t i) {
    const char c = in[i];
    if (c == '\'' || c == '"') {
        size_t j = i + 1;
        while (j < in.size()) {
            if (in[j] == c) {
                if (j + 1 < in.size() && in[j + 1] == c) {
                    j += 2;  // doubled quote inside the text
                    continue;
                }
                return j + 1;
            }
            ++j;
        }
        return in.size();
    }
    if ((c == 'q' || c == 'Q') && i + 2 < in.size() && in[i + 1] == '\'' &&
        (i == 0 || !identChar(in[i - 1]))) {
        const char cierre = closingOf(in[i + 2]);
        for (size_t j = i + 3; j + 1 < in.size(); ++j)
            if (in[j] == cierre && in[j + 1] == '\'')
                return j + 2;
        return in.size();
    }
    if (c == '-' && i + 1 < in.size() && in[i + 1] == '-') {
        size_t j = in.find('\n', i);
        return j == std::string_view::npos ? in.size() : j;
    }
    if (c == '/' && i + 1 < in.size() && in[i + 1] == '*') {
        size_t j = in.find("*/", i + 2);
        return j == std::string_view::npos ? in.size() : j + 2;
    }
    return i;
}

// Past the blanks and comments from i.
size_t skipBlanks(std::string_view in, size_t i) {
    while (i < in.size()) {
        if (std::isspace(static_cast<unsigned char>(in[i]))) {
            ++i;
            continue;
        }
        if (in[i] == '-' || in[i] == '/') {
            size_t j = skipOpaque(in, i);
            if (j != i) {
                i = j;
                continue;
            }
        }
        break;
    }
    return i;
}

// The upper-case word at i (letters only); i moves past it.
std::string word(std::string_view in, size_t& i) {
    i = skipBlanks(in, i);
    size_t s = i;
    while (i < in.size() && std::isalpha(static_cast<unsigned char>(in[i])))
        ++i;
    std::string w(in.substr(s, i - s));
    for (char& ch : w)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return w;
}

// Copies in[begin, end) to out, turning :NAME and ? outside texts and
// comments into markers.
void scan(std::string_view in, size_t begin, size_t end, ParsedSql& out) {
    size_t i = begin;
    while (i < end) {
        const size_t j = skipOpaque(in, i);
        if (j != i) {
            out.sql.append(in.substr(i, j - i));
            i = j;
            continue;
        }
        const char c = in[i];
        if (c == ':' && i + 1 < end && identStart(in[i + 1])) {
            size_t k = i + 1;
            while (k < end && identChar(in[k]))
                ++k;
            std::string name(in.substr(i + 1, k - i - 1));
            for (char& ch : name)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            out.names.push_back(std::move(name));
            out.sql.push_back('?');
            i = k;
        } else if (c == '?') {
            out.names.emplace_back();
            out.sql.push_back('?');
            ++i;
        } else {
            out.sql.push_back(c);
            ++i;
        }
    }
}

// For EXECUTE BLOCK: the range inside the parentheses of its input
// parameters, the only part of the block whose parameters are the caller's.
bool blockInputs(std::string_view in, size_t& begin, size_t& end) {
    size_t i = 0;
    if (word(in, i) != "EXECUTE" || word(in, i) != "BLOCK")
        return false;
    i = skipBlanks(in, i);
    if (i >= in.size() || in[i] != '(')
        return false;
    begin = i + 1;
    int depth = 1;
    for (size_t j = begin; j < in.size();) {
        const size_t k = skipOpaque(in, j);
        if (k != j) {
            j = k;
            continue;
        }
        if (in[j] == '(') {
            ++depth;
        } else if (in[j] == ')' && --depth == 0) {
            end = j;
            return true;
        }
        ++j;
    }
    return false;
}

}  // namespace

ParsedSql parseNamedParams(std::string_view in) {
    ParsedSql out;
    out.sql.reserve(in.size());
    if (!isCodeDefinition(in)) {
        scan(in, 0, in.size(), out);
        return out;
    }
    // Code: its :NAME references are its own variables. Only the input
    // parameters of an EXECUTE BLOCK take values from the caller.
    size_t begin = 0, end = 0;
    if (!blockInputs(in, begin, end)) {
        out.sql.assign(in);
        return out;
    }
    out.sql.append(in.substr(0, begin));
    scan(in, begin, end, out);
    out.sql.append(in.substr(end));
    return out;
}

bool isCodeDefinition(std::string_view sql) {
    size_t i = 0;
    std::string first = word(sql, i);
    if (first == "CREATE" || first == "ALTER" || first == "RECREATE" || first == "DECLARE")
        return true;
    return first == "EXECUTE" && word(sql, i) == "BLOCK";
}

}  // namespace ledra::db
