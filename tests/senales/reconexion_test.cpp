// A connection lost under the running program, through the server: the
// database administrator deletes the program's attachment (MON$ATTACHMENTS)
// from a second connection. The next action tells the lost connection and
// offers to connect again. The same when the server itself is stopped and
// started again.
#include <gtest/gtest.h>

#include <filesystem>

#include "admin/data/datos.h"
#include "admin/shell/interaccion/interaccion_guion.h"
#include "db_fixture.h"
#include "entregadas.h"
#include "platform/db/database.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "scripts.h"
#include "servidor_privado.h"
#include "test_env.h"

using namespace ledra;
namespace fs = std::filesystem;

namespace {

// The program's data module open on an administrator database, on a company,
// with its errors told as the panels tell them.
class ProgramaAbierto : public ::testing::Test {
  protected:
    void AbrirPrograma(const fs::path& carpeta, const std::string& ubicacion,
                       const std::string& password, int IdEmpresa) {
        // A fresh data module each time, talking to the scripted ui and to a registry file under
        // the temporary folder.
        datos = std::make_unique<TDatos>(ui, registro, carpeta);
        datos->Password = password;
        datos->PrimeraVez = false;
        datos->BDAdministrador.setLocation(ubicacion);
        datos->BDAdministrador.setParams(datos->ParametrosConexion());
        // The database opens before the companies table, which needs it.
        datos->BDAdministrador.open();
        datos->tEmpresas.open();
        // On a fatal failure this returns from AbrirPrograma only; the failure is still recorded
        // for the test.
        ASSERT_TRUE(datos->tEmpresas.locate("IDEMPRESAS", {db::Value(IdEmpresa)}));
    }
    // Closes the table, then the database, then destroys the module; it does nothing when
    // AbrirPrograma never ran.
    void CerrarPrograma() {
        if (datos) {
            datos->tEmpresas.close();
            datos->CerrarBDAdministracionN7();
            datos.reset();
        }
    }
    // An action of the companies panel, with its errors told as the panel does.
    template <class F>
    void accion(F&& f) {
        // Exceptions from f go to MostrarError, so the notifications land on ui and the test reads
        // them there instead of failing on the throw.
        try {
            f();
        } catch (const std::exception& e) {
            datos->MostrarError(e);
        }
    }

    Registro registro{fs::temp_directory_path() / "ledra-no-registry.ini"};
    InteraccionGuion ui;
    std::unique_ptr<TDatos> datos;
};

class ConexionPerdida : public ProgramaAbierto {
  protected:
    // Without a server entregada_ stays null; SetUp checks it after LEDRA_REQUIRE_SERVER.
    static void SetUpTestSuite() {
        if (!test::serverAvailable())
            return;
        entregada_ = new test::TempDir(true);
        test::CopiarBasesEntregadasAlServidor(entregada_->path());
    }
    static void TearDownTestSuite() {
        delete entregada_;
        entregada_ = nullptr;
    }
    void SetUp() override {
        LEDRA_REQUIRE_SERVER();
        ASSERT_TRUE(entregada_);
        const auto& s = test::serverEnv();
        // A copy of its own for each test, which the server can write.
        const fs::path bd = dir.path() / "AdministradorLedra7SQL.GDB";
        fs::copy_file(entregada_->path() / "AdministradorLedra7SQL.GDB", bd);
        // Sets owner and group read and write on the copy and drops every other permission.
        fs::permissions(bd, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::group_write);
        // The location has the form host:path.
        ubicacion = s.host + ":" + bd.string();
        // Two companies go in before the program opens, and it is placed on the second one, 8, so
        // a test can see that the record kept is not simply the first.
        ejecutar(
            "INSERT INTO EMPRESAS (IDEMPRESAS, CODIGO, NOMBRE, FECHAALTA, CONSOLIDADA_SN) "
            "VALUES (7, '0007', 'PRIMERA', CURRENT_TIMESTAMP, 0)");
        ejecutar(
            "INSERT INTO EMPRESAS (IDEMPRESAS, CODIGO, NOMBRE, FECHAALTA, CONSOLIDADA_SN) "
            "VALUES (8, '0008', 'SEGUNDA', CURRENT_TIMESTAMP, 0)");
        AbrirPrograma(dir.path(), ubicacion, s.password, 8);
    }
    void TearDown() override { CerrarPrograma(); }

    // Each call opens its own SYSDBA connection, apart from the program's, so it still works after
    // the program's attachment has been cut.
    void ejecutar(const std::string& sql) {
        db::Database d(ubicacion, test::sysdbaParams(test::serverEnv().password));
        d.open();
        db::Transaction tr(d);
        db::executeSql(d, tr, sql);
        tr.commit();
        d.close();
    }
    // Read through a fresh connection, so it shows what the server holds and not what the
    // program's dataset shows; yields an empty string when no row matches.
    std::string nombre(int id) {
        db::Database d(ubicacion, test::sysdbaParams(test::serverEnv().password));
        d.open();
        db::Transaction tr(d);
        db::Statement q(d, tr,
                        "SELECT NOMBRE FROM EMPRESAS WHERE IDEMPRESAS = " + std::to_string(id));
        q.openCursor();
        std::string r = q.fetch() ? q.value(0u).asString() : "";
        q.closeCursor();
        tr.commit();
        return r;
    }
    // The database administrator ends the program's attachment.
    void cortarConexion() {
        // The id is read over the program's own connection, so it is that attachment which gets
        // deleted; the inner block ends the statement and transaction first.
        std::int64_t id = 0;
        {
            db::Transaction tr(datos->BDAdministrador);
            db::Statement q(datos->BDAdministrador, tr,
                            "SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
            q.openCursor();
            ASSERT_TRUE(q.fetch());
            id = q.value(0u).asInt();
            q.closeCursor();
            tr.commit();
        }
        ejecutar("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = " + std::to_string(id));
    }
    inline static test::TempDir* entregada_ = nullptr;
    test::TempDir dir{true};
    std::string ubicacion;
};

// One line per notification, "tipo: texto / detalle", appended to failure messages.
std::string Contado(const InteraccionGuion& ui) {
    std::string r;
    for (const auto& n : ui.notificaciones())
        r += n.tipo + ": " + n.texto + " / " + n.detalle + "\n";
    return r;
}

TEST_F(ConexionPerdida, RefreshSaysSoAndReconnectingBringsTheGridBack) {
    cortarConexion();
    // The queued yes is consumed by the offer to connect again, which is why no answer should be
    // left pending afterwards.
    ui.responder(true);  // connect again
    accion([&] { datos->tEmpresas.reopen(); });

    auto avisos = ui.notificaciones("AvisoError");
    ASSERT_EQ(avisos.size(), 1u) << Contado(ui);
    EXPECT_EQ(avisos[0].texto, "Se ha perdido la conexión con el servidor de InterBase");
    EXPECT_EQ(ui.respuestasPendientes(), 0u) << "no offer to connect again";
    ASSERT_TRUE(datos->BDAdministrador.isOpen());
    ASSERT_TRUE(datos->tEmpresas.active()) << Contado(ui);
    EXPECT_FALSE(datos->tEmpresas.isEmpty());
    // The grid is alive: the next action works.
    ui.olvidar();
    accion([&] { datos->tEmpresas.reopen(); });
    EXPECT_TRUE(ui.notificaciones().empty());
}

// The post hits the cut connection while the record is in edit; the server row must still read
// SEGUNDA and the dataset must have left edit mode.
TEST_F(ConexionPerdida, AnEditCutOffIsToldAndNothingIsHalfWritten) {
    datos->tEmpresas.edit();
    datos->tEmpresas.fieldByName("NOMBRE").setValue(db::Value("CAMBIADA"));
    cortarConexion();
    ui.responder(true);
    accion([&] { datos->tEmpresas.post(); });

    ASSERT_EQ(ui.notificaciones("AvisoError").size(), 1u) << Contado(ui);
    bool dicho = false;
    for (const auto& n : ui.notificaciones())
        dicho = dicho || n.texto.find("no llegaron a guardarse") != std::string::npos;
    EXPECT_TRUE(dicho) << "the user was not told that the edit was lost";
    EXPECT_EQ(nombre(8), "SEGUNDA");
    EXPECT_FALSE(datos->tEmpresas.editing());
    // Still on the record being edited.
    EXPECT_EQ(datos->tEmpresas.fieldByName("IDEMPRESAS").value().asInt(), 8);
    EXPECT_EQ(datos->tEmpresas.fieldByName("NOMBRE").value().asString(), "SEGUNDA");
}

// The server itself stopped and started again under the running program, as
// a server restart or a reboot of the server machine does.
class ServidorReiniciado : public ProgramaAbierto {
  protected:
    // A private server of its own, with the delivered database copied into its data folder and
    // company 9 added before the program opens on it.
    void SetUp() override {
        servidor = std::make_unique<test::ServidorPrivado>();
        const fs::path bd = servidor->datos() / "AdministradorLedra7SQL.GDB";
        fs::copy_file(test::BasesEntregadas() / "AdministradorLedra7SQL.GDB", bd);
        ubicacion = servidor->host() + ":" + bd.string();
        {
            db::Database d(ubicacion, test::sysdbaParams(servidor->password()));
            d.open();
            db::Transaction tr(d);
            db::executeSql(d, tr,
                           "INSERT INTO EMPRESAS (IDEMPRESAS, CODIGO, NOMBRE, FECHAALTA, "
                           "CONSOLIDADA_SN) VALUES (9, '0009', 'TERCERA', CURRENT_TIMESTAMP, 0)");
            tr.commit();
            d.close();
        }
        AbrirPrograma(dir.path(), ubicacion, servidor->password(), 9);
    }
    // The program's connections are closed while the server still runs; the server is destroyed
    // after.
    void TearDown() override {
        CerrarPrograma();
        servidor.reset();
    }

    test::TempDir dir;
    std::unique_ptr<test::ServidorPrivado> servidor;
    std::string ubicacion;
};

// Stopping and starting drops the program's attachment; the next reopen must report it once and
// reconnect onto company 9.
TEST_F(ServidorReiniciado, TheNextActionSaysSoAndReconnectingWorks) {
    servidor->Parar();
    servidor->Arrancar();

    ui.responder(true);  // connect again
    accion([&] { datos->tEmpresas.reopen(); });

    auto avisos = ui.notificaciones("AvisoError");
    ASSERT_EQ(avisos.size(), 1u) << Contado(ui);
    EXPECT_EQ(avisos[0].texto, "Se ha perdido la conexión con el servidor de InterBase");
    EXPECT_EQ(ui.respuestasPendientes(), 0u) << "no offer to connect again";
    ASSERT_TRUE(datos->tEmpresas.active()) << Contado(ui);
    EXPECT_EQ(datos->tEmpresas.fieldByName("IDEMPRESAS").value().asInt(), 9);
    EXPECT_EQ(datos->tEmpresas.fieldByName("NOMBRE").value().asString(), "TERCERA");
    ui.olvidar();
    accion([&] { datos->tEmpresas.reopen(); });
    EXPECT_TRUE(ui.notificaciones().empty()) << Contado(ui);
}

TEST_F(ServidorReiniciado, WhileTheServerIsDownTheUserIsToldAndCanTryLater) {
    servidor->Parar();
    // Two answers queued: the first reconnect attempt fails against the stopped server, the second
    // declines; both must be consumed. At least one error is expected, since the failed attempt
    // may add more.
    ui.responder(true);   // connect again: the server is still down
    ui.responder(false);  // not now
    accion([&] { datos->tEmpresas.reopen(); });
    EXPECT_GE(ui.notificaciones("AvisoError").size(), 1u) << Contado(ui);
    EXPECT_EQ(ui.respuestasPendientes(), 0u) << Contado(ui);

    servidor->Arrancar();
    ui.olvidar();
    // With the server back, one new yes is enough for the reopen to reconnect.
    ui.responder(true);
    accion([&] { datos->tEmpresas.reopen(); });
    ASSERT_TRUE(datos->tEmpresas.active()) << Contado(ui);
    EXPECT_EQ(datos->tEmpresas.fieldByName("NOMBRE").value().asString(), "TERCERA");
}

}  // namespace
