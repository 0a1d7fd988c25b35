/*
 * Checks the SQL text the lookup builds, without a database. SqlLookup::analizar reads a query
 * into its code and name columns, table, alias, DISTINCT and GROUP BY. sentenciaLookup,
 * sentenciaScan and sentenciaContador then turn that analysis and a request into a statement with
 * its parameter list. The remaining tests cover reading the column format, the window width,
 * options that exclude each other, and the LIKE matching of coincideLike.
 */
#include <gtest/gtest.h>

#include "components/lookup/formato_campos.h"
#include "components/lookup/propiedades_lookup.h"
#include "components/lookup/sql_lookup.h"
#include "components/lookup/texto_busqueda.h"

using namespace ledra;

namespace {

struct CasoAnalisis {
    std::vector<std::string> sql;
    std::string codigo, nombre, tabla, alias;
};

TEST(SqlLookup, FindsTheColumnsTableAndAliasOfTheQueryForms) {
    // The code column is the first one on the first line, and the name column the first one on the
    // second. In the first case the second line is the FROM, so the name also comes out as CODIGO.
    // AS aliases, FIRST and DISTINCT are dropped, while table prefixes and the aggregate call are
    // kept, and the alias falls back to the table name.
    const CasoAnalisis casos[] = {
        {{"SELECT CODIGO, NOMBRE, IDEMPRESAS", "FROM EMPRESAS", "ORDER BY CODIGO"},
         "CODIGO",
         "CODIGO",
         "EMPRESAS",
         "EMPRESAS"},
        {{"SELECT E.CODIGO,", "  E.NOMBRE, E.IDEMPRESAS, J.EJERCICIO", "FROM EMPRESAS E",
          "LEFT JOIN EJERCICIOS J ON J.IDEJERCICIOS = E.EJERCICIOACTIVO"},
         "E.CODIGO",
         "E.NOMBRE",
         "EMPRESAS",
         "E"},
        {{"select first 10 distinct NOMBRE_TDIA as N,", "CODIGO_TDIA AS C, IDTIPODIARIO_TDIA",
          "from TIPODIARIO T where T.TIPODIARIO_TDIA = 0"},
         "NOMBRE_TDIA",
         "CODIGO_TDIA",
         "TIPODIARIO",
         "T"},
        {{"SELECT MIN(CODIGO), NOMBRE", "NOMBRE FROM EMPRESAS WHERE 1=1", "GROUP BY NOMBRE"},
         "MIN(CODIGO)",
         "NOMBRE",
         "EMPRESAS",
         "EMPRESAS"},
    };
    for (const auto& c : casos) {
        const auto s = SqlLookup::analizar(c.sql);
        SCOPED_TRACE(c.sql[0]);
        EXPECT_EQ(s.columnaCodigo, c.codigo);
        EXPECT_EQ(s.columnaNombre, c.nombre);
        EXPECT_EQ(s.tabla, c.tabla);
        EXPECT_EQ(s.alias, c.alias);
    }
    const auto agregada = SqlLookup::analizar(casos[3].sql);
    EXPECT_TRUE(agregada.codigoAgregado());
    EXPECT_EQ(agregada.groupBy, "GROUP BY NOMBRE");
    EXPECT_TRUE(SqlLookup::analizar(casos[2].sql).distinct);
}

TEST(SqlLookup, SearchConditionKeepsAnExistingWhereWholeAndTheOrderByLast) {
    const auto s =
        SqlLookup::analizar({"SELECT CODIGO, NOMBRE", "FROM EMPRESAS",
                             "WHERE CODIGO = '0001' OR CODIGO = '0002'", "ORDER BY NOMBRE DESC"});
    // Three parameters come back; the first two are the text as written and upper-cased, each with
    // a percent sign added.
    const auto c = sentenciaLookup(s, "o'k%", true, {});
    // The ORs of the query stay together: the search condition cannot
    // widen the query's own filter.
    EXPECT_NE(c.sql.find("WHERE (CODIGO = '0001' OR CODIGO = '0002')\n  AND (CODIGO LIKE"),
              std::string::npos)
        << c.sql;
    // 20 is the length of "ORDER BY NOMBRE DESC".
    EXPECT_EQ(c.sql.substr(c.sql.size() - 20), "ORDER BY NOMBRE DESC");
    // The text is only a parameter value.
    EXPECT_EQ(c.sql.find("o'k"), std::string::npos);
    ASSERT_EQ(c.parametros.size(), 3u);
    EXPECT_EQ(c.parametros[0].second.asString(), "o'k%%");
    EXPECT_EQ(c.parametros[1].second.asString(), "O'K%%");

    // Without an ORDER BY the code orders; an aggregate code gets no
    // condition; the company filter names the table's alias.
    const auto g = SqlLookup::analizar(
        {"SELECT MAX(E.CODIGO), E.NOMBRE", "FROM EMPRESAS E", "GROUP BY E.NOMBRE"});
    // An aggregate code gets no LIKE. Filter type Empresa adds a condition on the alias's Empresa
    // column with the :KVEMPRESAS parameter, placed before the GROUP BY.
    const auto cg = sentenciaLookup(g, "1", true, {FiltroEmpresas::Tipo::Empresa, 7});
    EXPECT_EQ(cg.sql,
              "SELECT MAX(E.CODIGO), E.NOMBRE\nFROM EMPRESAS E\nWHERE E.Empresa = :KVEMPRESAS\n"
              "GROUP BY E.NOMBRE\nORDER BY MAX(E.CODIGO)");
}

TEST(SqlLookup, ScanQueryByKindWithDistinctOrderAndCount) {
    const auto s = SqlLookup::analizar({"SELECT CODIGO,", "NOMBRE, IDEMPRESAS", "FROM EMPRESAS"});
    PeticionScan p;
    p.texto = "ge";
    const struct {
        TipoBusqueda tipo;
        std::string columna, patron, orden;
    } casos[] = {
        {TipoBusqueda::Codigo, "(CODIGO LIKE", "ge%", "ORDER BY CODIGO"},
        {TipoBusqueda::Nombre, "(NOMBRE LIKE", "ge%", "ORDER BY NOMBRE"},
        {TipoBusqueda::Scan, "(NOMBRE LIKE", "%ge%", "ORDER BY NOMBRE"},
    };
    // By default the list is DISTINCT. Code and name search by prefix, Scan searches anywhere in
    // the name, and each orders by the column it searches.
    for (const auto& c : casos) {
        p.tipo = c.tipo;
        const auto q = sentenciaScan(s, p);
        SCOPED_TRACE(c.orden);
        EXPECT_EQ(q.sql.rfind("SELECT DISTINCT CODIGO,", 0), 0u) << q.sql;
        EXPECT_NE(q.sql.find(c.columna), std::string::npos) << q.sql;
        EXPECT_EQ(q.parametros[0].second.asString(), c.patron);
        EXPECT_EQ(q.sql.substr(q.sql.size() - c.orden.size()), c.orden);
    }
    // Asking for repeated rows drops DISTINCT, and an explicit order replaces the default at the
    // end; 15 is its length.
    p.incluirRepetidos = true;
    p.orden = "ORDER BY 2 DESC";
    const auto q = sentenciaScan(s, p);
    EXPECT_EQ(q.sql.find("DISTINCT"), std::string::npos);
    EXPECT_EQ(q.sql.substr(q.sql.size() - 15), "ORDER BY 2 DESC");
    // The count wraps the scan statement in a COUNT(*) subquery without its ORDER BY, and names
    // its three columns KVC1 to KVC3 after the 3 passed in.
    const auto n = sentenciaContador(s, p, 3);
    EXPECT_EQ(n.sql.rfind("SELECT COUNT(*) AS CONTADOR FROM (\nSELECT CODIGO,", 0), 0u);
    EXPECT_EQ(n.sql.find("ORDER BY"), std::string::npos);
    EXPECT_NE(n.sql.find(") KVSCAN (KVC1,KVC2,KVC3)"), std::string::npos);
}

TEST(SqlLookup, PurchaseAndArticleOptionsShapeTheScanQuery) {
    const auto s = SqlLookup::analizar(
        {"SELECT A.CODIGO,", "A.NOMBRE, A.REFERENCIAPROVEEDOR", "FROM ARTICULOS A"});
    PeticionScan p;
    p.esCompras = true;
    p.esArticulos = true;
    // A purchases query on articles, searched by code, also matches the supplier reference and
    // leaves out discontinued articles.
    auto q = sentenciaScan(s, p);
    EXPECT_NE(q.sql.find(" OR (A.REFERENCIAPROVEEDOR LIKE"), std::string::npos) << q.sql;
    EXPECT_NE(q.sql.find("AND A.DESCATALOGADO = 0"), std::string::npos);
    p.verDescatalogados = true;
    p.tipo = TipoBusqueda::Nombre;
    // With discontinued articles shown and a search by name, neither condition appears.
    q = sentenciaScan(s, p);
    EXPECT_EQ(q.sql.find("REFERENCIAPROVEEDOR LIKE"), std::string::npos);
    EXPECT_EQ(q.sql.find("DESCATALOGADO"), std::string::npos);
}

TEST(FormatoCampos, ColumnsAndWindowWidth) {
    const auto f = leerFormatoCampos({"CODIGO@4@Código", "NOMBRE@50@Nombre", ""});
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].columna(), (ColumnaRejilla{"CODIGO", 12, "Código", true}));
    // A width not above the title's length counts as the title plus 6.
    EXPECT_EQ(f[0].caracteres(), 12);
    EXPECT_EQ(f[1].caracteres(), 50);
    // Widths 12 and 50 add up to 62 characters, and 6 pixels each give 372, raised to 600.
    // Likewise, 100 and 80 give 1080, held to 1000, while 60 and 70 give 780, kept as is.
    EXPECT_EQ(anchoVentanaScan(f, false), 600);  // 62 * 6 = 372, at least 600
    EXPECT_EQ(anchoVentanaScan(f, true), 753);
    EXPECT_EQ(anchoVentanaScan(leerFormatoCampos({"A@100@a", "B@80@b"}), false), 1000);
    EXPECT_EQ(anchoVentanaScan(leerFormatoCampos({"A@60@a", "B@70@b"}), false), 780);
}

TEST(OpcionesBusqueda, PairsThatExcludeEachOtherLeaveNeither) {
    // The two company filters exclude each other, so both are dropped and Es_Compras stays.
    OpcionesBusqueda o{TOpciones::Filtrar_por_Empresa, TOpciones::Filtrar_por_Grupo_de_Empresas,
                       TOpciones::Es_Compras};
    EXPECT_FALSE(o.tiene(TOpciones::Filtrar_por_Empresa));
    EXPECT_FALSE(o.tiene(TOpciones::Filtrar_por_Grupo_de_Empresas));
    EXPECT_TRUE(o.tiene(TOpciones::Es_Compras));
    // asignar replaces the whole set, and the articles and clients tables exclude each other too,
    // which leaves it empty.
    o.asignar({TOpciones::Es_Tabla_Articulos, TOpciones::Es_Tabla_Clientes});
    EXPECT_TRUE(o.vacio());
    PropiedadesLookup p;
    p.Opciones.asignar({TOpciones::Filtrar_por_Grupo_de_Empresas});
    p.ValorGrupoEmpresas = 3;
    EXPECT_EQ(p.filtroEmpresas().tipo, FiltroEmpresas::Tipo::Grupo);
    EXPECT_EQ(p.filtroEmpresas().valor, 3);
}

TEST(TextoBusqueda, LikePatternsIgnoreCaseAndTrailingBlanks) {
    // The pattern must cover the whole value, ignoring case (accented letters too) and blanks at
    // the end of the value. "a_" is two characters, so "abc" fails, and "1500" has "00" where
    // "__15" needs "15".
    const struct {
        const char* valor;
        const char* patron;
        bool coincide;
    } casos[] = {
        {"General", "ge%", true},
        {"GENERAL", "%ner%", true},
        {"Ágil", "á%", true},
        {"0115", "__15%", true},
        {"1500", "__15%", false},
        {"0001  ", "0001", true},
        {"Castellana 10 oficina", "%castellana%10%ofic%", true},
        {"abc", "a_", false},
        {"", "%", true},
        {"a%b", "a%b", true},
    };
    for (const auto& c : casos)
        EXPECT_EQ(coincideLike(c.valor, c.patron), c.coincide) << c.valor << " / " << c.patron;
}

}  // namespace
