/*
 * Tests the dBASE reader DbfTable against files that the dbf_prueba helper writes from a Tabla
 * description: fields, plus records that each carry a deleted flag and their field texts. Each
 * test writes its bytes into its own temporary directory, opens a DbfTable on the path, moves
 * through live records with next(), and reads fields by index through value() or through the typed
 * reads text(), number(), date() and logical(). A field can be read only after next() has returned
 * true, and rewind() starts the table over. Broken headers must throw DbfError on opening, and bad
 * values must throw it when read, with a message that names the file, field or record.
 */
#include "platform/readers/dbase/dbase_table.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <filesystem>

#include "tests/readers/dbf_escritor.h"

using namespace ledra::readers;
using dbf_prueba::Campo;
using dbf_prueba::Tabla;

namespace {

// Gives each test a scratch directory that is created before the test and removed with everything
// in it afterwards, so no file outlives its test.
class DbfTableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep two runs of this binary, and two tests within one
        // run, from writing into the same directory.
        dir_ = std::filesystem::temp_directory_path() /
               ("ledra_dbf_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // Writes raw bytes under the test's directory and returns the path. Tests that reuse a name,
    // such as cp.dbf or roto.dbf, overwrite the file on each round.
    std::filesystem::path escribir(const std::string& nombre, const std::string& bytes) {
        const auto p = dir_ / nombre;
        dbf_prueba::escribir(p, bytes);
        return p;
    }
    std::filesystem::path dir_;
};

// A journal-like table: text, numbers with and without decimals, a date
// (one empty), a logical; the second and fourth records are deleted.
Tabla diario() {
    Tabla t;
    t.campos = {{"ASIEN", 'N', 6},
                {"FECHA", 'D', 8},
                {"SUBCTA", 'C', 12},
                {"EURODEBE", 'N', 16, 2},
                {"NOCONV", 'L', 1}};
    // The first flag marks the record deleted. Record 3 has a blank date, and record 5 has an
    // empty number and a '?' logical; all three must read as monostate.
    t.registros = {
        {false,
         {dbf_prueba::numero("1", 6), "20260131", "4300001", dbf_prueba::numero("121.50", 16),
          "F"}},
        {true,
         {dbf_prueba::numero("2", 6), "20260201", "BORRADO", dbf_prueba::numero("9.99", 16), "T"}},
        {false,
         {dbf_prueba::numero("3", 6), "        ", "5720001", dbf_prueba::numero("-0.01", 16), "T"}},
        {true, {dbf_prueba::numero("4", 6), "20260202", "BORRADO", "", "?"}},
        {false, {dbf_prueba::numero("5", 6), "20261231", "", "", "?"}},
    };
    return t;
}

TEST_F(DbfTableTest, ReadsLiveRecordsInFileOrderWithTheirTypes) {
    // recordCount() counts the deleted records too, which is why it gives 5 while next() yields
    // only three records.
    DbfTable t(escribir("diario.dbf", dbf_prueba::bytes(diario())));
    EXPECT_EQ(t.kind(), DbfKind::DBase3);
    EXPECT_EQ(t.recordCount(), 5u);
    // Field lookup ignores case ("asien" and "Fecha" are found) and gives -1 for a name that is
    // not in the table.
    const int asien = t.fieldIndex("asien"), fecha = t.fieldIndex("Fecha"),
              cta = t.fieldIndex("SUBCTA"), debe = t.fieldIndex("EURODEBE"),
              noconv = t.fieldIndex("NOCONV");
    EXPECT_EQ(t.fieldIndex("NOEXISTE"), -1);

    ASSERT_TRUE(t.next());
    // recordNumber() is the 1-based position in the file, so skipping the deleted records 2 and 4
    // gives the sequence 1, 3, 5.
    EXPECT_EQ(t.recordNumber(), 1u);
    EXPECT_EQ(std::get<std::int64_t>(t.value(asien)), 1);
    EXPECT_EQ(std::get<DbfDate>(t.value(fecha)), (DbfDate{2026, 1, 31}));
    EXPECT_EQ(std::get<std::string>(t.value(cta)), "4300001");
    EXPECT_DOUBLE_EQ(std::get<double>(t.value(debe)), 121.50);
    EXPECT_FALSE(std::get<bool>(t.value(noconv)));

    ASSERT_TRUE(t.next());
    EXPECT_EQ(t.recordNumber(), 3u);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(t.value(fecha)));
    EXPECT_DOUBLE_EQ(dbfNumber(t.value(debe)), -0.01);
    EXPECT_TRUE(std::get<bool>(t.value(noconv)));

    ASSERT_TRUE(t.next());
    EXPECT_EQ(t.recordNumber(), 5u);
    EXPECT_EQ(std::get<std::string>(t.value(cta)), "");
    EXPECT_TRUE(std::holds_alternative<std::monostate>(t.value(debe)));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(t.value(noconv)));
    // The second call checks that next() keeps returning false at the end and does not wrap or
    // throw.
    EXPECT_FALSE(t.next());
    EXPECT_FALSE(t.next());

    t.rewind();
    ASSERT_TRUE(t.next());
    EXPECT_EQ(t.recordNumber(), 1u);
}

TEST_F(DbfTableTest, ManyRecordsCrossTheReadAheadBuffer) {
    Tabla t;
    t.campos = {{"N", 'N', 10}, {"RELLENO", 'C', 200}};
    // Each seventh record is deleted. Each record is 211 bytes (1 mark, 10 and 200), so 5000 of
    // them make about a megabyte for the reader to cross.
    for (int i = 1; i <= 5000; ++i)
        t.registros.push_back({i % 7 == 0, {dbf_prueba::numero(std::to_string(i), 10), "x"}});
    DbfTable tabla(escribir("grande.dbf", dbf_prueba::bytes(t)));
    std::int64_t esperado = 0, leidos = 0;
    while (tabla.next()) {
        // Advances to the next number that is not a multiple of 7. After 6 it skips 7 and gives 8,
        // which matches the record the reader must return next.
        do
            ++esperado;
        while (esperado % 7 == 0);
        ASSERT_EQ(std::get<std::int64_t>(tabla.value(0)), esperado);
        ++leidos;
    }
    // 5000 / 7 = 714 records are deleted, so 4286 are read.
    EXPECT_EQ(leidos, 5000 - 5000 / 7);
}

// The typed reads the importers use (text, number, date, logical) take
// short cuts for plain values; on every kind of field content they must
// give what the general value() gives, bit for bit, and the same errors.
// A repeatable stream of pseudo-random numbers (xorshift).
struct Azar {
    std::uint64_t semilla;
    // A 64-bit xorshift step with shifts 13, 7 and 17 that updates semilla in place. A seed of
    // zero would give zero forever, so both tests seed it with a nonzero constant.
    std::uint64_t operator()() {
        semilla ^= semilla << 13;
        semilla ^= semilla >> 7;
        semilla ^= semilla << 17;
        return semilla;
    }
};

// Reads every live record of the table, each field through the typed reads
// and through value(), and expects the same outcome (the same result, or
// the same error). Returns the records read.
int compararLecturas(DbfTable& tabla) {
    // The outcome of a read as text: its result, or the error's message.
    auto resultado = [](auto&& leer) -> std::string {
        // Turns a read into "ok:" plus its result, or "error:" plus the DbfError message, so the
        // two routes must agree on the exact error as well. Any other exception escapes and fails
        // the test.
        try {
            return "ok:" + leer();
        } catch (const DbfError& e) {
            return std::string("error:") + e.what();
        }
    };
    // Compares doubles by their bytes, so -0.0 and 0.0 count as different results and two NaNs
    // count as equal only when their bits match.
    auto bits = [](double d) {
        std::uint64_t b;
        std::memcpy(&b, &d, sizeof b);
        return std::to_string(b);
    };
    int registro = 0;
    while (tabla.next()) {
        for (int c = 0; c < static_cast<int>(tabla.fields().size()); ++c) {
            SCOPED_TRACE("record " + std::to_string(registro) + " field " + std::to_string(c));
            EXPECT_EQ(resultado([&] { return std::string(tabla.text(c)); }),
                      resultado([&] { return dbfText(tabla.value(c)); }));
            EXPECT_EQ(resultado([&] { return bits(tabla.number(c)); }),
                      resultado([&] { return bits(dbfNumber(tabla.value(c))); }));
            EXPECT_EQ(resultado([&] { return std::to_string(tabla.logical(c)); }),
                      resultado([&] { return std::to_string(dbfLogical(tabla.value(c))); }));
            // date() returns an optional, while value() returns a variant. Any content that is not
            // a date becomes "-" on both sides, so only real dates are compared as text.
            EXPECT_EQ(resultado([&] {
                          const auto d = tabla.date(c);
                          return d ? dbfText(*d) : std::string("-");
                      }),
                      resultado([&] {
                          const DbfValue v = tabla.value(c);
                          return std::holds_alternative<DbfDate>(v) ? dbfText(v) : std::string("-");
                      }));
        }
        ++registro;
    }
    return registro;
}

TEST_F(DbfTableTest, TypedReadsGiveWhatValueGives) {
    // Edge cases for number fields: empty and blank text, a lone sign or point, a double sign, an
    // exponent, an inner space, 15 and 16 digits, embedded NUL bytes, and blanks on the right.
    const std::vector<std::string> numeros = {"",
                                              "   ",
                                              ".",
                                              "-",
                                              "0",
                                              "-0",
                                              "-0.00",
                                              "+5",
                                              "+-5",
                                              "1.",
                                              ".5",
                                              "-.5",
                                              "12.345",
                                              "-121.50",
                                              "00012",
                                              "0.1",
                                              "1e3",
                                              "1 2",
                                              "abc",
                                              "123456789012345",
                                              "1234567890123456",
                                              "9007199254740993",
                                              "-99999999999.99",
                                              std::string("\0\0  7", 5),
                                              "7  ",
                                              "  -3.25  "};
    const std::vector<std::string> textos = {"CONCEPTO",
                                             "",
                                             "con espacios al final      ",
                                             "CAF\x90 Y NI\xA5O",
                                             std::string("A\0B", 3),
                                             "exactamente treinta caractere"};
    const std::vector<std::string> fechas = {"20260131", "        ", "00000000", "20240229",
                                             "20250229", "2026013x", "-2026011"};
    const std::vector<std::string> logicos = {"T", "F", "?", "s", "n", " "};
    Tabla t;
    t.idioma = 0x02;  // code page 850
    // The same number text goes into DOS (two decimals) and CERO (no decimals). IZQ gets the text
    // as given, without dbf_prueba::numero, so its placement in the field differs.
    t.campos = {{"DOS", 'N', 20, 2}, {"CERO", 'N', 20}, {"TEXTO", 'C', 30},
                {"FECHA", 'D', 8},   {"L", 'L', 1},     {"IZQ", 'N', 20}};
    // The other columns cycle through their lists by the index modulo each size. Record 7, for
    // example, takes textos[1], fechas[0] and logicos[1].
    for (std::size_t i = 0; i < numeros.size(); ++i) {
        const std::string& n = numeros[i];
        t.registros.push_back(
            {false,
             {dbf_prueba::numero(n, 20), dbf_prueba::numero(n, 20), textos[i % textos.size()],
              fechas[i % fechas.size()], logicos[i % logicos.size()], n}});
    }
    DbfTable tabla(escribir("tipos.dbf", dbf_prueba::bytes(t)));
    const int registro = compararLecturas(tabla);
    EXPECT_EQ(registro, static_cast<int>(numeros.size()));
    // compararLecturas has run next() to the end, so no record is current and a typed read must
    // throw.
    EXPECT_THROW(tabla.number(0), DbfError);  // no record in hand
}

// Typed reads look at narrow fields a word at a time (the first field of a
// record included) and remember the last number and date read from the
// same bytes: records drawn from a few values, so that most repeat the
// record before and some differ from it in one byte (at either end), in fields of 1 to 16
// bytes, over more records than one read-ahead block holds.
TEST_F(DbfTableTest, NarrowFieldsAndRepeatedValuesReadAsValueReadsThem) {
    Tabla t;
    t.idioma = 0x02;  // code page 850
    t.campos = {{"C1", 'C', 1}, {"N3", 'N', 3},      {"N5", 'N', 5, 2}, {"C7", 'C', 7},
                {"N8", 'N', 8}, {"N16", 'N', 16, 2}, {"D", 'D', 8},     {"N9", 'N', 9, 3},
                {"L", 'L', 1},  {"C12", 'C', 12}};
    const std::vector<std::vector<std::string>> valores = {
        {"A", " ", "\xA5", std::string(1, '\0'), "z"},
        {"  1", "  2", " -1", "-12", "   ", "1 2", "1.5", "x"},
        {" 0.00", " 0.01", "-0.01", "-0.00", "10.00", "    ", "1.0 ", "99999"},
        {"ABC    ", "ABC   D",
         "\x90"
         "BC   ",
         std::string("AB\0    ", 7), "       ", "ABCDEFG"},
        {"       1", "      12", "-1234567", "12345678", "      1.", "  +12345"},
        {"            0.00", "         1234.56", "        -1234.56", "  12345678901.23",
         "  92345678901.23", "  123456789012.3", "9999999999999.99", "                ",
         "         1234.5x"},
        {"20260131", "20260130", "        ", "00000000", "20250229", "2026013x"},
        {"    0.000", "   -1.250", "    1.250", "12345.678", "92345.678", "    1.2.3"},
        {"T", "F", "?", "y", " "},
        {"4300000001  ", "4300000002  ", "            ", "43\xA4", std::string(12, '\0')},
    };
    // A fixed seed makes the 9000 records the same on every run, so a failure can be reproduced.
    Azar azar{0x9E3779B97F4A7C15ull};
    std::vector<std::size_t> elegido(valores.size(), 0);
    // Each field switches to a random value from its list with a chance of 1 in 4 and otherwise
    // repeats the record before. Each record is deleted with a chance of 1 in 17.
    for (int r = 0; r < 9000; ++r) {
        std::vector<std::string> campos;
        for (std::size_t c = 0; c < valores.size(); ++c) {
            // Mostly the value of the record before, sometimes another.
            if (azar() % 4 == 0)
                elegido[c] = static_cast<std::size_t>(azar() % valores[c].size());
            campos.push_back(valores[c][elegido[c]]);
        }
        t.registros.push_back({azar() % 17 == 0, campos});
    }
    DbfTable tabla(escribir("estrechos.dbf", dbf_prueba::bytes(t)));
    // The expected count is the records whose deleted flag is false.
    long vivos = 0;
    for (const auto& r : t.registros)
        vivos += r.first ? 0 : 1;
    EXPECT_EQ(compararLecturas(tabla), vivos);
    // Once more from the start: what is remembered from the end of the
    // table does not leak into the first records.
    tabla.rewind();
    EXPECT_EQ(compararLecturas(tabla), vivos);
}

// Plain decimals are read without the general parser; the result must be
// the correctly rounded double std::from_chars gives for the same text.
TEST_F(DbfTableTest, PlainDecimalsAreTheCorrectlyRoundedDouble) {
    Tabla t;
    t.campos = {{"IMPORTE", 'N', 20, 4}};
    std::vector<std::string> textos;
    Azar azar{88172645463325252ull};
    // Each text has 1 to 15 digits and fewer decimals than digits, so the point never comes first.
    // With 3 digits and 2 decimals, "123" becomes "1.23". Half of the texts get a minus sign.
    for (int i = 0; i < 20000; ++i) {
        const int cifras = static_cast<int>(azar() % 15) + 1;
        std::string n;
        for (int k = 0; k < cifras; ++k)
            n.push_back(static_cast<char>('0' + azar() % 10));
        const int decimales = static_cast<int>(azar() % static_cast<std::uint64_t>(cifras));
        if (decimales > 0)
            n.insert(n.size() - static_cast<std::size_t>(decimales), ".");
        if (azar() % 2)
            n.insert(0, "-");
        textos.push_back(n);
        t.registros.push_back({false, {dbf_prueba::numero(n, 20)}});
    }
    DbfTable tabla(escribir("importes.dbf", dbf_prueba::bytes(t)));
    for (const std::string& n : textos) {
        ASSERT_TRUE(tabla.next());
        double esperado = 0;
        // std::from_chars gives the correctly rounded double for the text and is the reference.
        // memcmp then requires both number() and value() to match it bit for bit.
        std::from_chars(n.data(), n.data() + n.size(), esperado);
        const double leido = tabla.number(0);
        ASSERT_EQ(std::memcmp(&leido, &esperado, sizeof leido), 0) << n;
        const DbfValue v = tabla.value(0);
        ASSERT_EQ(std::memcmp(&std::get<double>(v), &esperado, sizeof leido), 0) << n;
    }
}

TEST_F(DbfTableTest, TextFollowsTheCodePageOfTheLanguageByte) {
    struct Caso {
        unsigned char idioma;
        std::string bytes;
        std::string utf8;
        int pagina;
    };
    // Each case pairs a language byte with the code page the reader must report and the UTF-8 it
    // must produce from the given bytes.
    const Caso casos[] = {
        {0x03,
         "A\xF1o \xD1"
         "AND\xDA \x80",
         "Año ÑANDÚ €", 1252},
        {0x00, "A\xF1o \xAA", "Año ª", 1252},  // says nothing: Windows-1252
        {0x57,
         "Pe\xF1"
         "a",
         "Peña", 1252},
        {0x02,
         "A\xA4o \xA5"
         "AND\xE9 \xA6",
         "Año ÑANDÚ ª", 850},
        {0x01, "A\xA4o \xA5", "Año Ñ", 437},
        {0x03, "R\x81X", "R\xC2\x81X", 1252},  // undefined byte keeps its C1 code point
    };
    for (const auto& c : casos) {
        Tabla t;
        t.idioma = c.idioma;
        t.campos = {{"TITULO", 'C', 20}};
        t.registros = {{false, {c.bytes}}};
        // Every case rewrites cp.dbf and opens a new table on it.
        DbfTable tabla(escribir("cp.dbf", dbf_prueba::bytes(t)));
        EXPECT_EQ(tabla.codePage(), c.pagina);
        ASSERT_TRUE(tabla.next());
        EXPECT_EQ(std::get<std::string>(tabla.value(0)), c.utf8) << int(c.idioma);
    }
}

TEST_F(DbfTableTest, MemoFieldsOfEachFamily) {
    // dBASE III: 512-byte blocks, text up to 0x1A.
    {
        Tabla t;
        t.version = 0x83;
        t.campos = {{"COD", 'C', 4}, {"NOTAS", 'M', 10}};
        t.registros = {{false, {"A", dbf_prueba::numero("1", 10)}}, {false, {"B", ""}}};
        escribir("m3.dbf", dbf_prueba::bytes(t));
        // Block 0 of the memo file is its header, so the pointer 1 lands at byte 512. The text
        // ends at the first 0x1A, so the trailing pair is not part of the result.
        std::string dbt(512, '\0');
        dbt += std::string("Nota de l\xEDnea\r\nsegunda\x1A\x1A", 26);
        escribir("m3.dbt", dbt);
        DbfTable tabla(dir_ / "m3.dbf");
        ASSERT_TRUE(tabla.next());
        EXPECT_EQ(std::get<std::string>(tabla.value(1)), "Nota de línea\r\nsegunda");
        ASSERT_TRUE(tabla.next());
        // A blank memo pointer reads as an empty string, not as an error.
        EXPECT_EQ(std::get<std::string>(tabla.value(1)), "");
    }
    // dBASE IV: block size at 20, each memo with FF FF 08 00 and its length.
    {
        Tabla t;
        t.version = 0x8B;
        t.campos = {{"NOTAS", 'M', 10}};
        t.registros = {{false, {dbf_prueba::numero("2", 10)}}};
        escribir("m4.dbf", dbf_prueba::bytes(t));
        std::string dbt(128, '\0');
        // Block size 64 goes at offset 20, so the pointer 2 lands at byte 128. The memo's length 8
        // + 5 counts its own 8-byte header, which leaves the five letters.
        dbf_prueba::pon16(dbt, 20, 64);
        dbt += std::string("\xFF\xFF\x08\x00", 4) + dbf_prueba::le32(8 + 5) + "Cinco";
        escribir("m4.dbt", dbt);
        DbfTable tabla(dir_ / "m4.dbf");
        EXPECT_EQ(tabla.kind(), DbfKind::DBase4);
        ASSERT_TRUE(tabla.next());
        EXPECT_EQ(std::get<std::string>(tabla.value(0)), "Cinco");
    }
    // FoxPro: block size big-endian at 6, blocks with a big-endian type and length.
    {
        Tabla t;
        t.version = 0xF5;
        t.campos = {{"NOTAS", 'M', 10}};
        t.registros = {{false, {dbf_prueba::numero("8", 10)}}};
        escribir("fp.dbf", dbf_prueba::bytes(t));
        std::string fpt(512, '\0');
        // The block size is big-endian at offset 6, and 64 is written in the low byte. The pointer
        // 8 therefore reaches 8 × 64 = 512, where the type 1 and the length 5 come before the
        // text.
        fpt[7] = 64;
        fpt += std::string("\x00\x00\x00\x01\x00\x00\x00\x05", 8) + "Se\xF1or";
        escribir("fp.fpt", fpt);
        DbfTable tabla(dir_ / "fp.dbf");
        EXPECT_EQ(tabla.kind(), DbfKind::FoxPro);
        ASSERT_TRUE(tabla.next());
        EXPECT_EQ(std::get<std::string>(tabla.value(0)), "Señor");
    }
}

TEST_F(DbfTableTest, VisualFoxProBinaryTypesMemoPointerAndBacklink) {
    Tabla t;
    t.version = 0x30;
    t.backlink = "gestion.dbc";
    t.campos = {{"ID", 'I', 4},     {"IMPORTE", 'Y', 8}, {"ALTA", 'T', 8},
                {"FACTOR", 'B', 8}, {"NOTAS", 'M', 4},   {"TIPO", 'F', 6, 2}};
    double factor = 1.25;
    std::string factorBytes(8, '\0');
    std::memcpy(factorBytes.data(), &factor, 8);
    // 2026-03-14 is Julian day 2461114; 13:45:30 is 49530000 ms.
    t.registros = {{false,
                    {dbf_prueba::le32(static_cast<std::uint32_t>(-42)), dbf_prueba::le64(1234567),
                     dbf_prueba::le32(2461114) + dbf_prueba::le32(49530000), factorBytes,
                     dbf_prueba::le32(1), dbf_prueba::numero("21.00", 6)}},
                   {false,
                    {dbf_prueba::le32(7), dbf_prueba::le64(0), std::string(8, '\0'), factorBytes,
                     dbf_prueba::le32(0), ""}}};
    escribir("vfp.dbf", dbf_prueba::bytes(t));
    std::string fpt(64, '\0');
    // A 64-byte header with block size 64 puts the binary memo pointer 1 at byte 64.
    fpt[7] = 64;
    fpt += std::string("\x00\x00\x00\x01\x00\x00\x00\x03", 8) + "abc";
    escribir("vfp.fpt", fpt);

    DbfTable tabla(dir_ / "vfp.dbf");
    EXPECT_EQ(tabla.kind(), DbfKind::VisualFoxPro);
    EXPECT_EQ(tabla.backlink(), "gestion.dbc");
    ASSERT_TRUE(tabla.next());
    EXPECT_EQ(std::get<std::int64_t>(tabla.value(0)), -42);
    EXPECT_DOUBLE_EQ(std::get<double>(tabla.value(1)), 123.4567);
    EXPECT_EQ(std::get<DbfDateTime>(tabla.value(2)), (DbfDateTime{{2026, 3, 14}, 49530000}));
    EXPECT_DOUBLE_EQ(std::get<double>(tabla.value(3)), 1.25);
    EXPECT_EQ(std::get<std::string>(tabla.value(4)), "abc");
    EXPECT_DOUBLE_EQ(std::get<double>(tabla.value(5)), 21.0);
    ASSERT_TRUE(tabla.next());
    // A datetime of all zero bytes, a memo pointer of 0 and an empty F field read as monostate, an
    // empty string and monostate.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(tabla.value(2)));
    EXPECT_EQ(std::get<std::string>(tabla.value(4)), "");
    EXPECT_TRUE(std::holds_alternative<std::monostate>(tabla.value(5)));
}

// Each broken file is refused when opened or when the broken value is read,
// with a message that says what does not fit; nothing is read past its end.
TEST_F(DbfTableTest, BrokenFilesAreClearErrors) {
    const std::string bueno = dbf_prueba::bytes(diario());
    struct Caso {
        const char* que;
        std::string bytes;
        const char* mensaje;
    };
    // Drops the last 30 bytes, so the last record is incomplete.
    std::string cortado = bueno.substr(0, bueno.size() - 30);
    std::string longitudMala = bueno;
    dbf_prueba::pon16(longitudMala, 10, 50);  // fields sum 44
    std::string campoFuera = bueno;
    // The record length is the 16-bit value at offset 10. With 1 + 6 + 8 + 12, EURODEBE starts at
    // byte 27 and would end at 43, past 30.
    dbf_prueba::pon16(campoFuera, 10, 30);  // EURODEBE starts at 27 and needs 16
    std::string cabeceraLarga = bueno;
    // The header length at offset 8 is set far beyond the file's size.
    dbf_prueba::pon16(cabeceraLarga, 8, 60000);
    // Keeps the 32-byte header and the five 32-byte field descriptors but not the byte that ends
    // them. The header length is set to exactly that size, and the record count at offset 4 is set
    // to 0.
    std::string sinTerminador = bueno.substr(0, 32 + 32 * 5);
    dbf_prueba::pon16(sinTerminador, 8, static_cast<unsigned>(sinTerminador.size()));
    dbf_prueba::pon32(sinTerminador, 4, 0);
    std::string fechaLongitud = bueno;
    // Byte 16 of the second descriptor, FECHA, holds the field length; a D field of 6 bytes must
    // be refused.
    fechaLongitud[32 + 32 + 16] = 6;
    std::string noDbf = bueno;
    noDbf[0] = 'P';
    const Caso casos[] = {
        {"cortado", cortado, "está cortada"},
        {"longitud de registro", longitudMala, "no es la de sus campos"},
        {"campo fuera del registro", campoFuera, "EURODEBE pasa del final del registro"},
        {"cabecera más larga que el fichero", cabeceraLarga, "la cabecera dice medir 60000"},
        {"campos sin terminador", sinTerminador, "no termina dentro de la cabecera"},
        {"fecha de 6 bytes", fechaLongitud, "FECHA de tipo D mide 6"},
        {"no es dBASE", noDbf, "no es una tabla dBASE"},
        {"vacío", std::string(10, '\0'), "menos que una cabecera"},
    };
    for (const auto& c : casos) {
        const auto p = escribir("roto.dbf", c.bytes);
        try {
            DbfTable t(p);
            ADD_FAILURE() << c.que << ": abierto sin error";
        } catch (const DbfError& e) {
            EXPECT_NE(std::string(e.what()).find(c.mensaje), std::string::npos)
                << c.que << ": " << e.what();
            // Every message must also name the file.
            EXPECT_NE(std::string(e.what()).find("roto.dbf"), std::string::npos) << e.what();
        }
    }
}

TEST_F(DbfTableTest, BadValuesNameTheFieldAndRecord) {
    Tabla t;
    t.campos = {{"IMPORTE", 'N', 8, 2}, {"FECHA", 'D', 8}, {"NOTAS", 'M', 10}};
    // "  12,50" has a comma as its decimal sign, and 20260230 is not a real date. The memo pointer
    // 3 has no memo file yet, and "   9x" is not a block number.
    t.registros = {{false, {"  12,50", "20260101", ""}},
                   {false, {"", "20260230", ""}},
                   {false, {"", "", dbf_prueba::numero("3", 10)}},
                   {false, {"", "", "   9x"}}};
    escribir("malos.dbf", dbf_prueba::bytes(t));
    DbfTable tabla(dir_ / "malos.dbf");
    auto error = [&](int campo) {
        try {
            tabla.value(campo);
        } catch (const DbfError& e) {
            return std::string(e.what());
        }
        return std::string("sin error");
    };
    ASSERT_TRUE(tabla.next());
    // Records are named by their 1-based position in the file.
    EXPECT_NE(error(0).find("IMPORTE del registro 1 no es un número"), std::string::npos)
        << error(0);
    ASSERT_TRUE(tabla.next());
    EXPECT_NE(error(1).find("FECHA del registro 2 no es una fecha"), std::string::npos);
    ASSERT_TRUE(tabla.next());  // memo without its file
    EXPECT_NE(error(2).find("no existe su fichero"), std::string::npos) << error(2);
    ASSERT_TRUE(tabla.next());
    EXPECT_NE(error(2).find("número de bloque"), std::string::npos) << error(2);

    // A memo pointer past the memo file's end.
    escribir("malos.dbt", std::string(600, '\0'));
    DbfTable otra(dir_ / "malos.dbf");
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(otra.next());
    try {
        otra.value(2);
        ADD_FAILURE() << "memo fuera del fichero leído";
    } catch (const DbfError& e) {
        EXPECT_NE(std::string(e.what()).find("fuera del fichero de memos"), std::string::npos)
            << e.what();
    }
}

TEST_F(DbfTableTest, UnknownDeletionMarkIsAnErrorNotARecord) {
    std::string b = dbf_prueba::bytes(diario());
    // The records start after the 32-byte header, five 32-byte descriptors and one terminator
    // byte, at 193. Each record is 44 bytes, so primer + 44 is the second record's mark.
    const std::size_t primer = 32 + 32 * 5 + 1;
    b[primer + 44] = 'X';  // second record's mark
    // The first record is made live so that it reads normally. The throw must then come from the
    // unknown mark on the next record rather than that record being skipped.
    b[primer] = ' ';
    DbfTable t(escribir("marca.dbf", b));
    ASSERT_TRUE(t.next());
    EXPECT_THROW(t.next(), DbfError);
}

}  // namespace
