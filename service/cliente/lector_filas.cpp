/*
 * Reads a reply of the form {"ok":true,"columns":[...],"rows":[[...]]} straight into FilasRemotas,
 * building no Qt JSON values on the way. Lector is a cursor over the body: each call skips
 * whitespace, takes one character or value, and on anything unexpected clears ok, which ends every
 * loop that follows. leerFilas walks the top-level object, hands each column to columna, reads
 * rows cell by cell and skips other members with salta. It returns nothing when ok fails, when
 * "ok" is not true, when columns or rows are absent, or when a cell is an array or object, leaving
 * the reply to the caller's general reader.
 */
#include "service/cliente/lector_filas.h"

#include <charconv>
#include <cstdint>
#include <string>

namespace ledra::service {

namespace {

// A reader that gives up (ok = false) at the first thing it does not expect.
class Lector {
  public:
    explicit Lector(std::string_view s) : s_(s) {}

    // Once false it stays false; the position is left wherever the failure happened.
    bool ok = true;

    // True only with no earlier failure and nothing but whitespace left.
    bool fin() {
        espacios();
        return ok && p_ == s_.size();
    }
    // Consumes c when it comes next.
    bool toma(char c) {
        espacios();
        if (p_ < s_.size() && s_[p_] == c) {
            ++p_;
            return true;
        }
        return false;
    }
    // A missing character marks the failure but is not consumed.
    void espera(char c) {
        if (!toma(c))
            ok = false;
    }
    char mira() {
        espacios();
        // At the end this gives '\0', which valor passes to numero, where an empty number fails.
        return p_ < s_.size() ? s_[p_] : '\0';
    }

    // A string, as UTF-8.
    std::string cadena() {
        std::string out;
        espera('"');
        while (ok) {
            const std::size_t inicio = p_;
            // Runs of plain characters are appended in one piece; only a backslash goes through
            // escape.
            while (p_ < s_.size() && s_[p_] != '"' && s_[p_] != '\\')
                ++p_;
            out.append(s_.data() + inicio, p_ - inicio);
            // No closing quote before the end of the body.
            if (p_ >= s_.size()) {
                ok = false;
                break;
            }
            if (s_[p_++] == '"')
                break;
            escape(out);
        }
        return out;
    }

    CeldaRemota valor() {
        switch (mira()) {
            case '"': {
                // Without escapes the text is taken as it lies in the reply.
                const std::size_t inicio = p_ + 1;
                std::size_t q = inicio;
                while (q < s_.size() && s_[q] != '"' && s_[q] != '\\')
                    ++q;
                // Only when the first stop is the closing quote. At a backslash p_ is still on the
                // opening quote, so cadena reads the whole string again and handles its escapes.
                if (q < s_.size() && s_[q] == '"') {
                    p_ = q + 1;
                    return CeldaRemota(std::string(s_.data() + inicio, q - inicio));
                }
                return CeldaRemota(cadena());
            }
            case 't':
                // A misspelt word such as "tru" fails the reader and yields null.
                return palabra("true") ? CeldaRemota(true) : CeldaRemota();
            case 'f':
                return palabra("false") ? CeldaRemota(false) : CeldaRemota();
            case 'n':
                palabra("null");
                return CeldaRemota();
            default:
                // Digits, a minus sign and anything unexpected go to numero, which fails when no
                // number characters come next.
                return numero();
        }
    }

    // Skips any value, nested ones included.
    void salta(int nivel = 0) {
        // More than 64 levels of nesting fail instead of recursing further.
        if (nivel > 64) {
            ok = false;
            return;
        }
        const char c = mira();
        if (c == '{' || c == '[') {
            const char cierre = c == '{' ? '}' : ']';
            ++p_;
            // An empty {} or [] ends at once.
            if (toma(cierre))
                return;
            do {
                if (c == '{') {
                    // In an object each element is a key string and a colon before its value.
                    cadena();
                    espera(':');
                }
                salta(nivel + 1);
            } while (ok && toma(','));
            espera(cierre);
            return;
        }
        valor();
    }

  private:
    void espacios() {
        while (p_ < s_.size() &&
               (s_[p_] == ' ' || s_[p_] == '\n' || s_[p_] == '\r' || s_[p_] == '\t'))
            ++p_;
    }

    bool palabra(std::string_view w) {
        // substr stops at the end of the body, so a word cut short compares unequal.
        if (s_.substr(p_, w.size()) != w) {
            ok = false;
            return false;
        }
        p_ += w.size();
        return true;
    }

    CeldaRemota numero() {
        const std::size_t inicio = p_;
        bool real = false;
        // Takes the longest run of digits, signs, points and exponent letters; from_chars must
        // then use all of it, so "1-2" or "+5" fail the reader.
        while (p_ < s_.size()) {
            const char c = s_[p_];
            if (c == '.' || c == 'e' || c == 'E')
                real = true;
            else if (!(c == '-' || c == '+' || (c >= '0' && c <= '9')))
                break;
            ++p_;
        }
        const char* a = s_.data() + inicio;
        const char* b = s_.data() + p_;
        if (a == b) {
            ok = false;
            return {};
        }
        // Integers are tried first. One beyond 64 bits, such as 12345678901234567890, fails there
        // and is read as a double instead. A point or exponent, as in "1e3", always gives a
        // double, 1000.0.
        if (!real) {
            std::int64_t i = 0;
            auto r = std::from_chars(a, b, i);
            if (r.ec == std::errc() && r.ptr == b)
                return CeldaRemota(i);
        }
        double d = 0;
        auto r = std::from_chars(a, b, d);
        if (r.ec != std::errc() || r.ptr != b) {
            ok = false;
            return {};
        }
        return CeldaRemota(d);
    }

    unsigned hex4() {
        // Needs four characters; a non-hex one fails the reader, but all four are still consumed.
        if (p_ + 4 > s_.size()) {
            ok = false;
            return 0;
        }
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = s_[p_++];
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= static_cast<unsigned>(c - 'A' + 10);
            else
                ok = false;
        }
        return v;
    }

    void escape(std::string& out) {
        if (p_ >= s_.size()) {
            ok = false;
            return;
        }
        // p_ is just past the backslash.
        const char c = s_[p_++];
        switch (c) {
            case '"':
            case '\\':
            case '/':
                out += c;
                return;
            case 'b':
                out += '\b';
                return;
            case 'f':
                out += '\f';
                return;
            case 'n':
                out += '\n';
                return;
            case 'r':
                out += '\r';
                return;
            case 't':
                out += '\t';
                return;
            case 'u':
                break;
            default:
                ok = false;
                return;
        }
        unsigned cp = hex4();
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            // A pair makes one character; anything else is left to the general reader.
            if (s_.substr(p_, 2) != "\\u") {
                ok = false;
                return;
            }
            p_ += 2;
            const unsigned bajo = hex4();
            if (bajo < 0xDC00 || bajo > 0xDFFF) {
                ok = false;
                return;
            }
            cp = 0x10000 + ((cp - 0xD800) << 10) + (bajo - 0xDC00);
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            ok = false;
            return;
        }
        // Encoded as UTF-8 in one to four bytes: 0xE9 gives 0xC3 0xA9.
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    std::string_view s_;
    std::size_t p_ = 0;
};

// Keys may come in any order. Absent ones keep what the caller preset, and unknown ones are
// skipped whole.
void columna(Lector& l, ColumnaRemota& c) {
    l.espera('{');
    if (l.toma('}'))
        return;
    do {
        const std::string clave = l.cadena();
        l.espera(':');
        if (clave == "name" || clave == "type" || clave == "origin") {
            std::string v = l.cadena();
            (clave == "name" ? c.name : clave == "type" ? c.type : c.origin) = std::move(v);
        } else if (clave == "size" || clave == "scale" || clave == "subType") {
            // A real size is truncated; a text or null gives 0.
            const int v = static_cast<int>(l.valor().entero());
            (clave == "size" ? c.size : clave == "scale" ? c.scale : c.subType) = v;
        } else if (clave == "nullable" || clave == "key" || clave == "readOnly") {
            // Anything but a boolean gives false.
            const bool v = l.valor().logico();
            (clave == "nullable" ? c.nullable : clave == "key" ? c.key : c.readOnly) = v;
        } else {
            l.salta();
        }
    } while (l.ok && l.toma(','));
    l.espera('}');
}

}  // namespace

std::optional<FilasRemotas> leerFilas(std::string_view cuerpo) {
    Lector l(cuerpo);
    FilasRemotas f;
    // All three members must appear; other members may come in any order around them.
    bool ok = false, columnas = false, filas = false;
    l.espera('{');
    do {
        const std::string clave = l.cadena();
        l.espera(':');
        if (clave == "ok") {
            // Checking for 't' first means valor only ever reads a literal true here; an error
            // reply returns at once.
            ok = l.mira() == 't' && l.valor().logico();
            if (!ok)
                return std::nullopt;
        } else if (clave == "columns") {
            columnas = true;
            l.espera('[');
            if (!l.toma(']')) {
                do {
                    f.columns.emplace_back();
                    // The defaults of a missing member, as the general reader has them.
                    f.columns.back().nullable = f.columns.back().readOnly = false;
                    columna(l, f.columns.back());
                } while (l.ok && l.toma(','));
                l.espera(']');
            }
        } else if (clave == "rows") {
            filas = true;
            l.espera('[');
            if (!l.toma(']')) {
                // Each row reserves as many cells as the row before it, and the first as many as
                // the columns read so far.
                std::size_t anchura = f.columns.size();
                do {
                    std::vector<CeldaRemota> fila;
                    fila.reserve(anchura);
                    l.espera('[');
                    if (!l.toma(']')) {
                        do {
                            const char c = l.mira();
                            if (c == '[' || c == '{')
                                return std::nullopt;  // not a value a row holds
                            fila.push_back(l.valor());
                        } while (l.ok && l.toma(','));
                        l.espera(']');
                    }
                    anchura = fila.size();
                    f.rows.emplace_back(std::move(fila));
                } while (l.ok && l.toma(','));
                l.espera(']');
            }
        } else {
            // Any other member is skipped whatever its value.
            l.salta();
        }
    } while (l.ok && l.toma(','));
    l.espera('}');
    // Text after the closing brace, or a failure anywhere, sends the caller to the general reader.
    if (!l.fin() || !ok || !columnas || !filas)
        return std::nullopt;
    return f;
}

}  // namespace ledra::service
