// The fixed-width reader: line ends, empty lines, Windows-1252 fields.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/readers/fixed_width/lector_ancho_fijo.h"
#include "test_env.h"

using namespace ledra::readers;

TEST(LectorAnchoFijo, LinesEndsAndFieldsReadAsTheFileHasThem) {
    ledra::test::TempDir dir;
    auto f = dir.path() / "f.txt";
    {
        std::ofstream o(f, std::ios::binary);
        // Written in binary so the bytes land as given: a Windows-1252 Ñ, CRLF, an empty line, a
        // line of spaces, a lone CR ending a line, LF and a trailing 0x1A.
        o << "ABC\xD1"
             "DEF\r\n\r\n   \nSEGUNDA\rTERCERA\n\x1A";
    }
    LectorAnchoFijo lector(f);
    LineaAnchoFijo l;
    ASSERT_TRUE(lector.Siguiente(l));
    EXPECT_EQ(l.linea, 1u);
    // Width counts raw bytes: ABC, the single byte 0xD1 and DEF give 7.
    EXPECT_EQ(l.ancho(), 7u);
    // Columns are 1-based and inclusive and come back as UTF-8, so 3 to 5 give C, Ñ as two bytes,
    // and D; a range past the end is clipped or empty.
    EXPECT_EQ(l.Campo(3, 5),
              "C\xC3\x91"
              "D");  // Ñ
    EXPECT_EQ(l.Campo(6, 20), "EF");
    EXPECT_EQ(l.Campo(8, 9), "");
    ASSERT_TRUE(lector.Siguiente(l));
    // The empty and all-space lines are skipped but still counted, so the next line is 4.
    EXPECT_EQ(l.linea, 4u);
    EXPECT_EQ(l.bytes, "SEGUNDA");
    ASSERT_TRUE(lector.Siguiente(l));
    EXPECT_EQ(l.bytes, "TERCERA");
    EXPECT_FALSE(lector.Siguiente(l));

    EXPECT_NO_THROW(LectorAnchoFijo::ComprobarAnchos(f, 7));
    try {
        LectorAnchoFijo::ComprobarAnchos(f, 8);
        ADD_FAILURE();
    } catch (const ErrorAnchoFijo& e) {
        EXPECT_STREQ(e.what(),
                     "La línea 1 del fichero f.txt tiene 7 caracteres y debe tener al menos 8");
    }
    EXPECT_THROW(LectorAnchoFijo(dir.path() / "no"), ErrorAnchoFijo);
}
