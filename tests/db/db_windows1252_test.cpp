// Text at the database boundary: Windows-1252 bytes in the database, UTF-8
// in the program, against a real embedded Firebird.
#include <gtest/gtest.h>

#include <string>

#include "db_fixture.h"
#include "platform/db/charset.h"
#include "platform/db/error.h"

using namespace ledra;
using ledra::test::EmbeddedDb;

namespace {

// Every byte but NUL, in order.
std::string todosLosBytes() {
    std::string s;
    for (int b = 1; b < 256; ++b)
        s.push_back(static_cast<char>(b));
    return s;
}

// Decoding all 255 bytes to UTF-8 and encoding them back must give the same bytes, and no
// character of the decoded text may be reported as unstorable.
TEST(Windows1252, EveryByteIsOneCharacterAndComesBackAsItself) {
    const std::string bytes = todosLosBytes();
    const std::string utf8 = db::fromWindows1252(bytes);
    EXPECT_EQ(db::toWindows1252(utf8), bytes);
    EXPECT_TRUE(db::firstUnstorableCharacter(utf8).empty());
    struct Caso {
        unsigned char byte;
        const char* caracter;
    };
    for (const Caso& c :
         {Caso{0x80, "€"}, Caso{0x82, "‚"}, Caso{0x83, "ƒ"}, Caso{0x85, "…"}, Caso{0x8A, "Š"},
          Caso{0x8C, "Œ"}, Caso{0x8E, "Ž"}, Caso{0x91, "‘"}, Caso{0x92, "’"}, Caso{0x93, "“"},
          Caso{0x94, "”"}, Caso{0x96, "–"}, Caso{0x97, "—"}, Caso{0x99, "™"}, Caso{0x9F, "Ÿ"},
          Caso{0xA0, "\u00A0"}, Caso{0xE9, "é"}, Caso{0xFF, "ÿ"},
          // The bytes the code page leaves undefined: their C1 control.
          Caso{0x81, "\u0081"}, Caso{0x8D, "\u008D"}, Caso{0x8F, "\u008F"}, Caso{0x90, "\u0090"},
          Caso{0x9D, "\u009D"}}) {
        // Each byte is checked on its own in both directions, so a mismatch names its byte in the
        // failure.
        const std::string b(1, static_cast<char>(c.byte));
        EXPECT_EQ(db::fromWindows1252(b), c.caracter) << int(c.byte);
        EXPECT_EQ(db::toWindows1252(c.caracter), b) << int(c.byte);
    }
}

// For each text, firstUnstorableCharacter returns the first character that has no single-byte
// form, and toWindows1252 throws an UnstorableCharacterError carrying that character and a message
// that names it with its code point.
TEST(Windows1252, ACharacterOutsideTheCodePageIsRefusedByName) {
    struct Caso {
        const char* texto;
        const char* caracter;
        const char* nombre;
    };
    // In the last case U+0085 is refused although it is a C1 control, because its byte already
    // decodes to the ellipsis; the C1 controls kept are those of the undefined bytes.
    for (const Caso& c :
         {Caso{"Gy\xC5\x91r", "ő", "«ő», U+0151"}, Caso{"ida → vuelta", "→", "«→», U+2192"},
          Caso{"hola \xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "U+1F600"},
          Caso{"a\xC2\x85", "\xC2\x85", "U+0085"}}) {
        EXPECT_EQ(db::firstUnstorableCharacter(c.texto), c.caracter);
        try {
            db::toWindows1252(c.texto);
            ADD_FAILURE() << c.texto;
        } catch (const db::UnstorableCharacterError& e) {
            EXPECT_EQ(e.character(), c.caracter);
            EXPECT_NE(std::string(e.what()).find(c.nombre), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("no puede guardar"), std::string::npos);
        }
    }
}

// Columns of 300 are wide enough for the full 255 bytes of the code page in V, in C and in a text
// blob.
class DbWindows1252 : public EmbeddedDb {
  protected:
    void SetUp() override {
        EmbeddedDb::SetUp();
        exec(
            {"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, V VARCHAR(300), C CHAR(300),"
             " B BLOB SUB_TYPE 1)"});
    }

    // A second attachment, as a Windows workstation's: it writes the
    // column's bytes as they are (values of bytes are never converted).
    std::unique_ptr<db::Database> crudo() {
        // lc_ctype=NONE makes this attachment pass column bytes without conversion.
        auto d = std::make_unique<db::Database>(
            path,
            std::vector<std::string>{"USER_NAME=SYSDBA", "PASSWORD=masterkey", "lc_ctype=NONE"});
        d->open();
        return d;
    }

    // The bytes stored in V, C and B of a row, read without conversion.
    std::vector<std::string> bytesDe(int id) {
        // Casting to OCTETS exposes the stored bytes rather than converted text, and C is trimmed
        // of its padding so it compares with the string written.
        db::Statement q(*db, *tr,
                        "SELECT CAST(V AS VARCHAR(300) CHARACTER SET OCTETS),"
                        " CAST(TRIM(TRAILING FROM C) AS VARCHAR(300) CHARACTER SET OCTETS),"
                        " CAST(B AS VARCHAR(300) CHARACTER SET OCTETS) FROM T WHERE ID = :ID");
        q.setParam("ID", id);
        q.openCursor();
        EXPECT_TRUE(q.fetch());
        std::vector<std::string> r;
        for (unsigned i = 0; i < 3; ++i)
            r.push_back(q.value(i).asString());
        // Commits tr, so rows written before the call are committed too.
        tr->commit();
        return r;
    }
};

TEST_F(DbWindows1252, EveryCharacterWrittenHereIsStoredAsItsByteAndReadsBackTheSame) {
    const std::string bytes = todosLosBytes();
    // texto is the UTF-8 form of all 255 bytes, and the same text goes into all three columns.
    const std::string texto = db::fromWindows1252(bytes);
    db::Statement ins(*db, *tr, "INSERT INTO T (ID, V, C, B) VALUES (:ID, :V, :C, :B)");
    ins.setParam("ID", 1);
    ins.setParam("V", texto);
    ins.setParam("C", texto);
    ins.setParam("B", texto);
    ins.execute();
    // The statement's own text goes through the same conversion.
    db::executeSql(*db, *tr, "INSERT INTO T (ID, V) VALUES (2, 'PAGO EN € – “urgente”…')");
    tr->commit();

    // Each column holds exactly the original bytes, one byte per character.
    EXPECT_EQ(bytesDe(1), (std::vector<std::string>{bytes, bytes, bytes}));
    db::Statement q(*db, *tr, "SELECT V, C, B FROM T WHERE ID = 1");
    q.openCursor();
    ASSERT_TRUE(q.fetch());
    EXPECT_EQ(q.value(0u).asString(), texto);
    EXPECT_EQ(q.value(1u).asString(), texto);
    EXPECT_EQ(q.value(2u).asString(), texto);
    // Reading C directly through readText also drops the CHAR padding and converts the text.
    EXPECT_EQ(q.outputs().readText(q.row(), 1, q.blobContext()), texto);
    q.closeCursor();
    db::Statement b(*db, *tr, "SELECT ID FROM T WHERE V = :V");
    // The parameter is converted like the statement text, so it matches the row written by the
    // literal.
    b.setParam("V", "PAGO EN € – “urgente”…");
    b.openCursor();
    ASSERT_TRUE(b.fetch());
    EXPECT_EQ(b.value(0u).asInt(), 2);
    b.closeCursor();
    EXPECT_EQ(bytesDe(2)[0], "PAGO EN \x80 \x96 \x93urgente\x94\x85");
}

TEST_F(DbWindows1252, BytesAWindowsProgramWroteReadAsItsCharactersAndSaveBackUnchanged) {
    std::string altos;
    // Every byte from 0x80 to 0x9F, the undefined ones included.
    for (int b = 0x80; b < 0xA0; ++b)
        altos.push_back(static_cast<char>(b));
    const std::string nombre = "Caf\xE9 \x80 \x85 \x92 \x8E \x81\x8D\x8F\x90\x9D";
    {
        auto w = crudo();
        db::Transaction t(*w);
        db::Statement ins(*w, t, "INSERT INTO T (ID, V, C, B) VALUES (:ID, :V, :C, :B)");
        for (int id : {1, 2}) {
            const std::string& s = id == 1 ? altos : nombre;
            ins.setParam("ID", id);
            // db::Bytes values are written without conversion, as a Windows program would write
            // them.
            ins.setParam("V", db::Bytes{s});
            ins.setParam("C", db::Bytes{s});
            ins.setParam("B", db::Bytes{s});
            ins.execute();
        }
        t.commit();
    }
    db::Statement q(*db, *tr, "SELECT V, C, B FROM T WHERE ID = 2");
    q.openCursor();
    ASSERT_TRUE(q.fetch());
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(q.value(i).asString(), "Café € … ’ Ž \u0081\u008D\u008F\u0090\u009D") << i;
    q.closeCursor();

    // The record saved unchanged: every column written back with what was
    // read, then read by the other attachment.
    db::Statement lee(*db, *tr, "SELECT V, C, B FROM T WHERE ID = :ID");
    db::Statement graba(*db, *tr, "UPDATE T SET V = :V, C = :C, B = :B WHERE ID = :ID");
    for (int id : {1, 2}) {
        lee.setParam("ID", id);
        lee.openCursor();
        ASSERT_TRUE(lee.fetch());
        // Each value read is written straight back as a parameter, so converting the characters
        // back must reproduce the original bytes.
        graba.setParam("V", lee.value(0u));
        graba.setParam("C", lee.value(1u));
        graba.setParam("B", lee.value(2u));
        lee.closeCursor();
        graba.setParam("ID", id);
        graba.execute();
        EXPECT_EQ(graba.affectedRows(), 1u);
    }
    tr->commit();
    // The stored bytes are unchanged, the undefined bytes included.
    EXPECT_EQ(bytesDe(1), (std::vector<std::string>{altos, altos, altos}));
    EXPECT_EQ(bytesDe(2), (std::vector<std::string>{nombre, nombre, nombre}));
    auto w = crudo();
    db::Transaction t(*w);
    db::Statement r(*w, t,
                    "SELECT CAST(V AS VARCHAR(300) CHARACTER SET OCTETS) FROM T WHERE ID = 2");
    r.openCursor();
    ASSERT_TRUE(r.fetch());
    // The raw attachment reads the same bytes back.
    EXPECT_EQ(r.value(0u).asString(), nombre);
}

TEST_F(DbWindows1252, ACharacterOutsideTheCodePageIsRefusedNamingTheColumnAndNothingIsWritten) {
    db::Statement ins(*db, *tr, "INSERT INTO T (ID, V, B) VALUES (:ID, :V, :B)");
    // Each column is tried alone, and the error must name both the character and the parameter, :V
    // or :B.
    for (const char* columna : {"V", "B"}) {
        ins.clearParams();
        ins.setParam("ID", 1);
        ins.setParam(columna, "ida → vuelta");
        try {
            ins.execute();
            ADD_FAILURE() << columna;
        } catch (const db::UnstorableCharacterError& e) {
            const std::string m = e.what();
            EXPECT_NE(m.find("«→», U+2192"), std::string::npos) << m;
            EXPECT_NE(m.find(std::string(":") + columna), std::string::npos) << m;
        }
    }
    // A literal in the statement text is refused in the same way.
    EXPECT_THROW(db::executeSql(*db, *tr, "INSERT INTO T (ID, V) VALUES (3, 'Győr')"),
                 db::UnstorableCharacterError);
    tr->commit();
    db::Statement n(*db, *tr, "SELECT COUNT(*) FROM T");
    n.openCursor();
    ASSERT_TRUE(n.fetch());
    // No refused statement wrote anything, even after the commit.
    EXPECT_EQ(n.value(0u).asInt(), 0);
}

}  // namespace
