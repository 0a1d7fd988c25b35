/*
 * Parses, queries and edits a registry-export text. Bracketed lines name keys, and lines such as
 * "name"=value or @=value hold values, either quoted texts or dword:hex integers. Analizar keeps
 * each line's original text along with what it parsed, so Texto() writes untouched lines back as
 * they were and only lines changed by Escribir are regenerated. Keys and names are compared
 * case-folded; keys are also compared without a leading HKEY_LOCAL_MACHINE or HKLM root and
 * without outer backslashes, while the spelling as written is kept for output. For a repeated key
 * and name, the last line wins.
 */
#include "platform/system/registro_formato.h"

#include "platform/system/texto.h"

#include <QString>

#include <charconv>
#include <cstdio>
#include <optional>

namespace ledra {

namespace {

// Trims blanks and tabs; an all-blank text gives an empty view.
std::string_view Recortar(std::string_view s) {
    const auto inicio = s.find_first_not_of(" \t");
    if (inicio == std::string_view::npos) {
        return {};
    }
    const auto fin = s.find_last_not_of(" \t");
    return s.substr(inicio, fin - inicio + 1);
}

// Case folding goes through Qt so that non-ASCII letters compare without case too.
std::string Plegado(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()))
        .toCaseFolded()
        .toStdString();
}

// The key path as written in a section header: without blanks around it and
// without a leading backslash.
std::string_view ClaveEscrita(std::string_view clave) {
    clave = Recortar(clave);
    while (!clave.empty() && clave.front() == '\\') {
        clave.remove_prefix(1);
    }
    return clave;
}

std::string ClaveNormalizada(std::string_view clave) {
    std::string plegada = Plegado(ClaveEscrita(clave));
    std::string_view resto = plegada;
    // The root is dropped only as a whole first component. Example:
    // "\HKEY_LOCAL_MACHINE\Software\X\" gives "software\x", "hklm" alone gives "", and "hklmx\a"
    // stays as it is.
    for (std::string_view raiz : {"hkey_local_machine", "hklm"}) {
        if (resto.starts_with(raiz) &&
            (resto.size() == raiz.size() || resto[raiz.size()] == '\\')) {
            resto.remove_prefix(raiz.size());
            break;
        }
    }
    while (!resto.empty() && resto.front() == '\\') {
        resto.remove_prefix(1);
    }
    while (!resto.empty() && resto.back() == '\\') {
        resto.remove_suffix(1);
    }
    return std::string(resto);
}

// The inverse of LeerEntreComillas: backslash and quote are escaped so the text can be quoted, and
// newlines so a value stays on one line.
std::string Escapar(std::string_view s) {
    std::string r;
    for (char c : s) {
        switch (c) {
            case '\\':
                r += "\\\\";
                break;
            case '"':
                r += "\\\"";
                break;
            case '\n':
                r += "\\n";
                break;
            case '\r':
                r += "\\r";
                break;
            default:
                r += c;
        }
    }
    return r;
}

// Reads a quoted text at the start of s; pos is left after the closing quote.
std::optional<std::string> LeerEntreComillas(std::string_view s, std::size_t& pos) {
    if (pos >= s.size() || s[pos] != '"') {
        return std::nullopt;
    }
    std::string r;
    for (++pos; pos < s.size(); ++pos) {
        char c = s[pos];
        if (c == '"') {
            ++pos;
            return r;
        }
        if (c == '\\' && pos + 1 < s.size()) {
            c = s[++pos];
            c = c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        }
        r += c;
    }
    // A text with no closing quote is not a valid quoted text.
    return std::nullopt;
}

ValorRegistro LeerValor(std::string_view v) {
    if (v.starts_with('"')) {
        std::size_t pos = 0;
        auto texto = LeerEntreComillas(v, pos);
        // Anything but blanks after the closing quote makes the value null.
        if (texto && Recortar(v.substr(pos)).empty()) {
            return *texto;
        }
        return {};
    }
    constexpr std::string_view dword = "dword:";
    // The prefix is matched without case and needs at least one digit after it.
    if (v.size() > dword.size() && IgualesSinMayusculas(v.substr(0, dword.size()), dword)) {
        const std::string_view digitos = v.substr(dword.size());
        std::uint32_t n = 0;
        const auto [fin, ec] =
            std::from_chars(digitos.data(), digitos.data() + digitos.size(), n, 16);
        // At most 8 hex digits fit 32 bits; the unsigned value is reinterpreted as signed.
        // Example: dword:ffffffff gives -1, and dword:000000001 is rejected for its length.
        if (ec == std::errc() && fin == digitos.data() + digitos.size() && digitos.size() <= 8 &&
            digitos.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos) {
            return static_cast<std::int32_t>(n);
        }
    }
    return {};
}

std::string LineaValor(std::string_view nombre, const std::variant<std::int32_t, std::string>& v) {
    // An empty name is written as the default value, @=.
    std::string linea = nombre.empty() ? "@=" : "\"" + Escapar(nombre) + "\"=";
    if (const auto* n = std::get_if<std::int32_t>(&v)) {
        char hex[9];
        // Printing the unsigned bit pattern writes -1 as ffffffff, which LeerValor reads back as
        // -1.
        std::snprintf(hex, sizeof hex, "%08x", static_cast<std::uint32_t>(*n));
        linea += "dword:";
        linea += hex;
    } else {
        linea += "\"" + Escapar(std::get<std::string>(v)) + "\"";
    }
    return linea;
}

// The text of an export in UTF-8: UTF-16LE with its byte-order mark is
// converted, a UTF-8 byte-order mark dropped, anything else kept.
std::string TextoUtf8(std::string_view bytes) {
    // Each pair of bytes is one little-endian UTF-16 unit, and an odd last byte is ignored; Qt
    // then joins surrogate pairs.
    if (bytes.starts_with("\xFF\xFE")) {
        bytes.remove_prefix(2);
        std::u16string u(bytes.size() / 2, u'\0');
        for (std::size_t i = 0; i < u.size(); ++i) {
            u[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                         static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
        }
        return QString::fromUtf16(u.data(), static_cast<qsizetype>(u.size())).toStdString();
    }
    // A UTF-8 byte-order mark is dropped and not written back, so after a write the file is plain
    // UTF-8, even one first read as UTF-16.
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    }
    return std::string(bytes);
}

}  // namespace

// Lists value lines in file order, repeated names and null values included, with keys and names as
// written.
std::vector<DocumentoRegistro::Entrada> DocumentoRegistro::Valores() const {
    std::vector<Entrada> r;
    for (const auto& l : lineas_) {
        if (l.tipo == TipoLinea::Valor) {
            r.push_back({l.claveEscrita, l.nombreEscrito, l.valor});
        }
    }
    return r;
}

DocumentoRegistro DocumentoRegistro::Analizar(std::string_view bytes) {
    const std::string utf8 = TextoUtf8(bytes);
    std::string_view texto = utf8;
    DocumentoRegistro doc;
    std::string seccionEscrita;
    std::string seccion;
    bool enSeccion = false;
    while (!texto.empty()) {
        const auto fin = texto.find('\n');
        std::string_view bruta = texto.substr(0, fin);
        // A last line without a newline is taken whole.
        texto.remove_prefix(fin == std::string_view::npos ? texto.size() : fin + 1);
        // Windows line ends are accepted; Texto() writes the lines back with '\n' alone.
        if (bruta.ends_with('\r')) {
            bruta.remove_suffix(1);
        }
        Linea linea;
        linea.texto = std::string(bruta);
        const std::string_view l = Recortar(bruta);
        if (l.size() >= 2 && l.front() == '[' && l.back() == ']') {
            linea.tipo = TipoLinea::Seccion;
            // The normalized key is used for matching and the written one for output.
            seccion = ClaveNormalizada(l.substr(1, l.size() - 2));
            seccionEscrita = std::string(ClaveEscrita(l.substr(1, l.size() - 2)));
            enSeccion = true;
            linea.clave = seccion;
            linea.claveEscrita = seccionEscrita;
        } else if (enSeccion && (l.starts_with('"') || l.starts_with("@="))) {
            std::size_t pos = 0;
            std::optional<std::string> nombre;
            if (l.starts_with('@')) {
                nombre = std::string();
                pos = 1;
            } else {
                nombre = LeerEntreComillas(l, pos);
            }
            const auto igual = l.find_first_not_of(" \t", pos);
            // A line whose name does not parse or has no '=' after it is not marked as a value; it
            // is only kept as text for Texto().
            if (nombre && igual != std::string_view::npos && l[igual] == '=') {
                linea.tipo = TipoLinea::Valor;
                linea.clave = seccion;
                linea.claveEscrita = seccionEscrita;
                linea.nombre = Plegado(*nombre);
                linea.nombreEscrito = *nombre;
                // A value that does not parse is null, but the line still counts as a value line,
                // so Escribir replaces it in place.
                linea.valor = LeerValor(Recortar(l.substr(igual + 1)));
            }
        }
        doc.lineas_.push_back(std::move(linea));
    }
    return doc;
}

ValorRegistro DocumentoRegistro::Leer(std::string_view clave, std::string_view nombre) const {
    const std::string k = ClaveNormalizada(clave);
    const std::string n = Plegado(nombre);
    // Searching backwards makes the last repeated line the one that counts, the same one Escribir
    // rewrites.
    for (auto it = lineas_.rbegin(); it != lineas_.rend(); ++it) {
        if (it->tipo == TipoLinea::Valor && it->clave == k && it->nombre == n) {
            return it->valor;
        }
    }
    return {};
}

void DocumentoRegistro::Escribir(std::string_view clave, std::string_view nombre,
                                 const std::variant<std::int32_t, std::string>& valor) {
    const std::string k = ClaveNormalizada(clave);
    const std::string n = Plegado(nombre);
    const auto convertido = std::visit([](const auto& v) { return ValorRegistro(v); }, valor);
    // An existing value keeps the spelling of its name.
    for (auto it = lineas_.rbegin(); it != lineas_.rend(); ++it) {
        if (it->tipo == TipoLinea::Valor && it->clave == k && it->nombre == n) {
            // The line is regenerated in its place, so its position and the name's spelling stay
            // as they were.
            it->texto = LineaValor(it->nombreEscrito, valor);
            it->valor = convertido;
            return;
        }
    }
    Linea nueva{TipoLinea::Valor, LineaValor(nombre, valor),       k, n, std::string(nombre),
                convertido,       std::string(ClaveEscrita(clave))};
    // Last non-blank line of the key's last section.
    std::optional<std::size_t> ultima;
    bool dentro = false;
    // Example: with sections [A], [B], [A], the new value goes after the last non-blank line of
    // the second [A], before any blank lines that follow it; a header with nothing under it places
    // the value right after the header.
    for (std::size_t i = 0; i < lineas_.size(); ++i) {
        if (lineas_[i].tipo == TipoLinea::Seccion) {
            dentro = lineas_[i].clave == k;
            if (dentro) {
                ultima = i;
            }
        } else if (dentro && !Recortar(lineas_[i].texto).empty()) {
            ultima = i;
        }
    }
    if (ultima) {
        lineas_.insert(lineas_.begin() + static_cast<std::ptrdiff_t>(*ultima + 1),
                       std::move(nueva));
        return;
    }
    // A blank line separates a new section from text that does not already end in one.
    if (!lineas_.empty() && !Recortar(lineas_.back().texto).empty()) {
        lineas_.push_back(Linea{});
    }
    // The new header uses the caller's key as written, without a leading backslash and without
    // normalization.
    lineas_.push_back(Linea{TipoLinea::Seccion,
                            "[" + std::string(ClaveEscrita(clave)) + "]",
                            k,
                            {},
                            {},
                            {},
                            std::string(ClaveEscrita(clave))});
    lineas_.push_back(std::move(nueva));
}

// Every line gets a '\n', so a file without a final newline gains one when saved.
std::string DocumentoRegistro::Texto() const {
    std::string texto;
    for (const auto& linea : lineas_) {
        texto += linea.texto;
        texto += '\n';
    }
    return texto;
}

}  // namespace ledra
