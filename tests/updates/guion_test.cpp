// Reading update scripts: notes, blocks, comments, encodings and the files
// that are refused before anything runs.
#include <gtest/gtest.h>

#include <fstream>

#include "admin/updates/guion_sql.h"
#include "test_env.h"

using namespace ledra;
using Tipo = ElementoGuion::Tipo;

namespace {

// Writes in binary mode so CRLF endings, NUL bytes and raw high bytes reach the file exactly as
// given. The temporary ofstream is flushed and closed at the end of the statement, so the file is
// complete before the path is returned and read.
std::filesystem::path escribir(const test::TempDir& dir, const std::string& nombre,
                               const std::string& contenido) {
    std::filesystem::path p = dir.file(nombre);
    std::ofstream(p, std::ios::binary) << contenido;
    return p;
}

// Reads a script in the order the reader needs: AnalizarGuion first, to learn the file's encoding,
// then a LectorGuion built with that encoding, pulling elements until Siguiente returns false. An
// ErrorGuion from the analysis reaches the calling test.
std::vector<ElementoGuion> leer(const std::filesystem::path& p) {
    InfoGuion info = AnalizarGuion(p);
    LectorGuion l(p, info.codificacion);
    std::vector<ElementoGuion> r;
    // One element is reused across calls, and push_back stores a copy of each one that Siguiente
    // fills.
    ElementoGuion e;
    while (l.Siguiente(e))
        r.push_back(e);
    return r;
}

// Keeps only the statement elements' text, so tests can compare statements while ignoring notes
// and comments.
std::vector<std::string> sentencias(const std::vector<ElementoGuion>& v) {
    std::vector<std::string> r;
    for (const auto& e : v)
        if (e.tipo == Tipo::Sentencia)
            r.push_back(e.texto);
    return r;
}

// Adds up the steps carried by every element. Tests compare this sum with AnalizarGuion's line
// count (7 for the seven-line block below), so the reader's steps and the analysis must agree.
int pasos(const std::vector<ElementoGuion>& v) {
    int n = 0;
    for (const auto& e : v)
        n += e.pasos;
    return n;
}

}  // namespace

// Lines starting with @ are notes. Everything after the @ is kept, colon included. Note lines do
// not count as lines here: three lines in the file give lineas 1.
TEST(GuionSql, TwoNotesThenOneStatementGiveBothNotesAndOneStatement) {
    test::TempDir dir;
    auto p = escribir(dir, "a.sql",
                      "@Primera nota\n@Segunda: ver manual\nCREATE TABLE T (A INTEGER);\n");
    InfoGuion info = AnalizarGuion(p);
    EXPECT_EQ(info.notas, (std::vector<std::string>{"Primera nota", "Segunda: ver manual"}));
    EXPECT_EQ(info.sentencias, 1);
    EXPECT_EQ(info.lineas, 1);
    EXPECT_EQ(sentencias(leer(p)), std::vector<std::string>{"CREATE TABLE T (A INTEGER);"});
}

// The statement is the five lines between the SET TERM markers, joined with plain \n once the CRLF
// endings are read. The two marker lines are not in the text but still count, so steps and lines
// are both 7.
TEST(GuionSql, AFiveLineBlockIsOneStatementOfFiveLinesAndSevenSteps) {
    test::TempDir dir;
    auto p = escribir(dir, "b.sql",
                      "SET TERM !! ;\r\nCREATE PROCEDURE P AS\r\nDECLARE X INTEGER;\r\nBEGIN\r\n"
                      "  X = 1;\r\nEND\r\nSET TERM ; !!\r\n");
    auto v = leer(p);
    ASSERT_EQ(sentencias(v).size(), 1u);
    EXPECT_EQ(sentencias(v)[0], "CREATE PROCEDURE P AS\nDECLARE X INTEGER;\nBEGIN\n  X = 1;\nEND");
    EXPECT_EQ(pasos(v), 7);
    EXPECT_EQ(AnalizarGuion(p).lineas, 7);
}

// Each case gives the text, the statements expected in order, and the count that both the steps
// and AnalizarGuion must reach.
TEST(GuionSql, LinesAreSplitAsTheFormatSays) {
    struct Caso {
        const char* nombre;
        std::string texto;
        std::vector<std::string> esperadas;
        int lineas;
    };
    // Cases such as "A;\n\n\nB;\n" give two statements and 4 lines, so blank lines count. A
    // terminator ^ is stripped with or without a space before it. In the note case, the @nota line
    // counts as neither step nor line, so five lines give 4.
    const std::vector<Caso> casos = {
        {"empty lines are skipped but counted", "A;\n\n\nB;\n", {"A;", "B;"}, 4},
        {"a line is a statement as written",
         "INSERT INTO T VALUES ('a:b;c');  \n",
         {"INSERT INTO T VALUES ('a:b;c');  "},
         1},
        {"comment lines are no statements",
         "-- uno\n/* dos */\nA;\n/*\n tres\n*/\nB;\n",
         {"A;", "B;"},
         7},
        {"a comment before a statement on its line stays", "/* c */ A;\n", {"/* c */ A;"}, 1},
        {"a block ending its statements with the terminator gives each",
         "set term ^ ;\nCREATE PROCEDURE A AS BEGIN END^\nCREATE PROCEDURE B AS BEGIN END ^\n"
         "set term ; ^\n",
         {"CREATE PROCEDURE A AS BEGIN END", "CREATE PROCEDURE B AS BEGIN END"},
         4},
        {"a note inside a block is left out of the statement",
         "SET TERM !! ;\nCREATE PROCEDURE P AS\n@nota\nBEGIN END\nSET TERM ; !!\n",
         {"CREATE PROCEDURE P AS\nBEGIN END"},
         4},
        {"a closing marker without a block is not run", "SET TERM ; !!\nA;\n", {"A;"}, 2},
        {"a byte-order mark is dropped",
         "\xEF\xBB\xBF"
         "A;\n",
         {"A;"},
         1},
        {"a last line without a line break counts", "A;\nB;", {"A;", "B;"}, 2},
    };
    // Every case rewrites the same file name; ofstream truncates by default, so no earlier case's
    // text remains.
    test::TempDir dir;
    for (const auto& c : casos) {
        auto p = escribir(dir, "c.sql", c.texto);
        auto v = leer(p);
        // The case name goes into each failure message because all cases share one test.
        EXPECT_EQ(sentencias(v), c.esperadas) << c.nombre;
        EXPECT_EQ(pasos(v), c.lineas) << c.nombre;
        EXPECT_EQ(AnalizarGuion(p).lineas, c.lineas) << c.nombre;
    }
}

// The same kind of text is detected as Windows1252 when written with single high bytes and as Utf8
// when written as in this source file. Notes and statements then come back converted, and are
// compared with UTF-8 literals.
TEST(GuionSql, AScriptSavedInWindowsCodePageIsReadAsSuch) {
    test::TempDir dir;
    // "Año", "€" and "Peñalver" as a Windows editor saves them.
    auto p = escribir(dir, "w.sql",
                      "@A\xF1o nuevo\nUPDATE T SET N = 'Pe\xF1"
                      "alver \x80';\n");
    InfoGuion info = AnalizarGuion(p);
    EXPECT_EQ(info.codificacion, CodificacionGuion::Windows1252);
    EXPECT_EQ(info.notas, std::vector<std::string>{"Año nuevo"});
    EXPECT_EQ(sentencias(leer(p)), std::vector<std::string>{"UPDATE T SET N = 'Peñalver €';"});
    auto u = escribir(dir, "u.sql", "UPDATE T SET N = 'Peñalver';\n");
    EXPECT_EQ(AnalizarGuion(u).codificacion, CodificacionGuion::Utf8);
}

// Every case must make AnalizarGuion throw ErrorGuion, and its message must hold both the expected
// phrase and the file's path. A normal return is recorded with ADD_FAILURE, which lets the loop go
// on to the remaining cases.
TEST(GuionSql, UnusableFilesAreRefusedWithAClearMessage) {
    struct Caso {
        const char* nombre;
        std::string texto;
        const char* mensaje;
    };
    const std::vector<Caso> casos = {
        {"empty", "", "está vacío"},
        {"only notes and comments", "@nota\n-- nada\n\n", "no contiene ninguna sentencia"},
        {"not text", std::string("PK\x03\x04\0\0\x14\0", 8) + "binario",
         "no es un fichero de texto"},
        {"UTF-16",
         std::string("\xFF\xFE"
                     "A\0;\0",
                     6),
         "UTF-16"},
        {"unterminated block", "A;\nSET TERM !! ;\nCREATE PROCEDURE P AS BEGIN END\nB;\n",
         "abre en la línea 2 un bloque \"SET TERM !! ;\" que no se cierra"},
    };
    test::TempDir dir;
    for (const auto& c : casos) {
        auto p = escribir(dir, "m.sql", c.texto);
        try {
            AnalizarGuion(p);
            ADD_FAILURE() << c.nombre << ": accepted";
        } catch (const ErrorGuion& e) {
            EXPECT_NE(std::string(e.what()).find(c.mensaje), std::string::npos)
                << c.nombre << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(p.string()), std::string::npos) << c.nombre;
        }
    }
    // A path that does not exist is refused with the same exception type; its message is not
    // checked.
    EXPECT_THROW(AnalizarGuion(dir.file("no-existe.sql")), ErrorGuion);
}

// Commands are matched case-insensitively, with or without a semicolon and with trailing words
// such as WORK. COMMITS, SET GENERATOR, SET STATISTICS and COMMIT inside a string literal are
// kept, so the match is on the leading command words, not on a prefix or substring.
TEST(GuionSql, TransactionControlAndIsqlCommandsAreLeftOut) {
    for (const char* s : {"COMMIT;", "commit work ;", "ROLLBACK", "SET AUTODDL ON;",
                          "SET SQL DIALECT 1;", "SET NAMES ISO8859_1;", "SET TRANSACTION;"})
        EXPECT_TRUE(EsOrdenOmitida(s)) << s;
    for (const char* s : {"SET GENERATOR G TO 5;", "COMMITS;", "SET STATISTICS INDEX I;",
                          "INSERT INTO T VALUES ('COMMIT');"})
        EXPECT_FALSE(EsOrdenOmitida(s)) << s;
}
