/*
 * Builds compact JSON by appending to one string, texto_, with every writer returning *this so
 * calls chain. valor maps each db::Value kind onto one of the writers. Alongside it,
 * textoFechaHora formats a DateTime, and leerFechaHora parses the two accepted date layouts with
 * small helpers that advance a shared position only on success.
 */
#include "service/json_escritor.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "service/cifrado.h"

namespace ledra::service {

EscritorJson& EscritorJson::clave(std::string_view nombre) {
    cadena(nombre);
    texto_ += ':';
    return *this;
}

EscritorJson& EscritorJson::cadena(std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    texto_ += '"';
    const char* p = s.data();
    const char* const fin = p + s.size();
    while (p < fin) {
        // The run of characters that go as they are, appended at once.
        const char* q = p;
        while (q < fin && static_cast<unsigned char>(*q) >= 0x20 && *q != '"' && *q != '\\')
            ++q;
        texto_.append(p, q);
        if (q == fin)
            break;
        const auto c = static_cast<unsigned char>(*q);
        switch (c) {
            case '"':
                texto_ += "\\\"";
                break;
            case '\\':
                texto_ += "\\\\";
                break;
            case '\n':
                texto_ += "\\n";
                break;
            case '\r':
                texto_ += "\\r";
                break;
            case '\t':
                texto_ += "\\t";
                break;
            default: {
                const char u[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
                texto_.append(u, sizeof u);
            }
        }
        p = q + 1;
    }
    texto_ += '"';
    return *this;
}

EscritorJson& EscritorJson::entero(std::int64_t v) {
    // 24 chars hold the longest int64, "-9223372036854775808", which is 20 chars.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    texto_.append(buf, r.ptr);
    return *this;
}

EscritorJson& EscritorJson::real(double v) {
    if (!std::isfinite(v))
        return nulo();  // JSON has no form for them
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);  // shortest text that reads back the same
    texto_.append(buf, r.ptr);
    return *this;
}

EscritorJson& EscritorJson::logico(bool v) {
    texto_ += v ? "true" : "false";
    return *this;
}

EscritorJson& EscritorJson::nulo() {
    texto_ += "null";
    return *this;
}

EscritorJson& EscritorJson::valor(const db::Value& v) {
    using K = db::Value::Kind;
    switch (v.kind()) {
        case K::Null:
            return nulo();
        case K::Int:
            return entero(v.asInt());
        case K::Double:
            return real(v.asDouble());
        case K::Decimal:
            return crudo(v.asString());  // exact: the scaled integer as decimal digits
        case K::Text:
            return cadena(*v.text());
        case K::Bytes:
            // Bytes become a quoted Base64 string, since JSON has no binary type.
            return cadena(codificarBase64(v.asString()));
        case K::DateTime:
            return cadena(textoFechaHora(v.asDateTime()));
    }
    // Reached only for a kind the switch does not list.
    return nulo();
}

// The fraction counts ten-thousandths: 5000 prints ".5000" and 5 prints ".0005".
std::string textoFechaHora(const db::DateTime& f) {
    char buf[40];
    int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", f.year, f.month, f.day,
                          f.hour, f.minute, f.second);
    if (f.fraction != 0)
        n += std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n), ".%04d", f.fraction);
    return std::string(buf, static_cast<std::size_t>(n));
}

namespace {

// Accepts exactly digitos decimal digits. On failure pos and out are left unchanged.
bool numero(std::string_view s, std::size_t& pos, std::size_t digitos, int& out) {
    if (pos + digitos > s.size())
        return false;
    int v = 0;
    for (std::size_t i = 0; i < digitos; ++i) {
        const char c = s[pos + i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    pos += digitos;
    out = v;
    return true;
}

bool caracter(std::string_view s, std::size_t& pos, char c) {
    if (pos < s.size() && s[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

}  // namespace

// The layout is chosen by the separator at index 4 ('-') or index 2 ('/'). Results go to r, and f
// is assigned only on full success, so f is untouched when false is returned.
bool leerFechaHora(std::string_view s, db::DateTime& f) {
    db::DateTime r;
    std::size_t p = 0;
    if (s.size() >= 10 && s[4] == '-') {
        if (!numero(s, p, 4, r.year) || !caracter(s, p, '-') || !numero(s, p, 2, r.month) ||
            !caracter(s, p, '-') || !numero(s, p, 2, r.day))
            return false;
    } else if (s.size() >= 10 && s[2] == '/') {
        if (!numero(s, p, 2, r.day) || !caracter(s, p, '/') || !numero(s, p, 2, r.month) ||
            !caracter(s, p, '/') || !numero(s, p, 4, r.year))
            return false;
    } else {
        return false;
    }
    // The time is optional. Anything after the date must start with ' ' or 'T' followed by hh:mm.
    if (p < s.size()) {
        if (!(caracter(s, p, ' ') || caracter(s, p, 'T')) || !numero(s, p, 2, r.hour) ||
            !caracter(s, p, ':') || !numero(s, p, 2, r.minute))
            return false;
        // Seconds are optional, but a ':' must be followed by two digits.
        if (caracter(s, p, ':') && !numero(s, p, 2, r.second))
            return false;
        if (caracter(s, p, '.')) {
            // Ten-thousandths: "5" is .5000, "12345" keeps the first four digits.
            int escala = 1000;
            std::size_t n = 0;
            // After four digits escala reaches 0, so later digits are consumed but add nothing.
            // This lets p still reach the end.
            while (p < s.size() && s[p] >= '0' && s[p] <= '9') {
                if (escala > 0) {
                    r.fraction += (s[p] - '0') * escala;
                    escala /= 10;
                }
                ++p;
                ++n;
            }
            // A '.' with no digits after it is rejected.
            if (n == 0)
                return false;
        }
    }
    // Trailing text is rejected, and time fields are range-checked here: "24:00" and "12:60" both
    // fail.
    if (p != s.size() || !r.valid() || r.hour > 23 || r.minute > 59 || r.second > 59)
        return false;
    f = r;
    return true;
}

}  // namespace ledra::service
