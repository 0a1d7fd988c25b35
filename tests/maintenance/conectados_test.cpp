// VerUsuariosConectados against the server's MON$ATTACHMENTS, with other
// processes really attached.
#include <gtest/gtest.h>

#include "admin/data/datos.h"
#include "admin/maintenance/usuarios_conectados.h"
#include "admin/shell/interaccion/interaccion_guion.h"
#include "ayudas.h"
#include "platform/db/statement.h"
#include "test_env.h"

using namespace ledra;

namespace {

class Conectados : public ::testing::Test {
  protected:
    // Without a server SetUp stops early, and each test then starts with LEDRA_REQUIRE_SERVER.
    void SetUp() override {
        if (!test::serverAvailable())
            return;
        // The database is opened through the server so that its MON$ATTACHMENTS lists every
        // attachment made by the tests.
        bd = test::enServidor(base.path() / "EMP01_2024.FDB");
        test::crearBaseConFilas(bd, test::parametrosServidor(), 10);
        datos.Password = test::serverEnv().password;
    }
    test::TempDir base{true};
    Registro registro{base.path() / "registro.ini"};
    InteraccionGuion ui;
    TDatos datos{ui, registro, base.path()};
    std::string bd;
};

TEST_F(Conectados, AloneTheButtonSaysNobodyIsConnectedAndTheCheckShowsNothing) {
    LEDRA_REQUIRE_SERVER();
    // The program's own accounting connection to the same year is not "another user".
    ASSERT_TRUE(datos.AbrirBDContabilidad(bd));
    // With the last argument true and nobody else attached, nothing is shown; with false, the
    // "nobody" notice appears, and afterwards only the auxiliary connection is closed.
    EXPECT_FALSE(VerUsuariosConectados(datos, "Ejercicio 2024", bd, true));
    EXPECT_TRUE(ui.notificaciones().empty());
    EXPECT_FALSE(VerUsuariosConectados(datos, "Ejercicio 2024", bd, false));
    auto avisos = ui.notificaciones("Aviso");
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_EQ(avisos[0].texto, "Usuarios conectados a: Ejercicio 2024\r\n" + bd);
    EXPECT_EQ(avisos[0].detalle, "No hay ningún otro usuario conectado a este ejercicio.");
    EXPECT_FALSE(datos.BaseDatosAux.isOpen());
    EXPECT_TRUE(datos.BDContabilidad.isOpen());
}

TEST_F(Conectados, OtherProcessesAreListedWithTheirLoginAndAddressWhateverTheRowOrder) {
    LEDRA_REQUIRE_SERVER();
    // The process id makes the login unique, so runs at the same time do not clash on CREATE USER.
    const std::string login = "LEDRATEST" + std::to_string(::getpid());
    {
        db::Database c(bd, test::parametrosServidor());
        c.open();
        db::Transaction tr(c);
        db::executeSql(c, tr, "CREATE USER " + login + " PASSWORD 'prueba1'");
        tr.commit();
    }
    // The user is dropped when the test leaves this scope, even after a failed ASSERT, and any
    // error is swallowed so the destructor never throws.
    struct Borrar {
        std::string bd, login;
        ~Borrar() {
            try {
                db::Database c(bd, test::parametrosServidor());
                c.open();
                db::Transaction tr(c);
                db::executeSql(c, tr, "DROP USER " + login);
                tr.commit();
            } catch (...) {
            }
        }
    } borrar{bd, login};
    {
        // Attached before the program: the program's own row comes last.
        test::ProcesoConectado contable(bd, login, "prueba1");
        test::ProcesoConectado herramienta(bd, "SYSDBA", test::serverEnv().password);
        // Both processes must be seen attached before asking, since starting them does not wait
        // for their attachment.
        ASSERT_TRUE(test::esperarConexiones(bd, 2));

        EXPECT_TRUE(VerUsuariosConectados(datos, "Ejercicio 2024", bd, true));
        auto avisos = ui.notificaciones("Aviso");
        ASSERT_EQ(avisos.size(), 1u);
        const std::string cabecera =
            "Cerrar todas las conexiones existentes a este ejercicio.\r\n\r\n";
        const std::string a = login + "-     127.0.0.1\r\n", b = "SYSDBA-     127.0.0.1\r\n";
        // Either order is accepted because the order of the listed rows is not fixed.
        EXPECT_TRUE(avisos[0].detalle == cabecera + a + b || avisos[0].detalle == cabecera + b + a)
            << avisos[0].detalle;
        EXPECT_EQ(UsuariosConectados(bd, datos.CredencialesSesion()).Lista().size(), 2u);
    }
    // The processes' destructors have run, but their detachment is awaited before checking that
    // nobody is listed any more.
    ASSERT_TRUE(test::esperarConexiones(bd, 0));
    ui.olvidar();
    EXPECT_FALSE(VerUsuariosConectados(datos, "Ejercicio 2024", bd, true));
}

TEST_F(Conectados, AFailureToConnectReachesTheCaller) {
    LEDRA_REQUIRE_SERVER();
    // A missing file makes the connection fail, the db::Error reaches the caller, and the
    // auxiliary connection is not left open.
    EXPECT_THROW(VerUsuariosConectados(datos, "X", test::enServidor(base.path() / "NO.FDB"), true),
                 db::Error);
    EXPECT_FALSE(datos.BaseDatosAux.isOpen());
}

}  // namespace
