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

}  // namespace

ParsedSql parseNamedParams(std::string_view in) {
    ParsedSql out;
    out.sql.reserve(in.size());
    size_t i = 0;
    while (i < in.size()) {
        char c = in[i];
        if (c == '\'' || c == '"') {
            size_t j = i + 1;
            while (j < in.size()) {
                if (in[j] == c) {
                    if (j + 1 < in.size() && in[j + 1] == c) {
                        j += 2;  // doubled quote inside the text
                        continue;
                    }
                    break;
                }
                ++j;
            }
            j = j < in.size() ? j + 1 : j;
            out.sql.append(in.substr(i, j - i));
            i = j;
        } else if (c == '-' && i + 1 < in.size() && in[i + 1] == '-') {
            size_t j = in.find('\n', i);
            j = j == std::string_view::npos ? in.size() : j;
            out.sql.append(in.substr(i, j - i));
            i = j;
        } else if (c == '/' && i + 1 < in.size() && in[i + 1] == '*') {
            size_t j = in.find("*/", i + 2);
            j = j == std::string_view::npos ? in.size() : j + 2;
            out.sql.append(in.substr(i, j - i));
            i = j;
        } else if (c == ':' && i + 1 < in.size() && identStart(in[i + 1])) {
            size_t j = i + 1;
            while (j < in.size() && identChar(in[j]))
                ++j;
            std::string name(in.substr(i + 1, j - i - 1));
            for (char& ch : name)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            out.names.push_back(std::move(name));
            out.sql.push_back('?');
            i = j;
        } else if (c == '?') {
            out.names.emplace_back();
            out.sql.push_back('?');
            ++i;
        } else {
            out.sql.push_back(c);
            ++i;
        }
    }
    return out;
}

bool isCodeDefinition(std::string_view sql) {
    size_t i = 0;
    auto word = [&]() {
        while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i])))
            ++i;
        size_t s = i;
        while (i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i])))
            ++i;
        std::string w(sql.substr(s, i - s));
        for (char& ch : w)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        return w;
    };
    std::string first = word();
    if (first == "CREATE" || first == "ALTER" || first == "RECREATE" || first == "DECLARE")
        return true;
    return first == "EXECUTE" && word() == "BLOCK";
}

}  // namespace ledra::db
