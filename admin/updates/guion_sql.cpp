/*
 * Checks and reads SQL update scripts. AnalizarGuion first scans the raw bytes: it rejects UTF-16
 * and binary files, and picks UTF-8 when every byte sequence is valid, Windows-1252 otherwise. It
 * then walks the whole script with LectorGuion to count steps, statements and notes. LectorGuion
 * converts each line to UTF-8 and returns one element per call. Outside a SET TERM block a line is
 * a statement by itself; inside one, statements run to the block's terminator; a line with '@' is
 * a note. The open terminator, queued block notes and line number stay in the reader between
 * calls. EsOrdenOmitida names the commands the executor skips.
 */
#include "admin/updates/guion_sql.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "platform/db/charset.h"

namespace ledra {

namespace {

std::string nombre(const std::filesystem::path& f) {
    return f.string();
}

// True for an empty string as well.
bool blanco(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); });
}

std::string recortar(const std::string& s) {
    auto a = s.find_first_not_of(" \t\r\n\f\v");
    if (a == std::string::npos)
        return {};
    auto b = s.find_last_not_of(" \t\r\n\f\v");
    return s.substr(a, b - a + 1);
}

// Upper case, without blanks: how the SET TERM markers are compared.
std::string compacta(const std::string& s) {
    std::string r;
    for (unsigned char c : s)
        if (!std::isspace(c))
            r.push_back(static_cast<char>(std::toupper(c)));
    return r;
}

// Checks UTF-8 in pieces: the state of a sequence cut between two reads is
// kept.
class ValidadorUtf8 {
  public:
    // faltan_ counts the continuation bytes still owed. minimo_ and maximo_ narrow only the first
    // continuation byte and go back to 80..BF after it. For example, E0 A0 80 passes, while E0 80
    // 80 fails at its second byte because 80 is below A0. C0, C1, F5 to FF and a stray
    // continuation byte used as a lead all land in the final else.
    void Anadir(const unsigned char* p, std::size_t n) {
        for (std::size_t i = 0; i < n && valido_; ++i) {
            unsigned char c = p[i];
            if (faltan_ > 0) {
                if ((c & 0xC0) != 0x80 || c < minimo_ || c > maximo_) {
                    valido_ = false;
                    return;
                }
                minimo_ = 0x80;
                maximo_ = 0xBF;
                --faltan_;
                continue;
            }
            if (c < 0x80)
                continue;
            minimo_ = 0x80;
            maximo_ = 0xBF;
            if (c >= 0xC2 && c <= 0xDF) {
                faltan_ = 1;
            } else if (c >= 0xE0 && c <= 0xEF) {
                faltan_ = 2;
                if (c == 0xE0)
                    minimo_ = 0xA0;  // no overlong forms
                if (c == 0xED)
                    maximo_ = 0x9F;  // no surrogates
            } else if (c >= 0xF0 && c <= 0xF4) {
                faltan_ = 3;
                if (c == 0xF0)
                    minimo_ = 0x90;
                if (c == 0xF4)
                    maximo_ = 0x8F;
            } else {
                valido_ = false;
            }
        }
    }
    // A file that ends in the middle of a sequence is not counted as UTF-8.
    bool Valido() const { return valido_ && faltan_ == 0; }

  private:
    bool valido_ = true;
    int faltan_ = 0;
    unsigned char minimo_ = 0x80, maximo_ = 0xBF;
};

// The terminator a "SET TERM x ;" line opens, or empty.
std::string abreBloque(const std::string& linea) {
    // Spaces are removed and letters upper-cased first. "set term ^ ;" becomes "SETTERM^;", size
    // 9, and gives "^". "SET TERM ;" is too short, and "SET TERM ; ;" gives ";", which is
    // rejected; both give empty.
    std::string c = compacta(linea);
    if (c.rfind("SETTERM", 0) != 0 || c.size() < 9 || c.back() != ';')
        return {};
    std::string t = c.substr(7, c.size() - 8);
    if (t.empty() || t == ";")
        return {};
    return t;
}

bool cierraBloque(const std::string& linea, const std::string& terminador) {
    std::string c = compacta(linea);
    // The terminator is already compacted and upper-cased, so a closing line matches whatever its
    // spacing and letter case, with or without a final semicolon.
    return c == "SETTERM;" + terminador || c == "SETTERM;" + terminador + ";";
}

}  // namespace

std::string Windows1252AUtf8(const std::string& texto) {
    return db::fromWindows1252(texto);
}

bool EsOrdenOmitida(const std::string& sentencia) {
    std::string c;
    // Upper case, blanks to one, without the final semicolon.
    for (unsigned char ch : recortar(sentencia)) {
        if (std::isspace(ch)) {
            if (!c.empty() && c.back() != ' ')
                c.push_back(' ');
        } else {
            c.push_back(static_cast<char>(std::toupper(ch)));
        }
    }
    while (!c.empty() && (c.back() == ';' || c.back() == ' '))
        c.pop_back();
    for (const char* o : {"COMMIT", "COMMIT WORK", "ROLLBACK", "ROLLBACK WORK"})
        if (c == o)
            return true;
    // The prefix must end at a space or at the end, so "SET NAMES UTF8" is omitted but a longer
    // word such as "SET NAMESX" is not.
    for (const char* o : {"SET TRANSACTION", "SET AUTODDL", "SET SQL DIALECT", "SET NAMES"})
        if (c.rfind(o, 0) == 0 && (c.size() == std::strlen(o) || c[std::strlen(o)] == ' '))
            return true;
    return false;
}

LectorGuion::LectorGuion(const std::filesystem::path& fichero, CodificacionGuion codificacion)
    : in_(fichero, std::ios::binary), codificacion_(codificacion), fichero_(fichero) {
    if (!in_)
        throw ErrorGuion("No se puede leer el fichero de actualización " + nombre(fichero));
}

bool LectorGuion::LeerLinea(std::string& linea) {
    if (!std::getline(in_, linea)) {
        // End of file just returns false; only a stream failure throws, naming the line that was
        // being read.
        if (in_.bad())
            throw ErrorGuion("Error al leer el fichero de actualización " + nombre(fichero_) +
                             " en la línea " + std::to_string(numero_ + 1));
        return false;
    }
    ++numero_;
    if (!linea.empty() && linea.back() == '\r')
        linea.pop_back();
    if (primera_) {
        primera_ = false;
        // The byte-order mark is removed only from the first line, and before the conversion,
        // which would otherwise turn those bytes into other characters.
        if (linea.rfind("\xEF\xBB\xBF", 0) == 0)
            linea.erase(0, 3);
    }
    if (codificacion_ == CodificacionGuion::Windows1252)
        linea = Windows1252AUtf8(linea);
    return true;
}

bool LectorGuion::Siguiente(ElementoGuion& e) {
    e = ElementoGuion{};
    // Notes met inside a block are queued and given out first on the following calls, each with
    // its own line number and no steps.
    if (!notasBloque_.empty()) {
        e.tipo = ElementoGuion::Tipo::Nota;
        e.linea = notasBloque_.front().first;
        e.texto = std::move(notasBloque_.front().second);
        notasBloque_.pop_front();
        return true;
    }
    std::string linea;
    // A reference to the member, so a block opened in one call is still open in the next; texto
    // and enComentario start fresh each call.
    std::string& terminador = terminador_;  // set inside a block
    std::string texto;                      // the statement being collected
    bool enComentario = false;
    while (LeerLinea(linea)) {
        // A '@' anywhere on the line makes it a note. The note's text is the line without its
        // first character.
        if (linea.find('@') != std::string::npos) {
            // A note is no line of the statement list: it takes no step.
            if (terminador.empty()) {
                e.tipo = ElementoGuion::Tipo::Nota;
                e.texto = linea.substr(1);
                e.linea = numero_;
                return true;
            }
            // Inside a block: given after the statement being read.
            notasBloque_.emplace_back(numero_, linea.substr(1));
            continue;
        }
        // Every line that is not a note adds a step, blank lines, comments and markers included.
        // AnalizarGuion's total is therefore the count of such lines.
        ++e.pasos;
        if (!terminador.empty()) {
            // Text still pending when the block closes is returned as a statement even without its
            // terminator.
            if (cierraBloque(linea, terminador)) {
                terminador.clear();
                if (!blanco(texto)) {
                    e.tipo = ElementoGuion::Tipo::Sentencia;
                    e.texto = recortar(texto);
                    return true;
                }
                texto.clear();
                continue;
            }
            // Inside a block, a statement's line number is that of its first non-blank line.
            if (e.linea == 0 && !blanco(linea))
                e.linea = numero_;
            std::string fin = recortar(linea);
            // For example, with "^" a line "END^" gives "END". The cut is made at the last
            // occurrence of the terminator on the untrimmed line.
            if (fin.size() >= terminador.size() &&
                fin.compare(fin.size() - terminador.size(), terminador.size(), terminador) == 0) {
                // The terminator ends one statement of the block.
                std::string sin = linea.substr(0, linea.rfind(terminador));
                texto += texto.empty() ? sin : "\n" + sin;
                if (!blanco(texto)) {
                    e.tipo = ElementoGuion::Tipo::Sentencia;
                    e.texto = recortar(texto);
                    // The rest of the block is read on the next call.
                    return true;
                }
                texto.clear();
                continue;
            }
            // The lines of a block statement are joined with newlines, so its body keeps its line
            // breaks.
            texto += texto.empty() ? linea : "\n" + linea;
            continue;
        }
        std::string t = recortar(linea);
        if (enComentario) {
            auto fin = t.find("*/");
            if (fin == std::string::npos)
                continue;
            enComentario = false;
            t = recortar(t.substr(fin + 2));
            if (t.empty())
                continue;
        }
        if (t.empty())
            continue;
        if (t.rfind("--", 0) == 0)
            continue;
        if (t.rfind("/*", 0) == 0) {
            auto fin = t.find("*/", 2);
            if (fin == std::string::npos) {
                enComentario = true;
                continue;
            }
            if (recortar(t.substr(fin + 2)).empty())
                continue;
        }
        std::string abre = abreBloque(t);
        if (!abre.empty()) {
            terminador = abre;
            lineaBloque_ = numero_;
            continue;
        }
        if (compacta(t).rfind("SETTERM;", 0) == 0)
            continue;  // a closing marker without its block
        // Outside a block each remaining line is one whole statement, returned as written (linea,
        // not the trimmed t).
        e.tipo = ElementoGuion::Tipo::Sentencia;
        e.texto = linea;
        e.linea = numero_;
        return true;
    }
    // End of file inside a block is an error that names the line where the block opened.
    if (!terminador.empty())
        throw ErrorGuion("El fichero de actualización " + nombre(fichero_) + " abre en la línea " +
                         std::to_string(lineaBloque_) + " un bloque \"SET TERM " + terminador +
                         " ;\" que no se cierra con \"SET TERM ; " + terminador + "\"");
    // Lines left after the last statement or note, such as trailing comments or blank lines, come
    // back as one final element with only steps. Its type is the default, which is neither
    // statement nor note.
    return e.pasos > 0;
}

InfoGuion AnalizarGuion(const std::filesystem::path& fichero) {
    InfoGuion info;
    info.fichero = fichero;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(fichero, ec))
        throw ErrorGuion("No existe el fichero de actualización " + nombre(fichero));
    info.bytes = std::filesystem::file_size(fichero, ec);
    std::ifstream in(fichero, std::ios::binary);
    if (!in)
        throw ErrorGuion("No se puede leer el fichero de actualización " + nombre(fichero));
    ValidadorUtf8 utf8;
    std::array<char, 65536> buf;
    bool primero = true;
    while (in) {
        in.read(buf.data(), buf.size());
        std::size_t n = static_cast<std::size_t>(in.gcount());
        if (n == 0)
            break;
        auto* p = reinterpret_cast<const unsigned char*>(buf.data());
        // Only the start of the first chunk is checked for a UTF-16 byte-order mark.
        if (primero && n >= 2 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF)))
            throw ErrorGuion("El fichero de actualización " + nombre(fichero) +
                             " está guardado en UTF-16: guárdelo como texto ANSI o UTF-8");
        primero = false;
        // Any zero byte rejects the file. That also catches UTF-16 text without a mark, whose
        // ASCII characters contain zero bytes.
        if (std::memchr(p, 0, n) != nullptr)
            throw ErrorGuion("El fichero " + nombre(fichero) +
                             " no es un fichero de texto: no es un fichero de actualización SQL");
        utf8.Anadir(p, n);
    }
    if (in.bad())
        throw ErrorGuion("Error al leer el fichero de actualización " + nombre(fichero));
    // One invalid sequence anywhere makes the whole file Windows-1252; plain ASCII is valid UTF-8.
    info.codificacion = utf8.Valido() ? CodificacionGuion::Utf8 : CodificacionGuion::Windows1252;

    // This full second pass raises block errors here, before any database is touched, and fills
    // the counts that Ejecutar uses for its progress.
    LectorGuion lector(fichero, info.codificacion);
    ElementoGuion e;
    while (lector.Siguiente(e)) {
        info.lineas += e.pasos;
        if (e.tipo == ElementoGuion::Tipo::Sentencia)
            ++info.sentencias;
        else if (e.tipo == ElementoGuion::Tipo::Nota)
            info.notas.push_back(e.texto);
    }
    // The message tells an empty file apart from one with only comments, notes or markers.
    if (info.sentencias == 0)
        throw ErrorGuion("El fichero de actualización " + nombre(fichero) +
                         (info.bytes == 0 ? " está vacío" : " no contiene ninguna sentencia SQL"));
    return info;
}

}  // namespace ledra
