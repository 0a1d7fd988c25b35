// The rules that keep outside text out of user statements, and the menu
// tree every access operation walks.
#include <gtest/gtest.h>

#include <set>

#include "admin/users/arbol_menu.h"
#include "admin/users/logins_servidor.h"

using namespace ledra;

// A login name is 1 to 31 characters, starts with a letter and then takes letters, digits, _ and
// $. 32 characters, a leading digit or underscore, blanks, semicolons, quotes, accented letters
// and line breaks all fail.
TEST(NombreLogin, OnlyPlainNamesPass) {
    struct Caso {
        std::string nombre;
        bool valido;
    };
    for (const Caso& c : std::vector<Caso>{{"ANA", true},
                                           {"ana_2$", true},
                                           {"A", true},
                                           {std::string(31, 'B'), true},
                                           {std::string(32, 'B'), false},
                                           {"", false},
                                           {"1ANA", false},
                                           {"_ANA", false},
                                           {"ANA PEREZ", false},
                                           {"ANA;DROP", false},
                                           {"ANA'--", false},
                                           {"\"ANA\"", false},
                                           {"MUÑOZ", false},
                                           {"ANA\n", false}})
        EXPECT_EQ(EsNombreLogin(c.nombre), c.valido) << c.nombre;
}

// LiteralClave wraps the password in single quotes and doubles each quote inside, so "''" becomes
// six quotes. ErrorClave returns an empty string for an acceptable password. The ten-character
// limit counts characters, not bytes, and an empty password, 11 characters or a line break is
// refused.
TEST(ClaveLogin, QuotesAreDoubledAndBadPasswordsNamed) {
    EXPECT_EQ(LiteralClave("abc"), "'abc'");
    EXPECT_EQ(LiteralClave("a'b"), "'a''b'");
    EXPECT_EQ(LiteralClave("''"), "''''''");
    EXPECT_EQ(ErrorClave("secreta"), "");
    EXPECT_EQ(ErrorClave("añoñoñoño1"), "");  // ten characters, more bytes
    EXPECT_NE(ErrorClave(""), "");
    EXPECT_NE(ErrorClave("12345678901"), "");
    EXPECT_NE(ErrorClave("a\nb"), "");
    // Blanks at the ends are part of a password; a character ISO8859_1
    // has not cannot be stored with it.
    EXPECT_EQ(ErrorClave(" ab c "), "");
    EXPECT_EQ(ErrorClave("ñandú"), "");
    // Each of these byte strings must be refused.
    for (const char* mala : {"5€", "\xE9t\xE9", "a\xC3", "x\xF0\x9F\x98\x80"})
        EXPECT_NE(ErrorClave(mala), "") << mala;
}

// What an error of a user statement may show: neither the statement nor the
// password, alone or as its literal.
TEST(ClaveLogin, ErrorsNeverRepeatThePassword) {
    // The quote and the blank make the raw password differ from its literal, where the quote is
    // doubled, so both forms are checked.
    const std::string clave = "se'cr eto";
    const std::string sql = "CREATE OR ALTER USER ANA PASSWORD " + LiteralClave(clave);
    for (const std::string& texto : {"fallo en: " + sql, "token unknown " + LiteralClave(clave),
                                     "la clave " + clave + " no"}) {
        // Each text holds the statement, the literal or the raw password, and none may remain
        // after SinClave.
        const std::string limpio = SinClave(texto, sql, clave);
        EXPECT_EQ(limpio.find(clave), std::string::npos) << limpio;
        EXPECT_EQ(limpio.find("se''cr"), std::string::npos) << limpio;
        EXPECT_EQ(limpio.find("PASSWORD"), std::string::npos) << limpio;
    }
    // A message holding none of them comes back unchanged.
    EXPECT_EQ(SinClave("unsuccessful metadata update", sql, clave), "unsuccessful metadata update");
}

// The fixed tree has 109 nodes with unique ids, 9 of them at level 0, running from 10 to 904.
TEST(ArbolMenu, HoldsTheFixedTreeInOrder) {
    auto arbol = ArbolMenu();
    ASSERT_EQ(arbol.size(), 109u);
    std::set<int> ids;
    int grupos = 0;
    for (const auto& n : arbol) {
        EXPECT_TRUE(ids.insert(n.id).second) << n.id;
        grupos += n.nivel == 0;
    }
    EXPECT_EQ(grupos, 9);
    EXPECT_EQ(arbol.front().id, 10);
    EXPECT_EQ(arbol.back().id, 904);
    // Parents with children are exactly these.
    std::set<int> conHijos;
    for (const auto& n : arbol)
        if (!DescendientesMenu(n.id).empty())
            conHijos.insert(n.id);
    // Exactly 12 nodes have descendants: the nine groups plus 107, 118 and 817.
    EXPECT_EQ(conHijos, (std::set<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 107, 118, 817}));
    // DescendientesMenu returns every node below, in order, not just the direct children: group 80
    // has the 27 items 801 to 827.
    auto utilidades = DescendientesMenu(80);
    EXPECT_EQ(utilidades.size(), 27u);
    EXPECT_EQ(utilidades.front(), 801);
    EXPECT_EQ(utilidades.back(), 827);
    EXPECT_EQ(DescendientesMenu(107),
              (std::vector<int>{108, 109, 110, 111, 112, 113, 114, 115, 116}));
    EXPECT_TRUE(DescendientesMenu(402).empty());
}
