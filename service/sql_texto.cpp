/*
 * Small text helpers for building SQL statements: qualifying column names with an alias, joining
 * items into a list, checking that a name may be written unquoted, and upper-casing ASCII text.
 */
#include "service/sql_texto.h"

namespace ledra::service {

std::vector<std::string> prefijar(std::string_view alias,
                                  const std::vector<std::string_view>& columnas) {
    std::vector<std::string> out;
    out.reserve(columnas.size());
    for (auto c : columnas)
        out.push_back(alias.empty() ? std::string(c) : std::string(alias) + "." + std::string(c));
    return out;
}

std::string unir(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& i : items) {
        // The separator is decided by the output so far, so an empty vector gives "" and leading
        // empty items add no separator.
        if (!out.empty())
            out += ", ";
        out += i;
    }
    return out;
}

bool esIdentificador(std::string_view n) noexcept {
    // At most 63 characters; only the first character may not be a digit.
    if (n.empty() || n.size() > 63 || (n[0] >= '0' && n[0] <= '9'))
        return false;
    for (char c : n) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '$';
        if (!ok)
            return false;
    }
    return true;
}

std::string mayusculas(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return out;
}

}  // namespace ledra::service
