#include "service/sentencia_cliente.h"

#include <algorithm>

#include "service/errores.h"
#include "service/sql_texto.h"

namespace ledra::service {

namespace {

bool letra(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool cifra(char c) {
    return c >= '0' && c <= '9';
}

[[noreturn]] void rechazar(const std::string& porque) {
    throw ErrorServicio(TipoError::Peticion,
                        "Una sentencia enviada por el cliente debe ser una sola SELECT que no "
                        "cambie nada: " +
                            porque);
}

}  // namespace

std::vector<SimboloSql> simbolosSql(std::string_view s) {
    std::vector<SimboloSql> out;
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
            ++i;
        } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
            while (i < s.size() && s[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            const auto fin = s.find("*/", i + 2);
            if (fin == std::string_view::npos)
                rechazar("un comentario no se cierra");
            i = fin + 2;
        } else if ((c == 'q' || c == 'Q') && i + 2 < s.size() && s[i + 1] == '\'') {
            // q'<x>...<y>' with the closing delimiter pairing the opening one.
            char abre = s[i + 2], cierra = abre;
            if (abre == '(')
                cierra = ')';
            else if (abre == '[')
                cierra = ']';
            else if (abre == '{')
                cierra = '}';
            else if (abre == '<')
                cierra = '>';
            std::size_t j = i + 3;
            while (j + 1 < s.size() && !(s[j] == cierra && s[j + 1] == '\''))
                ++j;
            if (j + 1 >= s.size())
                rechazar("un literal no se cierra");
            out.push_back({SimboloSql::Tipo::Literal, std::string(s.substr(i + 3, j - i - 3))});
            i = j + 2;
        } else if (c == '\'' || c == '"') {
            std::string t;
            std::size_t j = i + 1;
            for (;;) {
                if (j >= s.size())
                    rechazar(c == '\'' ? "un literal no se cierra" : "un nombre no se cierra");
                if (s[j] == c) {
                    if (j + 1 < s.size() && s[j + 1] == c) {
                        t += c;
                        j += 2;
                        continue;
                    }
                    break;
                }
                t += s[j++];
            }
            out.push_back(
                {c == '\'' ? SimboloSql::Tipo::Literal : SimboloSql::Tipo::NombreCitado, t});
            i = j + 1;
        } else if (letra(c)) {
            std::size_t j = i;
            while (j < s.size() && (letra(s[j]) || cifra(s[j]) || s[j] == '_' || s[j] == '$'))
                ++j;
            // x'...' is a literal of bytes.
            if (j == i + 1 && (c == 'x' || c == 'X') && j < s.size() && s[j] == '\'') {
                ++i;
                continue;
            }
            out.push_back({SimboloSql::Tipo::Palabra, mayusculas(s.substr(i, j - i))});
            i = j;
        } else if (cifra(c) || (c == '.' && i + 1 < s.size() && cifra(s[i + 1]))) {
            std::size_t j = i;
            while (j < s.size() && (cifra(s[j]) || letra(s[j]) || s[j] == '.'))
                ++j;
            out.push_back({SimboloSql::Tipo::Numero, std::string(s.substr(i, j - i))});
            i = j;
        } else if (c == ':' && i + 1 < s.size() && (letra(s[i + 1]) || s[i + 1] == '_')) {
            std::size_t j = i + 1;
            while (j < s.size() && (letra(s[j]) || cifra(s[j]) || s[j] == '_' || s[j] == '$'))
                ++j;
            out.push_back({SimboloSql::Tipo::Parametro, mayusculas(s.substr(i + 1, j - i - 1))});
            i = j;
        } else {
            out.push_back({SimboloSql::Tipo::Signo, std::string(1, c)});
            ++i;
        }
    }
    return out;
}

std::vector<std::string> comprobarSentenciaCliente(std::string_view sql) {
    const std::vector<SimboloSql> t = simbolosSql(sql);
    using T = SimboloSql::Tipo;
    auto es = [&](std::size_t i, T tipo, std::string_view texto) {
        return i < t.size() && t[i].tipo == tipo && t[i].texto == texto;
    };
    if (t.empty())
        rechazar("está vacía");
    if (!es(0, T::Palabra, "SELECT") && !es(0, T::Palabra, "WITH"))
        rechazar("empieza por " + t[0].texto);
    std::vector<std::string> nombres;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (es(i, T::Signo, ";") && i + 1 != t.size())
            rechazar("lleva más de una sentencia");
        if (es(i, T::Palabra, "GEN_ID") && es(i + 1, T::Signo, "(")) {
            // GEN_ID(name, 0) only reads the generator's value.
            const bool lee = (i + 2 < t.size() &&
                              (t[i + 2].tipo == T::Palabra || t[i + 2].tipo == T::NombreCitado)) &&
                             es(i + 3, T::Signo, ",") && es(i + 4, T::Numero, "0") &&
                             es(i + 5, T::Signo, ")");
            if (!lee)
                rechazar("GEN_ID cambia un generador");
        }
        if (es(i, T::Palabra, "NEXT") && es(i + 1, T::Palabra, "VALUE") &&
            es(i + 2, T::Palabra, "FOR"))
            rechazar("NEXT VALUE FOR cambia un generador");
        if (es(i, T::Palabra, "EXECUTE"))
            rechazar("no puede ejecutar bloques ni procedimientos");
        if ((t[i].tipo == T::Palabra || t[i].tipo == T::NombreCitado) &&
            std::find(nombres.begin(), nombres.end(), t[i].texto) == nombres.end())
            nombres.push_back(t[i].texto);
    }
    return nombres;
}

}  // namespace ledra::service
