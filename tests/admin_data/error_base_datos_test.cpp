/*
 * Tests ErrorBaseDatos, which turns a database error code, or a list of codes, plus the server's
 * message into a short text, details and flags saying whether to ask for the login again and
 * whether the connection was lost. Known codes get fixed texts. Any other code is shown in
 * hexadecimal beside the server's own words.
 */
#include "admin/data/error_base_datos.h"

#include <gtest/gtest.h>

namespace ledra {
namespace {

// Each listed code maps to its own fixed short text and details whatever the server's message is;
// only the wrong-password code sets repetirLogin.
TEST(ErrorBaseDatos, KnownCodesHaveFixedTexts) {
    struct Caso {
        std::int64_t codigo;
        const char* corto;
        const char* detalles;
        bool repetirLogin;
    };
    // casos[5] is reused below as the expected lost-connection text, so its position in this array
    // matters.
    const Caso casos[] = {
        {335544344, "Error al abrir la Base de Datos",
         "El sistema no puede hallar la Base de Datos especificada.\nCompruebe que la ruta es "
         "correcta, el fichero existe\ny el usuario tiene permisos de acceso",
         false},
        {335544375, "No hay acceso a la Base de Datos",
         "La base de datos no existe o \nel servidor de InterBase está desactivado.", false},
        {335544472, "Se produjo un error", "La clave introducida no es correcta.", true},
        {335544665, "Clave duplicada", "Ya hay un registro igual al selecionado.", false},
        {335544721, "No hay acceso al equipo servidor",
         "No se ha podido establecer conexión ya que el equipo\nde destino ha denegado "
         "activamente dicha conexión.\nCompruebe el estado de su red y sus permisos dentro de "
         "la misma.",
         false},
        {335544741, "Se ha perdido la conexión con el servidor de InterBase",
         "Se perdió la conexión con el servidor de InterBase.\nRevise el equipo Servidor y "
         "compruebe que tiene\nactivo el servidor de InterBase. (Panel de Control/InterBase "
         "Manager)",
         false},
    };
    for (const auto& c : casos) {
        const auto m = ErrorBaseDatos(c.codigo, "mensaje del servidor");
        // Streaming the code into the failure message tells which case failed.
        EXPECT_EQ(m.corto, c.corto) << c.codigo;
        EXPECT_EQ(m.detalles, c.detalles) << c.codigo;
        EXPECT_EQ(m.repetirLogin, c.repetirLogin) << c.codigo;
    }
    // A failed network read or write and an attachment shut down read as the
    // lost connection.
    for (std::int64_t codigo : {335544726, 335544727, 335544856}) {
        const auto m = ErrorBaseDatos(codigo, "connection shutdown");
        const auto& c = casos[5];
        EXPECT_EQ(m.corto, c.corto) << codigo;
        EXPECT_EQ(m.detalles, c.detalles) << codigo;
        EXPECT_FALSE(m.repetirLogin) << codigo;
    }
}

// For an unknown code the short text embeds the code in upper-case hexadecimal without leading
// zeros, and the details are the server's message unchanged.
TEST(ErrorBaseDatos, OtherCodesShowUpperCaseHexAndTheServersText) {
    const std::pair<std::int64_t, const char*> casos[] = {
        {335544321, "14000001"},  // arithmetic exception
        {335544558, "140000EE"},  // check constraint
        {0, "0"},
        {-1, "FFFFFFFF"},
    };
    for (const auto& [codigo, hex] : casos) {
        const auto m = ErrorBaseDatos(codigo, "violation of CHECK constraint");
        EXPECT_EQ(m.corto,
                  std::string("Se produjo el error: ") + hex + "\nPor favor, contacte con Vantor");
        EXPECT_EQ(m.detalles, "violation of CHECK constraint");
        EXPECT_FALSE(m.repetirLogin);
    }
}

// With a list of codes the first code picks the text. A lost-connection or file-in-use code
// anywhere in the list takes precedence, and only lost connections set conexionPerdida.
TEST(ErrorBaseDatos, LostConnectionsAndFilesInUseAreToldWhereverTheirCodeStands) {
    const std::string perdida = "Se ha perdido la conexión con el servidor de InterBase";
    const std::string enUso = "La Base de Datos está en uso";
    struct Caso {
        std::vector<std::int64_t> codigos;
        std::string corto;
        bool conexionPerdida;
    };
    for (const Caso& c : std::vector<Caso>{
             {{335544726}, perdida, true},                        // network read error
             {{335544727}, perdida, true},                        // network write error
             {{335544741}, perdida, true},                        // connection lost
             {{335544856}, perdida, true},                        // connection shut down
             {{335544721, 335544726}, perdida, true},             // behind a network error
             {{335544344, 335544727}, perdida, true},             // behind an I/O error
             {{335544344, 335545107}, enUso, false},              // file open in another engine
             {{335544344, 335544992}, enUso, false},              // its lock folder
             {{335544665, 335544345}, "Clave duplicada", false},  // the first code decides
             {{335544344}, "Error al abrir la Base de Datos", false},
         }) {
        // The list overload; the earlier tests call the one-code overload with a plain integer.
        const auto m = ErrorBaseDatos(c.codigos, "texto del motor");
        // The last code of each case identifies it when an expectation fails.
        EXPECT_EQ(m.corto, c.corto) << c.codigos.back();
        EXPECT_EQ(m.conexionPerdida, c.conexionPerdida) << c.codigos.back();
        EXPECT_FALSE(m.repetirLogin);
    }
    // The engine's own words stay in the details of the "in use" text.
    EXPECT_NE(ErrorBaseDatos(std::vector<std::int64_t>{335545107}, "lock on /x.fdb")
                  .detalles.find("lock on /x.fdb"),
              std::string::npos);
    // A wrong password still asks for it again.
    EXPECT_TRUE(ErrorBaseDatos(std::vector<std::int64_t>{335544472}, "").repetirLogin);
}

}  // namespace
}  // namespace ledra
