#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/db/value.h"

namespace ledra {

using ParametrosConsulta = std::vector<std::pair<std::string, db::Value>>;

// A statement with the values of the parameters it adds.
struct ConsultaLookup {
    std::string sql;
    ParametrosConsulta parametros;
};

// A lookup query as the lookup edit keeps it: its first line holds the code
// column (the first selected column), its second line the name column, one
// line "FROM table [alias]"; a GROUP BY and an ORDER BY stand on lines of
// their own.
struct SqlLookup {
    std::vector<std::string> cuerpo;  // every line but the GROUP BY and ORDER BY ones
    std::string groupBy, orderBy;     // those lines, trimmed; empty when missing
    std::string columnaCodigo;        // as written: "E.CODIGO", "MIN(CODIGO)"
    std::string columnaNombre;
    std::string tabla, alias;        // alias is the table when there is none
    std::size_t posicionCodigo = 0;  // where the code column starts in the first line
    bool distinct = false;           // the query already selects DISTINCT

    static SqlLookup analizar(const std::vector<std::string>& lineas);

    // The code column is an aggregate (MIN( or MAX().
    bool codigoAgregado() const;
    // The query mentions that column (word for word, any case).
    bool contiene(const std::string& columna) const;
};

// The company filters of the lookup options.
struct FiltroEmpresas {
    enum class Tipo { Ninguno, Empresa, Grupo };
    Tipo tipo = Tipo::Ninguno;
    int valor = 0;
};

// "the column starts with the pattern": the column LIKE it as typed, its
// upper-case form LIKE the upper-cased pattern, or the column LIKE the
// lower-cased pattern. The pattern goes in three parameters named after
// prefijo.
ConsultaLookup condicionLike(const std::string& columna, const std::string& patron,
                             const std::string& prefijo);

// The lines of cuerpo with the conditions joined: "WHERE c1 AND c2" or, when
// the lines already have a WHERE, "WHERE (existing) AND c1 AND c2".
std::string anadirCondiciones(const std::vector<std::string>& cuerpo,
                              const std::vector<std::string>& condiciones);

// The lookup without the search window: rows whose code starts with texto
// (no condition when conTexto is false or the code is an aggregate), with
// the company filter, the GROUP BY and the query's ORDER BY (or the code).
ConsultaLookup sentenciaLookup(const SqlLookup& s, const std::string& texto, bool conTexto,
                               const FiltroEmpresas& filtro);

// Kinds of search of the search window.
enum class TipoBusqueda { Codigo = 0, Nombre = 1, Scan = 2 };

struct PeticionScan {
    TipoBusqueda tipo = TipoBusqueda::Codigo;
    std::string texto;        // as typed; "%" is a wildcard
    std::string columnaScan;  // kind Scan on another column; empty: the name column
    std::string orden;        // a chosen "ORDER BY ..." line; empty: the query's or the kind's
    bool incluirRepetidos = false;
    bool esCompras = false;
    bool esArticulos = false;
    bool verDescatalogados = false;
    FiltroEmpresas filtro;
};

// The search window's query for a request.
ConsultaLookup sentenciaScan(const SqlLookup& s, const PeticionScan& p);
// The number of rows the search window's query gives for the same request
// (columnas: how many columns that query selects).
ConsultaLookup sentenciaContador(const SqlLookup& s, const PeticionScan& p, unsigned columnas);

// Text helpers of the parser, also used by the window.
std::string recortar(std::string_view s);
// Position of the keyword (any case, whole word) outside quoted texts and
// parentheses from desde; npos when missing.
std::size_t buscarPalabra(std::string_view texto, std::string_view palabra, std::size_t desde = 0);

}  // namespace ledra
