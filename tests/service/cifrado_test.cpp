#include <gtest/gtest.h>

#include <fstream>

#include "service/cifrado.h"
#include "service/fichero_ini.h"
#include "test_env.h"

namespace ledra::service {
namespace {

std::string hex(std::string_view bytes) {
    static constexpr char k[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += k[c >> 4];
        out += k[c & 15];
    }
    return out;
}

// With an all-zero key, Blowfish turns the zero block into 4EF997456198DD78
// (the published test vector; the key schedule repeats key bytes, so 16 zero
// bytes equal 8). Eight zero bytes make one full block plus a last block with
// count 0, which is also all zero.
TEST(CifradoBlowfish, KnownVectorAndBlockLayout) {
    const CifradoBlowfish c(ClaveBlowfish{});
    EXPECT_EQ(hex(c.cifrarBloques(std::string(8, '\0'))), "4EF997456198DD784EF997456198DD78");
    // The last block holds the remainder and its count in the last byte.
    const std::string tres = c.cifrarBloques("abc");
    ASSERT_EQ(tres.size(), 8u);
    EXPECT_EQ(c.descifrarBloques(tres), "abc");
}

TEST(CifradoBlowfish, LengthsRoundTripWithTheSameKeyOnly) {
    const CifradoBlowfish c(claveDesdeHex(kClavePredeterminadaHex));
    const CifradoBlowfish otra(claveDesdeHex("000102030405060708090a0b0c0d0e0f"));
    struct Caso {
        std::string plano;
        std::size_t base64;
    };
    const Caso casos[] = {{"", 12},
                          {"a", 12},
                          {"1234567", 12},
                          {"12345678", 24},
                          {"123456789", 24},
                          {std::string(16, 'x'), 32},
                          {"contraseña\xF1", 24}};
    for (const auto& k : casos) {
        const std::string cifrado = c.cifrar(k.plano);
        EXPECT_EQ(cifrado.size(), k.base64) << k.plano;
        EXPECT_EQ(c.descifrar(cifrado), k.plano);
        // Another key reads garbage or fails, never the plain text.
        try {
            EXPECT_NE(otra.descifrar(cifrado), k.plano);
        } catch (const ErrorCifrado&) {
        }
    }
}

TEST(CifradoBlowfish, StoredValuesThatCannotBeDeciphered) {
    const CifradoBlowfish c(claveDesdeHex(kClavePredeterminadaHex));
    const std::pair<std::string, std::string> casos[] = {
        {"", "Invalid file format"},      // an empty stored value
        {"QUJD", "Invalid file format"},  // 3 bytes: not whole blocks
        {"AAAA$AAAAAAA", "Invalid Base64 Character"},
        {"AAAAAAAAAAA", "Invalid Base64 Character"},   // length not a multiple of 4
        {"AA=AAAAAAAAA", "Invalid Base64 Character"},  // padding inside
        {"Zm9vYh==", "Invalid Base64 Character"},  // bits after the last byte (found by fuzzing)
    };
    for (const auto& [valor, mensaje] : casos) {
        try {
            c.descifrar(valor);
            ADD_FAILURE() << "deciphered " << valor;
        } catch (const ErrorCifrado& e) {
            EXPECT_EQ(e.what(), mensaje) << valor;
        }
    }
}

TEST(Base64, StandardAlphabetAndPadding) {
    const std::pair<std::string, std::string> v[] = {{"", ""},
                                                     {"f", "Zg=="},
                                                     {"fo", "Zm8="},
                                                     {"foo", "Zm9v"},
                                                     {"foob", "Zm9vYg=="},
                                                     {"fooba", "Zm9vYmE="},
                                                     {"\xfb\xff", "+/8="}};
    for (const auto& [plano, b64] : v) {
        EXPECT_EQ(codificarBase64(plano), b64);
        EXPECT_EQ(decodificarBase64(b64), plano);
    }
}

TEST(ClaveCifrado, HexAndKeyFile) {
    EXPECT_EQ(claveAHex(claveDesdeHex("00112233445566778899AABBCCDDEEFF")),
              "00112233445566778899aabbccddeeff");
    EXPECT_THROW(claveDesdeHex("0011"), ErrorCifrado);
    EXPECT_THROW(claveDesdeHex("zz112233445566778899aabbccddeeff"), ErrorCifrado);
    test::TempDir dir;
    std::ofstream(dir.file("k")) << "# installation key\n\n  00112233445566778899aabbccddeeff \n";
    EXPECT_EQ(claveAHex(leerFicheroClave(dir.file("k"))), "00112233445566778899aabbccddeeff");
    std::ofstream(dir.file("vacio")) << "# nothing\n";
    EXPECT_THROW(leerFicheroClave(dir.file("vacio")), ErrorCifrado);
    EXPECT_THROW(leerFicheroClave(dir.file("no-such")), ErrorCifrado);
}

TEST(FicheroIni, SectionsAndKeysIgnoreCase) {
    const FicheroIni ini = FicheroIni::desdeTexto(
        "\xEF\xBB\xBF; comment\r\n[Usuario]\r\nkvDBEditUsuario = QUJD==\r\n"
        "kvdbeditusuario=second\r\n[SERVICIO]\nPuerto=2160\nsin valor\n");
    EXPECT_EQ(ini.valor("USUARIO", "KVDBEDITUSUARIO"), "QUJD==");
    EXPECT_EQ(ini.valor("servicio", "puerto"), "2160");
    EXPECT_FALSE(ini.valor("USUARIO", "kvDBEditPassword").has_value());
    EXPECT_EQ(ini.valor("USUARIO", "kvDBEditPassword", ""), "");
}

}  // namespace
}  // namespace ledra::service
