/*
 * Pull parser over the string_view s_ with a single cursor, p_. The caller asks siguiente for the
 * next value's type and then calls the matching reader. objeto and arreglo hand control back per
 * member or element, and each callback must consume exactly one value. Container depth is counted
 * through entrar and released on close. textoEn and numeroEn also run in check-only mode (null
 * destinations) for saltar. Faults throw ErrorServicio with the cursor offset, and numbers that do
 * not fit are reported as TipoError::Peticion.
 */
#include "service/json_lector.h"

#include <charconv>
#include <cmath>

#include "service/errores.h"

namespace ledra::service {

// The position reported is p_ at the moment of the fault, which for delimiters is often one past
// the offending character.
void LectorJson::error(const char* que) const {
    throw ErrorServicio(TipoError::Protocolo, std::string("JSON mal formado: ") + que +
                                                  " en la posición " + std::to_string(p_));
}

void LectorJson::espacios() {
    while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\n' || s_[p_] == '\r'))
        ++p_;
}

// Skips white space and peeks without consuming. Because it throws at the end of the text, callers
// may index s_[p_] afterwards.
char LectorJson::mirar() {
    espacios();
    if (p_ >= s_.size())
        error("el texto termina antes de tiempo");
    return s_[p_];
}

void LectorJson::esperar(char c) {
    if (mirar() != c)
        error((std::string("se esperaba '") + c + "'").c_str());
    ++p_;
}

// substr clamps at the end, so a truncated "tru" fails. It skips no white space and reads no
// further, so "truex" matches here and the 'x' is rejected by the next delimiter check.
void LectorJson::palabra(std::string_view w) {
    if (s_.substr(p_, w.size()) != w)
        error("valor desconocido");
    p_ += w.size();
}

// The depth is incremented before the test, so with maximo_ 16 the 17th nested container throws.
void LectorJson::entrar() {
    if (++profundidad_ > maximo_)
        error("demasiados niveles de anidamiento");
}

// Classifies the value by its first character without consuming it, so '+', '.' or ']' fall
// through to the error.
LectorJson::Tipo LectorJson::siguiente() {
    switch (mirar()) {
        case 'n':
            return Tipo::Nulo;
        case 't':
        case 'f':
            return Tipo::Logico;
        case '"':
            return Tipo::Texto;
        case '[':
            return Tipo::Arreglo;
        case '{':
            return Tipo::Objeto;
        default: {
            const char c = s_[p_];
            if (c == '-' || (c >= '0' && c <= '9'))
                return Tipo::Numero;
        }
    }
    error("valor no válido");
}

// After the callback returns, the next character must be ',' or '}'. A trailing comma, as in
// {"a":1,}, fails because a name is required after ','. Duplicate names are passed on each time.
void LectorJson::objeto(const std::function<void(std::string&& nombre)>& porMiembro) {
    esperar('{');
    entrar();
    if (mirar() == '}') {
        ++p_;
        --profundidad_;
        return;
    }
    for (;;) {
        if (mirar() != '"')
            error("se esperaba el nombre de un miembro");
        std::string nombre;
        textoEn(&nombre);
        esperar(':');
        porMiembro(std::move(nombre));
        const char c = mirar();
        ++p_;
        if (c == '}')
            break;
        if (c != ',')
            error("se esperaba ',' o '}'");
    }
    --profundidad_;
}

// With a trailing comma, as in [1,], the callback is called for a missing element. When it skips,
// siguiente rejects the ']'.
void LectorJson::arreglo(const std::function<void(std::size_t indice)>& porElemento) {
    esperar('[');
    entrar();
    if (mirar() == ']') {
        ++p_;
        --profundidad_;
        return;
    }
    for (std::size_t i = 0;; ++i) {
        porElemento(i);
        const char c = mirar();
        ++p_;
        if (c == ']')
            break;
        if (c != ',')
            error("se esperaba ',' o ']'");
    }
    --profundidad_;
}

std::string LectorJson::texto() {
    if (mirar() != '"')
        error("se esperaba un texto");
    std::string t;
    textoEn(&t);
    return t;
}

// Anything not starting with 't' is matched against "false".
bool LectorJson::logico() {
    if (mirar() == 't') {
        palabra("true");
        return true;
    }
    palabra("false");
    return false;
}

void LectorJson::nulo() {
    mirar();
    palabra("null");
}

// Passing non-null pointers makes numeroEn convert as well as check.
bool LectorJson::numero(std::int64_t& entero, double& real) {
    mirar();
    bool esEntero = false;
    numeroEn(&entero, &real, &esEntero);
    return esEntero;
}

namespace {

// Encodes one code point of at most 0x10FFFF, which is all that textoEn can produce. For example,
// 0xE9 gives C3 A9.
void anadirUtf8(std::string& d, std::uint32_t cp) {
    if (cp < 0x80) {
        d += static_cast<char>(cp);
    } else if (cp < 0x800) {
        d += static_cast<char>(0xC0 | cp >> 6);
        d += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        d += static_cast<char>(0xE0 | cp >> 12);
        d += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        d += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        d += static_cast<char>(0xF0 | cp >> 18);
        d += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        d += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        d += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

void LectorJson::textoEn(std::string* d) {
    ++p_;  // the opening quote
    // Reads exactly four hex digits in either case, checking that four characters remain first.
    auto hex4 = [&]() -> std::uint32_t {
        if (p_ + 4 > s_.size())
            error("escape \\u incompleto");
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = s_[p_++];
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= static_cast<std::uint32_t>(c - 'A' + 10);
            else
                error("escape \\u no válido");
        }
        return v;
    };
    for (;;) {
        if (p_ >= s_.size())
            error("texto sin cerrar");
        const auto c = static_cast<unsigned char>(s_[p_]);
        if (c == '"') {
            ++p_;
            return;
        }
        if (c < 0x20)
            error("carácter de control sin escapar en un texto");
        if (c == '\\') {
            if (++p_ >= s_.size())
                error("texto sin cerrar");
            const char e = s_[p_++];
            char simple = 0;
            switch (e) {
                case '"':
                case '\\':
                case '/':
                    simple = e;
                    break;
                case 'b':
                    simple = '\b';
                    break;
                case 'f':
                    simple = '\f';
                    break;
                case 'n':
                    simple = '\n';
                    break;
                case 'r':
                    simple = '\r';
                    break;
                case 't':
                    simple = '\t';
                    break;
                case 'u': {
                    std::uint32_t cp = hex4();
                    if (cp >= 0xDC00 && cp <= 0xDFFF)
                        error("suplente Unicode suelto en un texto");
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        if (p_ + 2 > s_.size() || s_[p_] != '\\' || s_[p_ + 1] != 'u')
                            error("suplente Unicode suelto en un texto");
                        p_ += 2;
                        const std::uint32_t bajo = hex4();
                        if (bajo < 0xDC00 || bajo > 0xDFFF)
                            error("suplente Unicode suelto en un texto");
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (bajo - 0xDC00);
                    }
                    // With a null destination the escape is only validated.
                    if (d)
                        anadirUtf8(*d, cp);
                    continue;
                }
                default:
                    error("escape no válido en un texto");
            }
            if (d)
                *d += simple;
            continue;
        }
        // A run of UTF-8: checked for form, overlong forms and surrogates.
        std::size_t n = 0;
        std::uint32_t cp = 0;
        // The lead byte gives the sequence length. Continuation bytes (80–BF) and F8 and above as
        // a lead byte are rejected.
        if (c < 0x80) {
            n = 1;
        } else if ((c & 0xE0) == 0xC0) {
            n = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 4;
            cp = c & 0x07;
        } else {
            error("el texto no es UTF-8 válido");
        }
        if (p_ + n > s_.size())
            error("el texto no es UTF-8 válido");
        for (std::size_t i = 1; i < n; ++i) {
            const auto k = static_cast<unsigned char>(s_[p_ + i]);
            if ((k & 0xC0) != 0x80)
                error("el texto no es UTF-8 válido");
            cp = cp << 6 | (k & 0x3F);
        }
        // This rejects overlong forms (C0 80 decodes to 0 in two bytes), surrogates (ED A0 80 is
        // 0xD800) and code points past 0x10FFFF (F4 90 80 80).
        if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) ||
            cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            error("el texto no es UTF-8 válido");
        // Each pass copies one checked code point's bytes verbatim.
        if (d)
            d->append(s_.data() + p_, n);
        p_ += n;
    }
}

// A single leading '0' is taken alone, so "01" reads as 0 and leaves "1" for the caller's next
// check. A bare "-" and a '.' or exponent without digits are rejected.
void LectorJson::numeroEn(std::int64_t* entero, double* real, bool* esEntero) {
    const std::size_t inicio = p_;
    auto digitos = [&] {
        const std::size_t d = p_;
        while (p_ < s_.size() && s_[p_] >= '0' && s_[p_] <= '9')
            ++p_;
        return p_ - d;
    };
    if (p_ < s_.size() && s_[p_] == '-')
        ++p_;
    if (p_ < s_.size() && s_[p_] == '0')
        ++p_;
    else if (digitos() == 0)
        error("número no válido");
    bool conFraccion = false;
    if (p_ < s_.size() && s_[p_] == '.') {
        ++p_;
        if (digitos() == 0)
            error("número no válido");
        conFraccion = true;
    }
    if (p_ < s_.size() && (s_[p_] == 'e' || s_[p_] == 'E')) {
        ++p_;
        if (p_ < s_.size() && (s_[p_] == '+' || s_[p_] == '-'))
            ++p_;
        if (digitos() == 0)
            error("número no válido");
        conFraccion = true;
    }
    // In check-only mode from saltar, the syntax alone is validated.
    if (!entero)
        return;
    const char* a = s_.data() + inicio;
    const char* b = s_.data() + p_;
    if (!conFraccion) {
        // An integer outside the int64 range, such as 9223372036854775808, is an error rather than
        // being read as a double. "-0" reads as the integer 0.
        const auto r = std::from_chars(a, b, *entero);
        if (r.ec == std::errc() && r.ptr == b) {
            *esEntero = true;
            return;
        }
        throw ErrorServicio(TipoError::Peticion,
                            "El número " + std::string(a, b) + " no cabe en un entero de 64 bits");
    }
    // Overflow such as 1e400 makes from_chars report result_out_of_range, and the isfinite test
    // guards any infinity that gets through.
    const auto r = std::from_chars(a, b, *real);
    if (r.ec != std::errc() || !std::isfinite(*real))
        throw ErrorServicio(TipoError::Peticion,
                            "El número " + std::string(a, b) + " está fuera de rango");
    *esEntero = false;
}

// The recursion through arreglo and objeto is bounded by the depth limit.
void LectorJson::saltar() {
    switch (siguiente()) {
        case Tipo::Nulo:
            palabra("null");
            return;
        case Tipo::Logico:
            logico();
            return;
        case Tipo::Texto:
            textoEn(nullptr);
            return;
        case Tipo::Numero:
            numeroEn(nullptr, nullptr, nullptr);
            return;
        case Tipo::Arreglo:
            arreglo([&](std::size_t) { saltar(); });
            return;
        case Tipo::Objeto:
            objeto([&](std::string&&) { saltar(); });
            return;
    }
}

// Called after the top-level value, so trailing white space is allowed but any other text is not.
void LectorJson::fin() {
    espacios();
    if (p_ != s_.size())
        error("hay texto después del objeto");
}

}  // namespace ledra::service
