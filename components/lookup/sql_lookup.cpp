/*
 * Builds the lookup's SQL from the edit's query lines. analizar splits the lines into a body, a
 * GROUP BY and an ORDER BY, and finds the code column, the name column, the table and the alias.
 * sentenciaLookup, sentenciaScan and sentenciaContador then AND LIKE conditions, the discontinued
 * check and the company filter into the body's WHERE. They append the grouping and an order, and
 * return the statement with its named parameters. Search text is only ever bound as parameters.
 * buscarPalabra skips quoted text and parenthesised parts, so subqueries and literals never match
 * a keyword.
 */
#include "components/lookup/sql_lookup.h"

#include <algorithm>
#include <cctype>

#include "components/lookup/texto_busqueda.h"

namespace ledra {

namespace {

// Parameter prefixes; condicionLike appends _1, _2 and _3, e.g. KVTEXTO_1.
constexpr const char* kParTexto = "KVTEXTO";
constexpr const char* kParReferencia = "KVREFERENCIA";
constexpr const char* kParEmpresas = "KVEMPRESAS";
// Room for any search text, whatever the length of the column compared.
constexpr const char* kTipoParametro = "VARCHAR(1000)";

// Bytes 0x80 and above count as word letters, so a keyword match never ends inside a UTF-8 word.
bool esLetraIdentificador(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// Compares byte by byte, so multibyte letters must match exactly.
bool igualSinMayusculas(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// "GROUP BY" / "ORDER BY" at the start of a trimmed line, any spacing.
bool empiezaCon(std::string_view linea, std::string_view w1, std::string_view w2) {
    // E.g. "order   by NOMBRE" matches, while "ORDERBY" and "ORDER BYX" do not.
    std::string_view t = linea;
    if (t.size() < w1.size() || !igualSinMayusculas(t.substr(0, w1.size()), w1))
        return false;
    t.remove_prefix(w1.size());
    if (t.empty() || !std::isspace(static_cast<unsigned char>(t.front())))
        return false;
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front())))
        t.remove_prefix(1);
    return t.size() >= w2.size() && igualSinMayusculas(t.substr(0, w2.size()), w2) &&
           (t.size() == w2.size() || !esLetraIdentificador(t[w2.size()]));
}

// The next word (identifier, with dots) from pos, skipping blanks.
std::string siguientePalabra(std::string_view t, std::size_t& pos) {
    while (pos < t.size() && std::isspace(static_cast<unsigned char>(t[pos])))
        ++pos;
    const std::size_t ini = pos;
    // Double quotes count as part of the word, so a quoted name stays whole.
    while (pos < t.size() && (esLetraIdentificador(t[pos]) || t[pos] == '.' || t[pos] == '"'))
        ++pos;
    return std::string(t.substr(ini, pos - ini));
}

bool esPalabraReservada(const std::string& w) {
    // Words that can follow the table in place of an alias; when one is found, the table name
    // serves as the alias.
    static const char* const reservadas[] = {"WHERE", "LEFT",    "RIGHT",  "INNER", "JOIN", "FULL",
                                             "OUTER", "CROSS",   "GROUP",  "ORDER", "ON",   "UNION",
                                             "PLAN",  "NATURAL", "HAVING", "ROWS"};
    for (const char* r : reservadas)
        if (igualSinMayusculas(w, r))
            return true;
    return false;
}

std::string unirLineas(const std::vector<std::string>& lineas) {
    std::string r;
    for (const auto& l : lineas) {
        if (!r.empty())
            r += '\n';
        r += l;
    }
    return r;
}

std::string cast(const std::string& parametro) {
    // E.g. "KVTEXTO_1" gives "CAST(:KVTEXTO_1 AS VARCHAR(1000))".
    return std::string("CAST(:") + parametro + " AS " + kTipoParametro + ")";
}

void anadirFiltro(const SqlLookup& s, const FiltroEmpresas& f, std::vector<std::string>& conds,
                  ParametrosConsulta& pars) {
    // Nothing is added for Ninguno. Otherwise the alias's Empresa or GrupoEmpresas column is
    // compared with KVEMPRESAS, bound to the filter value.
    if (f.tipo == FiltroEmpresas::Tipo::Ninguno)
        return;
    const char* columna = f.tipo == FiltroEmpresas::Tipo::Empresa ? ".Empresa" : ".GrupoEmpresas";
    conds.push_back(s.alias + columna + " = :" + kParEmpresas);
    pars.emplace_back(kParEmpresas, db::Value(f.valor));
}

void anadir(ParametrosConsulta& a, ParametrosConsulta b) {
    for (auto& p : b)
        a.push_back(std::move(p));
}

// The search window's query without its ORDER BY.
ConsultaLookup cuerpoScan(const SqlLookup& s, const PeticionScan& p) {
    ConsultaLookup c;
    std::vector<std::string> cuerpo = s.cuerpo;
    // DISTINCT goes in at the code column's position in the first line, unless repeats are wanted
    // or the query already has it.
    if (!p.incluirRepetidos && !s.distinct && !cuerpo.empty())
        cuerpo[0].insert(s.posicionCodigo, "DISTINCT ");

    std::string patron;
    std::string columna;
    // Code and Name match by prefix, Scan anywhere, using columnaScan when it is set and the name
    // column otherwise; e.g. "ROJ" gives "ROJ%" or "%ROJ%".
    switch (p.tipo) {
        case TipoBusqueda::Codigo:
            patron = p.texto + "%";
            columna = s.columnaCodigo;
            break;
        case TipoBusqueda::Nombre:
            patron = p.texto + "%";
            columna = s.columnaNombre;
            break;
        case TipoBusqueda::Scan:
            patron = "%" + p.texto + "%";
            columna = p.columnaScan.empty() ? s.columnaNombre : p.columnaScan;
            break;
    }
    std::vector<std::string> conds;
    auto cond = condicionLike(columna, patron, kParTexto);
    // In purchase code searches, the first supplier-reference column found in the query is ORed
    // into the code condition, with its own KVREFERENCIA parameters.
    if (p.tipo == TipoBusqueda::Codigo && p.esCompras) {
        for (const char* ref : {"AP.REFERENCIA_PROVEEDOR", "A.REFERENCIAPROVEEDOR"}) {
            if (s.contiene(ref)) {
                auto r = condicionLike(ref, patron, kParReferencia);
                cond.sql = "(" + cond.sql + " OR " + r.sql + ")";
                anadir(cond.parametros, std::move(r.parametros));
                break;
            }
        }
    }
    conds.push_back(cond.sql);
    anadir(c.parametros, std::move(cond.parametros));
    // Articles hide discontinued rows unless asked to show them; the condition names alias A
    // literally.
    if (p.esArticulos && !p.verDescatalogados)
        conds.push_back("A.DESCATALOGADO = 0");
    anadirFiltro(s, p.filtro, conds, c.parametros);
    c.sql = anadirCondiciones(cuerpo, conds);
    // Rows are grouped as the query groups them.
    if (!s.groupBy.empty())
        c.sql += "\n" + s.groupBy;
    return c;
}

}  // namespace

std::string recortar(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return std::string(s);
}

// Returns the first position at or after desde where palabra stands as a whole word in any case,
// at parenthesis depth 0 and outside quotes. Quotes and depth are tracked from the start, so the
// state at desde is right; e.g. in "SELECT (SELECT X FROM B) FROM A" only the outer FROM is found.
std::size_t buscarPalabra(std::string_view t, std::string_view palabra, std::size_t desde) {
    int nivel = 0;
    char comilla = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (comilla) {
            if (c == comilla)
                comilla = 0;
            continue;
        }
        if (c == '\'' || c == '"') {
            comilla = c;
        } else if (c == '(') {
            ++nivel;
        } else if (c == ')') {
            --nivel;
        } else if (i >= desde && nivel == 0 && i + palabra.size() <= t.size() &&
                   igualSinMayusculas(t.substr(i, palabra.size()), palabra) &&
                   (i == 0 || !esLetraIdentificador(t[i - 1])) &&
                   (i + palabra.size() == t.size() ||
                    !esLetraIdentificador(t[i + palabra.size()]))) {
            return i;
        }
    }
    return std::string_view::npos;
}

SqlLookup SqlLookup::analizar(const std::vector<std::string>& lineas) {
    SqlLookup s;
    for (const auto& l : lineas) {
        const std::string t = recortar(l);
        // Lines are trimmed only to classify them, and body lines are kept as written. The last
        // GROUP BY or ORDER BY line wins.
        if (empiezaCon(t, "GROUP", "BY"))
            s.groupBy = t;
        else if (empiezaCon(t, "ORDER", "BY"))
            s.orderBy = t;
        else
            s.cuerpo.push_back(l);
    }
    // An empty body leaves the columns, the table and the alias empty.
    if (s.cuerpo.empty())
        return s;

    // Code column: the first line after SELECT (and FIRST / SKIP / DISTINCT),
    // up to the first comma and before any " AS ".
    const std::string& primera = s.cuerpo[0];
    std::size_t pos = buscarPalabra(primera, "SELECT");
    // Without SELECT the scan starts at the line's beginning.
    pos = pos == std::string::npos ? 0 : pos + 6;
    // Skips FIRST n, SKIP n and DISTINCT in any order; e.g. "SELECT FIRST 10 DISTINCT A.CODIGO,
    // A.NOMBRE" sets distinct and leaves pos at "A.CODIGO".
    for (;;) {
        std::size_t p = pos;
        const std::string w = siguientePalabra(primera, p);
        if (igualSinMayusculas(w, "FIRST") || igualSinMayusculas(w, "SKIP")) {
            siguientePalabra(primera, p);  // the number
            pos = p;
        } else if (igualSinMayusculas(w, "DISTINCT")) {
            s.distinct = true;
            pos = p;
        } else {
            break;
        }
    }
    while (pos < primera.size() && std::isspace(static_cast<unsigned char>(primera[pos])))
        ++pos;
    // cuerpoScan inserts "DISTINCT " at this position.
    s.posicionCodigo = pos;
    std::string_view resto = std::string_view(primera).substr(pos);
    std::size_t fin = std::string_view::npos;
    // Ends at the first comma at depth 0, so "COALESCE(A.X, A.Y) AS COD," keeps the whole call. An
    // AS alias or a FROM on the same line is then cut off.
    for (std::size_t i = 0, nivel = 0; i < resto.size(); ++i) {
        if (resto[i] == '(')
            ++nivel;
        else if (resto[i] == ')' && nivel > 0)
            --nivel;
        else if (resto[i] == ',' && nivel == 0) {
            fin = i;
            break;
        }
    }
    std::string codigo(resto.substr(0, fin));
    if (auto as = buscarPalabra(codigo, "AS"); as != std::string::npos)
        codigo.resize(as);
    if (auto from = buscarPalabra(codigo, "FROM"); from != std::string::npos)
        codigo.resize(from);
    s.columnaCodigo = recortar(codigo);

    // Name column: the leading identifier of the second line.
    if (s.cuerpo.size() > 1) {
        const std::string segunda = recortar(s.cuerpo[1]);
        std::size_t i = 0;
        // Takes letters, dots and spaces, then cuts at AS or FROM; e.g. "A.NOMBRE AS NOM," gives
        // "A.NOMBRE".
        while (i < segunda.size() &&
               (esLetraIdentificador(segunda[i]) || segunda[i] == '.' || segunda[i] == ' '))
            ++i;
        std::string nombre = segunda.substr(0, i);
        for (const char* fin : {"AS", "FROM"})
            if (auto p = buscarPalabra(nombre, fin); p != std::string::npos)
                nombre.resize(p);
        s.columnaNombre = recortar(nombre);
    }
    // With a single body line, or no identifier at the start of the second line, the name column
    // is the code column.
    if (s.columnaNombre.empty())
        s.columnaNombre = s.columnaCodigo;

    // Table and alias: the words after FROM.
    const std::string todo = unirLineas(s.cuerpo);
    // Uses the first depth-0 FROM across all body lines. "FROM ARTICULOS A WHERE" gives ARTICULOS
    // and A; "FROM ARTICULOS WHERE" gives ARTICULOS for both.
    if (auto from = buscarPalabra(todo, "FROM"); from != std::string::npos) {
        std::size_t p = from + 4;
        s.tabla = siguientePalabra(todo, p);
        std::size_t q = p;
        std::string alias = siguientePalabra(todo, q);
        if (igualSinMayusculas(alias, "AS"))
            alias = siguientePalabra(todo, q);
        s.alias = alias.empty() || esPalabraReservada(alias) ? s.tabla : alias;
    }
    return s;
}

bool SqlLookup::codigoAgregado() const {
    // An aggregate code column cannot be filtered in WHERE, so sentenciaLookup then adds no text
    // condition.
    const std::string c = mayusculas(columnaCodigo);
    return c.rfind("MIN(", 0) == 0 || c.rfind("MAX(", 0) == 0;
}

bool SqlLookup::contiene(const std::string& columna) const {
    // The match is per line, whole word and at depth 0, so a reference inside a subquery does not
    // count.
    for (const auto& l : cuerpo)
        if (buscarPalabra(l, columna) != std::string::npos)
            return true;
    return false;
}

ConsultaLookup condicionLike(const std::string& columna, const std::string& patron,
                             const std::string& prefijo) {
    // The pattern is bound as typed, upper-cased and lower-cased, and the column is also compared
    // upper-cased; e.g. "Roj%" binds "Roj%", "ROJ%" and "roj%".
    const std::string p1 = prefijo + "_1", p2 = prefijo + "_2", p3 = prefijo + "_3";
    ConsultaLookup c;
    c.sql = "(" + columna + " LIKE " + cast(p1) + " OR UPPER(" + columna + ") LIKE " + cast(p2) +
            " OR " + columna + " LIKE " + cast(p3) + ")";
    c.parametros = {{p1, db::Value(patron)},
                    {p2, db::Value(mayusculas(patron))},
                    {p3, db::Value(minusculas(patron))}};
    return c;
}

std::string anadirCondiciones(const std::vector<std::string>& cuerpo,
                              const std::vector<std::string>& condiciones) {
    std::string sql = unirLineas(cuerpo);
    if (condiciones.empty())
        return sql;
    std::string nuevas;
    for (const auto& c : condiciones)
        nuevas += (nuevas.empty() ? "" : " AND ") + c;
    // When there is no WHERE after FROM, one is appended. Otherwise everything after it is
    // wrapped, so "WHERE A.X = 1 OR A.Y = 2" becomes "WHERE (A.X = 1 OR A.Y = 2)" followed by the
    // new conditions.
    const std::size_t from = buscarPalabra(sql, "FROM");
    const std::size_t where = buscarPalabra(sql, "WHERE", from == std::string::npos ? 0 : from);
    if (where == std::string::npos)
        return sql + "\nWHERE " + nuevas;
    // The existing condition is kept whole, whatever ORs it holds.
    const std::string existente = recortar(std::string_view(sql).substr(where + 5));
    return sql.substr(0, where) + "WHERE (" + existente + ")\n  AND " + nuevas;
}

ConsultaLookup sentenciaLookup(const SqlLookup& s, const std::string& texto, bool conTexto,
                               const FiltroEmpresas& filtro) {
    ConsultaLookup c;
    std::vector<std::string> conds;
    // The lookup by code matches the code column by prefix. The grouping is appended, then the
    // query's ORDER BY or else the code column.
    if (conTexto && !s.codigoAgregado()) {
        auto cond = condicionLike(s.columnaCodigo, texto + "%", kParTexto);
        conds.push_back(cond.sql);
        c.parametros = std::move(cond.parametros);
    }
    anadirFiltro(s, filtro, conds, c.parametros);
    c.sql = anadirCondiciones(s.cuerpo, conds);
    if (!s.groupBy.empty())
        c.sql += "\n" + s.groupBy;
    c.sql += "\n" + (s.orderBy.empty() ? "ORDER BY " + s.columnaCodigo : s.orderBy);
    return c;
}

ConsultaLookup sentenciaScan(const SqlLookup& s, const PeticionScan& p) {
    ConsultaLookup c = cuerpoScan(s, p);
    std::string orden = p.orden;
    // Sort precedence: the user's sort, then the query's ORDER BY, then the code column for code
    // searches or the name column otherwise.
    if (orden.empty())
        orden = s.orderBy;
    if (orden.empty())
        orden = "ORDER BY " + (p.tipo == TipoBusqueda::Codigo ? s.columnaCodigo : s.columnaNombre);
    c.sql += "\n" + orden;
    return c;
}

ConsultaLookup sentenciaContador(const SqlLookup& s, const PeticionScan& p, unsigned columnas) {
    ConsultaLookup c = cuerpoScan(s, p);
    // Counting over the query itself counts what the list shows, DISTINCT
    // and GROUP BY included; the derived table names its columns.
    std::string nombres;
    // At least one name is written, so 0 columns still give KVC1; 3 give KVC1,KVC2,KVC3.
    for (unsigned i = 1; i <= std::max(columnas, 1u); ++i)
        nombres += (i > 1 ? "," : "") + std::string("KVC") + std::to_string(i);
    // The inner statement has no ORDER BY, because cuerpoScan leaves it out.
    c.sql = "SELECT COUNT(*) AS CONTADOR FROM (\n" + c.sql + "\n) KVSCAN (" + nombres + ")";
    return c;
}

}  // namespace ledra
