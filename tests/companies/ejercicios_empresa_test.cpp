// Linking, deleting and editing a company's years and its consolidation,
// on an embedded administrator database: the operations directly, the
// buttons' work with scripted answers, the consolidation window offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTableWidget>
#include <filesystem>

#include "admin/companies/ejercicios_empresa.h"
#include "admin/companies/form_ejercicios.h"
#include "admin/companies/proceso_crear_ejercicio.h"
#include "components/avance_proceso.h"
#include "usuarios_fixture.h"

using namespace ledra;
using namespace ledra::test;

namespace {

class EjerciciosDeEmpresa : public DatosUsuariosEmbebidos {
  protected:
    void SetUp() override {
        DatosUsuariosEmbebidos::SetUp();
        NuevosUsuarios(2);
        // A's year 2021 comes with the company; 2020 and 2022 are written straight into
        // EJERCICIOS, so the company's active year stays 2021, which the first test relies on.
        std::tie(empA, ej2021) = NuevaEmpresa("0001", NuevaContabilidad("A_2021.FDB"), "2021");
        ej2020 = ejercicio(empA, "2020");
        ej2022 = ejercicio(empA, "2022");
        std::tie(empB, ejB) = NuevaEmpresa("0002", NuevaContabilidad("B.FDB"), "2024");
        std::tie(empC, ejC) = NuevaEmpresa("0003", NuevaContabilidad("C.FDB"), "2024");
        std::tie(empD, ejD) = NuevaEmpresa("0004", NuevaContabilidad("D.FDB"), "2024");
    }
    // Adds a year to a company without any of the year operations. The id comes from the
    // GENIDEJERCICIOS generator, the year text fills both NOMBRE and EJERCICIO, and RUTA points to
    // a new accounting database "A_<year>.FDB". commitRetaining keeps the fixture's transaction
    // open while letting valor's separate connection see the row.
    int ejercicio(int empresa, const std::string& anyo) {
        auto& bd = datos->BDAdministrador;
        auto& tr = datos->BDTAdministrador;
        int j = static_cast<int>(db::generatorValue(bd, tr, "GENIDEJERCICIOS"));
        db::Statement i(bd, tr,
                        "INSERT INTO EJERCICIOS (IDEJERCICIOS, ID_EMPRESAS, NOMBRE, RUTA, "
                        "EJERCICIO, FECHAALTA, MESAPERTURA, FECHAINICIO, FECHAFINAL) VALUES (:J, "
                        ":E, :A, :R, :A, 'NOW', 1, 'NOW', 'NOW')");
        i.setParam("J", j);
        i.setParam("E", empresa);
        i.setParam("A", anyo);
        i.setParam("R", NuevaContabilidad("A_" + anyo + ".FDB"));
        i.execute();
        tr.commitRetaining();
        return j;
    }
    // Reads through its own connection, so it sees only what has been committed. It returns the
    // first column of the first row as text: "NULL" for a null value and "(ninguna)" when there is
    // no row, which keeps a missing row apart from an empty field.
    std::string valor(const std::string& sql) {
        db::Database bd(datos->UbicacionBDAdministrador(), datos->ParametrosConexion());
        bd.open();
        db::Transaction tr(bd);
        db::Statement q(bd, tr, sql);
        q.openCursor();
        std::string v =
            q.fetch() ? (q.value(0u).isNull() ? "NULL" : q.value(0u).asString()) : "(ninguna)";
        q.closeCursor();
        return v;
    }
    // Gives the company's EJERCICIOACTIVO as text. It is "NULL" when the company has no active
    // year.
    std::string activo(int empresa) {
        return valor("SELECT EJERCICIOACTIVO FROM EMPRESAS WHERE IDEMPRESAS = " +
                     std::to_string(empresa));
    }
    // Builds a fresh operations object on the fixture's own administrator connection and
    // transaction for each call.
    EjerciciosEmpresa op() {
        return EjerciciosEmpresa(datos->BDAdministrador, datos->BDTAdministrador);
    }
    int empA = 0, ej2020 = 0, ej2021 = 0, ej2022 = 0, empB = 0, ejB = 0, empC = 0, ejC = 0,
        empD = 0, ejD = 0;
    AvanceNulo avance;
};

TEST_F(EjerciciosDeEmpresa, DeletingAYearMakesTheLastRemainingOneActiveAndTheOnlyOneLeavesNone) {
    // Through the button: asked first, declined, then accepted.
    Actual(empA, ej2020);
    // The answer is scripted before the button asks. A "no" here must leave the year and the
    // active one untouched.
    ui.responder(false);
    EXPECT_FALSE(kvBotonEliminarEjercicio(*datos));
    EXPECT_EQ(activo(empA), std::to_string(ej2021));
    ASSERT_EQ(ui.notificaciones("AvisoError").size(), 1u);
    EXPECT_EQ(ui.notificaciones("AvisoError")[0].titulo, "Aviso de Borrado");
    ui.responder(true);
    EXPECT_TRUE(kvBotonEliminarEjercicio(*datos));
    // After the accepted delete, the active year is 2022, the last one left, and not 2021, which
    // was active before.
    EXPECT_EQ(activo(empA), std::to_string(ej2022));
    EXPECT_EQ(datos->tEjercicios.recordCount(), 2u);
    EXPECT_EQ(datos->tEjercicios.fieldByName("EJERCICIO").asString(), "2022");
    // The year's database file A_2020.FDB is left on disk; only the EJERCICIOS row goes.
    EXPECT_TRUE(std::filesystem::exists(dir.file("A_2020.FDB"))) << "the file stays";

    // B has just one year, so removing it leaves the company with a null active year. The call
    // returns 0 in that case.
    EXPECT_EQ(op().EliminarEjercicio(empB, ejB), 0);
    EXPECT_EQ(activo(empB), "NULL");
    // Another company's year is refused, and nothing changes.
    EXPECT_THROW(op().EliminarEjercicio(empC, ej2021), std::runtime_error);
    EXPECT_EQ(
        valor("SELECT COUNT(*) FROM EJERCICIOS WHERE IDEJERCICIOS = " + std::to_string(ej2021)),
        "1");
}

TEST_F(EjerciciosDeEmpresa, LinkingAnExistingDatabaseRegistersItAndGrantsIt) {
    Actual(empB, ejB);
    const std::string fichero = NuevaContabilidad("VIEJA.FDB");
    ui.responder(true);  // make it active
    // The callback stands in for the question window. It checks the company name and the proposed
    // year, then answers with year "2019" and an existing file.
    EXPECT_EQ(kvBotonEnlazarEjercicio(
                  *datos, *accesos,
                  [&](const std::string& empresa, const PropuestaEjercicio& p) {
                      EXPECT_EQ(empresa, "Empresa 0002");
                      EXPECT_EQ(p.Ejercicio, "2025");
                      return std::optional<PeticionEjercicio>({0, "2019", fichero});
                  },
                  avance),
              ResultadoCrearEjercicio::Creado);
    const std::string id = valor("SELECT IDEJERCICIOS FROM EJERCICIOS WHERE RUTA = '" + fichero +
                                 "' AND EJERCICIO = '2019'");
    ASSERT_NE(id, "(ninguna)");
    EXPECT_EQ(activo(empB), id);
    // The linked year gets three rows in USUARIOSACCESO. Its NOMBRE is the company's name, not the
    // year.
    EXPECT_EQ(valor("SELECT COUNT(*) FROM USUARIOSACCESO WHERE ID_EJERCICIO_USUA = " + id), "3");
    EXPECT_EQ(valor("SELECT NOMBRE FROM EJERCICIOS WHERE IDEJERCICIOS = " + id), "Empresa 0002");

    // Not made active when the user says no.
    ui.responder(false);
    op().EnlazarEjercicio(empB, "2018", NuevaContabilidad("OTRA.FDB"), false);
    EXPECT_EQ(activo(empB), id);
    // Linking the already linked file again, under the year code "18", throws.
    EXPECT_THROW(op().EnlazarEjercicio(empB, "18", fichero, false), std::runtime_error);
}

TEST_F(EjerciciosDeEmpresa, ConsolidationOffersFreeCompaniesAndStoresTheChoiceAsAWhole) {
    // D is already in B's consolidation.
    db::executeSql(datos->BDAdministrador, datos->BDTAdministrador,
                   "UPDATE EMPRESAS SET IDEMPRESACONSOLIDADA = " + std::to_string(empB) +
                       " WHERE IDEMPRESAS = " + std::to_string(empD));
    datos->BDTAdministrador.commitRetaining();

    auto deA = op().Consolidables(empA);
    std::vector<std::string> codigos;
    for (const auto& e : deA)
        codigos.push_back(e.Codigo);
    EXPECT_EQ(codigos, (std::vector<std::string>{"0002", "0003"})) << "not itself, not D";

    auto deB = op().Consolidables(empB);
    ASSERT_EQ(deB.size(), 3u);  // A, C free; D its own, marked
    TFormEmpresasAConsolidar w("Empresa 0002", deB);
    w.show();
    QApplication::processEvents();
    if (const char* carpeta = std::getenv("LEDRA_SCREENSHOTS")) {
        std::filesystem::create_directories(carpeta);
        EXPECT_TRUE(w.grab().save(QString(carpeta) + "/empresas_a_consolidar.png"));
    }
    // Row 2 of the grid is D. Column 3 holds the consolidation check.
    EXPECT_EQ(w.Rejilla()->item(2, 3)->checkState(), Qt::Checked);
    // One click marks C; D is cleared.
    emit w.Rejilla()->cellClicked(1, 3);
    emit w.Rejilla()->cellClicked(2, 3);
    // The whole list is written at once: A stays free, C now points to B, and D, unchecked, is set
    // back to NULL.
    op().GuardarConsolidacion(empB, w.Lista());
    auto consolidada = [&](int e) {
        return valor("SELECT IDEMPRESACONSOLIDADA FROM EMPRESAS WHERE IDEMPRESAS = " +
                     std::to_string(e));
    };
    EXPECT_EQ(consolidada(empA), "NULL");
    EXPECT_EQ(consolidada(empC), std::to_string(empB));
    EXPECT_EQ(consolidada(empD), "NULL");

    // A company taken by another consolidation meanwhile: nothing stored.
    auto lista = op().Consolidables(empA);  // offers B and D
    for (auto& e : lista)
        e.Consolidar = true;
    db::executeSql(datos->BDAdministrador, datos->BDTAdministrador,
                   "UPDATE EMPRESAS SET IDEMPRESACONSOLIDADA = " + std::to_string(empB) +
                       " WHERE IDEMPRESAS = " + std::to_string(empD));
    datos->BDTAdministrador.commitRetaining();
    // The save fails as a whole: B, listed first, is not tied to A either.
    EXPECT_THROW(op().GuardarConsolidacion(empA, lista), std::runtime_error);
    EXPECT_EQ(consolidada(empB), "NULL");
    EXPECT_EQ(consolidada(empD), std::to_string(empB));

    // Clears the Consolidar flag of every row the window returns.
    w.MarcarTodos(false);
    for (const auto& e : w.Lista())
        EXPECT_FALSE(e.Consolidar);
}

TEST_F(EjerciciosDeEmpresa, TheYearRecordWindowShowsNameAndPath) {
    // The arguments are the year's code, its name and its path. Ruta() reads back whatever the
    // path edit holds.
    TFormFichaEjercicio w("2021", "Ejercicio 2021", "/datos/A_2021.FDB");
    w.show();
    QApplication::processEvents();
    if (const char* carpeta = std::getenv("LEDRA_SCREENSHOTS")) {
        EXPECT_TRUE(w.grab().save(QString(carpeta) + "/ficha_ejercicio.png"));
    }
    EXPECT_EQ(w.windowTitle(), "  Ficha de Ejercicio");
    w.EditRuta()->setText("srv:/otra/A.FDB");
    EXPECT_EQ(w.Ruta(), "srv:/otra/A.FDB");
    EXPECT_EQ(w.Nombre(), "Ejercicio 2021");
}

}  // namespace

namespace {

TEST(FormGDDefinirCarpetaEmpresa, ShowsTheSharedFolderAndTakesTheCompanysFolder) {
    TFormGDDefinirCarpetaEmpresa w("/srv/gd", "PRUEBAS S.L.", "PRUEBAS");
    w.show();
    QApplication::processEvents();
    if (const char* carpeta = std::getenv("LEDRA_SCREENSHOTS")) {
        EXPECT_TRUE(w.grab().save(QString(carpeta) + "/definir_carpeta_empresa.png"));
    }
    EXPECT_EQ(w.windowTitle(), "Definir Carpeta Gestión Documental");
    w.EditCarpeta()->setText(" OTRA ");
    // Carpeta() trims the spaces around the typed folder.
    EXPECT_EQ(w.Carpeta(), "OTRA");
}

}  // namespace
