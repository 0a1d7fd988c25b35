// The companies area driven through its widgets, offscreen, on embedded
// databases; the users' panel and the access windows for their pictures.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "admin/companies/orden_empresas.h"
#include "admin/companies/panel_empresas.h"
#include "admin/users/form_acceso_al_menu.h"
#include "admin/users/form_accesos_usuarios.h"
#include "admin/users/panel_usuarios.h"
#include "components/controls/kv_db_edit.h"
#include "components/controls/kv_db_grid.h"
#include "components/lookup/kv_db_edit_lookup.h"
#include "components/lookup/kv_scan.h"
#include "db_fixture.h"
#include "usuarios_fixture.h"

using namespace ledra;
using namespace ledra::test;

namespace {

// ReescribirOrden swaps the ORDER BY for a single "\nORDER BY <orden>". For example, "SELECT A
// FROM T ORDER BY A, B" with "X DESC" becomes "SELECT A FROM T\nORDER BY X DESC", and a trailing
// newline is dropped. An already rewritten query is rewritten again, so a query never builds up
// two ORDER BY clauses. It returns nullopt when the text has no standalone ORDER BY, including the
// one inside "XORDER BY".
TEST(ReescribirOrden, KeepsExactlyOneOrderBy) {
    struct Caso {
        std::string sql, orden;
        std::optional<std::string> esperado;
    };
    for (const Caso& c : std::vector<Caso>{
             {"SELECT A FROM T ORDER BY A, B", "X DESC", "SELECT A FROM T\nORDER BY X DESC"},
             {"SELECT A FROM T\nWHERE B = 1\nORDER BY A\n", "Y ASC",
              "SELECT A FROM T\nWHERE B = 1\nORDER BY Y ASC"},
             {"SELECT A FROM T\nORDER BY X DESC", "Z ASC", "SELECT A FROM T\nORDER BY Z ASC"},
             {"SELECT XORDER BY FROM T", "A", std::nullopt},
             {"SELECT A FROM T", "A", std::nullopt},
         })
        EXPECT_EQ(ReescribirOrden(c.sql, c.orden), c.esperado) << c.sql;
    // Only known field names map to a qualified column. Anything else, such as a name with extra
    // SQL or RUTA, gives nullopt, so only the mapped columns reach the query.
    EXPECT_EQ(ColumnaOrdenEmpresas("NOMBRE"), "EMPRESAS.NOMBRE");
    EXPECT_EQ(ColumnaOrdenEmpresas("EJERCICIO"), "EJERCICIOS.EJERCICIO");
    EXPECT_EQ(ColumnaOrdenEmpresas("NOMBRE; DROP TABLE EMPRESAS"), std::nullopt);
    EXPECT_EQ(ColumnaOrdenEmpresas("RUTA"), std::nullopt);
}

// A has code "0002" but is created first, and B has "0001". This way the order by code differs
// from the order of creation, which the sorting test uses. A gets a second year, 2023, besides its
// active 2024.
class PanelEmpresas : public DatosUsuariosEmbebidos {
  protected:
    void SetUp() override {
        DatosUsuariosEmbebidos::SetUp();
        NuevosUsuarios(2);
        rutaA = NuevaContabilidad("A.FDB");
        std::tie(empA, ejA) = NuevaEmpresa("0002", rutaA, "2024");
        segundoA = nuevoEjercicio(empA, "2023");
        std::tie(empB, ejB) = NuevaEmpresa("0001", NuevaContabilidad("B.FDB"), "2024");
        // The panel is built only once both companies and their years exist. tEmpresas is opened
        // after the panel is shown.
        panel = std::make_unique<TPanelEmpresas>(*datos, *accesos);
        panel->resize(1100, 650);
        panel->show();
        datos->tEmpresas.open();
        QApplication::processEvents();
    }
    void TearDown() override {
        // The panel holds references into datos and accesos, so it is destroyed before the base
        // fixture tears them down.
        panel.reset();
        DatosUsuariosEmbebidos::TearDown();
    }
    // Like the year helper of the other fixture, but RUTA is empty and no database file is
    // created.
    int nuevoEjercicio(int empresa, const std::string& anyo) {
        auto& bd = datos->BDAdministrador;
        auto& tr = datos->BDTAdministrador;
        int j = static_cast<int>(db::generatorValue(bd, tr, "GENIDEJERCICIOS"));
        db::Statement i(bd, tr,
                        "INSERT INTO EJERCICIOS (IDEJERCICIOS, ID_EMPRESAS, NOMBRE, RUTA, "
                        "EJERCICIO, FECHAALTA, MESAPERTURA, FECHAINICIO, FECHAFINAL) VALUES (:J, "
                        ":E, :A, '', :A, 'NOW', 1, 'NOW', 'NOW')");
        i.setParam("J", j);
        i.setParam("E", empresa);
        i.setParam("A", anyo);
        i.execute();
        tr.commitRetaining();
        return j;
    }
    // Looks the button up by object name and fails the test if it is missing. It then processes
    // events so the slots the click triggers have run before the next check.
    void pulsar(const char* boton) {
        auto* b = panel->BotonSiExiste(boton);
        ASSERT_NE(b, nullptr) << boton;
        b->click();
        QApplication::processEvents();
    }
    // Gives the text the companies grid's model holds for that row and column.
    QString celda(int fila, int col) {
        auto* m = panel->RejillaEmpresas()->model();
        return m->data(m->index(fila, col)).toString();
    }
    long long contar(const std::string& sql) {
        return Contar(datos->BDAdministrador, datos->BDTAdministrador, sql);
    }
    // The panel's window active, so that the focus moves with Tab.
    void activar() {
        QApplication::setActiveWindow(panel.get());
        // The test fails if the window is not active within 2000 ms.
        ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get(), 2000));
    }
    // A text typed over the active year's code, then Tab.
    void teclear(const std::string& texto) {
        auto* edit = panel->EjercicioActivo();
        edit->setFocus();
        QApplication::processEvents();
        edit->selectAll();
        const QString t = QString::fromStdString(texto);
        // An empty text is typed as Delete over the selection, which clears the edit.
        if (t.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
        else if (t.toLatin1() == t.toUtf8())
            QTest::keyClicks(edit, t);
        else
            edit->insert(t);  // no key of the test keyboard types it
        // Tab takes the focus out of the edit, and that is when the typed code is acted on, as the
        // tests below check.
        QTest::keyClick(edit, Qt::Key_Tab);
        QApplication::processEvents();
    }
    void irA(int empresa) {
        // Moving tEmpresas to the company and processing events makes the years follow that
        // company.
        ASSERT_TRUE(datos->tEmpresas.locate("IDEMPRESAS", {empresa}));
        QApplication::processEvents();
    }

    std::string rutaA;
    int empA = 0, ejA = 0, segundoA = 0, empB = 0, ejB = 0;
    std::unique_ptr<TPanelEmpresas> panel;
};

TEST_F(PanelEmpresas, CompanyChangeOpensItsYearsOnTheActiveOne) {
    irA(empA);
    // Two rows means A's years, 2024 and 2023. The cursor sits on ejA, the active year.
    EXPECT_EQ(datos->tEjercicios.recordCount(), 2u);
    EXPECT_EQ(datos->tEjercicios.fieldByName("IDEJERCICIOS").asInteger(), ejA);
    EXPECT_EQ(panel->RejillaEjercicios()->model()->rowCount(), 2);
    EXPECT_FALSE(panel->Boton("kvBotonConsolidar").isVisibleTo(panel.get()));
    // The main window gives the imports their menu; the button is always
    // there to press.
    for (const char* b : {"kvBotonImportaciones", "kvBotonAccesos", "kvBotonCrearEjercicio",
                          "kvBotonEnlazarEjercicio", "kvBotonEliminarEjercicio",
                          "kvBotonFichaEjercicio", "wwNavButtonInsertar"})
        EXPECT_TRUE(panel->Boton(b).isEnabled()) << b;
}

TEST_F(PanelEmpresas, EditConfirmAndCancelThroughTheRecord) {
    irA(empA);
    pulsar("kvBotonFicha");
    auto* nombre = panel->findChild<QLineEdit*>("kvDBEditNombre");
    ASSERT_NE(nombre, nullptr);
    EXPECT_EQ(nombre->text().toStdString(), "Empresa 0002");
    pulsar("wwNavButtonModificar");
    EXPECT_EQ(datos->tEmpresas.state(), data::DataSetState::Edit);
    // One Modificar puts the company and its years into Edit together, and Confirmar posts both.
    EXPECT_EQ(datos->tEjercicios.state(), data::DataSetState::Edit);
    nombre->setFocus();
    nombre->selectAll();
    QTest::keyClicks(nombre, "Renombrada, S.L.");
    pulsar("wwNavButtonConfirmar");
    EXPECT_FALSE(datos->tEmpresas.editing());
    EXPECT_FALSE(datos->tEjercicios.editing());
    EXPECT_EQ(contar("SELECT COUNT(*) FROM EMPRESAS WHERE NOMBRE = 'Renombrada, S.L.' AND "
                     "FECHAMODIFICACION IS NOT NULL"),
              1);
    // Only one year row gets FECHAMODIFICACION: the one being edited, not every year of the
    // company.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM EJERCICIOS WHERE FECHAMODIFICACION IS NOT NULL"), 1);

    // Cancel: No keeps the edit, Yes drops it.
    pulsar("wwNavButtonModificar");
    nombre->setFocus();
    QTest::keyClicks(nombre, " Otra");
    // Moving the focus to the code edit pushes the typed name into the field, as the next check
    // shows.
    panel->findChild<QLineEdit*>("kvDBEditCodigo")->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(datos->tEmpresas.fieldByName("NOMBRE").asString(), "Renombrada, S.L. Otra");
    ui.responder(false);
    pulsar("wwNavButtonCancelar");
    EXPECT_TRUE(datos->tEmpresas.editing());
    ui.responder(true);
    pulsar("wwNavButtonCancelar");
    EXPECT_FALSE(datos->tEmpresas.editing());
    EXPECT_EQ(datos->tEmpresas.fieldByName("NOMBRE").asString(), "Renombrada, S.L.");
    // One confirmation is asked per Cancel press: the first answered no, the second yes.
    EXPECT_EQ(ui.notificaciones("ConfirmarProceso").size(), 2u);
}

TEST_F(PanelEmpresas, ActiveYearIsChosenOnlyWhileEditing) {
    irA(empA);
    pulsar("kvBotonFicha");
    activar();
    auto* edit = panel->EjercicioActivo();
    EXPECT_EQ(edit->text().toStdString(), "2024");
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_FALSE(edit->Boton()->isEnabled());
    EXPECT_FALSE(edit->BusquedaPosible());  // F2, F4 and F5 open nothing
    // The edit is read-only, so the typed code changes neither the field nor the text.
    teclear("2023");
    EXPECT_EQ(datos->tEmpresas.fieldByName("EJERCICIOACTIVO").asInteger(), ejA);
    EXPECT_FALSE(datos->tEmpresas.editing());
    EXPECT_EQ(edit->text().toStdString(), "2024");

    pulsar("wwNavButtonModificar");
    EXPECT_FALSE(edit->isReadOnly());
    EXPECT_TRUE(edit->Boton()->isEnabled());
    teclear("2023");
    // The dataset field changes at once, while the stored row keeps ejA until Confirmar.
    EXPECT_EQ(datos->tEmpresas.fieldByName("EJERCICIOACTIVO").asInteger(), segundoA);
    // Nothing is stored before "Confirmar".
    EXPECT_EQ(
        contar("SELECT EJERCICIOACTIVO FROM EMPRESAS WHERE IDEMPRESAS = " + std::to_string(empA)),
        ejA);
    pulsar("wwNavButtonConfirmar");
    EXPECT_EQ(
        contar("SELECT EJERCICIOACTIVO FROM EMPRESAS WHERE IDEMPRESAS = " + std::to_string(empA)),
        segundoA);
    EXPECT_TRUE(edit->isReadOnly());
}

// A typed code is looked up among the company's own years; "Confirmar"
// pressed with the focus still in the edit takes it too. A code no year of
// the company has finds nothing, says nothing and changes nothing.
TEST_F(PanelEmpresas, ATypedYearCodeIsLookedUpAndStoredOnConfirm) {
    irA(empA);
    pulsar("kvBotonFicha");
    activar();
    auto* edit = panel->EjercicioActivo();
    auto* nombre = panel->NombreEjercicioActivo();
    pulsar("wwNavButtonModificar");
    edit->setFocus();
    QApplication::processEvents();
    edit->selectAll();
    QTest::keyClicks(edit, "2023");
    pulsar("wwNavButtonConfirmar");
    EXPECT_FALSE(datos->tEmpresas.editing());
    EXPECT_EQ(
        contar("SELECT EJERCICIOACTIVO FROM EMPRESAS WHERE IDEMPRESAS = " + std::to_string(empA)),
        segundoA);
    // The name shown is "2023" because nuevoEjercicio stores the year text as the year's NOMBRE
    // too.
    EXPECT_EQ(nombre->text().toStdString(), "2023");

    nuevoEjercicio(empB, "2022");
    // Clears the recorded notifications, so the empty check below counts only what these rejected
    // codes produce.
    ui.olvidar();
    pulsar("wwNavButtonModificar");
    // "2022" is a year of the other company; "€" and the long code no code
    // column holds.
    for (const char* codigo : {"1999", "2022", "€", "20232023202320232023202320232023"}) {
        teclear(codigo);
        EXPECT_EQ(edit->text().toStdString(), "2023") << codigo;
        EXPECT_EQ(datos->tEmpresas.fieldByName("EJERCICIOACTIVO").asInteger(), segundoA) << codigo;
    }
    EXPECT_TRUE(ui.notificaciones().empty()) << ui.notificaciones().front().texto;
    pulsar("wwNavButtonConfirmar");
    EXPECT_EQ(
        contar("SELECT EJERCICIOACTIVO FROM EMPRESAS WHERE IDEMPRESAS = " + std::to_string(empA)),
        segundoA);
}

// F2 lists the years of the current company only; the row picked there is
// the active year once confirmed.
TEST_F(PanelEmpresas, F2ListsTheCompanysYearsAndPicksOne) {
    // B gets a 2022 of its own, so a list not limited to the current company would show three
    // rows, not two.
    nuevoEjercicio(empB, "2022");
    irA(empA);
    pulsar("kvBotonFicha");
    activar();
    pulsar("wwNavButtonModificar");
    auto* edit = panel->EjercicioActivo();
    edit->setFocus();
    QApplication::processEvents();
    edit->clear();
    std::string contador, codigo;
    // F2 opens a modal list whose event loop blocks keyClick until the list closes. This timer
    // polls every 10 ms for the visible list, stops and deletes itself, and reads the counter and
    // the code the list starts on. It then picks a row with Down and Return, and rejects the list
    // if it is still open so F2 returns.
    auto* t = new QTimer;
    t->setInterval(10);
    QObject::connect(t, &QTimer::timeout, [t, &contador, &codigo] {
        auto* s = qobject_cast<TkvScan*>(QApplication::activeModalWidget());
        if (!s || !s->isVisible())
            return;
        t->stop();
        t->deleteLater();
        QApplication::setActiveWindow(s);
        s->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(s, 1000));
        contador = s->EtiquetaContador()->text().toStdString();
        codigo = s->Logica().CodigoActual();
        QTest::keyClick(s->Busqueda(), Qt::Key_Down);
        QTest::keyClick(s->Rejilla(), Qt::Key_Return);
        if (s->isVisible())
            s->reject();
    });
    t->start();
    QTest::keyClick(edit, Qt::Key_F2);
    EXPECT_EQ(contador, "Nº Reg: 2");
    EXPECT_EQ(codigo, "2023");
    EXPECT_EQ(edit->text().toStdString(), "2023");
    EXPECT_EQ(datos->tEmpresas.fieldByName("EJERCICIOACTIVO").asInteger(), segundoA);
    pulsar("wwNavButtonConfirmar");
    EXPECT_EQ(
        contar("SELECT EJERCICIOACTIVO FROM EMPRESAS WHERE IDEMPRESAS = " + std::to_string(empA)),
        segundoA);
}

TEST_F(PanelEmpresas, DeletingACompanyLeavesItsYears) {
    irA(empA);
    ui.responder(false);
    pulsar("wwNavButtonEliminar");
    // With the answer no, both companies remain.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM EMPRESAS"), 2);
    ui.responder(true);
    pulsar("wwNavButtonEliminar");
    EXPECT_EQ(contar("SELECT COUNT(*) FROM EMPRESAS"), 1);
    // A's two years stay in EJERCICIOS after the company is gone.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM EJERCICIOS WHERE ID_EMPRESAS = " + std::to_string(empA)),
              2);
    auto preguntas = ui.notificaciones("preguntarSiNo");
    ASSERT_FALSE(preguntas.empty());
    EXPECT_EQ(preguntas.back().texto, "¿ Desea Eliminar la Empresa:  Empresa 0002 ?");
}

TEST_F(PanelEmpresas, SortingByAClickedColumnRewritesTheOrder) {
    // Counts every "ORDER BY" in the dataset's SQL, which must stay at one however many times the
    // order is changed.
    auto ordenes = [&] {
        const std::string& sql = datos->tEmpresas.selectSql();
        int n = 0;
        for (auto p = sql.find("ORDER BY"); p != std::string::npos; p = sql.find("ORDER BY", p + 1))
            ++n;
        return n;
    };
    // A click on a title fills the order menu for that column: action 0 sorts ascending, action 1
    // descending.
    panel->TituloPulsado(1);  // "Empresa"
    auto acciones = panel->MenuOrden()->actions();
    EXPECT_EQ(acciones[1]->text().toStdString(), "Ordenar Descendente por el Campo:   Empresa");
    acciones[1]->trigger();
    QApplication::processEvents();
    EXPECT_EQ(ordenes(), 1);
    // Descending by name puts "Empresa 0002" first.
    EXPECT_EQ(celda(0, 1).toStdString(), "Empresa 0002");
    EXPECT_EQ(celda(1, 1).toStdString(), "Empresa 0001");

    panel->TituloPulsado(0);  // "Códido"
    panel->MenuOrden()->actions()[0]->trigger();
    QApplication::processEvents();
    EXPECT_EQ(ordenes(), 1);
    EXPECT_NE(datos->tEmpresas.selectSql().find("ORDER BY EMPRESAS.CODIGO ASC"), std::string::npos);
    // Ascending by code puts B, "0001", first even though A was created first.
    EXPECT_EQ(celda(0, 0).toStdString(), "0001");
    EXPECT_EQ(celda(1, 0).toStdString(), "0002");
}

// Typing into the record without "Modificar registro" stores nothing, and
// while a record is edited the navigator cannot move away from it.
TEST_F(PanelEmpresas, TypingIntoTheRecordAndMovingAwayStoresNothing) {
    irA(empA);
    pulsar("kvBotonFicha");
    auto* nombre = panel->findChild<QLineEdit*>("kvDBEditNombre");
    ASSERT_NE(nombre, nullptr);
    EXPECT_TRUE(nombre->isReadOnly());
    nombre->setFocus();
    // The name edit is read-only, so the typed text never reaches the field, whatever the
    // navigator does next.
    QTest::keyClicks(nombre, "XYZ");
    for (const char* b : {"wwNavButtonSiguiente", "wwNavButtonPrimero", "wwNavButtonUltimo"})
        pulsar(b);
    EXPECT_FALSE(datos->tEmpresas.editing());
    EXPECT_EQ(contar("SELECT COUNT(*) FROM EMPRESAS WHERE NOMBRE LIKE '%XYZ%'"), 0);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM EMPRESAS WHERE FECHAMODIFICACION IS NOT NULL"), 0);

    irA(empA);
    pulsar("wwNavButtonModificar");
    ASSERT_TRUE(datos->tEmpresas.editing());
    EXPECT_FALSE(nombre->isReadOnly());
    nombre->setFocus();
    QTest::keyClicks(nombre, " cambiada");
    panel->findChild<QLineEdit*>("kvDBEditCodigo")->setFocus();
    // While editing, every button that would leave the record or start another edit is disabled,
    // and only Confirmar stays available.
    for (const char* b : {"wwNavButtonPrimero", "wwNavButtonAnterior", "wwNavButtonSiguiente",
                          "wwNavButtonUltimo", "wwNavButtonRefrescar", "wwNavButtonModificar"})
        EXPECT_FALSE(panel->Boton(b).isEnabled()) << b;
    EXPECT_TRUE(panel->Boton("wwNavButtonConfirmar").isEnabled());
    // A click on another year of the grid does not leave the edited one.
    auto* anyos = panel->RejillaEjercicios();
    anyos->setCurrentIndex(anyos->model()->index(0, 0));
    anyos->setCurrentIndex(anyos->model()->index(1, 0));
    QApplication::processEvents();
    // The years grid keeps the edited year even though its current index moved.
    EXPECT_TRUE(datos->tEjercicios.editing());
    EXPECT_EQ(contar("SELECT COUNT(*) FROM EMPRESAS WHERE NOMBRE LIKE '%cambiada%'"), 0);
    ui.responder(true);
    pulsar("wwNavButtonCancelar");
    EXPECT_FALSE(datos->tEmpresas.editing());
    EXPECT_EQ(contar("SELECT COUNT(*) FROM EMPRESAS WHERE NOMBRE LIKE '%cambiada%'"), 0);
    EXPECT_TRUE(panel->Boton("wwNavButtonSiguiente").isEnabled());
}

// The blank entry of the active year stores "no active year" (NULL).
TEST_F(PanelEmpresas, TheBlankActiveYearStoresNull) {
    irA(empA);
    pulsar("kvBotonFicha");
    activar();
    pulsar("wwNavButtonModificar");
    teclear("");
    // The cleared edit sets the field to null, not to 0.
    EXPECT_TRUE(datos->tEmpresas.fieldByName("EJERCICIOACTIVO").isNull());
    ui.responder(true);
    pulsar("wwNavButtonConfirmar");
    EXPECT_FALSE(datos->tEmpresas.editing());
    EXPECT_EQ(
        contar("SELECT COUNT(*) FROM EMPRESAS WHERE EJERCICIOACTIVO IS NULL AND IDEMPRESAS = " +
               std::to_string(empA)),
        1);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM EMPRESAS WHERE EJERCICIOACTIVO = 0"), 0);
    // With no active year, the edit shows nothing.
    EXPECT_EQ(panel->EjercicioActivo()->text(), "");
}

// The users' record: a password typed without "Modificar registro" and a
// move stores nothing; through the navigator a user is added.
TEST_F(PanelEmpresas, UsersPanelStoresOnlyWhatIsConfirmed) {
    datos->tusuarios.open();
    // tusuarios is opened before the panel is built.
    TPanelUsuarios usuariosPanel(*usuarios, *accesos);
    usuariosPanel.resize(1100, 500);
    usuariosPanel.show();
    QApplication::processEvents();
    // An embedded installation: the panel says logins are not kept.
    auto* aviso = usuariosPanel.findChild<QLabel*>("LabelSinServidor");
    ASSERT_NE(aviso, nullptr);
    EXPECT_TRUE(aviso->isVisible());

    // View 2 is the record view, where the password edit is.
    usuariosPanel.MostrarVista(2);
    auto* clave = usuariosPanel.EditClave();
    EXPECT_TRUE(clave->isReadOnly());
    clave->setFocus();
    QTest::keyClicks(clave, "robada");
    usuariosPanel.Boton("wwNavButtonPrimero").click();
    usuariosPanel.Boton("wwNavButtonUltimo").click();
    QApplication::processEvents();
    EXPECT_FALSE(datos->tusuarios.editing());
    // The password typed while read-only is not stored anywhere.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM USUARIOS WHERE CLAVE_USU = 'robada'"), 0);

    usuariosPanel.Boton("wwNavButtonInsertar").click();
    QApplication::processEvents();
    ASSERT_EQ(datos->tusuarios.state(), data::DataSetState::Insert);
    auto* nombre = usuariosPanel.EditUsuario();
    EXPECT_FALSE(nombre->isReadOnly());
    nombre->setFocus();
    QTest::keyClicks(nombre, "nuevo");
    clave->setFocus();
    QTest::keyClicks(clave, "suya");
    ui.responder(true);
    usuariosPanel.Boton("wwNavButtonConfirmar").click();
    QApplication::processEvents();
    EXPECT_FALSE(datos->tusuarios.editing());
    // The name typed as "nuevo" is stored as "NUEVO", while the password keeps its case.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM USUARIOS WHERE USUARIO_USU = 'NUEVO' AND CLAVE_USU = "
                     "'suya'"),
              1);
    EXPECT_TRUE(nombre->isReadOnly());
}

// The access windows driven through their buttons: granting from the
// selection, removing from the list, a menu item taken away; and a
// database error in the selection leaves it open with an error box.
TEST_F(PanelEmpresas, AccessWindowsGrantRemoveAndSurviveADatabaseError) {
    irA(empA);
    // PrepararAccesos runs before the windows are built, which read the accesses it prepares.
    accesos->PrepararAccesos();
    TFormAccesosUsuarios lista(*accesos, *datos);
    lista.show();
    {
        TFormAccesoUsuarios seleccion(*accesos);
        seleccion.show();
        // Three users have no access yet. One is picked and granted.
        ASSERT_EQ(seleccion.Lista()->count(), 3);
        seleccion.Lista()->item(1)->setSelected(true);
        seleccion.findChild<QPushButton*>("BotonAceptar")->click();
        EXPECT_EQ(seleccion.result(), QDialog::Accepted);
    }
    // The list window shows the new grant only after ReabrirAccesoUsuarios.
    accesos->ReabrirAccesoUsuarios();
    QApplication::processEvents();
    EXPECT_EQ(lista.Rejilla()->model()->rowCount(), 1);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM USUARIOSACCESO"), 1);

    TFormAccesoAlMenu menu(*accesos, *datos, 2, "USU1");
    menu.show();
    QApplication::processEvents();
    // Unchecking item 402 and saving stores ACCESOALMENU_ACM = 0 for that item.
    menu.Nodo(402)->setCheckState(0, Qt::Unchecked);
    menu.findChild<QPushButton*>("BotonGuardar")->click();
    EXPECT_EQ(contar("SELECT COUNT(*) FROM ACCESOMENUS WHERE ACCESOALMENU_ACM = 0 AND "
                     "ELEMENTODELMENU_ACM = 402"),
              1);

    ui.responder(true);
    lista.BotonEliminar()->click();
    QApplication::processEvents();
    // With the answer yes, the access just granted is removed.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM USUARIOSACCESO"), 0);

    // The year's accounting database loses its users table: granting fails
    // on the server.
    datos->CerrarBDContabilidad();
    {
        // Opens A's accounting database as SYSDBA, after the application's own connection to it
        // has been closed.
        db::Database bd(rutaA, sysdbaParams());
        bd.open();
        db::Transaction tr(bd);
        db::executeSql(bd, tr, "DROP TABLE USUARIOS");
        tr.commit();
    }
    accesos->PrepararAccesos();
    const auto errores = ui.notificaciones("AvisoError").size();
    TFormAccesoUsuarios seleccion(*accesos);
    seleccion.show();
    seleccion.findChild<QPushButton*>("BotonTodos")->click();
    seleccion.findChild<QPushButton*>("BotonAceptar")->click();
    QApplication::processEvents();
    // The failed grant adds exactly one error box. The window stays open and enabled, still lists
    // the three users, and nothing is stored.
    EXPECT_EQ(ui.notificaciones("AvisoError").size(), errores + 1);
    EXPECT_TRUE(seleccion.isVisible());
    EXPECT_TRUE(seleccion.isEnabled());
    EXPECT_EQ(seleccion.Lista()->count(), 3);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM USUARIOSACCESO"), 0);
}

TEST_F(PanelEmpresas, ScreenshotsOfThePanelsAndTheAccessWindows) {
    const char* carpeta = std::getenv("LEDRA_SCREENSHOTS");
    if (!carpeta)
        GTEST_SKIP() << "set LEDRA_SCREENSHOTS to a folder to write them";
    std::filesystem::create_directories(carpeta);
    const QString dir = QString(carpeta) + "/";
    EXPECT_TRUE(panel->grab().save(dir + "empresas_lista.png"));
    irA(empA);
    pulsar("kvBotonFicha");
    EXPECT_TRUE(panel->grab().save(dir + "empresas_ficha.png"));

    datos->tusuarios.open();
    TPanelUsuarios usuariosPanel(*usuarios, *accesos);
    usuariosPanel.resize(1100, 500);
    usuariosPanel.show();
    QApplication::processEvents();
    EXPECT_TRUE(usuariosPanel.grab().save(dir + "usuarios_lista.png"));
    usuariosPanel.MostrarVista(2);
    QApplication::processEvents();
    EXPECT_TRUE(usuariosPanel.grab().save(dir + "usuarios_ficha.png"));

    // Two users are granted here, so the list shows two rows and the selection offers the one
    // left.
    accesos->OtorgarAcceso({{1, "SYSDBA"}, {2, "USU1"}});
    accesos->PrepararAccesos();
    TFormAccesosUsuarios lista(*accesos, *datos);
    lista.show();
    QApplication::processEvents();
    EXPECT_EQ(lista.Rejilla()->model()->rowCount(), 2);
    EXPECT_TRUE(lista.grab().save(dir + "accesos_usuarios.png"));
    TFormAccesoUsuarios seleccion(*accesos);
    seleccion.show();
    QApplication::processEvents();
    EXPECT_EQ(seleccion.Lista()->count(), 1);
    EXPECT_TRUE(seleccion.grab().save(dir + "otorgar_acceso.png"));

    TFormAccesoAlMenu menu(*accesos, *datos, 2, "USU1");
    menu.show();
    QApplication::processEvents();
    menu.Nodo(402)->setCheckState(0, Qt::Unchecked);
    QApplication::processEvents();
    // Unchecking a node marks the item as not granted in the editor, before any save.
    EXPECT_FALSE(menu.Editor().Marcado(402));
    EXPECT_TRUE(menu.grab().save(dir + "accesos_menu.png"));
}

}  // namespace

int main(int argc, char** argv) {
    // With neither a display nor a platform set, Qt uses the offscreen platform. This has to
    // happen before the QApplication exists, since the platform is chosen when it is built.
    if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
