// The account access window on a copy of the demo installation, off screen;
// a screenshot when LEDRA_SCREENSHOTS names a folder.
#include <gtest/gtest.h>

// GCC 12 sees the text alternative of a queued yes/no answer as maybe
// uninitialised once the test body is inlined (a false positive).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTableView>

#include "admin/data/datos.h"
#include "admin/shell/interaccion/interaccion_guion.h"
#include "admin/users/form_acceso_a_cuentas.h"
#include "entregadas.h"
#include "platform/db/statement.h"
#include "platform/system/registro.h"
#include "test_env.h"

using namespace ledra;
namespace fs = std::filesystem;

namespace {

// Each test gets a copy of the demo's administrator folder and its 2024 year database. The 2024
// year of company 0001 is pointed at that copy, and the users dataset is opened on its first row.
class VentanaAccesoCuentas : public ::testing::Test {
  protected:
    void SetUp() override {
        const fs::path demo = test::DemoEntregada();
        fs::copy(demo / "Administrador", dir.path() / "Administrador", fs::copy_options::recursive);
        ruta = dir.file("2024.FDB");
        fs::copy_file(demo / "Datos" / "0001" / "2024.FDB", ruta);
        registro = std::make_unique<Registro>(dir.path() / "registry.ini");
        datos = std::make_unique<TDatos>(ui, *registro, dir.path() / "Administrador");
        datos->MostrarLogin = [] { return std::optional<std::string>("masterkey"); };
        ASSERT_TRUE(datos->AbrirBDAdministracionN7());
        // Makes the year row refer to the copied file instead of the demo's own.
        db::Statement u(datos->BDAdministrador, datos->BDTAdministrador,
                        "UPDATE EJERCICIOS SET RUTA = :RUTA WHERE EJERCICIO = '2024' AND "
                        "ID_EMPRESAS = (SELECT IDEMPRESAS FROM EMPRESAS WHERE CODIGO = '0001')");
        u.setParam("RUTA", ruta);
        u.execute();
        // The update is committed before any dataset is opened.
        datos->BDTAdministrador.commit();
        datos->tEmpresas.open();
        // Company 0001 is left current for the window.
        ASSERT_TRUE(datos->tEmpresas.locate("CODIGO", {db::Value("0001")}));
        datos->tusuarios.open();
        ASSERT_FALSE(datos->tusuarios.isEmpty());
    }

    test::TempDir dir;
    std::string ruta;
    InteraccionGuion ui;
    std::unique_ptr<Registro> registro;
    std::unique_ptr<TDatos> datos;
};

}  // namespace

TEST_F(VentanaAccesoCuentas, LoadsMarksAndSavesTheUsersRights) {
    const std::int64_t id = datos->tusuarios.fieldByName("IDUSUARIOS_USU").value().asInt();
    TFormAccesoACuentas f(*datos, id, datos->tusuarios.fieldByName("USUARIO_USU").asString());
    f.show();
    EXPECT_EQ(
        f.windowTitle().toStdString(),
        "Acceso a Cuentas:  Usuario  " + datos->tusuarios.fieldByName("USUARIO_USU").asString());
    // A year starting with "20" is preselected before 2024 is chosen.
    ASSERT_EQ(f.ComboEjercicio()->currentText().toStdString().substr(0, 2), "20");
    f.ComboEjercicio()->setCurrentIndex(f.ComboEjercicio()->findText("2024"));
    // Aceptar loads the chosen year's accounts into the editor.
    f.suitempsuiButtonAceptarClick();
    ASSERT_NE(f.Editor(), nullptr);
    const auto& filas = f.Editor()->Filas();
    ASSERT_FALSE(filas.empty());
    EXPECT_EQ(f.LabelTotal()->text().toStdString(), f.Editor()->TotalRegistros());
    // A ledger account read only, an auxiliary one denied, through the grid.
    auto* m = f.Rejilla()->model();
    // These are the row indexes of ledger account 430 and auxiliary account 43000001 in the demo's
    // chart.
    const std::size_t mayor = *f.Editor()->Buscar("430");
    const std::size_t auxiliar = *f.Editor()->Buscar("43000001");
    // Column 2 marks read-only and column 4 marks denied. Checking read-only must leave column 3
    // unchecked.
    m->setData(m->index(static_cast<int>(mayor), 2), Qt::Checked, Qt::CheckStateRole);
    m->setData(m->index(static_cast<int>(auxiliar), 4), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(m->data(m->index(static_cast<int>(mayor), 3), Qt::CheckStateRole).toInt(),
              Qt::Unchecked);
    // Pending events are handled so the screenshot shows the updated grid.
    QApplication::processEvents();
    if (const char* carpeta = std::getenv("LEDRA_SCREENSHOTS"))
        f.grab().save(
            QString::fromStdString((fs::path(carpeta) / "TFormAccesoACuentas.png").string()));
    // The yes answers the confirmation. After saving, Modificar is cleared, the rows hold the
    // stored values 1 and 3, and the ledger row has a permission id.
    ui.responder(true);
    f.suitempsuiButtonUsuariosConfirmarClick();
    EXPECT_FALSE(f.Editor()->Modificar);
    EXPECT_EQ(f.Editor()->Filas()[mayor].SoloLectura, 1);
    EXPECT_EQ(f.Editor()->Filas()[auxiliar].Denegar, 3);
    EXPECT_TRUE(f.Editor()->Filas()[mayor].IdPermUsuario);
}

// While the user row is being edited, the button only warns and opens no window. The edit is
// cancelled afterwards.
TEST_F(VentanaAccesoCuentas, WhileTheUserIsEditedTheButtonOnlyAsksToConfirm) {
    datos->tusuarios.edit();
    kvBotonAccesosACuentasClick(*datos, nullptr);
    auto avisos = ui.notificaciones("Aviso");
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_EQ(avisos[0].detalle, "\t\nDebe de Confirmar el Alta o Modificación en el Usuario.");
    datos->tusuarios.cancel();
}
