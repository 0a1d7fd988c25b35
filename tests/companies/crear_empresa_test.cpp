// The company wizard's work on an embedded administrator database and the
// delivered templates: a new company from the template, a linked one, and
// the refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "admin/companies/crear_empresa.h"
#include "admin/data/conexion_contabilidad.h"
#include "usuarios_fixture.h"

namespace fs = std::filesystem;
using namespace ledra;
using namespace ledra::test;

namespace {

// When creating, the year is inserted before the extension and ".FDB" is added when there is none:
// "PRUEBAS" in "/datos" gives "/datos/PRUEBAS_2022.FDB". When linking, the name is kept and only a
// missing extension is added.
TEST(FicheroEmpresa, TheYearGoesBeforeTheExtensionOfANewDatabaseOnly) {
    PeticionEmpresa p{"0001", "PRUEBAS", "2022", "/datos", "PRUEBAS"};
    EXPECT_EQ(FicheroEmpresa(p), "/datos/PRUEBAS_2022.FDB");
    p.NombreFichero = "PRUEBAS.GDB";
    EXPECT_EQ(FicheroEmpresa(p), "/datos/PRUEBAS_2022.GDB");
    p.Enlazar = true;
    p.NombreFichero = "OLD.FDB";
    EXPECT_EQ(FicheroEmpresa(p), "/datos/OLD.FDB");
    p.NombreFichero = "PRUEBAS";
    EXPECT_EQ(FicheroEmpresa(p), "/datos/PRUEBAS.FDB");
}

class CrearEmpresas : public DatosUsuariosEmbebidos {
  protected:
    void SetUp() override {
        DatosUsuariosEmbebidos::SetUp();
        NuevosUsuarios(2);
        // Opens the companies dataset, so the data module has a current company row that the
        // creation can move to.
        datos->tEmpresas.open();
    }
    // Returns "NULL" for a null value and "(ninguna)" when no row is found, so the two cases stay
    // apart.
    std::string valor(const std::string& sql) {
        db::Statement q(datos->BDAdministrador, datos->BDTAdministrador, sql);
        q.openCursor();
        std::string v =
            q.fetch() ? (q.value(0u).isNull() ? "NULL" : q.value(0u).asString()) : "(ninguna)";
        q.closeCursor();
        return v;
    }
    // Counts through a connection of its own to a company's database, which is closed before
    // returning. The result is -1 when the query gives no row.
    long long filas(const std::string& ruta, const std::string& sql) {
        ConexionContabilidad c(ruta, datos->CredencialesSesion());
        db::Statement q(c.BD(), c.Transaccion(), sql);
        q.openCursor();
        long long n = q.fetch() ? q.value(0u).asInt() : -1;
        q.closeCursor();
        c.Cerrar();
        return n;
    }
};

TEST_F(CrearEmpresas, ANewCompanyGetsTheTemplateAsItsActiveFirstYearAndItsUsers) {
    const int id =
        CrearEmpresa(*datos, *accesos, {"0007", "PRUEBAS", "2022", dir.path().string(), "PRUEBAS"});
    const std::string fichero = dir.file("PRUEBAS_2022.FDB");
    ASSERT_TRUE(fs::exists(fichero));
    const std::string e = std::to_string(id);
    // The id of the active year is read first, then used to find the year's path, year and access
    // rows.
    const std::string j = valor("SELECT EJERCICIOACTIVO FROM EMPRESAS WHERE IDEMPRESAS = " + e);
    EXPECT_EQ(valor("SELECT RUTA FROM EJERCICIOS WHERE IDEJERCICIOS = " + j), fichero);
    EXPECT_EQ(valor("SELECT EJERCICIO FROM EJERCICIOS WHERE ID_EMPRESAS = " + e), "2022");
    EXPECT_EQ(valor("SELECT COUNT(*) FROM USUARIOSACCESO WHERE ID_EJERCICIO_USUA = " + j), "3");
    // The template's chart is there, and the database opens.
    EXPECT_GT(filas(fichero, "SELECT COUNT(*) FROM CUENTASMAYOR"), 0);
    // Its company record names the database's own SYSDBA as its creator.
    EXPECT_GT(filas(fichero, "SELECT COUNT(*) FROM EMPRESAS"), 0);
    // IS DISTINCT FROM also counts a null creator as a mismatch against the SYSDBA id, where a
    // plain inequality would skip that row.
    EXPECT_EQ(filas(fichero,
                    "SELECT COUNT(*) FROM EMPRESAS WHERE ID_USUARIOALTA_EMP IS "
                    "DISTINCT FROM (SELECT IDUSUARIOS_USU FROM USUARIOS WHERE "
                    "USUARIO_USU = 'SYSDBA')"),
              0);
    for (const auto& f : fs::directory_iterator(dir.path()))
        EXPECT_EQ(f.path().string().find(".creando-"), std::string::npos) << f.path();
    // The new company becomes the current row of the companies dataset.
    EXPECT_EQ(datos->tEmpresas.fieldByName("IDEMPRESAS").asInteger(), id);

    // The same code again is refused, creating or linking; nothing stored.
    for (bool enlazar : {false, true}) {
        PeticionEmpresa p{"0007", "OTRA", "2023", dir.path().string(),
                          enlazar ? "PRUEBAS_2022.FDB" : "OTRA"};
        p.Enlazar = enlazar;
        EXPECT_THROW(CrearEmpresa(*datos, *accesos, p), ErrorCrearEmpresa);
    }
    EXPECT_EQ(valor("SELECT COUNT(*) FROM EMPRESAS WHERE CODIGO = '0007'"), "1");
    // The refused creation left no file behind.
    EXPECT_FALSE(fs::exists(dir.file("OTRA_2023.FDB")));
}

TEST_F(CrearEmpresas, LinkingStoresThePathAsItIsAndRefusalsLeaveNothing) {
    // Creates an accounting database to link to and returns its path, which must be stored exactly
    // as given.
    const std::string vieja = NuevaContabilidad("OLD.FDB");
    PeticionEmpresa p{"0008", "ENLAZADA", "2021", dir.path().string(), "OLD.FDB"};
    p.Enlazar = true;
    const int id = CrearEmpresa(*datos, *accesos, p);
    EXPECT_EQ(valor("SELECT RUTA FROM EJERCICIOS WHERE ID_EMPRESAS = " + std::to_string(id)),
              vieja);

    const std::string antes = valor("SELECT COUNT(*) FROM EMPRESAS");
    // Linking to a file that does not exist is refused with a "NO existe" message.
    p = {"0009", "NADA", "2021", dir.path().string(), "NOESTA.FDB"};
    p.Enlazar = true;
    try {
        CrearEmpresa(*datos, *accesos, p);
        ADD_FAILURE();
    } catch (const ErrorCrearEmpresa& e) {
        EXPECT_NE(std::string(e.what()).find("NO existe"), std::string::npos);
    }
    // Creating over an existing file.
    { std::ofstream(dir.file("OCUPADA_2021.FDB")) << "x"; }
    EXPECT_THROW(
        CrearEmpresa(*datos, *accesos, {"0009", "OCUPADA", "2021", dir.path().string(), "OCUPADA"}),
        ErrorCrearEmpresa);
    // The single byte written above is still all the file holds, so the refused creation did not
    // overwrite it.
    EXPECT_EQ(fs::file_size(dir.file("OCUPADA_2021.FDB")), 1u);
    // No template for the year (the 2007 one is not installed here).
    fs::remove(dir.file("PLANTILLALEDRA7SQL_2007.FDB"));
    // With the template removed, a 2006 company is refused without creating its file or a company
    // row.
    EXPECT_THROW(
        CrearEmpresa(*datos, *accesos, {"0009", "ANTIGUA", "2006", dir.path().string(), "ANTIGUA"}),
        ErrorCrearEmpresa);
    EXPECT_FALSE(fs::exists(dir.file("ANTIGUA_2006.FDB")));
    EXPECT_EQ(valor("SELECT COUNT(*) FROM EMPRESAS"), antes);
}

}  // namespace

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "admin/companies/form_crear_empresa.h"

namespace {

TEST_F(CrearEmpresas, TheWizardConfirmsCreatesAndStaysOpenOnARefusal) {
    TFormCrearEmpresa w(*datos, *accesos);
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(w.windowTitle(), "Crear Nueva Empresa");
    w.EditCodigo()->setText("0011");
    w.EditNombre()->setText("PRUEBAS");
    w.EditEjercicio()->setText("2022");
    w.EditCarpeta()->setText(QString::fromStdString(dir.path().string()));
    w.EditFichero()->setText("PRUEBAS");
    // The label shows the path the wizard will create, with the year inserted before the added
    // extension.
    EXPECT_EQ(w.LabelFichero()->text().toStdString(), dir.file("PRUEBAS_2022.FDB"));
    if (const char* carpeta = std::getenv("LEDRA_SCREENSHOTS")) {
        std::filesystem::create_directories(carpeta);
        EXPECT_TRUE(w.grab().save(QString(carpeta) + "/crear_empresa.png"));
    }
    // "&Cancelar" in the confirmation: nothing, the dialog stays.
    ui.responder(false);
    w.Aceptar();
    EXPECT_EQ(w.IdEmpresa, 0);
    EXPECT_TRUE(w.isVisible());
    const auto confirmacion = ui.notificaciones("AvisoError").back();
    EXPECT_EQ(confirmacion.texto, "Generación de nueva Empresa");
    // The confirmation shows the full path of the database to be created.
    EXPECT_NE(confirmacion.detalle.find("Ruta:  " + dir.file("PRUEBAS_2022.FDB")),
              std::string::npos);
    ui.responder(true);
    w.Aceptar();
    EXPECT_GT(w.IdEmpresa, 0);
    EXPECT_EQ(w.result(), QDialog::Accepted);

    // A second wizard with the same code is refused after confirming. Its message names the code
    // and the wizard stays open.
    TFormCrearEmpresa otra(*datos, *accesos);
    otra.show();
    otra.EditCodigo()->setText("0011");
    otra.EditNombre()->setText("REPETIDA");
    otra.EditCarpeta()->setText(QString::fromStdString(dir.path().string()));
    otra.EditFichero()->setText("REPETIDA");
    ui.responder(true);
    otra.Aceptar();
    EXPECT_EQ(otra.IdEmpresa, 0);
    EXPECT_TRUE(otra.isVisible());
    EXPECT_NE(ui.notificaciones("mensaje").back().texto.find("0011"), std::string::npos);
}

}  // namespace
