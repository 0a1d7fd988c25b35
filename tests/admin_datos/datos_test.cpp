// The administrator data module on real databases: the login loop through
// a server, the internal structure update, the accounting connection and
// the row defaults.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

#include "admin/data/datos.h"
#include "components/interaccion.h"
#include "db_fixture.h"
#include "entregadas.h"
#include "scripts.h"

using namespace ledra;
namespace fs = std::filesystem;

namespace {

// Records every notice; answers nothing.
struct Registrador : Interaccion {
    // Each notice is stored as one string. AvisoError puts "title: " in front of "short|long"
    // unless the title is "Error", which is why tests look for fragments such as "Atención|...".
    std::vector<std::string> avisos;  // "short|details"
    // Any yes/no question is answered yes, so nothing waits for input.
    bool preguntarSiNo(const std::string&) override { return true; }
    void mensaje(const std::string& t) override { avisos.push_back(t); }
    bool AvisoError(const std::string& titulo, const std::string& corto, const std::string& largo,
                    bool) override {
        avisos.push_back((titulo == "Error" ? "" : titulo + ": ") + corto + "|" + largo);
        return true;
    }
    using Interaccion::AvisoError;
    // Counts the notices that contain the fragment, not how many times it occurs.
    int contar(const std::string& parte) const {
        int n = 0;
        for (const auto& a : avisos)
            n += a.find(parte) != std::string::npos;
        return n;
    }
};

// ASSERT_EQ here returns only from this helper; the calling test goes on after a failed build,
// with the failure already recorded.
void build(const std::string& args) {
    auto out = test::runScript("build-databases.sh", args);
    ASSERT_EQ(out.codigo, 0) << out.texto;
}

// Counts the table's rows in the column catalogue, which is its number of columns; a table that
// does not exist gives 0.
int columnCount(db::Database& d, const std::string& tabla) {
    db::Transaction tr(d);
    db::Statement q(d, tr, "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :T");
    q.setParam("T", tabla);
    q.openCursor();
    q.fetch();
    return static_cast<int>(q.value(0u).asInt());
}

class DatosEmbebido : public ::testing::Test {
  protected:
    // MostrarLogin counts each prompt and always supplies the password, and TerminarPrograma
    // counts instead of ending the process. Registro is declared after dir because its initializer
    // uses dir.path().
    void SetUp() override {
        // Each test on its own copy of the delivered databases.
        test::CopiarBasesEntregadas(dir.path());
        datos = std::make_unique<TDatos>(ui, registro, dir.path());
        datos->MostrarLogin = [this]() -> std::optional<std::string> {
            ++logins;
            return "masterkey";
        };
        datos->TerminarPrograma = [this] { ++terminaciones; };
    }
    test::TempDir dir;
    Registro registro{dir.path() / "registro.ini"};
    Registrador ui;
    std::unique_ptr<TDatos> datos;
    int logins = 0, terminaciones = 0;
};

// The older build lacks the structure added by the internal update. Each opening through TDatos
// runs the update once: the first adds the tables, columns and grants, and the second must leave
// the column count of EMPRESAS unchanged. The password "x" works here because an embedded
// connection checks none.
TEST(ActualizacionInterna, BringsTheOlderSchemaUpToDateAndRunsAgainHarmlessly) {
    test::TempDir dir;
    build("--old-admin '" + dir.path().string() + "'");
    Registro registro(dir.path() / "registro.ini");
    Registrador ui;
    {
        db::Database viejo(dir.file("AdministradorLedra7SQL.GDB"), test::sysdbaParams());
        viejo.open();
        db::Transaction tr(viejo);
        db::executeSql(viejo, tr,
                       "INSERT INTO EMPRESAS (IDEMPRESAS, CODIGO, NOMBRE, FECHAALTA) VALUES "
                       "(GEN_ID(GENIDEMPRESAS, 1), '0001', 'Antigua', 'NOW')");
        tr.commit();
        // Zero columns means the table does not exist yet before the update.
        EXPECT_EQ(columnCount(viejo, "NIFCOMUNES"), 0);
    }
    TDatos datos(ui, registro, dir.path());
    datos.MostrarLogin = [] { return std::optional<std::string>("x"); };
    ASSERT_TRUE(datos.AbrirBDAdministracionN7());
    EXPECT_EQ(datos.EjecucionesActualizacionInterna(), 1);
    EXPECT_EQ(columnCount(datos.BDAdministrador, "NIFCOMUNES"), 33);
    EXPECT_EQ(columnCount(datos.BDAdministrador, "FILTROSBUSQUEDAS"), 14);
    EXPECT_EQ(columnCount(datos.BDAdministrador, "PAISES"), 4);
    int empresas = columnCount(datos.BDAdministrador, "EMPRESAS");
    // The row that was there reads the default of the new NOT NULL column.
    datos.tEmpresas.open();
    EXPECT_EQ(datos.tEmpresas.fieldByName("CONSOLIDADA_SN").asInteger(), 0);
    datos.tEmpresas.close();

    // Users other than SYSDBA may step the two generators it made, as in a
    // delivered database.
    {
        // Exactly two rows are expected, one usage grant to PUBLIC for each generator the update
        // created.
        db::Statement q(datos.BDAdministrador, datos.BDTAdministrador,
                        "SELECT COUNT(*) FROM RDB$USER_PRIVILEGES WHERE RDB$USER = 'PUBLIC' AND "
                        "RDB$PRIVILEGE = 'G' AND RDB$RELATION_NAME IN ('GENIDFILTROSBUSQUEDAS', "
                        "'GENIDNIFCOMUNES')");
        q.openCursor();
        ASSERT_TRUE(q.fetch());
        EXPECT_EQ(q.value(0u).asInt(), 2);
    }

    ASSERT_TRUE(datos.AbrirBDAdministracionN7());  // a second connection
    EXPECT_EQ(datos.EjecucionesActualizacionInterna(), 2);
    EXPECT_EQ(columnCount(datos.BDAdministrador, "EMPRESAS"), empresas);
    EXPECT_TRUE(ui.avisos.empty());
}

// The update folder's row has its path as key: an empty path is stored as
// NULL, and editing that row again must still find it.
TEST_F(DatosEmbebido, TheUpdateFolderRowWithoutAPathCanBeEditedAgain) {
    ASSERT_TRUE(datos->AbrirBDAdministracionN7());
    auto& r = datos->tRutaActualizacion;
    r.open();
    ASSERT_TRUE(r.isEmpty());
    // Storing "" writes NULL into the key column. The loop edits the row three times (values 1, 0,
    // 1), so a second edit would fail if the row were looked up by an empty-string key instead of
    // NULL. Each pass expects exactly one NULL row carrying the new value.
    r.append();
    r.fieldByName("RUTA") = "";
    r.post();
    for (int valor : {1, 0, 1}) {
        r.edit();
        r.fieldByName("GESTIONARNIFCOMUNESSN") = valor;
        r.post();
        db::Statement q(datos->BDAdministrador, datos->BDTAdministrador,
                        "SELECT COUNT(*) FROM ACTUALIZACIONCLIENTES WHERE RUTA IS NULL AND "
                        "GESTIONARNIFCOMUNESSN = :V");
        q.setParam("V", valor);
        q.openCursor();
        ASSERT_TRUE(q.fetch());
        EXPECT_EQ(q.value(0u).asInt(), 1) << valor;
    }
    EXPECT_TRUE(ui.avisos.empty());
}

// Cancelling (nullopt) gives up after one prompt and calls TerminarPrograma once. One attention
// notice is shown, and no internal update runs.
TEST_F(DatosEmbebido, CancellingTheLoginEndsTheProgram) {
    datos->MostrarLogin = [this]() -> std::optional<std::string> {
        ++logins;
        return std::nullopt;
    };
    EXPECT_FALSE(datos->AbrirBDAdministracionN7());
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(terminaciones, 1);
    EXPECT_EQ(ui.contar("Atención|No se consiguió conectar a la Base de Datos"), 1);
    EXPECT_EQ(datos->EjecucionesActualizacionInterna(), 0);
}

// The password from the first prompt is kept in Password and reused by the second opening, so only
// one prompt is shown.
TEST_F(DatosEmbebido, LaterOpeningsReuseThePassword) {
    ASSERT_TRUE(datos->AbrirBDAdministracionN7());
    ASSERT_TRUE(datos->AbrirBDAdministracionN7());
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(datos->Password, "masterkey");
}

// Appending fills the defaults: a positive ID from the generator, CONSOLIDADA_SN 0 and FECHAALTA.
// Editing sets FECHAMODIFICACION.
TEST_F(DatosEmbebido, NewRowsGetTheirDefaults) {
    ASSERT_TRUE(datos->AbrirBDAdministracionN7());
    auto& e = datos->tEmpresas;
    e.open();
    e.append();
    EXPECT_GT(e.fieldByName("IDEMPRESAS").asInteger(), 0);
    EXPECT_EQ(e.fieldByName("CONSOLIDADA_SN").asInteger(), 0);
    EXPECT_FALSE(e.fieldByName("FECHAALTA").isNull());
    e.fieldByName("CODIGO") = "0009";
    e.fieldByName("NOMBRE") = "Sin ejercicios, S.L.";
    e.post();
    // Without a year the refresh finds nothing: the row stays as posted.
    EXPECT_EQ(e.fieldByName("NOMBRE").asString(), "Sin ejercicios, S.L.");
    EXPECT_TRUE(e.fieldByName("EJERCICIO").isNull());
    e.edit();
    EXPECT_FALSE(e.fieldByName("FECHAMODIFICACION").isNull());
    e.cancel();

    auto& j = datos->tEjercicios;
    // The year table is filtered by company, so the parameter must be set before open.
    j.setParam("ParIdEmpresa", e.fieldByName("IDEMPRESAS").value());
    j.open();
    j.append();
    // The expected year and month are read from the current date. A new year thus defaults to the
    // whole calendar year, 1 January 00:00 to 31 December 23:59:59, opening in the current month.
    auto hoy = db::DateTime::now();
    EXPECT_EQ(j.fieldByName("EJERCICIO").asString(), std::to_string(hoy.year));
    EXPECT_EQ(j.fieldByName("FECHAINICIO").asDateTime(), (db::DateTime{hoy.year, 1, 1}));
    EXPECT_EQ(j.fieldByName("FECHAFINAL").asDateTime(),
              (db::DateTime{hoy.year, 12, 31, 23, 59, 59}));
    EXPECT_EQ(j.fieldByName("MESAPERTURA").asInteger(), hoy.month);
    j.cancel();
}

TEST_F(DatosEmbebido, AccountingConnectionOpensAYearAndReportsAMissingOne) {
    // The year database is a copy of the template, which holds one EMPRESAS row.
    fs::copy_file(dir.file("PLANTILLALEDRA7SQL.FDB"), dir.file("2024.FDB"));
    ASSERT_TRUE(datos->AbrirBDAdministracionN7());
    ASSERT_TRUE(datos->AbrirBDContabilidad(dir.file("2024.FDB")));
    EXPECT_TRUE(datos->BDTContabilidad.active());
    db::Statement q(datos->BDContabilidad, datos->BDTContabilidad, "SELECT COUNT(*) FROM EMPRESAS");
    q.openCursor();
    ASSERT_TRUE(q.fetch());
    EXPECT_EQ(q.value(0u).asInt(), 1);
    q.closeCursor();
    datos->CerrarBDContabilidad();
    EXPECT_FALSE(datos->BDContabilidad.isOpen());

    // A missing file returns false after two notices, the connection error with its details and an
    // attention line. The program is not ended.
    EXPECT_FALSE(datos->AbrirBDContabilidad(dir.file("no-existe.FDB")));
    EXPECT_EQ(ui.contar("Error al Conectar a la Base de Datos "), 1);
    EXPECT_EQ(ui.contar("Atención, No se consiguió conectar a la Base de Datos"), 1);
    // The program goes on; the administrator database stays open.
    EXPECT_EQ(terminaciones, 0);
    EXPECT_TRUE(datos->BDAdministrador.isOpen());
}

TEST_F(DatosEmbebido, DocumentFeaturesStayOffWithoutAUsablePath) {
    ASSERT_TRUE(datos->AbrirBDAdministracionN7());
    // With no row in RUTAGESTIONDOCUMENTAL, document features stay off.
    datos->AbrirBDGDocumental();
    EXPECT_FALSE(datos->BDGDocumentalActivada);
    db::executeSql(datos->BDAdministrador, datos->BDTAdministrador,
                   "INSERT INTO RUTAGESTIONDOCUMENTAL (RUTA) VALUES ('SINBARRAS')");
    // commitRetaining makes the insert visible while keeping the administrator transaction open.
    // Closing the table makes the next AbrirBDGDocumental read the new row.
    datos->BDTAdministrador.commitRetaining();
    datos->tRutaBDGestionDocumental.close();
    datos->AbrirBDGDocumental();
    EXPECT_FALSE(datos->BDGDocumentalActivada);
    EXPECT_TRUE(ui.avisos.empty());  // silent
}

// The login loop needs a server: embedded connections check no password.
class DatosServidor : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test is skipped unless a server is configured.
        LEDRA_REQUIRE_SERVER();
        dir = std::make_unique<test::TempDir>(true);
        build("--server " + test::serverEnv().host + " '" + dir->path().string() + "'");
        // The program folder as this machine sees it, reached through the server.
        std::vector<Montaje> montajes{
            {test::serverEnv().host, dir->path().string(), dir->path().string()}};
        datos = std::make_unique<TDatos>(ui, registro, dir->path(), montajes);
        datos->TerminarPrograma = [this] { ++terminaciones; };
    }
    std::unique_ptr<test::TempDir> dir;
    Registro registro{fs::temp_directory_path() / "ledra-no-registry.ini"};
    Registrador ui;
    std::unique_ptr<TDatos> datos;
    int terminaciones = 0;
};

// The wrong first password produces one notice that the password is wrong plus one generic error,
// then a second prompt. The right password then opens the database, runs the internal update once,
// and leaves PrimeraVez false.
TEST_F(DatosServidor, WrongPasswordThenTheRightOne) {
    std::deque<std::string> tecleadas{"equivocada", test::serverEnv().password};
    int logins = 0;
    datos->MostrarLogin = [&]() -> std::optional<std::string> {
        ++logins;
        auto p = tecleadas.front();
        tecleadas.pop_front();
        return p;
    };
    EXPECT_EQ(datos->UbicacionBDAdministrador(),
              test::serverEnv().host + ":" + dir->file("AdministradorLedra7SQL.GDB"));
    ASSERT_TRUE(datos->AbrirBDAdministracionN7());
    EXPECT_EQ(logins, 2);
    EXPECT_EQ(ui.contar("La clave introducida no es correcta."), 1);
    EXPECT_EQ(ui.contar("Se produjo un error"), 1);
    EXPECT_EQ(datos->EjecucionesActualizacionInterna(), 1);
    EXPECT_EQ(terminaciones, 0);
    EXPECT_FALSE(datos->PrimeraVez);
}

// In unattended mode (ActualizacionTotalSN), the preset wrong password is tried without prompting.
// The attempt returns false after a single notice and does not end the program. With the right
// password set, the next opening succeeds.
TEST_F(DatosServidor, UnattendedWrongPasswordAsksNothing) {
    int logins = 0;
    datos->MostrarLogin = [&]() -> std::optional<std::string> {
        ++logins;
        return std::nullopt;
    };
    datos->ActualizacionTotalSN = true;
    datos->Password = "equivocada";
    EXPECT_FALSE(datos->AbrirBDAdministracionN7());
    EXPECT_EQ(logins, 0);
    EXPECT_EQ(ui.contar("La clave introducida no es correcta."), 1);
    EXPECT_EQ(ui.contar("No se consiguió conectar"), 0);
    EXPECT_EQ(terminaciones, 0);
    datos->Password = test::serverEnv().password;
    EXPECT_TRUE(datos->AbrirBDAdministracionN7());
}

}  // namespace
