// The users' and access operations driven directly, without a window and
// without the data module's current records: each takes the ids and the
// connections it works on.
#include <gtest/gtest.h>

#include "admin/users/acceso_total_menus.h"
#include "admin/users/conceder_acceso.h"
#include "admin/users/edicion_usuario.h"
#include "admin/users/menus_completos.h"
#include "admin/users/sincronizar_logins.h"
#include "components/avance_proceso.h"
#include "db_fixture.h"
#include "usuarios_fixture.h"

using namespace ledra;
using namespace ledra::test;

namespace {

// Counts what the operation reports and cancels after a number of steps.
class AvanceContado : public AvanceProceso {
  public:
    // A negative cancelarTras never cancels. Otherwise cancelado turns true once paso has run that
    // many times; with 1, the operation sees a cancellation after its first step.
    explicit AvanceContado(int cancelarTras = -1) : cancelarTras_(cancelarTras) {}
    void iniciar(const std::string& t, int total) override {
        titulo = t;
        this->total = total;
    }
    void paso() override { ++pasos; }
    void texto(const std::string& t) override { ultimoTexto = t; }
    // Compares the number of steps taken with the limit each time the operation asks.
    bool cancelado() const override { return cancelarTras_ >= 0 && pasos >= cancelarTras_; }
    void terminar() override { ++terminado; }

    std::string titulo, ultimoTexto;
    int total = -1, pasos = 0, terminado = 0;

  private:
    int cancelarTras_;
};

// Fixture for operations that take their ids and connections as arguments. It adds helpers to find
// a user's id and to filter access rows by company and year.
class OperacionesAcceso : public DatosUsuariosEmbebidos {
  protected:
    long long admin(const std::string& sql) {
        return Contar(datos->BDAdministrador, datos->BDTAdministrador, sql);
    }
    long long conta(const std::string& ruta, const std::string& sql) {
        db::Database bd(ruta, sysdbaParams());
        bd.open();
        db::Transaction tr(bd);
        return Contar(bd, tr, sql);
    }
    // Returns the first column of the first row, the user's id, or -1 when no user has that name.
    int idUsuario(const std::string& nombre) {
        return static_cast<int>(
            admin("SELECT IDUSUARIOS_USU FROM USUARIOS WHERE USUARIO_USU = '" + nombre + "'"));
    }
    // Starts with a blank so it can be appended straight after the table name.
    std::string donde(int e, int j) {
        return " WHERE ID_EMPRESA_USUA = " + std::to_string(e) +
               " AND ID_EJERCICIO_USUA = " + std::to_string(j);
    }
};

// The grant and the removal act on the company and year passed to them. The data module's current
// records point at another company the whole time and must not move.
TEST_F(OperacionesAcceso, GrantAndRemovalWorkOnTheYearGivenWhateverRecordIsCurrent) {
    NuevosUsuarios(2);
    const std::string ruta = NuevaContabilidad("G.FDB");
    auto [e, j] = NuevaEmpresa("0001", ruta);
    auto otra = NuevaEmpresa("0002", NuevaContabilidad("OTRA.FDB"));
    Actual(otra.first, otra.second);
    const int u1 = idUsuario("USU1"), u2 = idUsuario("USU2");

    // A default-built connection is not open: the grant throws logic_error and writes no access
    // row.
    ConexionContabilidad cerrada;
    ConcederAcceso sinConexion(datos->BDAdministrador, datos->BDTAdministrador, e, j, cerrada);
    EXPECT_THROW(sinConexion.Usuarios({{u1, "USU1"}}), std::logic_error);
    EXPECT_EQ(admin("SELECT COUNT(*) FROM USUARIOSACCESO"), 0);

    ConexionContabilidad c(ruta, datos->CredencialesSesion());
    ConcederAcceso conceder(datos->BDAdministrador, datos->BDTAdministrador, e, j, c);
    // 2 users × 109 menu rows, all full, in year j.
    conceder.Usuarios({{u1, "USU1"}, {u2, "USU2"}});
    EXPECT_EQ(admin("SELECT COUNT(*) FROM USUARIOSACCESO" + donde(e, j)), 2);
    EXPECT_EQ(admin("SELECT COUNT(*) FROM ACCESOMENUS WHERE ID_EJERCICIO_ACM = " +
                    std::to_string(j) + " AND ACCESOALMENU_ACM = 1 AND TIPOACCESOMENU_ACM = 1"),
              2 * 109);

    RetirarAcceso retirar(datos->BDAdministrador, datos->BDTAdministrador, c);
    // Retirar returns true only when it removed an access row. Repeating the call, or naming a
    // year the user never had, returns false.
    EXPECT_TRUE(retirar.Retirar(u1, e, j));
    EXPECT_FALSE(retirar.Retirar(u1, e, j)) << "nothing left to remove";
    EXPECT_FALSE(retirar.Retirar(u2, otra.first, otra.second)) << "never granted there";
    // Closed so conta can open the accounting file.
    c.Cerrar();
    EXPECT_EQ(admin("SELECT COUNT(*) FROM USUARIOSACCESO" + donde(e, j)), 1);
    EXPECT_EQ(admin("SELECT COUNT(*) FROM ACCESOMENUS"), 2 * 109) << "menu rows stay";
    EXPECT_EQ(
        conta(ruta, "SELECT COUNT(*) FROM USUARIOS WHERE IDUSUARIOS_USU = " + std::to_string(u1)),
        0);
    EXPECT_EQ(
        conta(ruta, "SELECT COUNT(*) FROM USUARIOS WHERE IDUSUARIOS_USU = " + std::to_string(u2)),
        1);
    // The data module's current company and year never moved.
    EXPECT_EQ(datos->tEmpresas.fieldByName("IDEMPRESAS").asInteger(), otra.first);
    EXPECT_EQ(datos->tEjercicios.fieldByName("IDEJERCICIOS").asInteger(), otra.second);
    // The session's accounting connection was never opened by these operations.
    EXPECT_FALSE(datos->Contabilidad.Abierta());
}

// The bulk grant and the company record run on a connection of their own
// while the session's accounting connection stays on another year.
TEST_F(OperacionesAcceso, BulkGrantAndCompanyRecordOnASecondConnection) {
    NuevosUsuarios(3);
    const std::string sesion = NuevaContabilidad("SESION.FDB");
    // Opens the session's accounting connection on a different file.
    ASSERT_TRUE(datos->AbrirBDContabilidad(sesion));
    const std::string ruta = NuevaContabilidad("B.FDB");
    auto [e, j] = NuevaEmpresa("0007", ruta, "2022");
    {
        ConexionContabilidad c(ruta, datos->CredencialesSesion());
        ConcederAcceso conceder(datos->BDAdministrador, datos->BDTAdministrador, e, j, c);
        conceder.TodosLosUsuarios();
        // The repeated bulk grant adds nothing: 3 new users plus SYSDBA give 4 access rows and 4 ×
        // 109 menu rows.
        conceder.TodosLosUsuarios();
        // Writes the accounting file's company record from company e and year j. Name, year 2022
        // and opening month 1 are checked below, and one row remains.
        conceder.FichaEmpresa(1);
        c.Cerrar();
    }
    EXPECT_EQ(admin("SELECT COUNT(*) FROM USUARIOSACCESO" + donde(e, j)), 4);
    EXPECT_EQ(admin("SELECT COUNT(*) FROM ACCESOMENUS"), 4 * 109);
    EXPECT_EQ(conta(ruta, "SELECT COUNT(*) FROM USUARIOS"), 4);
    EXPECT_EQ(conta(ruta,
                    "SELECT COUNT(*) FROM EMPRESAS WHERE NOMBRE_EMP = 'Empresa 0007' AND "
                    "EJERCICIO_EMP = '2022' AND MESINICIO_EMP = 1"),
              1);
    EXPECT_EQ(conta(ruta, "SELECT COUNT(*) FROM EMPRESAS"), 1);
    ASSERT_TRUE(datos->Contabilidad.Abierta());
    EXPECT_EQ(datos->Contabilidad.Ubicacion(), sesion);
    datos->CerrarBDContabilidad();
    // The session's file got no user rows from the operations on B.FDB.
    EXPECT_EQ(conta(sesion, "SELECT COUNT(*) FROM USUARIOS"), 1) << "only the template's SYSDBA";
}

// Total access walks the user's years in order of year, whatever order they were created in. It
// reports progress, returns how many years it completed and stops on cancellation.
TEST_F(OperacionesAcceso, TotalMenuAccessReportsEachYearAndStopsWhenCancelled) {
    NuevosUsuarios(1);
    const int u = idUsuario("USU1");
    std::vector<std::string> rutas;
    // Created out of order so the run's order can be checked through the connection's last
    // location.
    for (const char* anyo : {"2023", "2021", "2022"}) {
        rutas.push_back(NuevaContabilidad(std::string("T") + anyo + ".FDB"));
        auto [e, j] = NuevaEmpresa(std::string(anyo), rutas.back(), anyo);
        ConexionContabilidad c(rutas.back(), datos->CredencialesSesion());
        ConcederAcceso(datos->BDAdministrador, datos->BDTAdministrador, e, j, c)
            .Usuarios({{u, "USU1"}});
    }
    // Clears both flags on every row, so completos counts only what a run restores.
    auto quitar = [&] {
        db::executeSql(datos->BDAdministrador, datos->BDTAdministrador,
                       "UPDATE ACCESOMENUS SET ACCESOALMENU_ACM = 0, TIPOACCESOMENU_ACM = 0");
        datos->BDTAdministrador.commitRetaining();
    };
    auto completos = [&] {
        return admin(
            "SELECT COUNT(*) FROM ACCESOMENUS WHERE ACCESOALMENU_ACM = 1 AND TIPOACCESOMENU_ACM = "
            "1");
    };
    quitar();
    // Starts unopened. The operation moves it from one year's file to the next, so its location
    // afterwards shows the last year visited.
    ConexionContabilidad c;
    AccesoTotalMenus total(datos->BDAdministrador, datos->BDTAdministrador,
                           AbrirEn(c, datos->CredencialesSesion()));
    {
        // Cancelled after one step: only 2021 is completed and 1 is returned.
        AvanceContado avance(1);
        EXPECT_EQ(total.Ejecutar(u, avance), 1);
        EXPECT_EQ(avance.titulo, "  Estado del Progreso");
        // The total announced is 3, one step per year.
        EXPECT_EQ(avance.total, 3);
        EXPECT_EQ(avance.ultimoTexto, "\t\nDando Acceso Total a Usuario.");
        // terminar is still called once when the run is cancelled.
        EXPECT_EQ(avance.terminado, 1);
        EXPECT_EQ(completos(), 109);
        // The years go in the order of their year: 2021 first.
        EXPECT_EQ(c.Ubicacion(), rutas[1]);
    }
    quitar();
    AvanceNulo nada;
    // The null progress never cancels, so all 3 years are completed, 327 rows, and the file of
    // 2023 is the last one visited.
    EXPECT_EQ(total.Ejecutar(u, nada), 3);
    EXPECT_EQ(completos(), 3 * 109);
    EXPECT_EQ(c.Ubicacion(), rutas[0]) << "2023 last";
    // SYSDBA has no access rows, so there are no years to walk and 0 comes back.
    EXPECT_EQ(total.Ejecutar(idUsuario("SYSDBA"), nada), 0) << "SYSDBA was granted nothing";
}

// EdicionUsuario runs the window's insert, edit, cancel and delete steps on the users table, with
// the answers queued on ui.
TEST_F(OperacionesAcceso, AUserIsAddedEditedAndDeletedWithoutAWindow) {
    EdicionUsuario edicion(*usuarios);
    auto& t = datos->tusuarios;
    ASSERT_TRUE(edicion.Insertar());
    // A second insert is refused while the first is pending.
    EXPECT_FALSE(edicion.Insertar()) << "one row at a time";
    // NombreAntes is called before the name is typed and NombreEscrito after; UsuarioAnterior then
    // holds the new name.
    edicion.NombreAntes();
    t.fieldByName("USUARIO_USU") = "LT_OPERACION";
    EXPECT_TRUE(edicion.NombreEscrito()) << "no sibling product: nothing to ask";
    EXPECT_EQ(edicion.UsuarioAnterior, "LT_OPERACION");
    t.fieldByName("CLAVE_USU") = "clave1";
    ui.responder(false);
    // With No answered, the record stays in Insert and nothing is written.
    EXPECT_FALSE(edicion.Confirmar()) << "not confirmed";
    EXPECT_EQ(t.state(), data::DataSetState::Insert);
    ui.responder(true);
    ASSERT_TRUE(edicion.Confirmar());
    EXPECT_EQ(admin("SELECT COUNT(*) FROM USUARIOS WHERE USUARIO_USU = 'LT_OPERACION'"), 1);

    ASSERT_TRUE(edicion.Modificar());
    t.fieldByName("CLAVE_USU") = "clave2";
    ui.responder(true);
    // Cancelling the edit discards clave2.
    ASSERT_TRUE(edicion.Cancelar());
    EXPECT_EQ(admin("SELECT COUNT(*) FROM USUARIOS WHERE CLAVE_USU = 'clave2'"), 0);

    // An embedded installation has no server logins to make again.
    const auto r = SincronizarLogins(*usuarios).Ejecutar();
    EXPECT_TRUE(r.sinServidor);
    EXPECT_EQ(r.hechos, 0);

    // Yes answers the deletion question.
    ui.responder(true);
    ASSERT_TRUE(edicion.Eliminar());
    EXPECT_EQ(admin("SELECT COUNT(*) FROM USUARIOS WHERE USUARIO_USU = 'LT_OPERACION'"), 0);
}

}  // namespace
