// Access of users to companies and years, and the menu rows, on embedded
// databases.
#include <gtest/gtest.h>

#include "admin/users/arbol_menu.h"
#include "admin/users/editor_acceso_menus.h"
#include "db_fixture.h"
#include "usuarios_fixture.h"

using namespace ledra;
using namespace ledra::test;

namespace {

// Fixture that adds two counting helpers to DatosUsuariosEmbebidos: one reads the administration
// database and one reads an accounting file, both returning the first value of the first row, or
// -1 when the query yields no row.
class Accesos : public DatosUsuariosEmbebidos {
  protected:
    // Counts through the data module's own administration connection and transaction. What the
    // code under test wrote and committed with commitRetaining on that transaction is visible
    // here.
    long long admin(const std::string& sql) {
        return Contar(datos->BDAdministrador, datos->BDTAdministrador, sql);
    }
    // Opens a separate SYSDBA connection and transaction on the accounting file for this one
    // query; both are dropped on return. The tests close the session's accounting connection
    // before calling it.
    long long conta(const std::string& ruta, const std::string& sql) {
        db::Database bd(ruta, sysdbaParams());
        bd.open();
        db::Transaction tr(bd);
        return Contar(bd, tr, sql);
    }
};

// The bulk grant gives every user one access row and one row per menu item for the current year, 4
// × 109 = 436 menu rows. A second run must leave the count unchanged and keep rights already
// edited.
TEST_F(Accesos, BulkGrantWritesEachUserOnceAndRunningItAgainAddsNothing) {
    // The checks below look for 'USU2', so they rely on the default prefix naming these users USU1
    // to USU3.
    NuevosUsuarios(3);
    std::string ruta = NuevaContabilidad("E1_2024.FDB");
    auto [e, j] = NuevaEmpresa("0001", ruta);
    // GenerarAccesoAUsuarios works on the data module's current company and year, so the new pair
    // must be made current first.
    Actual(e, j);
    accesos->GenerarAccesoAUsuarios(false);
    // Closing the session's accounting connection lets conta open the same file on a connection of
    // its own.
    datos->CerrarBDContabilidad();
    // SYSDBA and the three new users.
    const long long usuarios = admin("SELECT COUNT(*) FROM USUARIOS");
    // Stops the test here on a wrong user count, because every check below multiplies this number.
    ASSERT_EQ(usuarios, 4);
    // Shared by both runs: one access row per user with no user twice, 109 menu rows per user, all
    // of them on this company and year, and every user present once in the accounting file.
    auto comprobar = [&] {
        EXPECT_EQ(admin("SELECT COUNT(*) FROM USUARIOSACCESO"), usuarios);
        EXPECT_EQ(admin("SELECT COUNT(DISTINCT ID_USUARIO_USUA) FROM USUARIOSACCESO"), usuarios);
        // With 4 users this is 436.
        EXPECT_EQ(admin("SELECT COUNT(*) FROM ACCESOMENUS"), usuarios * 109);
        EXPECT_EQ(admin("SELECT COUNT(*) FROM ACCESOMENUS WHERE ID_EMPRESA_ACM = " +
                        std::to_string(e) + " AND ID_EJERCICIO_ACM = " + std::to_string(j)),
                  usuarios * 109);
        // SYSDBA was there already (the template has it).
        EXPECT_EQ(conta(ruta, "SELECT COUNT(*) FROM USUARIOS"), usuarios);
        EXPECT_EQ(conta(ruta, "SELECT COUNT(*) FROM USUARIOS WHERE USUARIO_USU = 'USU2'"), 1);
    };
    comprobar();
    // Fresh rows are all checked and carry type 1; the editor tests treat type 0 as read-only.
    EXPECT_EQ(admin("SELECT COUNT(*) FROM ACCESOMENUS WHERE ACCESOALMENU_ACM = 1 AND "
                    "TIPOACCESOMENU_ACM = 1"),
              usuarios * 109);

    // A user who has his row keeps his menu rights as they are.
    db::executeSql(datos->BDAdministrador, datos->BDTAdministrador,
                   "UPDATE ACCESOMENUS SET ACCESOALMENU_ACM = 0 WHERE ELEMENTODELMENU_ACM = 402");
    // commitRetaining publishes the update and keeps the transaction open, because the data
    // module's queries keep using it.
    datos->BDTAdministrador.commitRetaining();
    // The second run finds every user with an access row already in place, so it adds no rows and
    // leaves existing ones as they are.
    accesos->GenerarAccesoAUsuarios(false);
    datos->CerrarBDContabilidad();
    comprobar();
    // Item 402 was unchecked for all 4 users, and exactly 4 unchecked rows remain, so the second
    // run rewrote no menu row.
    EXPECT_EQ(admin("SELECT COUNT(*) FROM ACCESOMENUS WHERE ACCESOALMENU_ACM = 0"), usuarios);
}

// Each case prepares the template's EMPRESAS table before the grant writes the company record. A
// positive digit count is kept, 0 or a negative count becomes 8, and an emptied table ends with
// one row whose count reads as 0.
TEST_F(Accesos, CompanyRecordKeepsItsDigitsOrTakesEight) {
    struct Caso {
        const char* preparar;
        int digitos;
    };
    // The counter gives each case its own file (D1.FDB to D4.FDB) and its own company code (001 to
    // 004).
    int n = 0;
    for (const Caso& c : std::vector<Caso>{
             {"UPDATE EMPRESAS SET NUMERODIGITOSCTA__EMP = 10", 10},
             {"UPDATE EMPRESAS SET NUMERODIGITOSCTA__EMP = 0", 8},
             {"UPDATE EMPRESAS SET NUMERODIGITOSCTA__EMP = -3", 8},
             {"DELETE FROM EMPRESAS", 0},
         }) {
        // Each case starts from a fresh copy of the template.
        std::string ruta = NuevaContabilidad("D" + std::to_string(++n) + ".FDB");
        {
            // Opened in an inner scope so this connection is gone before the grant opens the same
            // file.
            db::Database bd(ruta, sysdbaParams());
            bd.open();
            db::Transaction tr(bd);
            db::executeSql(bd, tr, c.preparar);
            tr.commit();
        }
        // Code "00" + n gives the name "Empresa 001" for the first case. Year 2023 gives the dates
        // 2023-01-01 and 2023-12-31 23:59:59 checked below.
        auto [e, j] = NuevaEmpresa("00" + std::to_string(n), ruta, "2023");
        Actual(e, j);
        // Reading SYSDBA's id from the accounting file sets IDSYSDBA, which is then expected in
        // ID_USUARIOALTA_EMP.
        usuarios->UsuarioSYSDBA(ruta);
        EXPECT_EQ(usuarios->IDSYSDBA, 1);
        // With true, this run also leaves the company record that the query below reads.
        accesos->GenerarAccesoAUsuarios(true);
        datos->CerrarBDContabilidad();
        db::Database bd(ruta, sysdbaParams());
        bd.open();
        db::Transaction tr(bd);
        db::Statement q(bd, tr,
                        "SELECT NUMERODIGITOSCTA__EMP, NOMBRE_EMP, EJERCICIO_EMP, FECHAINICIO_EMP, "
                        "FECHAFIN_EMP, ID_USUARIOALTA_EMP, TIPOCALCULOMODELO347_EMP FROM EMPRESAS");
        q.openCursor();
        // Asserted because the value reads below need a row. The message names the case that
        // failed.
        ASSERT_TRUE(q.fetch()) << c.preparar;
        EXPECT_EQ(q.value(0u).asInt(), c.digitos) << c.preparar;
        EXPECT_EQ(q.value(1u).asString(), "Empresa 00" + std::to_string(n));
        EXPECT_EQ(q.value(2u).asString(), "2023");
        EXPECT_EQ(q.value(3u).asDateTime(), (db::DateTime{2023, 1, 1}));
        EXPECT_EQ(q.value(4u).asDateTime(), (db::DateTime{2023, 12, 31, 23, 59, 59}));
        EXPECT_EQ(q.value(5u).asInt(), 1);
        EXPECT_EQ(q.value(6u).asString(), "B");
        // Exactly one row in every case, including the one that started from an empty table.
        EXPECT_FALSE(q.fetch()) << "one company row";
    }
}

// The accounting database's company record is replaced only by a record
// that fits: an over-long name is refused before anything changes.
TEST_F(Accesos, AnOverlongNameLeavesTheOldCompanyRecord) {
    // The test stores a 60-character company name in the administration database and expects the
    // grant to refuse it with a message naming the limit, leaving the accounting record untouched.
    std::string ruta = NuevaContabilidad("LARGO.FDB");
    auto [e, j] = NuevaEmpresa("0099", ruta, "2023");
    // The administration table accepts this name; the refusal comes from the accounting record.
    const std::string largo(60, 'N');
    {
        db::Statement u(datos->BDAdministrador, datos->BDTAdministrador,
                        "UPDATE EMPRESAS SET NOMBRE = :N WHERE IDEMPRESAS = :E");
        u.setParam("N", largo);
        u.setParam("E", e);
        u.execute();
        // The statement lives only inside this scope. The retained commit makes the new name
        // visible to the company table when it is reopened.
        datos->BDTAdministrador.commitRetaining();
    }
    // Reads the accounting file on a connection of its own, as conta does.
    auto contar = [&](const std::string& sql) {
        db::Database bd(ruta, sysdbaParams());
        bd.open();
        db::Transaction tr(bd);
        return Contar(bd, tr, sql);
    };
    const auto antes = contar("SELECT COUNT(*) FROM EMPRESAS");
    // The template brings one company row, which must survive the refused grant.
    ASSERT_EQ(antes, 1);
    datos->tEmpresas.close();
    Actual(e, j);
    usuarios->UsuarioSYSDBA(ruta);
    // Reaching ADD_FAILURE means the grant returned without throwing.
    try {
        accesos->GenerarAccesoAUsuarios(true);
        ADD_FAILURE() << "an over-long name was taken";
    } catch (const std::exception& ex) {
        // The message must name the limit; it is printed when the check fails.
        EXPECT_NE(std::string(ex.what()).find("60 caracteres"), std::string::npos) << ex.what();
    }
    // Closes the session's accounting connection so the checks below can open the file.
    datos->CerrarBDContabilidad();
    EXPECT_EQ(contar("SELECT COUNT(*) FROM EMPRESAS"), 1) << "the old record stays";
    // The long name was never written, even partly.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM EMPRESAS WHERE NOMBRE_EMP = '" + largo + "'"), 0);
}

// A selection made before someone else granted the same user: he keeps
// the rights he has, and the others are granted.
TEST_F(Accesos, AUserGrantedMeanwhileKeepsHisMenuRights) {
    // The test grants one user through a selection, changes his rights behind the selection's
    // back, and then grants the stale selection again.
    NuevosUsuarios(2);
    std::string ruta = NuevaContabilidad("M.FDB");
    auto [e, j] = NuevaEmpresa("0001", ruta);
    Actual(e, j);
    // Candidates are the users without access to the current year: the 2 new users plus SYSDBA, 3
    // in all.
    accesos->PrepararAccesos();
    auto candidatos = accesos->Candidatos();
    ASSERT_EQ(candidatos.size(), 3u);
    // Granting candidate 1 alone stands in for another session granting him first.
    accesos->OtorgarAcceso({candidatos[1]});
    // Only candidate 1 has menu rows, so just his item 402 is unchecked.
    db::executeSql(datos->BDAdministrador, datos->BDTAdministrador,
                   "UPDATE ACCESOMENUS SET ACCESOALMENU_ACM = 0 WHERE ELEMENTODELMENU_ACM = 402");
    datos->BDTAdministrador.commitRetaining();
    // The second grant meets his existing access row and must not fail on it.
    EXPECT_NO_THROW(accesos->OtorgarAcceso({candidatos[1], candidatos[2]}));
    // Two users with access and no duplicate row for candidate 1.
    EXPECT_EQ(admin("SELECT COUNT(*) FROM USUARIOSACCESO"), 2);
    // His unchecked item survives the second grant.
    EXPECT_EQ(admin("SELECT COUNT(*) FROM ACCESOMENUS WHERE ACCESOALMENU_ACM = 0"), 1);
    // 2 × 109 = 218 rows: his menu set was not written twice.
    EXPECT_EQ(admin("SELECT COUNT(*) FROM ACCESOMENUS"), 2 * 109);
    datos->CerrarBDContabilidad();
}

// An embedded installation keeps users in its databases only: adding a
// user or changing a password leaves the machine's Firebird logins alone.
TEST_F(Accesos, AnEmbeddedInstallationManagesNoServerLogins) {
    // In an embedded installation the code manages no server logins, so saving users touches only
    // the USUARIOS table.
    EXPECT_FALSE(usuarios->GestionaLoginsServidor());
    auto& t = datos->tusuarios;
    t.open();
    // Drives the same navigator handlers a window would call.
    ASSERT_TRUE(logica->wwNavButtonInsertarClick());
    t.fieldByName("USUARIO_USU") = "LT_EMBEBIDO";
    t.fieldByName("CLAVE_USU") = "clave";
    // Queues the yes answer for the confirmation question raised by the save.
    ui.responder(true);
    ASSERT_TRUE(logica->wwNavButtonConfirmarClick());
    ASSERT_TRUE(logica->wwNavButtonModificarClick());
    t.fieldByName("CLAVE_USU") = "otra";
    ui.responder(true);
    ASSERT_TRUE(logica->wwNavButtonConfirmarClick());
    // The edited password reached the administration table.
    EXPECT_EQ(admin("SELECT COUNT(*) FROM USUARIOS WHERE USUARIO_USU = 'LT_EMBEBIDO' AND "
                    "CLAVE_USU = 'otra'"),
              1);
    // Asking to rebuild the logins only gives a warning with kSinLoginsServidor; no error and no
    // other message follow.
    logica->ActualizarUsuariosFB();
    auto avisos = ui.notificaciones("Aviso");
    ASSERT_FALSE(avisos.empty());
    EXPECT_EQ(avisos.back().texto, kSinLoginsServidor);
    EXPECT_TRUE(ui.notificaciones("AvisoError").empty());
    EXPECT_TRUE(ui.notificaciones("mensaje").empty());
}

// Users kept from before whose names cannot be logins stay editable.
TEST_F(Accesos, AnExistingUserWithAccentsOrBlanksCanStillBeSaved) {
    // Inserted by SQL directly, so the login-name rule is bypassed. The blank and the accents make
    // this a name that EsNombreLogin refuses.
    db::executeSql(datos->BDAdministrador, datos->BDTAdministrador,
                   "INSERT INTO USUARIOS (IDUSUARIOS_USU, USUARIO_USU, FECHAALTA_USU, CLAVE_USU, "
                   "RECORDARCLAVE_USU) VALUES (GEN_ID(GENIDUSUARIOS, 1), 'JOSÉ MARÍA', 'NOW', "
                   "'vieja', 0)");
    datos->BDTAdministrador.commitRetaining();
    auto& t = datos->tusuarios;
    t.open();
    // Makes this user the current record, which Modificar edits.
    ASSERT_TRUE(t.locate("USUARIO_USU", {"JOSÉ MARÍA"}));
    ASSERT_TRUE(logica->wwNavButtonModificarClick());
    t.fieldByName("CLAVE_USU") = "nueva";
    t.fieldByName("OBSERVACIONES_USU") = "sigue aquí";
    ui.responder(true);
    // Saving an existing user does not apply the name rule, so the save goes through.
    ASSERT_TRUE(logica->wwNavButtonConfirmarClick());
    EXPECT_EQ(admin("SELECT COUNT(*) FROM USUARIOS WHERE USUARIO_USU = 'JOSÉ MARÍA' AND "
                    "CLAVE_USU = 'nueva'"),
              1);
    // A new user with such a name is still refused.
    ASSERT_TRUE(logica->wwNavButtonInsertarClick());
    t.fieldByName("USUARIO_USU") = "ANA PÉREZ";
    t.fieldByName("CLAVE_USU") = "x";
    ui.responder(true);
    // Confirm returns false and the record stays in Insert, so nothing was written.
    EXPECT_FALSE(logica->wwNavButtonConfirmarClick());
    EXPECT_EQ(t.state(), data::DataSetState::Insert);
    // Cancels the pending insert so the table leaves Insert before the fixture is torn down.
    t.cancel();
}

// The selection lists only users without access. Removing access deletes the access row and the
// user's row in the accounting file, while his menu rows stay.
TEST_F(Accesos, SelectionListsOnlyUsersWithoutAccessAndRemovalKeepsMenus) {
    NuevosUsuarios(3);
    std::string ruta = NuevaContabilidad("S.FDB");
    auto [e, j] = NuevaEmpresa("0001", ruta);
    Actual(e, j);
    accesos->PrepararAccesos();
    auto candidatos = accesos->Candidatos();
    // 3 new users plus SYSDBA.
    ASSERT_EQ(candidatos.size(), 4u);
    // An empty selection writes nothing.
    accesos->OtorgarAcceso({});
    EXPECT_EQ(admin("SELECT COUNT(*) FROM USUARIOSACCESO"), 0);

    accesos->OtorgarAcceso({candidatos[1], candidatos[3]});
    // Reopens the access query so it shows the two grants just made.
    accesos->ReabrirAccesoUsuarios();
    EXPECT_EQ(datos->qAccesoUsuarios.recordCount(), 2u);
    // The two users left keep their original order: candidates 0 and 2.
    auto quedan = accesos->Candidatos();
    ASSERT_EQ(quedan.size(), 2u);
    EXPECT_EQ(quedan[0], candidatos[0]);
    EXPECT_EQ(quedan[1], candidatos[2]);
    // 2 users × 109 = 218.
    EXPECT_EQ(admin("SELECT COUNT(*) FROM ACCESOMENUS"), 2 * 109);

    // "Eliminar" on the first listed user, answered No then Yes.
    ASSERT_TRUE(datos->qAccesoUsuarios.locate("IDUSUARIOS_USU", {candidatos[3].IdUsuario}));
    // Answering No makes EliminarAcceso return false with nothing removed.
    ui.responder(false);
    EXPECT_FALSE(accesos->EliminarAcceso());
    // Locates the same user again so the second attempt acts on him.
    ASSERT_TRUE(datos->qAccesoUsuarios.locate("IDUSUARIOS_USU", {candidatos[3].IdUsuario}));
    ui.responder(true);
    EXPECT_TRUE(accesos->EliminarAcceso());
    EXPECT_EQ(datos->qAccesoUsuarios.recordCount(), 1u);
    EXPECT_EQ(admin("SELECT COUNT(*) FROM USUARIOSACCESO"), 1);
    // The menu rows are still 218 after the access row is gone.
    EXPECT_EQ(admin("SELECT COUNT(*) FROM ACCESOMENUS"), 2 * 109);
    datos->CerrarBDContabilidad();
    // The removed user's row in the accounting file was deleted, and the other granted user's row
    // stayed.
    EXPECT_EQ(conta(ruta, "SELECT COUNT(*) FROM USUARIOS WHERE IDUSUARIOS_USU = " +
                              std::to_string(candidatos[3].IdUsuario)),
              0);
    EXPECT_EQ(conta(ruta, "SELECT COUNT(*) FROM USUARIOS WHERE IDUSUARIOS_USU = " +
                              std::to_string(candidatos[1].IdUsuario)),
              1);
}

// A user row in the accounting file is written once per id. A second call with id 7 keeps 'SIETE',
// and SYSDBA, already in the template, is not added again, so the file holds 2 rows.
TEST_F(Accesos, AccountingUserRowIsWrittenOnce) {
    std::string ruta = NuevaContabilidad("C.FDB");
    usuarios->CargarUsuarioenConta(7, "SIETE", ruta);
    usuarios->CargarUsuarioenConta(7, "OTRO", ruta);
    usuarios->CargarUsuarioenConta(1, "SYSDBA", ruta);
    datos->CerrarBDContabilidad();
    EXPECT_EQ(conta(ruta, "SELECT COUNT(*) FROM USUARIOS"), 2);
    EXPECT_EQ(conta(ruta, "SELECT COUNT(*) FROM USUARIOS WHERE USUARIO_USU = 'SIETE'"), 1);
}

// Fixture in which each test edits the menu rights of one new user on one company and year through
// a TEditorAccesoMenus.
class EditorMenus : public Accesos {
  protected:
    void SetUp() override {
        Accesos::SetUp();
        NuevosUsuarios(1);
        ruta = NuevaContabilidad("M.FDB");
        std::tie(e, j) = NuevaEmpresa("0001", ruta);
        Actual(e, j);
        // The highest id is the user just added, because ids come from the generator.
        usuario = static_cast<int>(admin("SELECT MAX(IDUSUARIOS_USU) FROM USUARIOS"));
        editor = std::make_unique<TEditorAccesoMenus>(*accesos, *datos, usuario);
    }
    // Counts this user's menu rows that meet the extra condition; the caller writes it as SQL
    // after AND.
    long long filas(const std::string& condicion) {
        return admin("SELECT COUNT(*) FROM ACCESOMENUS WHERE ID_USUARIO_ACM = " +
                     std::to_string(usuario) + " AND " + condicion);
    }
    std::string ruta;
    int e = 0, j = 0, usuario = 0;
    std::unique_ptr<TEditorAccesoMenus> editor;
};

// With no stored rows, opening the editor writes the full set of 109 rows, all checked and of type
// 1.
TEST_F(EditorMenus, OpeningWithoutRowsMakesTheFullSetAllChecked) {
    editor->Abrir();
    EXPECT_EQ(filas("ACCESOALMENU_ACM = 1 AND TIPOACCESOMENU_ACM = 1"), 109);
    // Every node of the fixed tree shows as checked.
    for (const auto& n : ArbolMenu())
        EXPECT_TRUE(editor->Marcado(n.id)) << n.id;
    EXPECT_EQ(editor->Tipo(), 1);
}

// After the save only item 402 is stored unchecked; the other 108 rows stay checked.
TEST_F(EditorMenus, UncheckingOneItemStoresOnlyThatItem) {
    editor->Abrir();
    editor->Marcar(402, false);
    editor->GuardarAccesosMenu();
    EXPECT_EQ(filas("ACCESOALMENU_ACM = 0"), 1);
    EXPECT_EQ(filas("ACCESOALMENU_ACM = 0 AND ELEMENTODELMENU_ACM = 402"), 1);
    EXPECT_FALSE(editor->Marcado(402));
    // A group's check reaches its direct children only.
    editor->Marcar(80, false);
    // 817 is a direct child of group 80, so it loses its check; 818 lies deeper under 80 and keeps
    // its check.
    EXPECT_FALSE(editor->Marcado(817));
    EXPECT_TRUE(editor->Marcado(818));
}

// Changing the type writes at once. A group takes its own row plus every descendant, so group 80
// gives 1 + 27 = 28 rows (801 to 827), and 107 gives 1 + 9 = 10 rows.
TEST_F(EditorMenus, ReadOnlyOnAGroupReachesEverythingBelowItAndNothingElse) {
    editor->Abrir();
    editor->CambiarTipo(80, 0);
    EXPECT_EQ(filas("TIPOACCESOMENU_ACM = 0"), 28);
    EXPECT_EQ(filas("TIPOACCESOMENU_ACM = 0 AND ELEMENTODELMENU_ACM BETWEEN 801 AND 827"), 27);
    // Group 80 goes back to type 1 first, so only group 107's rows count below.
    editor->CambiarTipo(80, 1);
    editor->CambiarTipo(107, 0);
    EXPECT_EQ(filas("TIPOACCESOMENU_ACM = 0"), 10);
    EXPECT_EQ(filas("TIPOACCESOMENU_ACM = 0 AND ELEMENTODELMENU_ACM BETWEEN 107 AND 116"), 10);
    // Without a node selected nothing is written.
    editor->CambiarTipo(std::nullopt, 1);
    EXPECT_EQ(filas("TIPOACCESOMENU_ACM = 0"), 10);
    // Applying writes the type shown to every row.
    editor->CambiarTipo(std::nullopt, 0);
    // The save writes the type shown to all 109 rows.
    editor->GuardarAccesosMenu();
    EXPECT_EQ(filas("TIPOACCESOMENU_ACM = 0"), 109);
}

// When a stored set lacks an item, refreshing rewrites the whole set checked, so earlier unchecks
// are lost.
TEST_F(EditorMenus, AMissingItemResetsTheWholeSet) {
    editor->Abrir();
    editor->Marcar(402, false);
    editor->GuardarAccesosMenu();
    // Deletes the rows for 904, the tree's last item, so 108 rows remain.
    db::executeSql(datos->BDAdministrador, datos->BDTAdministrador,
                   "DELETE FROM ACCESOMENUS WHERE ELEMENTODELMENU_ACM = 904");
    datos->BDTAdministrador.commitRetaining();
    // The refresh sees 108 rows instead of 109 and rebuilds all 109 checked, so item 402 is
    // checked again.
    editor->RefrescarAccesoMenus(usuario, e, j);
    EXPECT_EQ(filas("ACCESOALMENU_ACM = 1"), 109);
    EXPECT_TRUE(editor->Marcado(402));
}

// Total access walks every year the user can enter. Declining the question changes nothing, and
// closing the progress window stops the walk after the years already done.
TEST_F(EditorMenus, TotalAccessStopsWhenTheProgressWindowCloses) {
    // Two more years the user can enter, with rights taken away.
    std::string r2 = NuevaContabilidad("M2.FDB"), r3 = NuevaContabilidad("M3.FDB");
    auto y2 = NuevaEmpresa("0002", r2, "2022");
    auto y3 = NuevaEmpresa("0003", r3, "2021");
    // Each grant goes to the year made current just before it, the fixture's own year included.
    for (auto [emp, ejer] : {std::pair{e, j}, y2, y3}) {
        Actual(emp, ejer);
        accesos->OtorgarAcceso({{usuario, "USU1"}});
    }
    // Unchecks every menu row of every year.
    db::executeSql(datos->BDAdministrador, datos->BDTAdministrador,
                   "UPDATE ACCESOMENUS SET ACCESOALMENU_ACM = 0");
    datos->BDTAdministrador.commitRetaining();

    ui.responder(false);  // not confirmed
    // Declined, so false comes back and no row is checked.
    EXPECT_FALSE(accesos->AccesoTotal(usuario, "USU1"));
    EXPECT_EQ(filas("ACCESOALMENU_ACM = 1"), 0);

    // The window closes after one step, so only the first year is completed: 109 rows.
    ui.cerrarProgresoTrasPasos(1);
    ui.responder(true);
    EXPECT_TRUE(accesos->AccesoTotal(usuario, "USU1"));
    EXPECT_EQ(filas("ACCESOALMENU_ACM = 1"), 109);
    EXPECT_FALSE(ui.progresoVisible());

    // -1 keeps the window open for the whole run, so all three years are done: 3 × 109 = 327.
    ui.cerrarProgresoTrasPasos(-1);
    datos->ContinuarProcesoSN = true;
    ui.responder(true);
    EXPECT_TRUE(accesos->AccesoTotal(usuario, "USU1"));
    EXPECT_EQ(filas("ACCESOALMENU_ACM = 1"), 3 * 109);
}

}  // namespace
