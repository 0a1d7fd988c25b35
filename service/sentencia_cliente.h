#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ledra::service {

// One symbol of an SQL text, outside comments. Literals and quoted names are
// kept whole, so nothing inside them is ever taken for a word.
struct SimboloSql {
    enum class Tipo { Palabra, NombreCitado, Literal, Numero, Parametro, Signo };
    Tipo tipo;
    std::string texto;  // words in upper case; quoted names without their quotes
};

// The symbols of an SQL text. Throws ErrorServicio(Peticion) for an
// unterminated literal, quoted name or comment.
std::vector<SimboloSql> simbolosSql(std::string_view sql);

// Checks that a statement sent by a client can only read: a single SELECT
// (or WITH ... SELECT) that steps no generator (GEN_ID with a step other than
// a literal 0, NEXT VALUE FOR). Throws ErrorServicio(Peticion) saying why
// not. Returns the names the statement refers to (tables, views, procedures,
// functions), for the caller to check what they use in turn.
std::vector<std::string> comprobarSentenciaCliente(std::string_view sql);

}  // namespace ledra::service
