// The update window and the version window on a copy of a demo year,
// driven off screen with the scripted user; screenshots when
// LEDRA_SCREENSHOTS names a folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <fstream>

#include "admin/data/datos.h"
#include "admin/shell/interaccion/interaccion_guion.h"
#include "admin/shell/interaccion/lanzador.h"
#include "admin/updates/incidencias.h"
#include "admin/updates/ventanas/form_actualizar_bd.h"
#include "admin/updates/ventanas/form_version_bd.h"
#include "components/controls/kv_db_grid.h"
#include "entregadas.h"
#include "platform/db/statement.h"
#include "platform/system/registro.h"
#include "test_env.h"

using namespace ledra;
namespace fs = std::filesystem;

namespace {

// Starts nothing and opens nothing. It only records each document it is asked to open, so the test
// can check which incident file the window chose. aplicacionPara returns an empty string.
struct LanzadorPrueba : Lanzador {
    std::vector<std::string> abiertos;
    bool iniciar(const std::string&, const std::vector<std::string>&, const std::string&) override {
        return true;
    }
    bool abrirDocumento(const std::string& f) override {
        abiertos.push_back(f);
        return true;
    }
    std::string aplicacionPara(const std::string&) override { return {}; }
};

// Does nothing unless LEDRA_SCREENSHOTS is set. processEvents lets pending paints finish before
// grab, and the image is saved as nombre.png in that folder.
void captura(QWidget& w, const std::string& nombre) {
    const char* carpeta = std::getenv("LEDRA_SCREENSHOTS");
    if (!carpeta)
        return;
    QApplication::processEvents();
    w.grab().save(QString::fromStdString((fs::path(carpeta) / (nombre + ".png")).string()));
}

class Ventanas : public ::testing::Test {
  protected:
    // Builds a separate installation in the temporary folder: a copy of the demo's Administrador
    // folder and its 2024 database, a registry file whose incident folder lies inside the
    // temporary folder, and a version file holding 22.2.1.4. It then opens the administration
    // database with a login that answers masterkey, and leaves tEmpresas and tEjercicios
    // positioned on company 0001 and year 2024.
    void SetUp() override {
        const fs::path demo = test::DemoEntregada();
        fs::copy(demo / "Administrador", dir.path() / "Administrador", fs::copy_options::recursive);
        ruta = dir.file("2024.FDB");
        fs::copy_file(demo / "Datos" / "0001" / "2024.FDB", ruta);
        registro = std::make_unique<Registro>(dir.path() / "registry.ini");
        registro->GuardarClaveRegistro("\\Software\\Vantor\\Ledra7 SQL", "CarpetaIncidencias",
                                       (dir.path() / "incidencias").string(),
                                       TipoDatoRegistro::Cadena);
        fs::create_directories(dir.path() / "Administrador" / "TemporalActualización");
        std::ofstream(dir.path() / "Administrador" / "TemporalActualización" / "ledra7Sql.version")
            << "22.2.1.4\n";
        datos = std::make_unique<TDatos>(ui, *registro, dir.path() / "Administrador");
        datos->MostrarLogin = [] { return std::optional<std::string>("masterkey"); };
        ASSERT_TRUE(datos->AbrirBDAdministracionN7());
        // Points the demo's 2024 year of company 0001 at the copied file and commits, so the
        // update works on the copy and not on the demo's database.
        db::Statement u(datos->BDAdministrador, datos->BDTAdministrador,
                        "UPDATE EJERCICIOS SET RUTA = :RUTA WHERE EJERCICIO = '2024' AND "
                        "ID_EMPRESAS = (SELECT IDEMPRESAS FROM EMPRESAS WHERE CODIGO = '0001')");
        u.setParam("RUTA", ruta);
        u.execute();
        datos->BDTAdministrador.commit();
        datos->tEmpresas.open();
        // A failed ASSERT in SetUp is fatal, so the test body is skipped when the company or the
        // year is missing.
        ASSERT_TRUE(datos->tEmpresas.locate("CODIGO", {db::Value("0001")}));
        datos->tEjercicios.setParam("ParIdEmpresa",
                                    datos->tEmpresas.fieldByName("IDEMPRESAS").value());
        datos->tEjercicios.open();
        ASSERT_TRUE(datos->tEjercicios.locate("EJERCICIO", {db::Value("2024")}));
    }

    // Always writes under one fixed name, which the version window later reports as the last
    // update applied.
    fs::path script(const std::string& contenido) {
        fs::path p = dir.file("actualizacion_prueba.sql");
        std::ofstream(p, std::ios::binary) << contenido;
        return p;
    }

    // Members are destroyed in reverse order, so datos and registro, which use files inside dir,
    // go before the folder is removed. ui is declared before datos, which receives it at
    // construction.
    test::TempDir dir;
    std::string ruta;
    InteraccionGuion ui;
    LanzadorPrueba lanzador;
    std::unique_ptr<Registro> registro;
    std::unique_ptr<TDatos> datos;
};

}  // namespace

// The script is one CREATE, 400 INSERTs and one ALTER on a table that does not exist: 402
// statements, of which 401 are expected to apply and 1 to fail. The version is still recorded
// despite the failure.
TEST_F(Ventanas, TheUpdateWindowRunsTheScriptAsksAtTheEndAndRecordsTheVersion) {
    std::string s =
        "@Crea la tabla de avisos.\n@Después, revise los permisos.\n"
        "CREATE TABLE AVISOS (N INTEGER);\n";
    for (int i = 1; i <= 400; ++i)
        s += "INSERT INTO AVISOS VALUES (" + std::to_string(i) + ");\n";
    s += "ALTER TABLE NO_EXISTE ADD X INTEGER;\n";
    const fs::path p = script(s);
    TFormActualizarBD f(*datos, *registro, lanzador, p.string(), ruta);
    EXPECT_EQ(f.windowTitle().toStdString(), "Actualización de la Base de Datos: 2024.FDB");
    EXPECT_EQ(f.LabelVersion()->text().toStdString(),
              "Se registrará como aplicada con la versión 22214.");
    f.show();
    captura(f, "TFormActualizarBD_inicio");
    bool capturada = false;
    // Takes one screenshot in the middle of the run, on the first step after 150; the flag keeps
    // it from repeating.
    f.alAvanzar = [&](int paso) {
        if (!capturada && paso > 150) {
            capturada = true;
            captura(f, "TFormActualizarBD_en_curso");
        }
    };
    // Answers are queued and consumed in this order: yes to start, then yes to opening the
    // incident file when errors occur.
    ui.responder(true);  // start
    ui.responder(true);  // open the incident file
    f.suitempsuiButtonIniciarActualizacionClick();
    EXPECT_FALSE(f.BotonIniciar()->isEnabled());
    EXPECT_EQ(f.LabelProgreso()->text().toStdString(), "Proceso Finalizado");
    EXPECT_EQ(f.Gauge()->value(), f.Gauge()->maximum());
    EXPECT_EQ(f.Resultado().aplicadas, 401);
    EXPECT_EQ(f.Resultado().fallidas, 1);
    EXPECT_TRUE(f.Resultado().versionGrabada);
    // The incident file's path comes from the folder set in the registry and the database path;
    // the launcher must have been asked to open exactly that file.
    const fs::path incidencias = FicheroIncidencias(dir.path() / "incidencias", ruta);
    EXPECT_EQ(lanzador.abiertos, std::vector<std::string>{incidencias.string()});
    auto avisos = ui.notificaciones("AvisoError");
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_EQ(avisos[0].texto, "Se han producido errores durante la actualización");
    // Compared literally, including the \n\r between the question and the file line.
    EXPECT_EQ(avisos[0].detalle,
              "¿Desea consultar el fichero de errores?\n\rFichero: " + incidencias.string());
    captura(f, "TFormActualizarBD_fin");

    // "Ver las últimas incidencias" opens it; without it, says so.
    lanzador.abiertos.clear();
    // With the file present, it is opened again. After the file is removed and olvidar clears the
    // earlier notifications, the only notice is "No hay Incidencias".
    VerUltimasIncidenciasClick(*datos, *registro, lanzador);
    EXPECT_EQ(lanzador.abiertos, std::vector<std::string>{incidencias.string()});
    fs::remove(incidencias);
    ui.olvidar();
    VerUltimasIncidenciasClick(*datos, *registro, lanzador);
    avisos = ui.notificaciones("AvisoError");
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_EQ(avisos[0].texto, "No hay Incidencias");

    // The version window lists the record, newest last.
    ASSERT_TRUE(datos->AbrirBDContabilidad(ruta));
    {
        TFormVersionBD v(*datos, ruta);
        v.show();
        QApplication::processEvents();
        EXPECT_EQ(v.windowTitle().toStdString(), "  Actualizaciones realizadas en:  " + ruta);
        EXPECT_EQ(v.PanelInformacion()->text().toStdString(),
                  "   Ultima actualización realizada: actualizacion_prueba.sql");
        EXPECT_EQ(v.tVersionBD().fieldByName("VER").value().asInt(), 22214);
        captura(v, "TFormVersionBD");
    }
    datos->CerrarBDContabilidad();
}

// Answering no hides the window and counts zero statements. A query against the system table then
// confirms that NUNCA was never created.
TEST_F(Ventanas, AnsweringNoClosesTheWindowWithNothingRun) {
    const fs::path p = script("CREATE TABLE NUNCA (N INTEGER);\n");
    TFormActualizarBD f(*datos, *registro, lanzador, p.string(), ruta);
    f.show();
    ui.responder(false);
    f.suitempsuiButtonIniciarActualizacionClick();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.Resultado().sentencias, 0);
    // Uses a separate connection with the same parameters, so the check does not rely on any
    // connection held by the window or by datos.
    db::Database bd(ruta, datos->ParametrosConexion());
    bd.open();
    db::Transaction tr(bd);
    db::Statement q(bd, tr, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'NUNCA'");
    q.openCursor();
    ASSERT_TRUE(q.fetch());
    EXPECT_EQ(q.value(0u).asInt(), 0);
}
