// LimpiarBaseDatos on a copy of a populated demo year.
#include <gtest/gtest.h>

#include <signal.h>

#include <QCoreApplication>
#include <QProcess>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "admin/data/datos.h"
#include "admin/maintenance/copia_seguridad.h"
#include "admin/maintenance/limpiar_base_datos.h"
#include "admin/maintenance/usuarios_conectados.h"
#include "admin/shell/interaccion/interaccion_guion.h"
#include "entregadas.h"
#include "platform/db/statement.h"
#include "test_env.h"

using namespace ledra;
namespace fs = std::filesystem;

namespace {

// Parameters for opening the year copy directly with the demo's administrator login and the
// ISO8859_1 character set.
const std::vector<std::string> kSysdba = {"USER_NAME=SYSDBA", "PASSWORD=masterkey",
                                          "lc_ctype=ISO8859_1"};

// Runs the query in a transaction of its own and returns the first column of the first row as an
// integer. A NULL value gives -1.
std::int64_t valor(db::Database& bd, const std::string& sql) {
    db::Transaction tr(bd);
    db::Statement q(bd, tr, sql);
    q.openCursor();
    q.fetch();
    db::Value v = q.value(0u);
    q.closeCursor();
    tr.commit();
    return v.isNull() ? -1 : v.asInt();
}

// Runs the statements in order in one transaction, with commitRetaining after each. A statement
// therefore sees what the previous one made, as the CREATE TRIGGER at 705 needs the exception
// created just before it.
void ejecutar(db::Database& bd, std::initializer_list<std::string> sqls) {
    db::Transaction tr(bd);
    for (const auto& s : sqls) {
        db::executeSql(bd, tr, s);
        tr.commitRetaining();
    }
    tr.commit();
}

// The triggers the cleaning switches that are left inactive.
std::int64_t triggersInactivos(db::Database& bd) {
    // After a cleaning is killed halfway this count is 5, as the test at 860 expects; a finished
    // or undone cleaning leaves it at 0.
    return valor(bd,
                 "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE (RDB$TRIGGER_NAME LIKE 'TRDIARIO%' OR "
                 "RDB$TRIGGER_NAME = 'TRCUENTASAUXILIARES3') AND RDB$TRIGGER_INACTIVE = 1");
}

// The marks of a cleaning under way.
std::int64_t marcas(db::Database& bd) {
    // The cleaning marks itself with a generator of this name. TRIM is needed because system names
    // are padded, and a count of 1 means a cleaning has not finished.
    return valor(bd,
                 "SELECT COUNT(*) FROM RDB$GENERATORS WHERE TRIM(RDB$GENERATOR_NAME) = "
                 "'LIMPIEZA_EN_CURSO'");
}

// Each test gets a fresh copy of the demo's 2024 year, at a path with a blank in it, plus its own
// administrator folder. The year's RUTA points at that copy, and extra rows are added to tables
// that the cleaning empties or keeps.
class Limpiar : public ::testing::Test {
  protected:
    void SetUp() override {
        const fs::path& demo = test::DemoEntregada();
        ruta = dir.file("2024 copia.FDB");
        // Some tests call SetUp again for a fresh copy. Releasing the previous TDatos and
        // connection first means nothing from the last run still holds the file when it is
        // overwritten.
        datos.reset();
        bd.reset();
        fs::copy_file(demo / "Datos" / "0001" / "2024.FDB", ruta,
                      fs::copy_options::overwrite_existing);
        // The administrator database is changed below: this test's copy.
        const fs::path administrador = dir.path() / "Administrador";
        fs::copy(demo / "Administrador", administrador,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        datos = std::make_unique<TDatos>(ui, registro, administrador);
        // Answers the login prompt with the demo's password instead of showing a dialog.
        datos->MostrarLogin = [] { return std::optional<std::string>("masterkey"); };
        ASSERT_TRUE(datos->AbrirBDAdministracionN7());
        // The year to clean is this test's copy.
        db::Statement q(datos->BDAdministrador, datos->BDTAdministrador,
                        "SELECT J.IDEJERCICIOS, J.ID_EMPRESAS FROM EJERCICIOS J JOIN EMPRESAS E ON "
                        "E.IDEMPRESAS = J.ID_EMPRESAS WHERE E.CODIGO = '0001' AND J.EJERCICIO = "
                        "'2024'");
        q.openCursor();
        ASSERT_TRUE(q.fetch());
        idEjercicio = static_cast<int>(q.value(0u).asInt());
        idEmpresa = static_cast<int>(q.value(1u).asInt());
        q.closeCursor();
        // FECHAALTA and MESAPERTURA are set to values the main test looks for afterwards in
        // EMPRESAS: the date with 23:59:59 as FECHAALTA_EMP, and 4 as MESINICIO_EMP.
        db::Statement u(datos->BDAdministrador, datos->BDTAdministrador,
                        "UPDATE EJERCICIOS SET RUTA = :RUTA, FECHAALTA = '2024-03-15 10:20:00', "
                        "MESAPERTURA = 4 WHERE IDEJERCICIOS = :ID");
        u.setParam("RUTA", ruta);
        u.setParam("ID", idEjercicio);
        u.execute();
        datos->BDTAdministrador.commit();
        // LimpiarBaseDatos finds the year through this company-filtered table, so it must be open
        // before any cleaning.
        datos->tEjercicios.setParam("ParIdEmpresa", idEmpresa);
        datos->tEjercicios.open();

        bd = std::make_unique<db::Database>(ruta, kSysdba);
        bd->open();
        // The notes are closed, open and without state; only note 1 ('C') is expected to go. The
        // amortization and the conciliation link to the first journal line, and the audit row must
        // be emptied.
        ejecutar(
            *bd,
            {"INSERT INTO AGENDA_NOTAS (IDAGENDA_NOTAS_NOT, ASUNTO_NOT, ESTADO_NOT) VALUES "
             "(1, 'cerrada', 'C')",
             "INSERT INTO AGENDA_NOTAS (IDAGENDA_NOTAS_NOT, ASUNTO_NOT, ESTADO_NOT) VALUES "
             "(2, 'abierta', 'A')",
             "INSERT INTO AGENDA_NOTAS (IDAGENDA_NOTAS_NOT, ASUNTO_NOT) VALUES (3, 'sin estado')",
             "INSERT INTO INMOVILIZADO (IDINMOVILIZADO_INM, CODIGO_INM, NOMBRE_INM) VALUES "
             "(1, 'FURGON', 'Furgoneta')",
             "INSERT INTO AMORTIZACIONES (IDAMORTIZACIONES_AMO, ID_INMOVILIZADO_AMO, "
             "CUOTAAMORTIZADA_AMO, ID_DIARIO_AMO) SELECT 1, 1, 1200, MIN(IDDIARIO_DIA) FROM "
             "DIARIO",
             "INSERT INTO CABECERACONCILIACION (IDCABECERACONCILIACION_CCON) VALUES (1)",
             "INSERT INTO CONCILIACION (IDCONCILIACION_CONC, ID_CABECERACONCILIACION_CONC, "
             "ID_DIARIO) SELECT 1, 1, MIN(IDDIARIO_DIA) FROM DIARIO",
             "INSERT INTO AUDITORIADIARIO (IDAUDITORIADIARIO_AUD, ID_DIARIO_AUD, "
             "OPERACION_AUD) VALUES (1, 1, 'I')"});
        // These guards ensure the demo has data, so empty tables afterwards show that the cleaning
        // ran.
        ASSERT_GT(valor(*bd, "SELECT COUNT(*) FROM DIARIO"), 0);
        ASSERT_GT(valor(*bd, "SELECT COUNT(*) FROM LIBROIVA"), 0);
        ASSERT_GT(valor(*bd, "SELECT COUNT(*) FROM CARTERA"), 0);
        ASSERT_GT(valor(*bd, "SELECT COUNT(*) FROM CUENTASAUXILIARES WHERE MES01DEBE_CTA <> 0"), 0);
        // Closed so the cleaning can open the file itself.
        bd->close();
    }

    test::TempDir dir;
    Registro registro{dir.path() / "registro.ini"};
    InteraccionGuion ui;
    std::unique_ptr<TDatos> datos;
    std::unique_ptr<db::Database> bd;
    std::string ruta;
    int idEjercicio = 0;
    int idEmpresa = 0;

    // Changes a column of the year in the administrator database.
    void cambiarEjercicio(const std::string& columna, const db::Value& v) {
        db::Statement u(datos->BDAdministrador, datos->BDTAdministrador,
                        "UPDATE EJERCICIOS SET " + columna + " = :V WHERE IDEJERCICIOS = :ID");
        u.setParam("V", v);
        u.setParam("ID", idEjercicio);
        u.execute();
        datos->BDTAdministrador.commit();
        datos->tEjercicios.close();
        datos->tEjercicios.setParam("ParIdEmpresa", idEmpresa);
        datos->tEjercicios.open();
        ASSERT_TRUE(datos->tEjercicios.locate("IDEJERCICIOS", {db::Value(idEjercicio)}));
    }
};

TEST_F(Limpiar, APopulatedYearEndsEmptyWithBalancesAtZeroAndItsMasterDataKept) {
    // The lambda is called at once, so cuentas holds the account count before the cleaning.
    const auto cuentas = [&] {
        bd->open();
        auto n = valor(*bd, "SELECT COUNT(*) FROM CUENTASAUXILIARES");
        bd->close();
        return n;
    }();
    int pasos = 0;
    // The callback runs once per step; more than 50 calls shows it reports progress all along.
    LimpiarBaseDatos(*datos, idEjercicio, [&] { ++pasos; });
    EXPECT_FALSE(datos->BDContabilidad.isOpen());
    EXPECT_GT(pasos, 50);

    bd->open();
    for (const char* t : {"LIBROCAJA",
                          "DIARIO_DISTRIBUCIONCOSTES",
                          "CONCILIACION",
                          "CABECERACONCILIACION",
                          "LIBROIVA",
                          "BASESLIBROIVA",
                          "MODELO300",
                          "MODELO303",
                          "MODELO303_RECC",
                          "MODELO303_RS_RECC",
                          "MODELO340",
                          "DECLARADOS_MODELO340",
                          "MODELO347",
                          "DECLARADOS_MODELO347",
                          "MODELO190",
                          "DECLARADOS_MODELO190",
                          "MODELO110",
                          "MODELO390_P1",
                          "MODELO390_P7",
                          "MODELO_349",
                          "OPE_INTRACOMUNITARIAS_MOD_349",
                          "RECTIFICA_PERI_ANTE_MOD_349",
                          "RETENCIONESIRPF",
                          "PAGARES",
                          "VTOSPAGARE",
                          "CARTERA",
                          "VTOSCARTERA",
                          "DIARIO",
                          "AUDITORIADIARIO"})
        EXPECT_EQ(valor(*bd, std::string("SELECT COUNT(*) FROM ") + t), 0) << t;
    // Only the closed note went: notes 2 and 3 remain and the total is two.
    EXPECT_EQ(valor(*bd, "SELECT COUNT(*) FROM AGENDA_NOTAS WHERE IDAGENDA_NOTAS_NOT IN (2, 3)"),
              2);
    EXPECT_EQ(valor(*bd, "SELECT COUNT(*) FROM AGENDA_NOTAS"), 2);
    // The amortization is kept with its journal link cleared.
    EXPECT_EQ(valor(*bd,
                    "SELECT COUNT(*) FROM AMORTIZACIONES WHERE ID_DIARIO_AMO IS NULL AND "
                    "CUOTAAMORTIZADA_AMO = 1200"),
              1);
    EXPECT_EQ(valor(*bd, "SELECT COUNT(*) FROM CUENTASAUXILIARES"), cuentas);
    EXPECT_EQ(valor(*bd,
                    "SELECT COUNT(*) FROM TIPODIARIO WHERE IMPORTEDEBE_TDIA <> 0 OR "
                    "IMPORTEHABER_TDIA <> 0"),
              0);
    // Built with an OR for each month's debit and credit, 01 to 12 with a leading zero below 10,
    // so any non-zero balance gives a count above 0.
    std::string algunSaldo =
        "SELECT COUNT(*) FROM CUENTASAUXILIARES WHERE INICIALDEBE_CTA <> 0 "
        "OR INICIALHABER_CTA <> 0 OR CIERREDEBE_CTA <> 0 OR CIERREHABER_CTA "
        "<> 0 OR SALDONMENOS1DEBE_CTA <> 0 OR SALDONMENOS2HABER_CTA <> 0";
    for (int m = 1; m <= 12; ++m) {
        std::string mm = (m < 10 ? "0" : "") + std::to_string(m);
        algunSaldo += " OR MES" + mm + "DEBE_CTA <> 0 OR MES" + mm + "HABER_CTA <> 0";
    }
    EXPECT_EQ(valor(*bd, algunSaldo), 0);
    EXPECT_EQ(valor(*bd, "SELECT NUMAPUNTE0_EMP FROM EMPRESAS"), 1);
    // The company row is rewritten from the administrator's year: the start month, the year's
    // dates, and month 7 unlocked.
    EXPECT_EQ(valor(*bd,
                    "SELECT COUNT(*) FROM EMPRESAS WHERE EJERCICIO_EMP = '2024' AND "
                    "MESINICIO_EMP = 4 AND ATRIBUIBLEESTADO_EMP = 100 AND "
                    "FECHAALTA_EMP = '2024-03-15 23:59:59' AND FECHAINICIO_EMP = "
                    "'2024-01-01' AND FECHAFIN_EMP = '2024-12-31 23:59:59' AND "
                    "BLOQUEADOSN_MES07_EMP = 0"),
              1);
    EXPECT_EQ(triggersInactivos(*bd), 0);
    // Both generators go back to 0, which is why the first new journal line below gets key 1.
    EXPECT_EQ(valor(*bd, "SELECT GEN_ID(GENIDDIARIO, 0) FROM RDB$DATABASE"), 0);
    EXPECT_EQ(valor(*bd, "SELECT GEN_ID(GENIDLIBROIVA, 0) FROM RDB$DATABASE"), 0);

    // The journal works again: the first line gets key 1 and moves the
    // account's monthly balance through the active triggers.
    ejecutar(*bd, {"INSERT INTO DIARIO (NUMASIENTOORIGINAL_DIA, LINEA_DIA, FECHAASIENTO_DIA, "
                   "CUENTA_DIA, IMPORTEDEBE_DIA, IMPORTEHABER_DIA) VALUES (1, 1, '2024-02-10', "
                   "'57000000', 50, 0)"});
    EXPECT_EQ(valor(*bd, "SELECT MAX(IDDIARIO_DIA) FROM DIARIO"), 1);
    EXPECT_EQ(valor(*bd,
                    "SELECT CAST(MES02DEBE_CTA AS INTEGER) FROM CUENTASAUXILIARES WHERE "
                    "CODIGO_CTA = '57000000'"),
              50);
    bd->close();
}

// For each case a test trigger raises an exception on a later step. The cleaning throws with that
// message, and everything it did before is undone: triggers active, no mark, earlier tables still
// full, counter not reset.
TEST_F(Limpiar, AFailingStepUndoesTheWholeCleaningSwitchesTheTriggersOnAndReportsTheError) {
    struct Caso {
        const char* tabla;
        const char* evento;
        const char* hechoAntes;  // a table emptied before the failing step
    };
    for (const Caso& c : {Caso{"DIARIO", "BEFORE DELETE", "CARTERA"},
                          Caso{"CUENTASAUXILIARES", "BEFORE UPDATE", "DIARIO"}}) {
        SCOPED_TRACE(c.tabla);
        // The first case leaves its blocking trigger in the file, so the second needs a new copy.
        if (std::string(c.tabla) == "CUENTASAUXILIARES")
            SetUp();  // a fresh copy
        bd->open();
        ejecutar(*bd, {"CREATE EXCEPTION EXPRUEBA 'paso bloqueado'",
                       std::string("CREATE TRIGGER BLOQUEO_PRUEBA FOR ") + c.tabla + " " +
                           c.evento + " AS BEGIN EXCEPTION EXPRUEBA; END"});
        bd->close();
        try {
            LimpiarBaseDatos(*datos, idEjercicio, [] {});
            ADD_FAILURE() << "the cleaning went through";
        } catch (const db::Error& e) {
            EXPECT_NE(std::string(e.what()).find("paso bloqueado"), std::string::npos) << e.what();
        }
        datos->CerrarBDContabilidad();  // the database is as it was
        bd->open();
        EXPECT_EQ(triggersInactivos(*bd), 0);
        EXPECT_EQ(marcas(*bd), 0);
        // The table emptied before the failing step has rows again, so that step was undone too.
        EXPECT_GT(valor(*bd, std::string("SELECT COUNT(*) FROM ") + c.hechoAntes), 0);
        EXPECT_GT(valor(*bd, "SELECT NUMAPUNTE0_EMP FROM EMPRESAS"), 1);
        bd->close();
    }
}

// Dropping MODELO390_P5 does not stop the cleaning. Dropping MODELO347 makes it throw and undo the
// steps already done, such as emptying MODELO303.
TEST_F(Limpiar, AMissingOptionalTableIsSkippedButAMissingRequiredOneStops) {
    bd->open();
    ejecutar(*bd, {"DROP TABLE MODELO390_P5"});
    bd->close();
    LimpiarBaseDatos(*datos, idEjercicio, [] {});
    bd->open();
    EXPECT_EQ(valor(*bd, "SELECT NUMAPUNTE0_EMP FROM EMPRESAS"), 1);
    bd->close();

    SetUp();
    bd->open();
    ejecutar(*bd, {"DROP TABLE MODELO347"});
    bd->close();
    const auto modelo303 = [&] {
        bd->open();
        auto n = valor(*bd, "SELECT COUNT(*) FROM MODELO303");
        bd->close();
        return n;
    }();
    // The failed cleaning leaves the accounting connection open, which is why it is closed before
    // the direct reopen.
    EXPECT_THROW(LimpiarBaseDatos(*datos, idEjercicio, [] {}), db::Error);
    datos->CerrarBDContabilidad();
    bd->open();
    EXPECT_EQ(valor(*bd, "SELECT COUNT(*) FROM MODELO303"), modelo303);  // undone
    EXPECT_GT(valor(*bd, "SELECT COUNT(*) FROM DIARIO"), 0);
    EXPECT_EQ(triggersInactivos(*bd), 0);
    bd->close();

    // An unknown year does nothing.
    ui.olvidar();
    LimpiarBaseDatos(*datos, 999999, [] {});
    EXPECT_FALSE(datos->BDContabilidad.isOpen());
}

// Locked months are cleaned too: months 1 and 6 are locked, yet their balances end at zero, the
// journal is empty and the lock flag is cleared.
TEST_F(Limpiar, AYearWithLockedMonthsIsCleanedWholeThroughTheDeliveredTriggers) {
    bd->open();
    // The triggers of the delivered schema, not ones made for the test.
    EXPECT_EQ(valor(*bd,
                    "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_INACTIVE = 0 AND "
                    "TRIM(RDB$TRIGGER_NAME) IN ('TRDIARIO1', 'TRDIARIO2', 'TRDIARIO3', "
                    "'TRDIARIO4', 'TRCUENTASAUXILIARES3')"),
              5);
    // Locks months 1 and 6 in the copy's company row before the cleaning.
    ejecutar(*bd, {"UPDATE EMPRESAS SET BLOQUEADOSN_MES01_EMP = 1, BLOQUEADOSN_MES06_EMP = 1"});
    bd->close();
    LimpiarBaseDatos(*datos, idEjercicio, [] {});
    bd->open();
    EXPECT_EQ(valor(*bd,
                    "SELECT COUNT(*) FROM CUENTASAUXILIARES WHERE MES01DEBE_CTA <> 0 OR "
                    "MES01HABER_CTA <> 0 OR MES06DEBE_CTA <> 0 OR MES06HABER_CTA <> 0"),
              0);
    EXPECT_EQ(valor(*bd, "SELECT COUNT(*) FROM DIARIO"), 0);
    EXPECT_EQ(valor(*bd, "SELECT NUMAPUNTE0_EMP FROM EMPRESAS"), 1);
    EXPECT_EQ(valor(*bd, "SELECT BLOQUEADOSN_MES01_EMP FROM EMPRESAS"), 0);
    EXPECT_EQ(triggersInactivos(*bd), 0);
    EXPECT_EQ(marcas(*bd), 0);
    bd->close();
}

TEST_F(Limpiar, AYearThatIsNotAYearNumberIsRefusedBeforeAnythingIsDone) {
    // Two near-miss spellings and a two-digit year are each refused with "no es un año válido"
    // before any step runs. The journal keeps its rows and no mark or inactive trigger is left.
    for (const char* ejercicio : {"20X4", "2O24", "24"}) {
        SCOPED_TRACE(ejercicio);
        cambiarEjercicio("EJERCICIO", db::Value(std::string(ejercicio)));
        try {
            LimpiarBaseDatos(*datos, idEjercicio, [] {});
            ADD_FAILURE() << "cleaned";
        } catch (const db::Error& e) {
            EXPECT_NE(std::string(e.what()).find("no es un año válido"), std::string::npos);
        }
        datos->CerrarBDContabilidad();
        bd->open();
        EXPECT_GT(valor(*bd, "SELECT COUNT(*) FROM DIARIO"), 0);
        EXPECT_EQ(marcas(*bd), 0);
        EXPECT_EQ(triggersInactivos(*bd), 0);
        bd->close();
    }
    cambiarEjercicio("EJERCICIO", db::Value(std::string("2024")));  // the suite's demo is shared
}

// Run by the next test in a process of its own: cleans the year and stops
// for good after the given step, to be killed there.
TEST(LimpiezaHijo, CleansUpToAStepAndWaits) {
    // Without the variable the test is skipped, so it does nothing in a normal run. The parent
    // passes the company, the year, the step to stop at and a signal file.
    const char* demo = std::getenv("LEDRA_HIJO_DEMO");
    if (!demo)
        GTEST_SKIP() << "run only by the killed-cleaning test";
    test::TempDir dir;
    Registro registro(dir.path() / "registro.ini");
    InteraccionGuion ui;
    TDatos datos(ui, registro, fs::path(demo) / "Administrador");
    datos.MostrarLogin = [] { return std::optional<std::string>("masterkey"); };
    ASSERT_TRUE(datos.AbrirBDAdministracionN7());
    datos.tEjercicios.setParam("ParIdEmpresa", std::atoi(std::getenv("LEDRA_HIJO_EMPRESA")));
    datos.tEjercicios.open();
    const int parar = std::atoi(std::getenv("LEDRA_HIJO_PASO"));
    const std::string senal = std::getenv("LEDRA_HIJO_SENAL");
    int paso = 0;
    // At the chosen step the callback writes the signal file, then sleeps ten minutes inside the
    // cleaning so the parent can kill the process at that point.
    LimpiarBaseDatos(datos, std::atoi(std::getenv("LEDRA_HIJO_EJERCICIO")), [&] {
        if (++paso == parar) {
            std::ofstream(senal) << paso;
            std::this_thread::sleep_for(std::chrono::minutes(10));
        }
    });
}

TEST_F(Limpiar, ACleaningKilledHalfwayKeepsEveryRowAndIsOfferedToBeFinished) {
    bd->open();
    const auto diario = valor(*bd, "SELECT COUNT(*) FROM DIARIO");
    bd->close();
    datos->CerrarBDAdministracionN7();  // the embedded engine allows one process per file

    // Killed right after the journal lines went, with the triggers off.
    const std::string senal = dir.file("senal");
    QProcess hijo;
    auto env = QProcessEnvironment::systemEnvironment();
    // The child opens this test's copy of the administrator database.
    env.insert("LEDRA_HIJO_DEMO", QString::fromStdString(dir.path().string()));
    env.insert("LEDRA_HIJO_EMPRESA", QString::number(idEmpresa));
    env.insert("LEDRA_HIJO_EJERCICIO", QString::number(idEjercicio));
    // The step count is the number of progress callbacks the child lets through before it stops.
    env.insert("LEDRA_HIJO_PASO", "37");
    env.insert("LEDRA_HIJO_SENAL", QString::fromStdString(senal));
    hijo.setProcessEnvironment(env);
    hijo.setProcessChannelMode(QProcess::MergedChannels);
    // Starts this same test binary, filtered to the child test.
    hijo.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=LimpiezaHijo.*"});
    ASSERT_TRUE(hijo.waitForStarted());
    bool llego = false;
    // Waits up to 600 × 100 ms, which is 60 s, for the child to reach the step.
    for (int i = 0; i < 600 && !llego; ++i) {
        llego = fs::exists(senal);
        if (!llego)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ::kill(static_cast<pid_t>(hijo.processId()), SIGKILL);
    hijo.waitForFinished();
    ASSERT_TRUE(llego) << hijo.readAll().toStdString();

    bd->open();
    // The deleted journal rows come back after the kill, but the mark and the five switched-off
    // triggers remain.
    EXPECT_EQ(valor(*bd, "SELECT COUNT(*) FROM DIARIO"), diario);
    EXPECT_EQ(marcas(*bd), 1);
    EXPECT_EQ(triggersInactivos(*bd), 5);
    bd->close();

    // Opening the year says so and finishes it.
    ASSERT_TRUE(datos->AbrirBDAdministracionN7());
    datos->tEjercicios.setParam("ParIdEmpresa", idEmpresa);
    datos->tEjercicios.open();
    ui.olvidar();
    ui.responder(true);
    // Told of the unfinished cleaning under the title checked below, a yes answer finishes it and
    // the call returns true.
    EXPECT_TRUE(RevisarLimpieza(*datos, idEjercicio));
    auto preguntas = ui.notificaciones("ConfirmarProceso");
    ASSERT_EQ(preguntas.size(), 1u);
    EXPECT_EQ(preguntas[0].titulo, "Limpieza sin terminar");
    bd->open();
    EXPECT_EQ(valor(*bd, "SELECT COUNT(*) FROM DIARIO"), 0);
    EXPECT_EQ(valor(*bd, "SELECT NUMAPUNTE0_EMP FROM EMPRESAS"), 1);
    EXPECT_EQ(marcas(*bd), 0);
    EXPECT_EQ(triggersInactivos(*bd), 0);
    bd->close();
    ui.olvidar();
    // Once finished, with no mark or inactive trigger left, a second check asks nothing and
    // returns false.
    EXPECT_FALSE(RevisarLimpieza(*datos, idEjercicio));  // nothing pending any more
    EXPECT_TRUE(ui.notificaciones().empty());
}

// Killed at the first counter, in the middle of them and after the last
// one: the counters always agree with the rows (a new journal line gets a
// number no line has), and the mark offers to finish what is left.
TEST_F(Limpiar, ACleaningKilledAtTheCountersLeavesThemConsistentWithTheRows) {
    bd->open();
    const auto diario = valor(*bd, "SELECT COUNT(*) FROM DIARIO");
    bd->close();
    datos->CerrarBDAdministracionN7();  // the embedded engine allows one process per file
    const std::string antes = dir.file("antes.FDB");
    fs::copy_file(ruta, antes);
    // Each run starts from the same saved copy, so the kills at the three steps do not affect each
    // other.
    for (const char* paso : {"42", "48", "54"}) {
        SCOPED_TRACE(std::string("killed after step ") + paso);
        fs::copy_file(antes, ruta, fs::copy_options::overwrite_existing);
        const std::string senal = dir.file(std::string("senal") + paso);
        QProcess hijo;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("LEDRA_HIJO_DEMO", QString::fromStdString(dir.path().string()));
        env.insert("LEDRA_HIJO_EMPRESA", QString::number(idEmpresa));
        env.insert("LEDRA_HIJO_EJERCICIO", QString::number(idEjercicio));
        env.insert("LEDRA_HIJO_PASO", paso);
        env.insert("LEDRA_HIJO_SENAL", QString::fromStdString(senal));
        hijo.setProcessEnvironment(env);
        hijo.setProcessChannelMode(QProcess::MergedChannels);
        hijo.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=LimpiezaHijo.*"});
        ASSERT_TRUE(hijo.waitForStarted());
        bool llego = false;
        for (int i = 0; i < 600 && !llego; ++i) {
            llego = fs::exists(senal);
            if (!llego)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ::kill(static_cast<pid_t>(hijo.processId()), SIGKILL);
        hijo.waitForFinished();
        ASSERT_TRUE(llego) << hijo.readAll().toStdString();

        bd->open();
        const auto filas = valor(*bd, "SELECT COUNT(*) FROM DIARIO");
        // The journal is either untouched or fully empty, never partly deleted.
        EXPECT_TRUE(filas == 0 || filas == diario) << filas;
        // The counter is never below the highest key present, so a new journal line cannot reuse a
        // number.
        EXPECT_GE(valor(*bd, "SELECT GEN_ID(GENIDDIARIO, 0) FROM RDB$DATABASE"),
                  valor(*bd, "SELECT COALESCE(MAX(IDDIARIO_DIA), 0) FROM DIARIO"));
        EXPECT_EQ(marcas(*bd), 1) << "the cleaning is still offered";
        bd->close();
    }
    // The last state is finished when the year is opened: counters at zero.
    ASSERT_TRUE(datos->AbrirBDAdministracionN7());
    datos->tEjercicios.setParam("ParIdEmpresa", idEmpresa);
    datos->tEjercicios.open();
    ui.olvidar();
    ui.responder(true);
    EXPECT_TRUE(RevisarLimpieza(*datos, idEjercicio));
    bd->open();
    EXPECT_EQ(valor(*bd, "SELECT COUNT(*) FROM DIARIO"), 0);
    EXPECT_EQ(valor(*bd, "SELECT GEN_ID(GENIDDIARIO, 0) FROM RDB$DATABASE"), 0);
    EXPECT_EQ(marcas(*bd), 0);
    EXPECT_EQ(triggersInactivos(*bd), 0);
    bd->close();
}

// A balance trigger switched off with no cleaning mark is reported by name. Answering no leaves it
// and returns false; yes switches it on and returns true.
TEST_F(Limpiar, ABalanceTriggerLeftOffIsReportedAndSwitchedOnWhenTheUserAgrees) {
    bd->open();
    ejecutar(*bd, {"ALTER TRIGGER TRDIARIO2 INACTIVE"});
    bd->close();
    ui.responder(false);
    EXPECT_FALSE(RevisarLimpieza(*datos, idEjercicio));
    auto preguntas = ui.notificaciones("ConfirmarProceso");
    ASSERT_EQ(preguntas.size(), 1u);
    EXPECT_EQ(preguntas[0].titulo, "Disparadores de saldos inactivos");
    EXPECT_NE(preguntas[0].texto.find("TRDIARIO2"), std::string::npos);
    ui.responder(true);
    EXPECT_TRUE(RevisarLimpieza(*datos, idEjercicio));
    bd->open();
    EXPECT_EQ(triggersInactivos(*bd), 0);
    EXPECT_GT(valor(*bd, "SELECT COUNT(*) FROM DIARIO"), 0);  // no data touched
    bd->close();
}

// A year whose file does not exist must not throw out of the button, must report something, and
// must not end the program.
TEST_F(Limpiar, ConnectedUsersOfAYearThatDoesNotOpenGoToTheErrorBox) {
    cambiarEjercicio("RUTA", db::Value(dir.file("NOHAY.FDB")));
    EXPECT_NO_THROW(BotonVerUsuariosConectadosClick(*datos));
    EXPECT_FALSE(ui.notificaciones().empty());
    EXPECT_FALSE(datos->ProgramaTerminado());
}

// Returns false when no parked file exists beside the year. A parked file triggers one notice
// naming it and saying the file in use was not modified. It is removed afterwards so later tests
// start without it.
TEST_F(Limpiar, AtStartUpTheLeftoverOfAnInterruptedRestoreIsExplained) {
    ui.olvidar();
    EXPECT_FALSE(AvisarRestosDeRestauracion(*datos));
    std::ofstream(NombreAparcado(ruta)) << "a medias";
    EXPECT_TRUE(AvisarRestosDeRestauracion(*datos));
    auto avisos = ui.notificaciones("Aviso");
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_EQ(avisos[0].texto, "Restauración interrumpida");
    EXPECT_NE(avisos[0].detalle.find(NombreAparcado(ruta)), std::string::npos);
    EXPECT_NE(avisos[0].detalle.find("no se modificó y es la que está en uso"), std::string::npos);
    fs::remove(NombreAparcado(ruta));
}

}  // namespace
