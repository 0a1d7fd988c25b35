// The rules that keep outside text out of user statements, and the menu
// tree every access operation walks.
#include <gtest/gtest.h>

#include <set>

#include "admin/users/arbol_menu.h"
#include "admin/users/logins_servidor.h"

using namespace ledra;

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

TEST(ClaveLogin, QuotesAreDoubledAndBadPasswordsNamed) {
    EXPECT_EQ(LiteralClave("abc"), "'abc'");
    EXPECT_EQ(LiteralClave("a'b"), "'a''b'");
    EXPECT_EQ(LiteralClave("''"), "''''''");
    EXPECT_EQ(ErrorClave("secreta"), "");
    EXPECT_EQ(ErrorClave("añoñoñoño1"), "");  // ten characters, more bytes
    EXPECT_NE(ErrorClave(""), "");
    EXPECT_NE(ErrorClave("12345678901"), "");
    EXPECT_NE(ErrorClave("a\nb"), "");
}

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
    EXPECT_EQ(conHijos, (std::set<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 107, 118, 817}));
    auto utilidades = DescendientesMenu(80);
    EXPECT_EQ(utilidades.size(), 27u);
    EXPECT_EQ(utilidades.front(), 801);
    EXPECT_EQ(utilidades.back(), 827);
    EXPECT_EQ(DescendientesMenu(107),
              (std::vector<int>{108, 109, 110, 111, 112, 113, 114, 115, 116}));
    EXPECT_TRUE(DescendientesMenu(402).empty());
}
