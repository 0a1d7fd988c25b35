// Users kept in step with the server's logins and the sibling product's
// database, through the users panel's work, on the server on 127.0.0.1.
#include <gtest/gtest.h>

#include <random>

#include "admin/users/logins_servidor.h"
#include "db_fixture.h"
#include "entregadas.h"
#include "scripts.h"
#include "usuarios_fixture.h"

using namespace ledra;
using namespace ledra::test;
namespace fs = std::filesystem;

namespace {

// Each test runs on the delivered databases, which are copied once per suite into a folder the
// server reaches. A fresh data module, users data, accesses and panel logic are built for each
// test. Every login name a test takes is recorded so TearDown can drop it from the server.
class UsuariosServidor : public ::testing::Test {
  protected:
    // Without a server the copy is not made and carpeta_ stays null, which the ASSERT_NE in SetUp
    // catches if a test gets past the server check.
    static void SetUpTestSuite() {
        if (!serverAvailable())
            return;
        carpeta_ = new TempDir(true);
        CopiarBasesEntregadasAlServidor(carpeta_->path());
    }
    // Deleting a null pointer does nothing, so this also holds when SetUpTestSuite returned early.
    static void TearDownTestSuite() {
        delete carpeta_;
        carpeta_ = nullptr;
    }
    void SetUp() override {
        LEDRA_REQUIRE_SERVER();
        ASSERT_NE(carpeta_, nullptr);
        std::vector<Montaje> montajes{
            {serverEnv().host, carpeta_->path().string(), carpeta_->path().string()}};
        datos = std::make_unique<TDatos>(ui, registro, carpeta_->path(), montajes);
        // The login prompt is answered with the server's password, so opening the administrator
        // database needs no typing.
        datos->MostrarLogin = [] { return std::optional<std::string>(serverEnv().password); };
        // A request to end the program only counts up here; tests check that terminaciones stays
        // 0.
        datos->TerminarPrograma = [this] { ++terminaciones; };
        ASSERT_TRUE(datos->AbrirBDAdministracionN7());
        // Each object is built on the one before it. TearDown resets them in the reverse order, so
        // none outlives what it refers to.
        usuarios = std::make_unique<TDatosUsuarios>(*datos, registro);
        accesos = std::make_unique<TAccesosUsuarios>(*usuarios);
        logica = std::make_unique<TLogicaUsuarios>(*usuarios, *accesos);
        datos->tusuarios.open();
        // The generator is static, so it is seeded once per process. The suffix keeps this run's
        // logins apart from others on the same server: a draw of 1234567 gives 1234567 % 1000000 =
        // 234567, and nombre("LT_ANA") becomes "LT_ANA_234567".
        static std::mt19937 azar{std::random_device{}()};
        sufijo = std::to_string(azar() % 1000000);
    }
    void TearDown() override {
        // If SetUp stopped before datos was made, no module or login exists to clean up.
        if (!datos)
            return;
        // The module's objects are released before the separate SYSDBA connection below drops the
        // logins.
        logica.reset();
        accesos.reset();
        usuarios.reset();
        datos.reset();
        // Logins this test made go, whatever happened.
        db::Database bd(ubicacion(), sysdbaParams(serverEnv().password));
        // A failure here is recorded with ADD_FAILURE rather than thrown, so TearDown still ends
        // normally.
        try {
            bd.open();
            LoginsServidor l(bd);
            for (const auto& n : creados)
                l.Borrar(n);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "cleaning logins: " << e.what();
        }
    }

    // The server address and the path of the administrator database in the shared folder, joined
    // with a colon.
    std::string ubicacion() const {
        return serverEnv().host + ":" + carpeta_->file("AdministradorLedra7SQL.GDB");
    }
    // A login name for this run.
    std::string nombre(const std::string& base) {
        // The name is recorded before the test uses it, so TearDown drops the login even when the
        // test fails part way.
        creados.push_back(base + "_" + sufijo);
        return creados.back();
    }
    // Returns true only if the server accepts the name and password; any db::Error on opening
    // counts as refused.
    bool entra(const std::string& usuario, const std::string& clave) {
        db::Database bd(ubicacion(),
                        {"user_name=" + usuario, "password=" + clave, "lc_ctype=ISO8859_1"});
        try {
            bd.open();
            return true;
        } catch (const db::Error&) {
            return false;
        }
    }
    // The sibling product installed, with its database.
    std::string instalarN7() {
        // The sibling database is made in this test's own folder. The registry value written below
        // is what lets the code under test find it.
        std::string ruta = dirN7.file("AdministradorNexa7SQL.GDB");
        CrearAdministradorN7(ruta);
        EXPECT_TRUE(registro
                        .GuardarClaveRegistro("\\Software\\Vantor\\Nexa7 SQL",
                                              "BDAdministradorN7SQL", ruta,
                                              TipoDatoRegistro::Cadena)
                        .ok);
        return ruta;
    }
    // "Añadir Registro", the name typed and left, the password, "Confirmar".
    bool alta(const std::string& usuario, const std::string& clave) {
        // The steps run in the panel's order: Insertar, entering and leaving the name field, then
        // the password. Leaving the name can refuse it or raise the sibling question. A queued yes
        // then answers the question asked on Confirmar.
        auto& t = datos->tusuarios;
        EXPECT_TRUE(logica->wwNavButtonInsertarClick());
        logica->kvDBEditUsuarioEnter();
        t.fieldByName("USUARIO_USU") = usuario;
        // A refused name leaves the row in Insert state, and the caller must cancel it.
        if (!logica->kvDBEditUsuarioExit())
            return false;
        t.fieldByName("CLAVE_USU") = clave;
        ui.responder(true);
        return logica->wwNavButtonConfirmarClick();
    }
    // aviso answers the question asked when the sibling product holds
    // another password.
    bool cambiarClave(const std::string& usuario, const std::string& clave,
                      std::optional<RespuestaAvisoUsuario> aviso = std::nullopt) {
        auto& t = datos->tusuarios;
        EXPECT_TRUE(t.locate("USUARIO_USU", {usuario}));
        EXPECT_TRUE(logica->wwNavButtonModificarClick());
        t.fieldByName("CLAVE_USU") = clave;
        ui.responder(true);
        // The sibling answer is queued after the yes, so it is taken by the second question asked.
        if (aviso)
            ui.responder(*aviso);
        return logica->wwNavButtonConfirmarClick();
    }
    bool baja(const std::string& usuario) {
        EXPECT_TRUE(datos->tusuarios.locate("USUARIO_USU", {usuario}));
        ui.responder(true);
        return logica->wwNavButtonEliminarClick();
    }
    bool enTabla(const std::string& usuario) {
        // Exactly one row must match. The names the tests pass contain no quotes.
        return Contar(datos->BDAdministrador, datos->BDTAdministrador,
                      "SELECT COUNT(*) FROM USUARIOS WHERE USUARIO_USU = '" + usuario + "'") == 1;
    }

    // Shared by every test of the suite and set in SetUpTestSuite.
    static TempDir* carpeta_;
    TempDir dirN7;
    // The registry file lives in the per-test folder, so each test starts with no sibling
    // registered.
    Registro registro{dirN7.path() / "registro.ini"};
    InteraccionGuion ui;
    std::unique_ptr<TDatos> datos;
    std::unique_ptr<TDatosUsuarios> usuarios;
    std::unique_ptr<TAccesosUsuarios> accesos;
    std::unique_ptr<TLogicaUsuarios> logica;
    int terminaciones = 0;
    std::string sufijo;
    std::vector<std::string> creados;
};
TempDir* UsuariosServidor::carpeta_ = nullptr;

// The name is typed in lower case, while the table and the login must hold it in upper case. The
// quote in the password must reach the server unchanged.
TEST_F(UsuariosServidor, AddedUserLogsInAndAChangedPasswordReplacesTheOld) {
    std::string n = nombre("LT_ANA");
    std::string tecleado = n;
    // For example, "LT_ANA_234567" is typed as "lt_ana_234567".
    for (auto& c : tecleado)
        c = static_cast<char>(std::tolower(c));
    ASSERT_TRUE(alta(tecleado, "uno'dos"));
    EXPECT_TRUE(enTabla(n)) << "stored in upper case";
    EXPECT_TRUE(entra(n, "uno'dos"));
    EXPECT_FALSE(entra(n, "otra"));

    ASSERT_TRUE(cambiarClave(n, "tres"));
    EXPECT_TRUE(entra(n, "tres"));
    EXPECT_FALSE(entra(n, "uno'dos"));

    // Not installed, the sibling product might still need the login: the
    // row goes, the login stays.
    ASSERT_TRUE(baja(n));
    EXPECT_FALSE(enTabla(n));
    EXPECT_TRUE(entra(n, "tres"));
    EXPECT_TRUE(ui.notificaciones("AvisoError").empty());
}

TEST_F(UsuariosServidor, DeletionDropsTheLoginOnlyWhenTheSiblingDoesNotListIt) {
    std::string ruta = instalarN7();
    std::string suyo = nombre("LT_COMUN"), nuestro = nombre("LT_SOLO");
    AnadirUsuarioN7(ruta, suyo, "n7clave");
    // The answer is queued before both additions. Only the name the sibling lists raises the
    // question, so one warning is counted below.
    ui.responder(RespuestaAvisoUsuario::Ledra7);  // keep ours when asked
    ASSERT_TRUE(alta(suyo, "l7clave"));
    ASSERT_TRUE(alta(nuestro, "l7clave"));
    auto avisos = ui.notificaciones("AvisoUsuario");
    ASSERT_EQ(avisos.size(), 1u);
    // The warning shows the sibling's data with its password as asterisks.
    EXPECT_NE(avisos[0].texto.find("PASSWORD:   *******"), std::string::npos);
    EXPECT_EQ(avisos[0].texto.find("n7clave"), std::string::npos) << "passwords masked";
    // The sibling's password followed ours.
    EXPECT_EQ(ClaveN7(ruta, suyo), "l7clave");
    // The sibling now holds "l7clave", which differs from "nueva", so the question comes again and
    // the warning count reaches 2.
    ASSERT_TRUE(cambiarClave(suyo, "nueva", RespuestaAvisoUsuario::Ledra7));
    EXPECT_EQ(ui.notificaciones("AvisoUsuario").size(), 2u);
    EXPECT_EQ(ClaveN7(ruta, suyo), "nueva");
    EXPECT_TRUE(entra(suyo, "nueva"));

    // The login survives while the sibling lists the name. Our own user's login is dropped, as
    // checked both by signing in and by LoginsServidor's lookup.
    ASSERT_TRUE(baja(suyo));
    EXPECT_TRUE(entra(suyo, "nueva")) << "the sibling still lists it";
    ASSERT_TRUE(baja(nuestro));
    EXPECT_FALSE(entra(nuestro, "l7clave"));
    EXPECT_FALSE(LoginsServidor(datos->BDAdministrador).Existe(nuestro));
    EXPECT_EQ(terminaciones, 0);
}

TEST_F(UsuariosServidor, ChoosingTheSiblingsDataOrCancellingWhenTheNameIsLeft) {
    std::string ruta = instalarN7();
    std::string n = nombre("LT_N7");
    AnadirUsuarioN7(ruta, n, "n7clave");
    ui.responder(RespuestaAvisoUsuario::Cancelar);
    EXPECT_FALSE(alta(n, "x"));
    // The failed addition leaves the row in Insert state, and it is cancelled before the next one.
    EXPECT_EQ(datos->tusuarios.state(), data::DataSetState::Insert);
    datos->tusuarios.cancel();

    // Queued before leaving the name, so the question raised there takes it and copies the
    // sibling's password into the field.
    ui.responder(RespuestaAvisoUsuario::Nexa7);
    auto& t = datos->tusuarios;
    ASSERT_TRUE(logica->wwNavButtonInsertarClick());
    logica->kvDBEditUsuarioEnter();
    t.fieldByName("USUARIO_USU") = n;
    ASSERT_TRUE(logica->kvDBEditUsuarioExit());
    EXPECT_EQ(t.fieldByName("CLAVE_USU").asString(), "n7clave");
    ui.responder(true);
    ASSERT_TRUE(logica->wwNavButtonConfirmarClick());
    EXPECT_TRUE(entra(n, "n7clave"));
}

TEST_F(UsuariosServidor, NamesThatAreNotPlainLoginsAreRefused) {
    // A blank, a semicolon, a quote with dashes and a non-ASCII letter: each is refused and leaves
    // the row in Insert state.
    for (std::string malo : {"LT X", "LT;DROP", "LT'--", "ÑANDU"}) {
        EXPECT_FALSE(alta(malo, "clave")) << malo;
        EXPECT_EQ(datos->tusuarios.state(), data::DataSetState::Insert);
        datos->tusuarios.cancel();
    }
    auto errores = ui.notificaciones("AvisoError");
    ASSERT_EQ(errores.size(), 4u);
    EXPECT_EQ(errores[0].texto, "Nombre de usuario no válido");
    // No login starting with "LT " exists on the server, so the name with a blank never reached
    // it.
    EXPECT_EQ(Contar(datos->BDAdministrador, datos->BDTAdministrador,
                     "SELECT COUNT(*) FROM SEC$USERS WHERE SEC$USER_NAME STARTING WITH 'LT '"),
              0);
}

// Both logins are dropped outside the module. ActualizarUsuariosFB must remake them from the
// table's passwords and leave the cursor on the row it was on.
TEST_F(UsuariosServidor, UpdateUsersRemakesEveryLoginAndReturnsToTheUser) {
    std::string a = nombre("LT_A"), b = nombre("LT_B");
    ASSERT_TRUE(alta(a, "ca"));
    ASSERT_TRUE(alta(b, "cb"));
    LoginsServidor(datos->BDAdministrador).Borrar(a);
    LoginsServidor(datos->BDAdministrador).Borrar(b);
    auto& t = datos->tusuarios;
    t.last();
    auto ultimo = t.fieldByName("IDUSUARIOS_USU").asInteger();
    logica->ActualizarUsuariosFB();
    EXPECT_EQ(t.fieldByName("IDUSUARIOS_USU").asInteger(), ultimo);
    EXPECT_TRUE(entra(a, "ca"));
    EXPECT_TRUE(entra(b, "cb"));
    auto avisos = ui.notificaciones("Aviso");
    ASSERT_FALSE(avisos.empty());
    EXPECT_EQ(avisos.back().texto,
              "Se ha completado la actualización de los usuarios y claves en el sistema.");
}

// A login kept from a deleted user takes the password of the new user of
// that name; a second user of the same name is refused.
TEST_F(UsuariosServidor, AKeptLoginTakesTheNewPasswordAndDuplicatesAreRefused) {
    // The module must manage server logins in this setup, or the login checks below would prove
    // nothing.
    EXPECT_TRUE(usuarios->GestionaLoginsServidor());
    std::string n = nombre("LT_OTRAVEZ");
    ASSERT_TRUE(alta(n, "primera"));
    ASSERT_TRUE(baja(n));
    ASSERT_TRUE(entra(n, "primera")) << "the login was kept";
    ASSERT_TRUE(alta(n, "segunda"));
    EXPECT_TRUE(entra(n, "segunda"));
    EXPECT_FALSE(entra(n, "primera"));

    // A third addition of the same name is refused as "Usuario repetido", and the login keeps the
    // second password.
    EXPECT_FALSE(alta(n, "tercera"));
    EXPECT_EQ(datos->tusuarios.state(), data::DataSetState::Insert);
    datos->tusuarios.cancel();
    auto errores = ui.notificaciones("AvisoError");
    ASSERT_FALSE(errores.empty());
    EXPECT_EQ(errores.back().texto, "Usuario repetido");
    EXPECT_TRUE(entra(n, "segunda"));
    EXPECT_FALSE(entra(n, "tercera"));
}

// The password reaches the server exactly as typed: blanks at its ends and
// letters beyond ASCII, whatever the process locale.
TEST_F(UsuariosServidor, PasswordsWithBlanksAndAccentsLetTheUserIn) {
    // Blanks at both ends must not be trimmed. The accented password travels over connections that
    // use ISO8859_1.
    std::string a = nombre("LT_BLANCO"), b = nombre("LT_ACENTO");
    ASSERT_TRUE(alta(a, " ab c "));
    EXPECT_TRUE(entra(a, " ab c "));
    EXPECT_FALSE(entra(a, "ab c"));
    ASSERT_TRUE(alta(b, "añoñú"));
    EXPECT_TRUE(entra(b, "añoñú"));
    EXPECT_FALSE(entra(b, "anonu"));
}

// A statement that fails on the server is reported without the password
// it carried.
TEST_F(UsuariosServidor, AFailedLoginStatementDoesNotShowThePassword) {
    // The new plain user signs in and tries to set SYSDBA's password. The server refuses, and the
    // error text must not carry the password sent.
    std::string n = nombre("LT_SINDERECHO");
    ASSERT_TRUE(alta(n, "suya"));
    db::Database sinDerechos(ubicacion(),
                             {"user_name=" + n, "password=suya", "lc_ctype=ISO8859_1"});
    sinDerechos.open();
    try {
        LoginsServidor(sinDerechos).CrearOCambiar("SYSDBA", "Secreto9x");
        ADD_FAILURE() << "a plain user changed SYSDBA's password";
    } catch (const db::Error& e) {
        EXPECT_EQ(std::string(e.what()).find("Secreto9x"), std::string::npos) << e.what();
        EXPECT_TRUE(e.isServerError());
    }
}

TEST_F(UsuariosServidor, SysdbaCannotBeDeleted) {
    // The deletion is refused with its message, and the row stays in the table.
    ASSERT_TRUE(baja("SYSDBA") == false);
    auto e = ui.notificaciones("AvisoError");
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].texto, "No puede eliminar al usuario SYSDBA");
    EXPECT_TRUE(enTabla("SYSDBA"));
}

// Puts the server's SYSDBA password back when it goes, whichever of the
// two passwords the server holds by then.
class RestaurarSysdba {
  public:
    RestaurarSysdba(std::string ubicacion, std::string original, std::string nueva)
        : ubicacion_(std::move(ubicacion)),
          original_(std::move(original)),
          nueva_(std::move(nueva)) {}
    ~RestaurarSysdba() {
        // The new password is tried first, for when the test's change went through, then the
        // original. On the first connection that opens, the password is set back if needed and the
        // destructor stops. If neither opens, the failure is reported.
        for (const std::string& clave : {nueva_, original_}) {
            try {
                db::Database bd(ubicacion_, sysdbaParams(clave));
                bd.open();
                // Connected with the original password, nothing needs changing.
                if (clave != original_)
                    LoginsServidor(bd).CrearOCambiar("SYSDBA", original_);
                return;
            } catch (const std::exception&) {
            }
        }
        ADD_FAILURE() << "the SYSDBA password could not be restored";
    }

  private:
    std::string ubicacion_, original_, nueva_;
};

TEST_F(UsuariosServidor, ChangingSysdbasPasswordChangesTheSessionPassword) {
    const std::string original = serverEnv().password;
    const std::string nueva = "lt" + sufijo;
    // Declared before the change, so the password is put back at the end of the test even when an
    // ASSERT returns early.
    RestaurarSysdba restaurar(ubicacion(), original, nueva);
    ASSERT_TRUE(cambiarClave("SYSDBA", nueva));
    EXPECT_EQ(datos->Password, nueva);
    EXPECT_TRUE(entra("SYSDBA", nueva));
    EXPECT_FALSE(entra("SYSDBA", original));
    // Later work of the session authenticates with it.
    EXPECT_TRUE(datos->AbrirBDAdministracionN7());
    EXPECT_EQ(terminaciones, 0);
}

}  // namespace
