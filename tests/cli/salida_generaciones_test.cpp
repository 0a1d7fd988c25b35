// The listing formats and the generations of backups, on real files.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <fstream>
#include <sstream>

#include "admin/maintenance/ficheros_copia.h"
#include "cli/generaciones.h"
#include "cli/salida.h"
#include "test_env.h"

namespace fs = std::filesystem;
using namespace ledra;
using namespace ledra::cli;

namespace {

// Renders a Tabla through Escribir into a string, so each listing test can compare the exact bytes
// of the JSON, CSV or aligned-table output, and LeerFormato is checked against the only three
// names it accepts. The GeneracionesCopia fixture builds real backups with NuevaGeneracion, each
// with a checksum sidecar and a row sidecar. The tests then check how Generaciones,
// PodarGeneraciones and UltimaGeneracionBuena treat a base that has good generations, damaged ones
// and ones with no checksum.
std::string Escrita(const Tabla& t, Formato f) {
    std::ostringstream s;
    Escribir(t, f, s);
    return s.str();
}

// Texts that break a careless JSON or CSV writer.
const std::vector<std::string> kTextosDificiles{"Comercial Ibérica, S.L.",
                                                "dice \"hola\"",
                                                "barra \\ invertida",
                                                "dos\nlíneas",
                                                "tab\there",
                                                std::string("control\x01", 8),
                                                "",
                                                "Núñez;Peña"};

}  // namespace

// Each hard text is paired with its index and written out, then parsed back with Qt. The name
// field must come back byte for byte, including the embedded newline, tab, quote, backslash and
// the 0x01 control byte.
TEST(SalidaListados, JsonKeepsEveryTextExactly) {
    Tabla t{{"company", "name"}, {}};
    for (std::size_t i = 0; i < kTextosDificiles.size(); ++i)
        t.filas.push_back({std::to_string(i), kTextosDificiles[i]});
    const std::string json = Escrita(t, Formato::Json);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
    // The raw output is streamed on failure so the malformed JSON can be seen.
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json;
    const QJsonArray a = doc.array();
    // Equal counts show that no text, such as "dos\nlíneas", was split into extra rows or dropped.
    ASSERT_EQ(a.size(), static_cast<qsizetype>(kTextosDificiles.size()));
    for (qsizetype i = 0; i < a.size(); ++i)
        EXPECT_EQ(a[i].toObject()["name"].toString().toStdString(),
                  kTextosDificiles[static_cast<std::size_t>(i)]);
}

// With no rows, JSON must still be a valid empty array, and CSV and table must still print the
// header. CSV records end in CRLF, while table lines end in a bare LF.
TEST(SalidaListados, AnEmptyListingIsAnEmptyArrayAndAHeader) {
    Tabla t{{"a", "b"}, {}};
    EXPECT_EQ(Escrita(t, Formato::Json), "[]\n");
    EXPECT_EQ(Escrita(t, Formato::Csv), "a,b\r\n");
    EXPECT_EQ(Escrita(t, Formato::Tabla), "a  b\n");
}

TEST(SalidaListados, CsvQuotesOnlyWhatNeedsIt) {
    Tabla t{{"x"}, {}};
    for (const auto& s : {"llano", "con, coma", "con \"comillas\"", "dos\nlíneas"})
        t.filas.push_back({s});
    // Only "llano" stays unquoted. Comma, quote and newline force quoting, and inner quotes are
    // doubled. The newline inside the quoted field stays a bare \n, even though records end in
    // CRLF.
    EXPECT_EQ(Escrita(t, Formato::Csv),
              "x\r\nllano\r\n\"con, coma\"\r\n\"con \"\"comillas\"\"\"\r\n\"dos\nlíneas\"\r\n");
}

TEST(SalidaListados, TableColumnsAlignByCharactersNotBytes) {
    Tabla t{{"name", "year"}, {{"Núñez", "2024"}, {"Ruiz", "2023"}}};
    // "Núñez" is 5 characters but 7 bytes in UTF-8, so the first column is 5 wide plus a two-space
    // gap. "name" and "Ruiz" get 3 spaces and "Núñez" gets 2, and the last column carries no
    // trailing padding.
    EXPECT_EQ(Escrita(t, Formato::Tabla), "name   year\nNúñez  2024\nRuiz   2023\n");
}

TEST(SalidaListados, OnlyTheThreeFormatsAreAccepted) {
    EXPECT_EQ(LeerFormato("json"), Formato::Json);
    EXPECT_EQ(LeerFormato("csv"), Formato::Csv);
    EXPECT_EQ(LeerFormato("table"), Formato::Tabla);
    // Matching is exact: case ("JSON"), a trailing space and the empty text are all rejected.
    for (const char* mal : {"", "JSON", "xml", "json "})
        EXPECT_FALSE(LeerFormato(mal).has_value()) << mal;
}

class GeneracionesCopia : public ::testing::Test {
  protected:
    // A backup with a matching checksum sidecar, as a real backup has.
    fs::path Copia(const std::string& base, std::chrono::system_clock::time_point t,
                   const std::string& contenido) {
        const fs::path p = NuevaGeneracion(dir.path(), base, t);
        std::ofstream(p, std::ios::binary) << contenido;
        // The checksum is taken from the bytes just written, so any later change to the file makes
        // it stop matching.
        EscribirFicheroSeguro(FicheroSuma(p), TextoSuma(Sha256Fichero(p), p.filename().string()));
        // A row sidecar is written as well, so that pruning can be seen to remove it together with
        // its backup.
        EscribirFicheroSeguro(FicheroFilas(p), "T\t1\n");
        return p;
    }
    // The file is opened for in and out without truncation, so only the first byte becomes 'X'.
    // None of the contents used here starts with 'X', so the stored checksum no longer matches.
    static void Danar(const fs::path& p) {
        std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(0);
        f.put('X');
    }
    test::TempDir dir;
    // t0 is fixed once per test, and generations are offset from it so that their order is known.
    std::chrono::system_clock::time_point t0 = std::chrono::system_clock::now();
};

TEST_F(GeneracionesCopia, NamesAreUniqueAndSortOldestFirstAndOtherBasesAreApart) {
    const auto a = Copia("0001_2024", t0, "a");
    const auto b = Copia("0001_2024", t0, "b");  // same millisecond: the next one
    const auto c = Copia("0001_2024", t0 + std::chrono::hours(30), "c");
    Copia("0001_20245", t0, "otra");  // a base that begins the same
    Copia("0002_2024", t0, "otra");
    // A plain backup without a stamp and a name whose stamp does not parse sit in the same folder,
    // and the test expects both to be left out.
    std::ofstream(dir.path() / "0001_2024.gbk") << "la copia simple";
    std::ofstream(dir.path() / "0001_2024.notastamp-000-000.gbk") << "ajeno";
    EXPECT_NE(a, b);
    // a and b share t0, so their relative order comes from the unique names. c is 30 hours later
    // and comes last.
    EXPECT_EQ(Generaciones(dir.path(), "0001_2024"), (std::vector<fs::path>{a, b, c}));
}

TEST_F(GeneracionesCopia, PruningKeepsTheNewestGoodOnesAndNeverCountsADamagedOne) {
    const auto g1 = Copia("0001_2024", t0, "uno");
    const auto g2 = Copia("0001_2024", t0 + std::chrono::seconds(1), "dos");
    const auto g3 = Copia("0001_2024", t0 + std::chrono::seconds(2), "tres");
    const auto g4 = Copia("0001_2024", t0 + std::chrono::seconds(3), "cuatro");
    Danar(g3);
    fs::remove(FicheroSuma(g2));  // no checksum: not to be trusted either
    // With a keep count of 1, the newest good generation, g4, fills the only slot.
    const Poda p = PodarGeneraciones(dir.path(), "0001_2024", 1);
    // g4 is the one good generation kept; g1 is good and beyond it.
    EXPECT_EQ(p.borradas, std::vector<fs::path>{g1});
    // Damaged and checksum-less generations are reported newest first and are left on disk rather
    // than deleted.
    EXPECT_EQ(p.danadas, (std::vector<fs::path>{g3, g2}));
    EXPECT_FALSE(fs::exists(g1));
    EXPECT_FALSE(fs::exists(FicheroFilas(g1)));
    EXPECT_FALSE(fs::exists(FicheroSuma(g1)));
    EXPECT_TRUE(fs::exists(g2) && fs::exists(g3) && fs::exists(g4));
    EXPECT_EQ(UltimaGeneracionBuena(dir.path(), "0001_2024"), g4);
    Danar(g4);
    // After g4 is damaged, no good generation remains: g3 is damaged, g2 has no checksum and g1
    // was pruned. The result is an empty path.
    EXPECT_EQ(UltimaGeneracionBuena(dir.path(), "0001_2024"), fs::path());
}

TEST_F(GeneracionesCopia, WithTheNewestDamagedTheOlderGoodOnesStay) {
    const auto g1 = Copia("B", t0, "uno");
    const auto g2 = Copia("B", t0 + std::chrono::seconds(1), "dos");
    const auto g3 = Copia("B", t0 + std::chrono::seconds(2), "tres");
    Danar(g3);
    // With a keep count of 2, the damaged g3 takes no slot, so both g2 and g1 are kept and nothing
    // is deleted.
    const Poda p = PodarGeneraciones(dir.path(), "B", 2);
    EXPECT_TRUE(p.borradas.empty());
    EXPECT_EQ(p.danadas, std::vector<fs::path>{g3});
    EXPECT_TRUE(fs::exists(g1) && fs::exists(g2));
    EXPECT_EQ(UltimaGeneracionBuena(dir.path(), "B"), g2);
}
