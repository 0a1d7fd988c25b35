// ledra7-nueva-instalacion (scripts/nueva-instalacion.sh): builds the
// delivered databases of a new installation and never replaces one that
// exists.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "scripts.h"
#include "test_env.h"

namespace fs = std::filesystem;
using namespace ledra;

namespace {

const char* const kBases[] = {"AdministradorLedra7SQL.GDB", "PLANTILLALEDRA7SQL.FDB",
                              "PLANTILLALEDRA7SQL_2007.FDB"};

std::string Leer(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(NuevaInstalacion, BuildsTheDeliveredDatabasesAndLaterOnlyTheMissingOnes) {
    test::TempDir dir;
    const fs::path inst = dir.path() / "Ledra7";
    test::Salida s = test::runScript("nueva-instalacion.sh", "'" + inst.string() + "'");
    ASSERT_EQ(s.codigo, 0) << s.texto;
    for (const char* b : kBases) {
        const fs::path f = inst / "Administrador" / b;
        ASSERT_TRUE(fs::exists(f)) << f;
        // A Firebird database file: at least its header page.
        EXPECT_GE(fs::file_size(f), 4096u) << f;
    }
    EXPECT_TRUE(fs::is_directory(inst / "Datos"));
    // No temporary folder stays behind.
    for (const auto& e : fs::directory_iterator(inst))
        EXPECT_NE(e.path().filename().string().front(), '.') << e.path();

    // Whatever an existing file holds (here not even a database), it is kept;
    // a missing template is built again.
    const fs::path admin = inst / "Administrador" / kBases[0];
    std::ofstream(admin, std::ios::trunc) << "datos de la instalación";
    fs::remove(inst / "Administrador" / kBases[1]);
    s = test::runScript("nueva-instalacion.sh", "'" + inst.string() + "'");
    ASSERT_EQ(s.codigo, 0) << s.texto;
    EXPECT_EQ(Leer(admin), "datos de la instalación");
    EXPECT_NE(s.texto.find(std::string("ya existía ") + admin.string()), std::string::npos)
        << s.texto;
    EXPECT_GE(fs::file_size(inst / "Administrador" / kBases[1]), 4096u);

    // Complete: nothing is built at all.
    s = test::runScript("nueva-instalacion.sh", "'" + inst.string() + "'");
    ASSERT_EQ(s.codigo, 0) << s.texto;
    EXPECT_NE(s.texto.find("no se ha cambiado nada"), std::string::npos) << s.texto;
    EXPECT_EQ(Leer(admin), "datos de la instalación");
}

TEST(NuevaInstalacion, RefusesUnknownOptionsAndTwoFolders) {
    for (const char* args : {"--force /tmp/x", "/tmp/a /tmp/b"}) {
        SCOPED_TRACE(args);
        const test::Salida s = test::runScript("nueva-instalacion.sh", args);
        EXPECT_EQ(s.codigo, 2) << s.texto;
    }
}
