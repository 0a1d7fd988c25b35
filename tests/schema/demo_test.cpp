// The demo installation: a folder the administrator opens, never half made.
#include <gtest/gtest.h>

#include <filesystem>

#include "db_fixture.h"
#include "scripts.h"

using namespace ledra;
namespace fs = std::filesystem;

namespace {

TEST(Demo, BuildsACompleteInstallationAndRefusesToOverwriteIt) {
    test::TempDir base;
    std::string dir = (base.path() / "demo").string();
    // make-demo.sh receives the target folder as one single-quoted shell argument. It must create
    // the administrator database and both templates under Administrador.
    auto out = test::runScript("make-demo.sh", "'" + dir + "'");
    ASSERT_EQ(out.codigo, 0) << out.texto;
    for (const char* f :
         {"AdministradorLedra7SQL.GDB", "PLANTILLALEDRA7SQL.FDB", "PLANTILLALEDRA7SQL_2007.FDB"})
        EXPECT_TRUE(fs::exists(fs::path(dir) / "Administrador" / f)) << f;

    db::Database admin(dir + "/Administrador/AdministradorLedra7SQL.GDB", test::sysdbaParams());
    admin.open();
    db::Transaction tr(admin);
    db::Statement years(admin, tr,
                        "SELECT E.CODIGO, J.EJERCICIO, J.RUTA FROM EJERCICIOS J JOIN EMPRESAS E ON "
                        "E.IDEMPRESAS = J.ID_EMPRESAS ORDER BY 1, 2");
    years.openCursor();
    int n = 0;
    // Every year listed in the administrator database must point to an existing database whose
    // journal has lines and whose debits minus credits come within 0.005 of zero. At least five
    // years and three users are expected.
    while (years.fetch()) {
        ++n;
        std::string ruta = years.value(2u).asString();
        SCOPED_TRACE(ruta);
        ASSERT_TRUE(fs::exists(ruta));
        db::Database year(ruta, test::sysdbaParams());
        year.open();
        db::Transaction ytr(year);
        db::Statement q(
            year, ytr, "SELECT COUNT(*), SUM(IMPORTEDEBE_DIA) - SUM(IMPORTEHABER_DIA) FROM DIARIO");
        q.openCursor();
        ASSERT_TRUE(q.fetch());
        EXPECT_GT(q.value(0u).asInt(), 0);
        EXPECT_NEAR(q.value(1u).asDouble(), 0.0, 0.005);  // every entry balances
    }
    EXPECT_GE(n, 5);

    db::Statement users(admin, tr, "SELECT COUNT(*) FROM USUARIOS");
    users.openCursor();
    users.fetch();
    EXPECT_GE(users.value(0u).asInt(), 3);
    admin.close();

    // Without --force a second run must fail, name --force in its output and leave the existing
    // administrator database in place; with --force it must succeed.
    auto again = test::runScript("make-demo.sh", "'" + dir + "'");
    EXPECT_NE(again.codigo, 0);
    EXPECT_NE(again.texto.find("--force"), std::string::npos) << again.texto;
    EXPECT_TRUE(fs::exists(fs::path(dir) / "Administrador" / "AdministradorLedra7SQL.GDB"));

    auto forced = test::runScript("make-demo.sh", "--force '" + dir + "'");
    EXPECT_EQ(forced.codigo, 0) << forced.texto;
    // Nothing of the building is left beside the folder.
    int leftovers = 0;
    // Counts every entry in the base directory other than demo, so any file or folder left there
    // by either build fails the test.
    for (const auto& e : fs::directory_iterator(base.path()))
        leftovers += e.path().filename() != "demo";
    EXPECT_EQ(leftovers, 0);
}

}  // namespace
