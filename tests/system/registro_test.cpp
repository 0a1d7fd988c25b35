/*
 * Tests Registro, which keeps registry keys and values in a text file laid out as a regedit
 * export, and DocumentoRegistro, which parses such text. Values are written with
 * GuardarClaveRegistro and read with LeerClaveRegistroWindows. The cases cover round trips and
 * which file entries count as values. They also cover edits that leave every other line in place,
 * conversion to the asked type, and replacement through a symlink that keeps the mode. Write
 * failures, where the file path comes from, and UTF-16 or marked UTF-8 input close the set.
 */
#include "platform/system/registro.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <QString>

#include "platform/system/error_conversion.h"
#include "test_env.h"

namespace ledra {
namespace {

namespace fs = std::filesystem;

// Key under which most cases write; lookups without the leading backslash or with a hive prefix
// reach the same key.
constexpr const char* kClave = "\\Software\\Vantor\\Ledra7 SQL";

// Binary mode so CR LF and every other byte compare exactly against the expected text.
std::string Leer(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Overwrites the file with exactly the given bytes.
void Escribir(const fs::path& p, const std::string& texto) {
    std::ofstream(p, std::ios::binary) << texto;
}

// Member order matters: dir must exist before fichero is built from it, and fichero before
// registro. The etc subfolder does not exist yet, so a first write must create it.
class RegistroTest : public ::testing::Test {
  protected:
    test::TempDir dir;
    fs::path fichero = dir.path() / "etc" / "registry.ini";
    Registro registro{fichero};
};

TEST_F(RegistroTest, IntegersAndTextsRoundTripThroughANewFile) {
    // Backslashes, quotes and a newline must all survive the write and read back intact.
    const std::string raro = "C:\\Ledra7SQL\\ \"entre comillas\"\nsegunda línea";
    ASSERT_TRUE(registro.GuardarClaveRegistro(kClave, "Navegador", 1, TipoDatoRegistro::Entero));
    ASSERT_TRUE(registro.GuardarClaveRegistro(kClave, "Negativo", -1, TipoDatoRegistro::Entero));
    ASSERT_TRUE(registro.GuardarClaveRegistro(kClave, "Ruta", raro, TipoDatoRegistro::Cadena));

    EXPECT_EQ(registro.LeerClaveRegistroWindows(kClave, "Navegador"), ValorRegistro(1));
    EXPECT_EQ(registro.LeerClaveRegistroWindows(kClave, "Negativo"), ValorRegistro(-1));
    EXPECT_EQ(registro.LeerClaveRegistroWindows(kClave, "Ruta"), ValorRegistro(raro));
    // Key paths and names compare like the registry's.
    EXPECT_EQ(registro.LeerClaveRegistroWindows("software\\vantor\\LEDRA7 SQL\\", "navegador"),
              ValorRegistro(1));
    // A HKEY_LOCAL_MACHINE prefix names the same key.
    EXPECT_EQ(registro.LeerClaveRegistroWindows("HKEY_LOCAL_MACHINE\\Software\\Vantor\\Ledra7 SQL",
                                                "NAVEGADOR"),
              ValorRegistro(1));
    // -1 is stored as the 32-bit pattern ffffffff, the way regedit writes a dword.
    EXPECT_NE(Leer(fichero).find("\"Negativo\"=dword:ffffffff"), std::string::npos);
}

TEST_F(RegistroTest, OnlyIntegersAndTextsReadAsValues) {
    fs::create_directories(fichero.parent_path());
    // A value before any key belongs to no key, and DWORD is read in any case. hex, hex(7) and
    // hex(2) are neither integers nor texts. A bad dword, a nine-digit one and an unclosed string
    // are ignored. A repeated name keeps the last, and @ is the default value, read with an empty
    // name.
    Escribir(fichero,
             "Windows Registry Editor Version 5.00\r\n"
             "\"Suelto\"=\"fuera de toda clave\"\r\n"
             "\r\n"
             "[HKEY_LOCAL_MACHINE\\Software\\Vantor\\Ledra7 SQL]\r\n"
             "\"Texto\"=\"hola\"\r\n"
             "\"Entero\"=DWORD:0000001F\r\n"
             "\"Binario\"=hex:01,02,03\r\n"
             "\"Multi\"=hex(7):41,00,00,00,00,00\r\n"
             "\"Expandible\"=hex(2):25,00,00,00\r\n"
             "\"DwordMalo\"=dword:xyz\r\n"
             "\"DwordLargo\"=dword:123456789\r\n"
             "\"SinCerrar\"=\"abc\r\n"
             "\"Repetido\"=\"primero\"\r\n"
             "\"Repetido\"=\"segundo\"\r\n"
             "@=\"predeterminado\"\r\n");
    struct Caso {
        const char* clave;
        const char* nombre;
        ValorRegistro esperado;
    };
    const Caso casos[] = {
        {kClave, "Texto", std::string("hola")},
        {kClave, "Entero", 31},
        {kClave, "Repetido", std::string("segundo")},
        {kClave, "", std::string("predeterminado")},
        {kClave, "Binario", {}},
        {kClave, "Multi", {}},
        {kClave, "Expandible", {}},
        {kClave, "DwordMalo", {}},
        {kClave, "DwordLargo", {}},
        {kClave, "SinCerrar", {}},
        {kClave, "NoExiste", {}},
        {"\\Software\\Vantor\\Nexa7 SQL", "Texto", {}},
        {"", "Suelto", {}},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(registro.LeerClaveRegistroWindows(c.clave, c.nombre), c.esperado) << c.nombre;
    }
    // A file that does not exist reads as no value, not an error.
    EXPECT_EQ(Registro(dir.path() / "no-existe.ini").LeerClaveRegistroWindows(kClave, "Texto"),
              ValorRegistro());
}

TEST_F(RegistroTest, WritingKeepsEverythingElseInPlace) {
    fs::create_directories(fichero.parent_path());
    // Comment lines starting with ; or #, a binary value and another key's block must all survive
    // the edits unchanged.
    Escribir(fichero,
             "; Ajustes de la instalación\n"
             "[Software\\Vantor\\Ledra7 SQL]\n"
             "\"Navegador\"=dword:00000000\n"
             "# comentario dentro\n"
             "\"Datos\"=hex:00,01\n"
             "\n"
             "[Software\\Vantor\\Nexa7 SQL]\n"
             "\"BDAdministradorN7SQL\"=\"\\\\\\\\SRV\\\\C\\\\N7\\\\Admin.GDB\"\n");
    // NAVEGADOR matches the existing Navegador, whose line is rewritten in place with the spelling
    // already there. Nuevo goes after the last value of its key, before the blank line. The
    // unknown key is appended after a blank line.
    ASSERT_TRUE(registro.GuardarClaveRegistro(kClave, "NAVEGADOR", 1, TipoDatoRegistro::Entero));
    ASSERT_TRUE(
        registro.GuardarClaveRegistro(kClave, "Nuevo", std::string("x"), TipoDatoRegistro::Cadena));
    ASSERT_TRUE(registro.GuardarClaveRegistro("Software\\Otra", "V", 2, TipoDatoRegistro::Entero));
    EXPECT_EQ(Leer(fichero),
              "; Ajustes de la instalación\n"
              "[Software\\Vantor\\Ledra7 SQL]\n"
              "\"Navegador\"=dword:00000001\n"
              "# comentario dentro\n"
              "\"Datos\"=hex:00,01\n"
              "\"Nuevo\"=\"x\"\n"
              "\n"
              "[Software\\Vantor\\Nexa7 SQL]\n"
              "\"BDAdministradorN7SQL\"=\"\\\\\\\\SRV\\\\C\\\\N7\\\\Admin.GDB\"\n"
              "\n"
              "[Software\\Otra]\n"
              "\"V\"=dword:00000002\n");
    // Eight backslashes in the C++ text are four in the file and two in the value read, so reading
    // undoes the doubling.
    EXPECT_EQ(
        registro.LeerClaveRegistroWindows("\\Software\\Vantor\\Nexa7 SQL", "BDAdministradorN7SQL"),
        ValorRegistro(std::string("\\\\SRV\\C\\N7\\Admin.GDB")));
}

TEST_F(RegistroTest, ValuesAreConvertedToTheKindAskedFor) {
    // As an integer the text " 42 " is read with its spaces trimmed; as a text the number 7
    // becomes "7".
    ASSERT_TRUE(
        registro.GuardarClaveRegistro(kClave, "A", std::string(" 42 "), TipoDatoRegistro::Entero));
    ASSERT_TRUE(registro.GuardarClaveRegistro(kClave, "B", 7, TipoDatoRegistro::Cadena));
    EXPECT_EQ(registro.LeerClaveRegistroWindows(kClave, "A"), ValorRegistro(42));
    EXPECT_EQ(registro.LeerClaveRegistroWindows(kClave, "B"), ValorRegistro(std::string("7")));

    // Snapshot so the rejected and ignored writes below can be shown to leave the file untouched.
    const std::string antes = Leer(fichero);
    EXPECT_THROW(
        registro.GuardarClaveRegistro(kClave, "A", std::string("abc"), TipoDatoRegistro::Entero),
        ErrorConversion);
    // 4294967296 is 2^32, one past the largest dword, so it fails like non-numeric text.
    EXPECT_THROW(registro.GuardarClaveRegistro(kClave, "A", std::string("4294967296"),
                                               TipoDatoRegistro::Entero),
                 ErrorConversion);
    // An empty ValorRegistro cannot become a text.
    EXPECT_THROW(registro.GuardarClaveRegistro(kClave, "A", {}, TipoDatoRegistro::Cadena),
                 ErrorConversion);
    // Types other than integer and text report success but write nothing, as the comparison after
    // the loop shows.
    for (auto tipo : {TipoDatoRegistro::Binario, TipoDatoRegistro::CadenaExpandible,
                      TipoDatoRegistro::Desconocido}) {
        EXPECT_TRUE(registro.GuardarClaveRegistro(kClave, "C", 1, tipo));
    }
    EXPECT_EQ(Leer(fichero), antes);
}

TEST_F(RegistroTest, ReplacementKeepsPermissionsAndFollowsALink) {
    fs::create_directories(fichero.parent_path());
    // An empty target with mode 0600, reached below through a symlink.
    Escribir(fichero, "");
    ::chmod(fichero.c_str(), 0600);
    const fs::path enlace = dir.path() / "enlace.ini";
    fs::create_symlink(fichero, enlace);

    // Written through the link, then read through the real path by the fixture's registro.
    ASSERT_TRUE(Registro(enlace).GuardarClaveRegistro(kClave, "V", 5, TipoDatoRegistro::Entero));
    EXPECT_TRUE(fs::is_symlink(enlace));
    EXPECT_EQ(registro.LeerClaveRegistroWindows(kClave, "V"), ValorRegistro(5));
    struct stat st {};
    ASSERT_EQ(::stat(fichero.c_str(), &st), 0);
    // The replaced file keeps its 0600 mode.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(fichero.parent_path()), {}), 1);
}

TEST_F(RegistroTest, AFileThatCannotBeWrittenIsReported) {
    // A plain file where the folder should be makes creating the path fail, which comes back as ok
    // false with a message rather than a throw.
    Escribir(dir.path() / "carpeta", "un fichero, no una carpeta");
    Registro imposible(dir.path() / "carpeta" / "registry.ini");
    const Resultado r = imposible.GuardarClaveRegistro(kClave, "V", 1, TipoDatoRegistro::Entero);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
}

TEST(RegistroRuta, ComesFromTheEnvironmentElseTheMachineDefault) {
    // The previous value is saved and put back at the end; if it was unset, it stays unset.
    const char* previo = std::getenv(Registro::kVariableEntorno);
    const std::string guardado = previo ? previo : "";
    ::setenv(Registro::kVariableEntorno, "/srv/ajustes/registro.ini", 1);
    EXPECT_EQ(Registro().fichero(), fs::path("/srv/ajustes/registro.ini"));
    ::unsetenv(Registro::kVariableEntorno);
    // Without the variable, the path falls back to /etc/ledra7/registry.ini.
    EXPECT_EQ(Registro().fichero(), fs::path("/etc/ledra7/registry.ini"));
    if (previo) {
        ::setenv(Registro::kVariableEntorno, guardado.c_str(), 1);
    }
}

}  // namespace
}  // namespace ledra

namespace ledra {
namespace {

// An export as regedit writes it (UTF-16LE, byte-order mark, CR LF, the key
// under WOW6432Node) reads like the UTF-8 form; so does UTF-8 with a mark.
TEST(DocumentoRegistroExportacion, Utf16AndUtf8WithMarkReadLikeTheUtf8Form) {
    // Holds ñ and €, so both a Latin-1 and a non-Latin-1 character are checked.
    const std::u16string texto =
        u"Windows Registry Editor Version 5.00\r\n\r\n"
        u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Vantor\\Ledra7 SQL]\r\n"
        u"\"Ruta\"=\"C:\\\\Ledra7SQL\\\\Gestoría €\"\r\n"
        u"\"Navegador\"=dword:0000001f\r\n";
    // Little-endian UTF-16 after the FF FE mark: the low byte of each unit first, then the high
    // one.
    std::string utf16 = "\xFF\xFE";
    for (char16_t c : texto) {
        utf16 += static_cast<char>(c & 0xFF);
        utf16 += static_cast<char>(c >> 8);
    }
    // The UTF-8 variant: the EF BB BF mark followed by the same text converted through QString.
    const std::string utf8 = "\xEF\xBB\xBF" + QString::fromStdU16String(texto).toStdString();
    for (const std::string& bytes : {utf16, utf8}) {
        const auto doc = DocumentoRegistro::Analizar(bytes);
        const std::string clave = "SOFTWARE\\WOW6432Node\\Vantor\\Ledra7 SQL";
        // Both encodings read back as UTF-8 text, the key is given without the hive, and the name
        // matches case-insensitively.
        EXPECT_EQ(doc.Leer(clave, "ruta"), ValorRegistro(std::string("C:\\Ledra7SQL\\Gestoría €")));
        EXPECT_EQ(doc.Leer(clave, "Navegador"), ValorRegistro(31));
        const auto valores = doc.Valores();
        ASSERT_EQ(valores.size(), 2u);
        // Valores keeps the full key with its hive and the name as written, in file order.
        EXPECT_EQ(valores[0].clave, "HKEY_LOCAL_MACHINE\\" + clave);
        EXPECT_EQ(valores[0].nombre, "Ruta");
    }
    // A file without a mark is read byte for byte, as before.
    EXPECT_EQ(DocumentoRegistro::Analizar("[K]\n\"A\"=\"\xF1\"\n").Leer("K", "A"),
              ValorRegistro(std::string("\xF1")));
}

}  // namespace
}  // namespace ledra
