/*
 * Tests the file helpers: FileSizeByName, Alta and Baja. Alta creates a year's database by copying
 * a template from the program folder, and Baja moves a file to the desktop trash. Each test works
 * in its own temporary directory. The trash tests point XDG_DATA_HOME into it, so no real trash
 * folder is used.
 */
#include "admin/data/ficheros.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "admin/data/alta.h"
#include "test_env.h"

namespace ledra {
namespace {

namespace fs = std::filesystem;

void Escribir(const fs::path& p, const std::string& texto) {
    // The temporary stream is flushed and closed at the end of the statement.
    std::ofstream(p, std::ios::binary) << texto;
}

std::string Leer(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(FileSizeByName, SizeOfARegularFileElseMinusOne) {
    test::TempDir dir;
    Escribir(dir.path() / "f", std::string(12345, 'x'));
    Escribir(dir.path() / "vacio", "");
    EXPECT_EQ(FileSizeByName(dir.path() / "f"), 12345);
    EXPECT_EQ(FileSizeByName(dir.path() / "vacio"), 0);
    EXPECT_EQ(FileSizeByName(dir.path() / "no-existe"), -1);
    // A directory is not a regular file, so it reads as missing.
    EXPECT_EQ(FileSizeByName(dir.path()), -1);
}

// An installation: the program folder with both templates, and a current
// folder that may hold files of the same names.
class AltaTest : public ::testing::Test {
  protected:
    // Only the program folder gets templates; the current folder starts empty and the data folder
    // holds no database yet.
    void SetUp() override {
        fs::create_directories(programa);
        fs::create_directories(actual);
        fs::create_directories(datos);
        Escribir(programa / "PLANTILLALEDRA7SQL.FDB", "plantilla 2008");
        Escribir(programa / "PLANTILLALEDRA7SQL_2007.FDB", "plantilla 2007");
    }

    test::TempDir dir;
    fs::path programa = dir.path() / "programa";
    fs::path actual = dir.path() / "actual";
    fs::path datos = dir.path() / "datos";
    fs::path ruta = datos / "EMPRESA1_2024.FDB";
};

TEST_F(AltaTest, From2008OnTheProgramsTemplateIsCopied) {
    // An existing file at the target is overwritten by the copy.
    Escribir(ruta, "una base anterior");
    // The year is compared as text, so "9" counts as later than "2008".
    for (const char* ejercicio : {"2008", "2024", "9"}) {  // text comparison: "9" > "2008"
        ASSERT_TRUE(Alta(ejercicio, ruta, programa, actual)) << ejercicio;
        EXPECT_EQ(Leer(ruta), "plantilla 2008") << ejercicio;
    }
    // Counts the data folder's entries, so no temporary or backup file may stay beside the copy.
    EXPECT_EQ(std::distance(fs::directory_iterator(datos), {}), 1);  // nothing else left
}

TEST_F(AltaTest, Before2008ItNeedsThe2007TemplateInTheCurrentFolder) {
    // With no 2007 template in the current folder the call fails, names the missing file and
    // creates nothing.
    const Resultado sin = Alta("2007", ruta, programa, actual);
    EXPECT_FALSE(sin.ok);
    EXPECT_NE(sin.error.find("PLANTILLALEDRA7SQL_2007.FDB"), std::string::npos);
    EXPECT_FALSE(fs::exists(ruta));

    // The name here differs only in case, and it is still accepted. The content copied comes from
    // the program folder, so the current folder's file only has to exist.
    Escribir(actual / "plantillaledra7sql_2007.fdb", "copia local");
    ASSERT_TRUE(Alta("2007", ruta, programa, actual));
    EXPECT_EQ(Leer(ruta), "plantilla 2007");  // taken from the program folder
}

TEST_F(AltaTest, AFailedCopyIsReportedAndLeavesNoFile) {
    fs::remove(programa / "PLANTILLALEDRA7SQL.FDB");
    const Resultado sinPlantilla = Alta("2024", ruta, programa, actual);
    EXPECT_FALSE(sinPlantilla.ok);
    EXPECT_FALSE(fs::exists(ruta));

    // A template whose name differs only in case is still found in the program folder.
    Escribir(programa / "PlantillaLedra7SQL.fdb", "movida desde Windows");
    const fs::path sinCarpeta = dir.path() / "no-existe" / "E.FDB";
    // A missing target folder makes the copy fail rather than being created.
    EXPECT_FALSE(Alta("2024", sinCarpeta, programa, actual).ok);
    ASSERT_TRUE(Alta("2024", ruta, programa, actual));
    EXPECT_EQ(Leer(ruta), "movida desde Windows");
}

// Points the desktop trash at a folder of the test while it lives.
class PapeleraDePrueba {
  public:
    explicit PapeleraDePrueba(const fs::path& datos) {
        // Only a variable that was set is remembered, so the destructor can tell restoring apart
        // from unsetting.
        if (const char* v = std::getenv("XDG_DATA_HOME")) {
            previo_ = v;
        }
        ::setenv("XDG_DATA_HOME", datos.c_str(), 1);
    }
    ~PapeleraDePrueba() {
        if (previo_) {
            ::setenv("XDG_DATA_HOME", previo_->c_str(), 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
    }
    PapeleraDePrueba(const PapeleraDePrueba&) = delete;
    PapeleraDePrueba& operator=(const PapeleraDePrueba&) = delete;

  private:
    std::optional<std::string> previo_;
};

TEST(Baja, MovesTheFileToTheTrash) {
    test::TempDir dir;
    const fs::path datos = dir.path() / "share";  // missing: Baja creates it
    PapeleraDePrueba papelera(datos);
    const fs::path fichero = dir.path() / "EMPRESA1_2023.FDB";
    Escribir(fichero, "datos del ejercicio");

    const ResultadoBaja r = Baja(fichero);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_FALSE(fs::exists(fichero));
    // The moved file lands in a "files" folder, with its .trashinfo record in the sibling "info"
    // folder.
    EXPECT_EQ(r.enPapelera.parent_path().filename(), "files");
    EXPECT_EQ(Leer(r.enPapelera), "datos del ejercicio");
    const fs::path info = r.enPapelera.parent_path().parent_path() / "info" /
                          (r.enPapelera.filename().string() + ".trashinfo");
    EXPECT_TRUE(fs::exists(info));
    // When the file went to another volume's trash, outside the redirected folder, the test
    // removes what it left there.
    if (!r.enPapelera.string().starts_with(datos.string())) {  // another volume's trash
        fs::remove(r.enPapelera);
        fs::remove(info);
    }

    const ResultadoBaja otra = Baja(fichero);  // already gone: nothing to do
    EXPECT_TRUE(otra.ok);
    // A missing file is a success with no trash path.
    EXPECT_TRUE(otra.enPapelera.empty());
}

TEST(Baja, WithoutAUsableTrashTheFileStays) {
    test::TempDir dir;
    // A plain file where a folder is needed makes the trash impossible to create.
    Escribir(dir.path() / "no-es-carpeta", "");
    PapeleraDePrueba papelera(dir.path() / "no-es-carpeta" / "share");
    const fs::path fichero = dir.path() / "EMPRESA1_2023.FDB";
    Escribir(fichero, "datos");

    const ResultadoBaja r = Baja(fichero);
    EXPECT_FALSE(r.ok);
    // The failure message names the file, and the file keeps its content in place.
    EXPECT_NE(r.error.find("EMPRESA1_2023.FDB"), std::string::npos);
    EXPECT_EQ(Leer(fichero), "datos");
}

}  // namespace
}  // namespace ledra
