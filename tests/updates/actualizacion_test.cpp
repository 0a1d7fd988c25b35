// The update runner on copies of a demo fiscal year: statements applied and
// checked in the system tables, failures in the incident file, the version
// record, lost connections and killed runs.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "admin/shell/interaccion/interaccion_guion.h"
#include "admin/updates/actualizacion_bd.h"
#include "admin/updates/actualizar_instalacion.h"
#include "admin/updates/incidencias.h"
#include "admin/updates/version_bd.h"
#include "components/avance_proceso.h"
#include "entregadas.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "test_env.h"

using namespace ledra;
namespace fs = std::filesystem;

namespace {

// Fixed SYSDBA credentials for local database files; the server tests take their password from the
// test environment instead.
const Credenciales kSysdba{"SYSDBA", "masterkey", ""};

// The sample script in the source tree; its contents fix the counts the first test checks.
fs::path ejemplo() {
    return fs::path(LEDRA_SOURCE_DIR) / "tests/updates/datos/actualizacion_ejemplo.sql";
}

std::string leerFichero(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Opens its own connection and transaction for each query, so it sees only what the runner
// committed. Returns the first column of the first row as an integer, or -1 when no row comes
// back.
std::int64_t valor(const std::string& ubicacion, const std::string& sql,
                   const std::vector<std::string>& params = kSysdba.ParametrosConexion()) {
    db::Database bd(ubicacion, params);
    bd.open();
    db::Transaction tr(bd);
    db::Statement q(bd, tr, sql);
    q.openCursor();
    std::int64_t r = q.fetch() ? q.value(0u).asInt() : -1;
    q.closeCursor();
    tr.commit();
    return r;
}

// Same as valor but returns text, empty when no row comes back.
std::string texto(const std::string& ubicacion, const std::string& sql) {
    db::Database bd(ubicacion, kSysdba.ParametrosConexion());
    bd.open();
    db::Transaction tr(bd);
    db::Statement q(bd, tr, sql);
    q.openCursor();
    std::string r = q.fetch() ? q.value(0u).asString() : "";
    q.closeCursor();
    tr.commit();
    return r;
}

// Counts the lines of a text that contain fragmento.
int cuenta(const std::string& t, const std::string& fragmento) {
    int n = 0;
    // Searching again one past each match counts every occurrence, overlapping ones included.
    for (auto p = t.find(fragmento); p != std::string::npos; p = t.find(fragmento, p + 1))
        ++n;
    return n;
}

// A progress that records its steps.
class AvanceContado : public AvanceProceso {
  public:
    // total stays -1 until iniciar is called; the first test compares it with the steps taken.
    int total = -1, pasos = 0;
    int cancelarTras = -1;
    void iniciar(const std::string&, int t) override { total = t; }
    void paso() override { ++pasos; }
    void texto(const std::string& t) override { textos.push_back(t); }
    // With cancelarTras at 21, cancelado turns true once 21 steps have been reported; -1 never
    // cancels.
    bool cancelado() const override { return cancelarTras >= 0 && pasos >= cancelarTras; }
    std::vector<std::string> textos;
};

// A copy of the database in a folder of the server, and its location there.
std::string enServidor(const test::TempDir& servidor, const std::string& base,
                       const std::string& nombre) {
    // The copy gets group read and write, and the result is a host:path location that the database
    // server opens itself.
    const fs::path fichero = servidor.path() / nombre;
    fs::copy_file(base, fichero);
    fs::permissions(fichero, fs::perms::group_read | fs::perms::group_write, fs::perm_options::add);
    return test::serverEnv().host + ":" + fichero.string();
}

class Actualizacion : public ::testing::Test {
  protected:
    void SetUp() override {
        base = dir.file("2024.FDB");
        fs::copy_file(test::DemoEntregada() / "Datos" / "0001" / "2024.FDB", base);
        opciones.carpetaIncidencias = dir.path() / "incidencias";
        opciones.version = NumeroVersion("22.2.1.4");
    }

    fs::path escribir(const std::string& nombre, const std::string& contenido) {
        fs::path p = dir.file(nombre);
        std::ofstream(p, std::ios::binary) << contenido;
        return p;
    }

    // A new runner is built on each call, so any change to opciones applies to the next call.
    ResultadoActualizacion ejecutar(const fs::path& script, AvanceProceso* avance = nullptr) {
        ActualizacionBaseDatos a(base, kSysdba, script, opciones);
        AvanceNulo nulo;
        return a.Ejecutar(avance ? *avance : nulo, ui);
    }

    test::TempDir dir;
    std::string base;
    OpcionesActualizacion opciones;
    InteraccionGuion ui;
};

}  // namespace

TEST_F(Actualizacion, ARealScriptAppliesEveryGoodStatementAndLogsTheTwoFailures) {
    AvanceContado avance;
    ResultadoActualizacion r = ejecutar(ejemplo(), &avance);
    EXPECT_TRUE(r.completa) << r.motivoInterrupcion;
    EXPECT_EQ(r.fallidas, 2);
    EXPECT_EQ(r.omitidas, 1);  // COMMIT WORK
    // aplicadas plus fallidas makes sentencias, so the skipped COMMIT WORK is not among
    // sentencias.
    EXPECT_EQ(r.aplicadas, r.sentencias - 2);
    EXPECT_TRUE(r.versionGrabada) << r.motivoVersion;
    // Progress counts script lines, one step each, matching AnalizarGuion's line count.
    EXPECT_EQ(avance.total, avance.pasos);
    EXPECT_EQ(avance.total, AnalizarGuion(ejemplo()).lineas);

    // Every good statement, in the system tables.
    EXPECT_EQ(
        valor(base,
              "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'TIPOSDOCUMENTO'"),
        1);
    EXPECT_EQ(valor(base, "SELECT COUNT(*) FROM TIPOSDOCUMENTO"), 181);
    EXPECT_EQ(valor(base, "SELECT COUNT(*) FROM TIPOSDOCUMENTO WHERE ACTIVO_SN = 0"), 24);
    // A colon and a semicolon inside quotes reach the row intact: neither splits the statement nor
    // is taken as a parameter.
    EXPECT_EQ(texto(base, "SELECT NOMBRE_TDO FROM TIPOSDOCUMENTO WHERE CODIGO_TDO = 'NOTA'"),
              "Aviso: vence hoy; revisar");
    EXPECT_EQ(valor(base,
                    "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = "
                    "'CUENTASAUXILIARES' AND RDB$FIELD_NAME IN ('AVISOVENCIMIENTO_SN', "
                    "'DIASAVISO_CTA')"),
              2);
    // The new column's default reached the rows already there.
    EXPECT_EQ(valor(base, "SELECT COUNT(*) FROM CUENTASAUXILIARES WHERE AVISOVENCIMIENTO_SN = 0"),
              valor(base, "SELECT COUNT(*) FROM CUENTASAUXILIARES"));
    EXPECT_EQ(
        valor(base,
              "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'TRTIPOSDOCUMENTO1'"),
        1);
    EXPECT_EQ(valor(base, "SELECT TOTAL FROM CONTAR_TIPOSDOCUMENTO('pdf')"), 12);
    EXPECT_EQ(
        valor(
            base,
            "SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IXTIPOSDOCUMENTO_EXTENSION'"),
        1);

    // The two failures, each with the server's message.
    ASSERT_EQ(r.ficheroIncidencias, FicheroIncidencias(opciones.carpetaIncidencias, base));
    const std::string inc = leerFichero(r.ficheroIncidencias);
    // The file begins with a heading that names the script and the date.
    EXPECT_EQ(inc.rfind("Fichero: " + ejemplo().string() + "  Fecha:", 0), 0u) << inc;
    // Each failed statement follows a line holding one space and keeps its semicolon.
    EXPECT_NE(inc.find("\n \nALTER TABLE TABLA_QUE_NO_EXISTE ADD CAMPO_X INTEGER;\n"),
              std::string::npos)
        << inc;
    EXPECT_NE(inc.find("TABLA_QUE_NO_EXISTE"), std::string::npos);
    // The server's duplicate-value message comes right after the failed INSERT.
    EXPECT_NE(inc.find("VALUES (\"D0001\", \"Repetido\");\nattempt to store duplicate value"),
              std::string::npos)
        << inc;
    // Each failure is retried once after reconnecting and logged as failing again, so this line
    // appears once per failure.
    EXPECT_EQ(cuenta(inc, "Segundo intento, tras volver a conectar: falló de nuevo."), 2);

    // The version row.
    EXPECT_EQ(valor(base, "SELECT COUNT(*) FROM BDL7"), 1);
    EXPECT_EQ(valor(base, "SELECT VER FROM BDL7"), 22214);
    EXPECT_EQ(texto(base, "SELECT NOMBRE FROM BDL7"), "actualizacion_ejemplo.sql");
    EXPECT_EQ(texto(base, "SELECT KILOBYTES FROM BDL7"), std::to_string(fs::file_size(ejemplo())));

    // Again: the "already exists" failures are logged, nothing is broken,
    // the version row is updated and not duplicated.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    ResultadoActualizacion otra = ejecutar(ejemplo());
    EXPECT_TRUE(otra.completa);
    EXPECT_TRUE(otra.versionGrabada);
    // The second run's statements clash with what the first created, so well over 180 fail, while
    // the row counts stay as they were.
    EXPECT_GT(otra.fallidas, 180);
    EXPECT_EQ(valor(base, "SELECT COUNT(*) FROM TIPOSDOCUMENTO"), 181);
    EXPECT_EQ(valor(base, "SELECT TOTAL FROM CONTAR_TIPOSDOCUMENTO('pdf')"), 12);
    const std::string inc2 = leerFichero(otra.ficheroIncidencias);
    EXPECT_NE(inc2.find("CREATE TABLE TIPOSDOCUMENTO"), std::string::npos);
    EXPECT_NE(inc2.find("CREATE PROCEDURE CONTAR_TIPOSDOCUMENTO"), std::string::npos);
    EXPECT_EQ(valor(base, "SELECT COUNT(*) FROM BDL7"), 1);
    // The version row is updated, not duplicated: its modification time moved past its creation
    // time.
    EXPECT_EQ(valor(base, "SELECT COUNT(*) FROM BDL7 WHERE FECHAMODIFICACION > FECHAALTA"), 1);
}

TEST_F(Actualizacion, AScriptWithoutFailuresWritesNoIncidentFileAndRecordsItsVersion) {
    // An older incident file of this database stays: it is still the last.
    const fs::path anterior = FicheroIncidencias(opciones.carpetaIncidencias, base);
    fs::create_directories(anterior.parent_path());
    std::ofstream(anterior) << "anterior\n";
    // 2015 spaces, a newline and the 32-byte statement make exactly 2048 bytes, the number
    // KILOBYTES then holds.
    auto p = escribir("bien.sql", std::string(2015, ' ') + "\nCREATE TABLE NUEVA (A INTEGER);\n");
    ASSERT_EQ(fs::file_size(p), 2048u);
    ResultadoActualizacion r = ejecutar(p);
    EXPECT_TRUE(r.Correcta());
    EXPECT_TRUE(r.ficheroIncidencias.empty());
    EXPECT_EQ(leerFichero(anterior), "anterior\n");
    EXPECT_EQ(texto(base, "SELECT KILOBYTES FROM BDL7"), "2048");
}

TEST_F(Actualizacion, VersionsComeFromTheInstallationFileOrAreZeroWithTheReason) {
    test::TempDir programa;
    // A folder without the version file gives version 0 and a reason naming the file's path.
    VersionPrograma sin = LeerVersionPrograma(programa.path());
    EXPECT_EQ(sin.numero, 0);
    EXPECT_NE(sin.motivo.find(FicheroVersionPrograma(programa.path()).string()), std::string::npos);
    fs::create_directories(FicheroVersionPrograma(programa.path()).parent_path());
    // Blank lines and a CR LF ending around the version are tolerated.
    std::ofstream(FicheroVersionPrograma(programa.path())) << "\n22.2.1.4\r\n";
    EXPECT_EQ(LeerVersionPrograma(programa.path()).numero, 22214);
    EXPECT_TRUE(LeerVersionPrograma(programa.path()).motivo.empty());
    EXPECT_EQ(NumeroVersion("7.0.0.1").numero, 7001);
    EXPECT_EQ(NumeroVersion("22.2.beta").numero, 0);
    EXPECT_FALSE(NumeroVersion("22.2.beta").motivo.empty());

    // Version 0 is recorded, with the reason in the result; a newer version
    // adds its own row.
    auto p = escribir("v.sql", "CREATE TABLE V1 (A INTEGER);\n");
    // The runner records version 0 and copies the reason into motivoVersion.
    opciones.version = sin;
    ResultadoActualizacion r = ejecutar(p);
    EXPECT_TRUE(r.versionGrabada);
    EXPECT_EQ(r.version, 0);
    EXPECT_EQ(r.motivoVersion, sin.motivo);
    opciones.version = NumeroVersion("22.2.1.5");
    // A newer version for the same script adds a second row instead of updating the first.
    ejecutar(p);
    EXPECT_EQ(valor(base, "SELECT COUNT(*) FROM BDL7 WHERE NOMBRE = 'v.sql'"), 2);
    EXPECT_EQ(valor(base, "SELECT MAX(VER) FROM BDL7"), 22215);
    auto filas = [&] {
        db::Database bd(base, kSysdba.ParametrosConexion());
        bd.open();
        return LeerVersionesBD(bd);
    }();
    // Rows come back here as version 0 and then 22215, and fechaFichero holds the script's file
    // date.
    ASSERT_EQ(filas.size(), 2u);
    EXPECT_EQ(filas[0].ver, 0);
    EXPECT_EQ(filas[1].ver, 22215);
    EXPECT_EQ(filas[1].fechaFichero, FechaFichero(p));
}

TEST_F(Actualizacion, TextsAreSentAsWrittenInTheScriptsEncoding) {
    // Saved by a Windows editor: "Peñalver" in Windows-1252; a colon that
    // is no parameter.
    auto p = escribir(
        "w.sql",
        "CREATE TABLE NOMBRES (N VARCHAR(40));\n"
        "INSERT INTO NOMBRES VALUES ('Jos\xE9 Pe\xF1"
        "alver');\n"
        "INSERT INTO NOMBRES SELECT 'hora: ' || CAST(1 AS VARCHAR(5)) || ' :X' FROM RDB$DATABASE;\n"
        "INSERT INTO NOMBRES VALUES ('precio 5 \x80');\n");
    // All four apply. é, ñ and the byte 0x80 are read as Windows-1252 text, and ':X' inside a
    // string is not a parameter.
    ResultadoActualizacion r = ejecutar(p);
    EXPECT_EQ(r.aplicadas, 4);
    EXPECT_EQ(r.fallidas, 0);
    EXPECT_EQ(texto(base, "SELECT N FROM NOMBRES WHERE N STARTING WITH 'Jos'"), "José Peñalver");
    EXPECT_EQ(texto(base, "SELECT N FROM NOMBRES WHERE N STARTING WITH 'hora'"), "hora: 1 :X");
    // The euro sign is the byte 0x80 the Windows programs store.
    EXPECT_EQ(texto(base, "SELECT N FROM NOMBRES WHERE N STARTING WITH 'precio'"), "precio 5 €");
    // Ten octets means the euro takes one byte in storage, where UTF-8 would need three.
    EXPECT_EQ(texto(base, "SELECT OCTET_LENGTH(N) FROM NOMBRES WHERE N STARTING WITH 'precio'"),
              "10");

    // Saved in UTF-8: an arrow has no Windows-1252 form, and its statement
    // fails to the incident file.
    auto u = escribir("u.sql",
                      "INSERT INTO NOMBRES VALUES ('Núñez');\n"
                      "INSERT INTO NOMBRES VALUES ('ida → vuelta');\n");
    // In a UTF-8 script, ú and ñ have Windows-1252 forms and apply; the arrow has none, so its
    // statement fails.
    r = ejecutar(u);
    EXPECT_EQ(r.aplicadas, 1);
    EXPECT_EQ(r.fallidas, 1);
    EXPECT_EQ(texto(base, "SELECT N FROM NOMBRES WHERE N STARTING WITH 'N'"), "Núñez");
    const std::string inc = leerFichero(r.ficheroIncidencias);
    // The incident file keeps the failed statement in its UTF-8 text.
    EXPECT_NE(inc.find("INSERT INTO NOMBRES VALUES ('ida → vuelta');"), std::string::npos) << inc;
}

TEST_F(Actualizacion, BadScriptsRunNothing) {
    // The database file's time before the attempts, to show that none of them touched it.
    const auto antes = fs::last_write_time(base);
    for (const auto& [nombre, contenido] : std::vector<std::pair<std::string, std::string>>{
             {"vacio.sql", ""},
             {"binario.sql", std::string("\x7F"
                                         "ELF\x02\x01\x01\0\0\0",
                                         10)},
             {"bloque.sql",
              "CREATE TABLE ANTES (A INTEGER);\nSET TERM !! ;\nCREATE PROCEDURE P AS "
              "BEGIN END\n"}}) {
        // The constructor rejects an empty file, a binary header, and a SET TERM block whose
        // statement lacks the new terminator. All three are refused before connecting, so even the
        // valid CREATE at the start of the last one never runs.
        EXPECT_THROW(ActualizacionBaseDatos(base, kSysdba, escribir(nombre, contenido), opciones),
                     ErrorGuion)
            << nombre;
    }
    EXPECT_EQ(fs::last_write_time(base), antes);
    EXPECT_EQ(valor(base, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'ANTES'"),
              0);
    // No incident folder is made for scripts rejected up front.
    EXPECT_FALSE(fs::exists(opciones.carpetaIncidencias));
}

TEST_F(Actualizacion, ADatabaseThatCannotBeOpenedInterruptsTheRunAndSaysWhy) {
    auto p = escribir("a.sql", "CREATE TABLE A (A INTEGER);\n");
    // The database file is missing, so the first connection fails.
    ActualizacionBaseDatos a(dir.file("no-existe.FDB"), kSysdba, p, opciones);
    AvanceNulo avance;
    ResultadoActualizacion r = a.Ejecutar(avance, ui);
    EXPECT_FALSE(r.completa);
    EXPECT_FALSE(r.versionGrabada);
    // A connection failure stops the whole run, unlike a failed statement, and still writes an
    // incident file.
    EXPECT_NE(r.motivoInterrupcion.find("No se puede conectar"), std::string::npos);
    // The incident file holds its heading and why.
    const std::string inc = leerFichero(r.ficheroIncidencias);
    EXPECT_EQ(inc.rfind("Fichero: ", 0), 0u);
    EXPECT_NE(inc.find("Proceso interrumpido: No se puede conectar"), std::string::npos);
}

TEST_F(Actualizacion, StoppingTheRunKeepsWhatWasCommittedAndRecordsNoVersion) {
    std::string s = "CREATE TABLE PASOS (N INTEGER);\n";
    for (int i = 1; i <= 50; ++i)
        s += "INSERT INTO PASOS VALUES (" + std::to_string(i) + ");\n";
    AvanceContado avance;
    // Stopped when line 21 (the 20th insert) is reached.
    avance.cancelarTras = 21;
    ResultadoActualizacion r = ejecutar(escribir("parar.sql", s), &avance);
    EXPECT_FALSE(r.completa);
    EXPECT_NE(r.motivoInterrupcion.find("detenido por el usuario"), std::string::npos);
    // The 20th insert never runs, so 19 rows stay committed, and no BDL7 row claims the script.
    EXPECT_EQ(valor(base, "SELECT COUNT(*) FROM PASOS"), 19);
    EXPECT_EQ(valor(base, "SELECT COUNT(*) FROM BDL7"), 0);
}

// The command-line tool killed in the middle of a long script: what it
// committed stays, in order, and BDL7 does not claim the script. Through the
// server, which lets this process look while the tool runs.
TEST_F(Actualizacion, AKilledRunLeavesItsCommittedPrefixAndNoVersionRecord) {
    // Skips the test unless a database server is configured for the tests.
    LEDRA_REQUIRE_SERVER();
    test::TempDir servidor(true);
    const std::string ubicacion = enServidor(servidor, base, "muerta.FDB");
    // The server's password comes from the test environment, not the fixed masterkey.
    const auto params = Credenciales{"SYSDBA", test::serverEnv().password, ""}.ParametrosConexion();
    std::string s = "CREATE TABLE MUCHAS (N INTEGER NOT NULL);\n";
    // 200000 inserts make a run long enough to be killed in the middle.
    for (int i = 1; i <= 200000; ++i)
        s += "INSERT INTO MUCHAS VALUES (" + std::to_string(i) + ");\n";
    auto p = escribir("muchas.sql", s);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child becomes the command-line tool, with the password and a state folder in its
    // environment; 127 reports that exec failed.
    if (pid == 0) {
        ::setenv("LEDRA7_SYSDBA_PASSWORD", test::serverEnv().password.c_str(), 1);
        ::setenv("XDG_STATE_HOME", dir.path().c_str(), 1);
        ::execl(LEDRA_HERRAMIENTA, LEDRA_HERRAMIENTA, "--database", ubicacion.c_str(), p.c_str(),
                static_cast<char*>(nullptr));
        _exit(127);
    }
    // Killed once some hundreds of rows are in.
    std::int64_t filas = 0;
    // Polls every 100 ms, up to 600 times or about a minute, until 300 rows show. Reading before
    // the CREATE commits throws db::Error.
    for (int i = 0; i < 600 && filas < 300; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        try {
            filas = valor(ubicacion, "SELECT COUNT(*) FROM MUCHAS", params);
        } catch (const db::Error&) {
            filas = 0;  // the table is not there yet
        }
    }
    ::kill(pid, SIGKILL);
    int estado = 0;
    ::waitpid(pid, &estado, 0);
    // SIGKILL gives the tool no chance to clean up, so what remains is only what it had committed.
    ASSERT_TRUE(WIFSIGNALED(estado));
    const std::int64_t n = valor(ubicacion, "SELECT COUNT(*) FROM MUCHAS", params);
    EXPECT_GE(n, 300);
    // Fewer than all 200000 shows the kill landed before the end.
    EXPECT_LT(n, 200000);
    EXPECT_EQ(valor(ubicacion, "SELECT MAX(N) FROM MUCHAS", params), n);  // a prefix, no gap
    EXPECT_EQ(valor(ubicacion, "SELECT COUNT(*) FROM BDL7", params), 0);
}

// The server drops the run's attachment (as an administrator deleting it
// from MON$ATTACHMENTS would): the runner connects again, retries and goes
// on; the incident file says what happened.
TEST_F(Actualizacion, ALostConnectionIsOpenedAgainAndTheRunGoesOn) {
    LEDRA_REQUIRE_SERVER();
    test::TempDir servidor(true);
    const auto& env = test::serverEnv();
    const std::string ubicacion = enServidor(servidor, base, "perdida.FDB");
    const Credenciales sysdba{"SYSDBA", env.password, ""};

    std::string s = "CREATE TABLE PERDIDA (N INTEGER);\n";
    for (int i = 1; i <= 10; ++i)
        s += "INSERT INTO PERDIDA VALUES (" + std::to_string(i) + ");\n";
    // Built directly so its antesDeSentencia hook can be set.
    ActualizacionBaseDatos a(ubicacion, sysdba, escribir("perdida.sql", s), opciones);
    // Called with each statement's number before it runs. Statement 6 is the insert of 5, the one
    // the incident file then names.
    a.antesDeSentencia = [&](int n) {
        if (n != 6)
            return;
        db::Database otra(ubicacion, sysdba.ParametrosConexion());
        otra.open();
        db::Transaction tr(otra);
        // MON$REMOTE_PID keeps the delete to attachments of this process, and CURRENT_CONNECTION
        // spares the one doing it, so only the runner's connection is cut.
        db::executeSql(otra, tr,
                       "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                       "AND MON$USER = 'SYSDBA' AND MON$REMOTE_PID = " +
                           std::to_string(::getpid()));
        tr.commit();
    };
    AvanceNulo avance;
    ResultadoActualizacion r = a.Ejecutar(avance, ui);
    EXPECT_TRUE(r.Correcta()) << r.motivoInterrupcion << r.motivoVersion;
    // One reconnection, and one statement recovered on its retry; all ten rows end up present.
    EXPECT_EQ(r.reconexiones, 1);
    EXPECT_EQ(r.recuperadas, 1);
    EXPECT_EQ(valor(ubicacion, "SELECT COUNT(*) FROM PERDIDA", sysdba.ParametrosConexion()), 10);
    const std::string inc = leerFichero(r.ficheroIncidencias);
    EXPECT_NE(inc.find("INSERT INTO PERDIDA VALUES (5);"), std::string::npos) << inc;
    EXPECT_NE(inc.find("Se había perdido la conexión con la base de datos"), std::string::npos)
        << inc;
    EXPECT_NE(inc.find("Segundo intento, tras volver a conectar: aplicada."), std::string::npos);
}

// Every year of every company of a demo installation in one run of the
// command-line tool: one report line per database, status 1 when one fails.
TEST(ActualizacionInstalacion, EveryYearIsUpdatedAndTheOneThatFailsIsNamed) {
    test::TempDir dir;
    const fs::path demo = test::DemoEntregada();
    // Copies the whole demo so its databases can be changed freely.
    fs::copy(demo, dir.path() / "demo", fs::copy_options::recursive);
    const fs::path admin = dir.path() / "demo" / "Administrador";
    const std::string ubicacionAdmin = (admin / "AdministradorLedra7SQL.GDB").string();
    // The copy's years point at the copy's databases.
    {
        db::Database bd(ubicacionAdmin, kSysdba.ParametrosConexion());
        bd.open();
        db::Transaction tr(bd);
        // The copied administrator database still points at the original demo. This keeps each
        // path's tail and swaps the prefix: for a demo at /x/demo, seven characters, DESDE is 8
        // and RUTA keeps what follows /x/demo.
        db::Statement u(bd, tr,
                        "UPDATE EJERCICIOS SET RUTA = :NUEVA || SUBSTRING(RUTA FROM :DESDE)");
        u.setParam("NUEVA", (dir.path() / "demo").string());
        u.setParam("DESDE", static_cast<int>(demo.string().size()) + 1);
        u.execute();
        tr.commit();
    }
    const auto ejercicios = EjerciciosInstalacion(ubicacionAdmin, kSysdba);
    // At least three years, each now under the copy.
    ASSERT_GE(ejercicios.size(), 3u);
    for (const auto& e : ejercicios)
        ASSERT_EQ(e.ruta.rfind((dir.path() / "demo").string(), 0), 0u) << e.ruta;
    // The table exists already in one database: its CREATE fails there.
    const std::string una = ejercicios[1].ruta;
    {
        db::Database bd(una, kSysdba.ParametrosConexion());
        bd.open();
        EjecutarSentenciaGuion(bd, "CREATE TABLE NOVEDADES (A INTEGER)");
    }
    const fs::path script = dir.path() / "novedades.sql";
    std::ofstream(script)
        << "CREATE TABLE NOVEDADES (A INTEGER);\nINSERT INTO NOVEDADES VALUES (1);\n";

    const std::string salida = (dir.path() / "salida.txt").string();
    // The tool runs through the shell with its password, registry file and state folder in the
    // environment, and both of its output streams go to one file.
    const std::string orden = "LEDRA7_SYSDBA_PASSWORD=masterkey LEDRA7_REGISTRY='" +
                              (dir.path() / "registry.ini").string() + "' XDG_STATE_HOME='" +
                              dir.path().string() + "' '" + LEDRA_HERRAMIENTA +
                              "' --installation '" + admin.string() + "' '" + script.string() +
                              "' > '" + salida + "' 2>&1";
    const int estado = std::system(orden.c_str());
    const std::string texto = leerFichero(salida);
    ASSERT_TRUE(WIFEXITED(estado)) << texto;
    // Exit status 1 reports that one database had a failure.
    EXPECT_EQ(WEXITSTATUS(estado), 1) << texto;
    // Years may share a database path, so only distinct paths are counted, each with one report
    // line containing "): ".
    std::set<std::string> rutas;
    for (const auto& e : ejercicios)
        rutas.insert(e.ruta);
    EXPECT_EQ(cuenta(texto, "): "), static_cast<int>(rutas.size())) << texto;
    EXPECT_EQ(cuenta(texto, "1 de 2 sentencias con errores"), 1) << texto;
    EXPECT_NE(texto.find(una + "): 1 de 2 sentencias con errores; incidencias en "),
              std::string::npos)
        << texto;
    // Every other database applied both statements and was recorded with version 0.
    EXPECT_EQ(cuenta(texto, "2 sentencias aplicadas; registrada con la versión 0"),
              static_cast<int>(rutas.size()) - 1)
        << texto;
    // Each database, including the one with the failure, holds exactly one version row for the
    // script.
    for (const auto& r : rutas)
        EXPECT_EQ(valor(r, "SELECT COUNT(*) FROM BDL7 WHERE NOMBRE = 'novedades.sql'"), 1) << r;
}
