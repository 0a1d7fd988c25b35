// The reader of tab-separated exports on small files written here.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/readers/text_exports/text_export_reader.h"
#include "platform/readers/text_exports/windows1252.h"
#include "test_env.h"

using namespace ledra::readers;
using namespace std::string_literals;

namespace {

// Binary mode keeps CR and LF exactly as given. The default name means each call overwrites the
// same file.
std::string escribir(ledra::test::TempDir& dir, const std::string& bytes,
                     const std::string& nombre = "X.TXT") {
    std::string ruta = dir.file(nombre);
    std::ofstream(ruta, std::ios::binary) << bytes;
    return ruta;
}

// One TextRecord is reused by next and copied into the vector after each read.
std::vector<TextRecord> leer(const std::string& ruta, TextExportReader::Options o = {}) {
    TextExportReader r(ruta, o);
    std::vector<TextRecord> v;
    TextRecord rec;
    while (r.next(rec))
        v.push_back(rec);
    return v;
}

// Keeps only the fields, so whole files can be compared with a single expectation.
std::vector<std::vector<std::string>> campos(const std::vector<TextRecord>& v) {
    std::vector<std::vector<std::string>> c;
    for (const auto& r : v)
        c.push_back(r.fields);
    return c;
}

}  // namespace

TEST(TextExportReader, EveryLineEndKindGivesTheSameRecordsAndLines) {
    ledra::test::TempDir dir;
    const std::vector<std::vector<std::string>> esperados = {
        {"430000001", "CLIENTE UNO"}, {"430000002", "CLIENTE DOS"}, {"570", "CAJA"}};
    // With "\n\r" the doubled end is "\n\r\n\r", whose middle also reads as CR LF. The expected
    // line numbers hold only if the ends pair as the first one began.
    for (std::string fin : {"\r\n", "\n", "\r", "\n\r"}) {
        SCOPED_TRACE(fin == "\r\n" ? "CR LF" : fin == "\n" ? "LF" : fin == "\r" ? "CR" : "LF CR");
        // An empty line between the second and the third record.
        std::string bytes = "430000001\tCLIENTE UNO" + fin + "430000002\tCLIENTE DOS" + fin + fin +
                            "570\tCAJA" + fin;
        auto v = leer(escribir(dir, bytes));
        EXPECT_EQ(campos(v), esperados);
        ASSERT_EQ(v.size(), 3u);
        EXPECT_EQ(v[0].line, 1u);
        EXPECT_EQ(v[1].line, 2u);
        EXPECT_EQ(v[2].line, 4u);
    }
}

TEST(TextExportReader, RecordsAndLineEndPairsSpanningBlocksAreReadWhole) {
    ledra::test::TempDir dir;
    std::string largo(3000, 'x');
    std::string bytes = "A\t" + largo + "\r\nB\tdos\r\nC\ttres\r\n";
    std::vector<std::vector<std::string>> esperados = {{"A", largo}, {"B", "dos"}, {"C", "tres"}};
    // Every block size from 1 byte cuts the records and the CR LF pairs at
    // every place once.
    for (std::size_t bloque : {1u, 2u, 3u, 7u, 1024u, 1u << 16}) {
        SCOPED_TRACE(bloque);
        // The options are block size and line limit; 64 KiB leaves the long line under the limit.
        auto v = leer(escribir(dir, bytes), {bloque, 64 * 1024});
        EXPECT_EQ(campos(v), esperados);
        ASSERT_EQ(v.size(), 3u);
        EXPECT_EQ(v[2].line, 3u);
    }
}

TEST(TextExportReader, FieldsLoseTrailingBlanksOnlyAndEmptyFieldsStay) {
    ledra::test::TempDir dir;
    auto v = leer(escribir(dir, "  dos  \t\t   \tfin\t\r\n   \t \r\nA\r\n"));
    // A TAB at the very end adds no field; a line of blanks and TABs is an
    // empty line.
    ASSERT_EQ(v.size(), 2u);
    // Only trailing blanks go, so leading ones stay, while text keeps the raw line without its
    // end.
    EXPECT_EQ(v[0].fields, (std::vector<std::string>{"  dos", "", "", "fin"}));
    EXPECT_EQ(v[0].text, "  dos  \t\t   \tfin\t");
    EXPECT_EQ(v[1].fields, std::vector<std::string>{"A"});
    EXPECT_EQ(v[1].line, 3u);
}

TEST(TextExportReader, TextAfterTheLastLineEndIsNotARecord) {
    ledra::test::TempDir dir;
    TextExportReader r(escribir(dir, "1\tuno\r\n2\tdos"));
    TextRecord rec;
    ASSERT_TRUE(r.next(rec));
    EXPECT_FALSE(r.next(rec));
    // The unterminated "2\tdos" is 5 bytes, reported by trailingBytes. The failed next still sets
    // line to 2.
    EXPECT_EQ(r.trailingBytes(), 5u);
    EXPECT_EQ(rec.line, 2u);
}

TEST(TextExportReader, BytesAbove127ArriveAsTheirWindows1252Characters) {
    ledra::test::TempDir dir;
    // ñ, º, € and the predecessor's ¥.
    auto v = leer(escribir(dir,
                           "Espa\xF1"
                           "a\tN\xBA 3\t\x80 100\tCA\xA5"
                           "ADA\r\n"));
    ASSERT_EQ(v.size(), 1u);
    // The expected strings are UTF-8, so each single byte above 127 becomes its UTF-8 sequence.
    EXPECT_EQ(v[0].fields, (std::vector<std::string>{"España", "Nº 3", "€ 100", "CA¥ADA"}));
}

TEST(TextExportReader, AFileSavedAsUtf8IsReadAsUtf8) {
    ledra::test::TempDir dir;
    struct Caso {
        std::string bytes;
        bool utf8;
    };
    // With and without the byte order mark; CR LF and LF.
    for (const Caso& c : {Caso{"\xEF\xBB\xBF"
                               "1\tTesorería\r\n2\tNómina\r\n3\tNúñez\r\n",
                               true},
                          Caso{"1\tTesorería\n2\tNómina\n3\tNúñez\n", true},
                          // Windows-1252 with the same words.
                          Caso{"1\tTesorer\xED"
                               "a\r\n2\tN\xF3mina\r\n3\tN\xFA\xF1"
                               "ez\r\n",
                               false}}) {
        // The encoding is settled when the reader is constructed, before any next call.
        TextExportReader r(escribir(dir, c.bytes));
        EXPECT_EQ(r.utf8(), c.utf8);
        std::vector<TextRecord> v;
        TextRecord rec;
        while (r.next(rec))
            v.push_back(rec);
        EXPECT_EQ(campos(v), (std::vector<std::vector<std::string>>{
                                 {"1", "Tesorería"}, {"2", "Nómina"}, {"3", "Núñez"}}));
    }
    // A character that Windows-1252 lacks rejects its line, naming it; a
    // NUL byte too.
    auto v = leer(escribir(dir, "1\tNúñez\r\n2\tida → vuelta\r\n3\tcon\0nulo\r\n4\tbien\r\n"s));
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].fields, (std::vector<std::string>{"1", "Núñez"}));
    EXPECT_EQ(v[1].line, 2u);
    EXPECT_TRUE(v[1].fields.empty());
    EXPECT_NE(v[1].error.find("«→», U+2192"), std::string::npos) << v[1].error;
    EXPECT_NE(v[2].error.find("byte 0"), std::string::npos) << v[2].error;
    EXPECT_EQ(v[3].fields, (std::vector<std::string>{"4", "bien"}));
    // UTF-8 on one line and a Windows-1252 byte on another: refused when
    // opened, naming the file and the line.
    const std::string mezcla = escribir(dir, "1\tNúñez\r\n2\tN\xBA 3\r\n", "MEZCLA.TXT");
    try {
        // Mixed encodings make the constructor throw a runtime_error, whose Spanish text names the
        // file and the line.
        TextExportReader r(mezcla);
        ADD_FAILURE() << "mixed file read";
    } catch (const std::runtime_error& e) {
        const std::string m = e.what();
        EXPECT_NE(m.find("MEZCLA.TXT"), std::string::npos) << m;
        EXPECT_NE(m.find("línea 2"), std::string::npos) << m;
        EXPECT_NE(m.find("UTF-8"), std::string::npos) << m;
    }
}

TEST(TextExportReader, AByteWithoutCharacterRejectsItsLineAndNamesIt) {
    ledra::test::TempDir dir;
    // Counting from 1 and including the TAB, the byte 0x81 in "2\tma\x81l" is character 5. That
    // position and its decimal value, 129, are both reported.
    auto v = leer(escribir(dir, "1\tbien\r\n2\tma\x81l\r\n3\tbien\r\n4\tcon\0nulo\r\n"s));
    ASSERT_EQ(v.size(), 4u);
    EXPECT_TRUE(v[0].error.empty());
    EXPECT_EQ(v[1].line, 2u);
    EXPECT_TRUE(v[1].fields.empty());
    EXPECT_NE(v[1].error.find("byte 129"), std::string::npos) << v[1].error;
    EXPECT_NE(v[1].error.find("carácter 5"), std::string::npos) << v[1].error;
    EXPECT_EQ(v[2].fields, (std::vector<std::string>{"3", "bien"}));
    EXPECT_NE(v[3].error.find("byte 0"), std::string::npos) << v[3].error;
    // Conversion on its own throws on a byte that has no character, here 0x8D.
    EXPECT_THROW(fromWindows1252("a\x8D"), std::runtime_error);
}

TEST(TextExportReader, ALineLongerThanTheLimitIsRejectedWithoutKeepingIt) {
    ledra::test::TempDir dir;
    // Five megabytes without a line end, then good lines.
    std::string bytes(5 * 1024 * 1024, 'a');
    bytes += "\r\nB\tbien\r\n";
    // The options are a 4096-byte block and a 1000-byte line limit.
    TextExportReader r(escribir(dir, bytes), {4096, 1000});
    TextRecord rec;
    ASSERT_TRUE(r.next(rec));
    EXPECT_EQ(rec.line, 1u);
    EXPECT_NE(rec.error.find("1000"), std::string::npos);
    // The long line's text stays within one block's capacity, so the 5 MiB are never held. Reading
    // then resumes at the next line end.
    EXPECT_LE(rec.text.capacity(), 4096u);
    ASSERT_TRUE(r.next(rec));
    EXPECT_EQ(rec.fields, (std::vector<std::string>{"B", "bien"}));
    EXPECT_FALSE(r.next(rec));
}

TEST(TextExportReader, AMissingFileIsAnErrorNamingIt) {
    try {
        // A file that cannot be opened throws from the constructor, and the message names the
        // path.
        TextExportReader r("/no/existe/XDIARIO.TXT");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("XDIARIO.TXT"), std::string::npos);
    }
}
