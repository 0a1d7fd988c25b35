// The session's credentials and the owner of an accounting connection, on
// real embedded databases.
#include <gtest/gtest.h>

#include "admin/data/conexion_contabilidad.h"
#include "admin/data/credenciales.h"
#include "admin/data/datos.h"
#include "admin/shell/interaccion/interaccion_guion.h"
#include "db_fixture.h"
#include "platform/db/error.h"

using namespace ledra;

namespace {

// The lines are the user, the password kept byte for byte (trailing blank included), the role only
// when it is non-empty, and the character set last in every case here. A default Credenciales
// gives SYSDBA with an empty password. The flag lowercases only the user and password keys;
// lc_ctype is unchanged.
TEST(Credenciales, ParameterLinesCarryUserPasswordRoleAndCharacterSet) {
    struct Caso {
        Credenciales c;
        bool minusculas;
        std::vector<std::string> lineas;
    } casos[] = {
        {{}, false, {"USER_NAME=SYSDBA", "PASSWORD=", "lc_ctype=ISO8859_1"}},
        {{"SYSDBA", "clave con blanco ", ""},
         false,
         {"USER_NAME=SYSDBA", "PASSWORD=clave con blanco ", "lc_ctype=ISO8859_1"}},
        {{"ANA", "x", "CONTABLE"},
         false,
         {"USER_NAME=ANA", "PASSWORD=x", "SQL_ROLE_NAME=CONTABLE", "lc_ctype=ISO8859_1"}},
        {{"SYSDBA", "k", ""}, true, {"user_name=SYSDBA", "password=k", "lc_ctype=ISO8859_1"}},
    };
    for (const auto& c : casos)
        EXPECT_EQ(c.c.ParametrosConexion(c.minusculas), c.lineas) << c.c.Usuario;
}

// Each test creates its own databases in a fresh temporary folder and opens them with the helper's
// SYSDBA parameters.
class Contabilidades : public ::testing::Test {
  protected:
    // A database with table T (ID).
    std::string Crear(const std::string& nombre) {
        const std::string ruta = dir.file(nombre);
        // Creating only makes the file; a second Database object must open it before the table can
        // be made.
        db::Database::create(ruta, test::sysdbaParams());
        db::Database bd(ruta, test::sysdbaParams());
        bd.open();
        db::Transaction tr(bd);
        db::executeSql(bd, tr, "CREATE TABLE T (ID INTEGER)");
        tr.commit();
        return ruta;
    }
    // Rows of T, seen through a connection of its own.
    long long Filas(const std::string& ruta) {
        // Filas counts through a separate connection, so it sees only what other connections
        // committed. That is how the tests tell kept work from discarded work.
        db::Database bd(ruta, test::sysdbaParams());
        bd.open();
        db::Transaction tr(bd);
        db::Statement q(bd, tr, "SELECT COUNT(*) FROM T");
        q.openCursor();
        q.fetch();
        return q.value(0u).asInt();
    }
    static void Insertar(ConexionContabilidad& c, int id) {
        db::executeSql(c.BD(), c.Transaccion(),
                       "INSERT INTO T (ID) VALUES (" + std::to_string(id) + ")");
    }

    test::TempDir dir;
    Credenciales sysdba{"SYSDBA", "masterkey", ""};
};

// Cerrar commits the pending transaction, and a second Cerrar is a no-op. When the object is
// destroyed without Cerrar, only the uncommitted work is undone. Row 2, kept by commitRetaining,
// survives; row 3, inserted afterwards, does not, so the count is 1 + 1 = 2.
TEST_F(Contabilidades, CerrarKeepsTheWorkAndGoingAwayWithoutItUndoesIt) {
    const std::string ruta = Crear("2024.FDB");
    {
        ConexionContabilidad c(ruta, sysdba);
        EXPECT_TRUE(c.Abierta());
        EXPECT_TRUE(c.Transaccion().active());
        EXPECT_EQ(c.Ubicacion(), ruta);
        Insertar(c, 1);
        c.Cerrar();
        EXPECT_FALSE(c.Abierta());
        c.Cerrar();  // closing twice is harmless
    }
    EXPECT_EQ(Filas(ruta), 1);
    {
        // An operation that stops on an error: what it did not commit goes.
        ConexionContabilidad c(ruta, sysdba);
        Insertar(c, 2);
        c.Transaccion().commitRetaining();
        Insertar(c, 3);
    }
    EXPECT_EQ(Filas(ruta), 2);
}

// Each connection has its own transaction: closing b commits its two rows while a's pending row
// stays pending.
TEST_F(Contabilidades, TwoAtOnceAreIndependentAndAMissingFileLeavesTheObjectClosed) {
    const std::string origen = Crear("2023.FDB");
    const std::string destino = Crear("2024.FDB");
    ConexionContabilidad a(origen, sysdba);
    ConexionContabilidad b(destino, sysdba);
    Insertar(a, 1);
    Insertar(b, 1);
    Insertar(b, 2);
    b.Cerrar();
    EXPECT_EQ(Filas(destino), 2);
    EXPECT_TRUE(a.Abierta());
    a.Cerrar();
    EXPECT_EQ(Filas(origen), 1);

    // Opening another location first keeps the work of the one open.
    a.Abrir(origen, sysdba);
    Insertar(a, 5);
    // The old location is committed before the open of the missing file fails. Row 5 therefore
    // counts (1 + 1 = 2), the exception leaves the object closed, and a later Abrir works again.
    EXPECT_THROW(a.Abrir(dir.file("no-existe.FDB"), sysdba), db::Error);
    EXPECT_FALSE(a.Abierta());
    EXPECT_EQ(Filas(origen), 2);
    a.Abrir(destino, sysdba);
    EXPECT_TRUE(a.Abierta());
}

// BDContabilidad and BDTContabilidad are references into the Contabilidad member, not separate
// objects. The connection is opened with the session credentials' parameter lines.
TEST_F(Contabilidades, TheDataModuleHandsOutTheSessionCredentials) {
    const std::string ruta = Crear("2024.FDB");
    InteraccionGuion ui;
    Registro registro(dir.path() / "registro.ini");
    TDatos datos(ui, registro, dir.path());
    int terminaciones = 0;
    datos.TerminarPrograma = [&] { ++terminaciones; };

    // Password is a view on the session credentials: reading, assigning and converting to
    // std::string all go through Clave.
    datos.PonerCredenciales({"SYSDBA", "primera", ""});
    EXPECT_EQ(datos.Password.str(), "primera");
    // The described member writes through to the credentials.
    datos.Password = "segunda";
    EXPECT_EQ(datos.CredencialesSesion().Clave, "segunda");
    std::string copia = datos.Password;
    EXPECT_EQ(copia, "segunda");

    ASSERT_TRUE(datos.AbrirBDContabilidad(ruta));
    EXPECT_EQ(&datos.BDContabilidad, &datos.Contabilidad.BD());
    EXPECT_EQ(&datos.BDTContabilidad, &datos.Contabilidad.Transaccion());
    EXPECT_EQ(datos.BDContabilidad.params(), datos.CredencialesSesion().ParametrosConexion());
    Insertar(datos.Contabilidad, 7);
    // Closing through the data module commits row 7, ends nothing and shows no message.
    datos.CerrarBDContabilidad();
    EXPECT_FALSE(datos.BDContabilidad.isOpen());
    EXPECT_EQ(Filas(ruta), 1);
    EXPECT_EQ(terminaciones, 0);
    EXPECT_TRUE(ui.notificaciones("mensaje").empty());
}

}  // namespace
