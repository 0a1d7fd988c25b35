// The company of the menu access window is chosen with the lookup edit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "admin/users/form_acceso_al_menu.h"
#include "components/lookup/kv_db_edit_lookup.h"
#include "components/lookup/kv_db_lookup_combo.h"
#include "usuarios_fixture.h"

using namespace ledra;
using namespace ledra::test;

namespace {

// Drives TFormAccesoAlMenu over the embedded users' data. Companies and years are created with the
// fixture's NuevaEmpresa and NuevaContabilidad, the form is opened for USU1, and Editor() is read
// back after the lookup edit, the year combo or the buttons have been used. Confirmation dialogs
// go through the fixture's ui stub: the test sets the answer beforehand and reads back which
// notifications were shown.
class AccesoMenuEmpresa : public DatosUsuariosEmbebidos {};

TEST_F(AccesoMenuEmpresa, ATypedCodeChoosesTheCompanyAndItsActiveYear) {
    NuevosUsuarios(1);
    const auto [empA, ejA] = NuevaEmpresa("0002", NuevaContabilidad("A.FDB"), "2024");
    const auto [empB, ejB] = NuevaEmpresa("0001", NuevaContabilidad("B.FDB"), "2023");
    datos->tEmpresas.open();
    TFormAccesoAlMenu menu(*accesos, *datos, 2, "USU1");
    menu.show();
    QApplication::setActiveWindow(&menu);
    // The window must be active for the key clicks to reach the edit and for Tab to move the focus
    // out of it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&menu, 2000));
    auto* edit = menu.Empresas();
    auto* nombre = menu.findChild<QLabel*>("LabelNombreEmpresa");
    ASSERT_NE(nombre, nullptr);
    const int primera = menu.Editor().Empresa();
    // The form may start on either company, so the test reads which one it chose and checks that
    // the edit shows that company's code.
    EXPECT_EQ(edit->text().toStdString(), primera == empA ? "0002" : "0001");

    // aB is true when the form started on A, so the test moves to B; otherwise it moves to A.
    const bool aB = primera != empB;
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, aB ? "1" : "2");  // completed to the first code
    // The full code is set directly, so the outcome does not depend on what the completion picked.
    edit->setText(aB ? "0001" : "0002");
    // The choice is checked only after Tab moves the focus out of the edit.
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(menu.Editor().Empresa(), aB ? empB : empA);
    EXPECT_EQ(menu.Editor().Ejercicio(), aB ? ejB : ejA);
    EXPECT_FALSE(nombre->text().isEmpty());

    // A code no company has chooses nothing.
    const int elegida = menu.Editor().Empresa();
    edit->setFocus();
    edit->setText("ZZ");
    QTest::keyClick(edit, Qt::Key_Tab);
    // Leaving the edit with the unknown code "ZZ" must keep the company chosen before.
    EXPECT_EQ(menu.Editor().Empresa(), elegida);
}

// The year is chosen in the lookup combo over the company's years; showing
// the year of the rights being edited moves no record.
TEST_F(AccesoMenuEmpresa, TheYearIsChosenInTheLookupComboOfTheYears) {
    NuevosUsuarios(1);
    const auto [emp, ej2023] = NuevaEmpresa("0001", NuevaContabilidad("A.FDB"), "2023");
    // An id is taken from GENIDEJERCICIOS for a second, 2024 year of the same company.
    const int ej2024 = static_cast<int>(
        db::generatorValue(datos->BDAdministrador, datos->BDTAdministrador, "GENIDEJERCICIOS"));
    {
        db::Statement ij(
            datos->BDAdministrador, datos->BDTAdministrador,
            "INSERT INTO EJERCICIOS (IDEJERCICIOS, ID_EMPRESAS, NOMBRE, RUTA, "
            "EJERCICIO, FECHAALTA, MESAPERTURA, FECHAINICIO, FECHAFINAL) VALUES (:ID, :E, "
            "'Ejercicio 2024', :R, '2024', 'NOW', 1, '01/01/2024', '12/31/2024')");
        ij.setParam("ID", ej2024);
        ij.setParam("E", emp);
        ij.setParam("R", NuevaContabilidad("A24.FDB"));
        ij.execute();
        // The insert is committed retaining the transaction, so the form's queries see the new
        // year.
        datos->BDTAdministrador.commitRetaining();
    }
    datos->tEmpresas.open();
    Actual(emp, ej2023);
    TFormAccesoAlMenu menu(*accesos, *datos, 2, "USU1");
    auto* anyos = menu.findChild<TkvDBLookupCombo*>("kvDBLookupComboEjercicioMenu");
    ASSERT_NE(anyos, nullptr);
    // The combo lists both years of the company, 2023 and the inserted 2024.
    ASSERT_EQ(anyos->count(), 2);
    const int antes = static_cast<int>(datos->tEjercicios.fieldByName("IDEJERCICIOS").asInteger());
    EXPECT_EQ(anyos->Valor().asInt(), menu.Editor().Ejercicio());
    // The tEjercicios record is compared before and after reading the combo's value, to show that
    // displaying it does not reposition the dataset.
    EXPECT_EQ(static_cast<int>(datos->tEjercicios.fieldByName("IDEJERCICIOS").asInteger()), antes);

    // The test picks whichever year is not the one currently shown, so Elegir has to make a real
    // change.
    const int otro = menu.Editor().Ejercicio() == ej2023 ? ej2024 : ej2023;
    ASSERT_TRUE(anyos->Elegir(db::Value(std::int64_t{otro})));
    EXPECT_EQ(menu.Editor().Ejercicio(), otro);
}

// "Cerrar" with marks not applied asks first: "Cancelar" keeps the window
// and the marks, "Aceptar" drops them; applied marks close without asking.
TEST_F(AccesoMenuEmpresa, CloseAsksBeforeDroppingMarksNotApplied) {
    NuevosUsuarios(1);
    NuevaEmpresa("0001", NuevaContabilidad("A.FDB"), "2024");
    datos->tEmpresas.open();
    TFormAccesoAlMenu menu(*accesos, *datos, 2, "USU1");
    menu.show();
    auto* cerrar = menu.findChild<QPushButton*>("BotonCerrar");
    ASSERT_NE(cerrar, nullptr);
    ASSERT_FALSE(menu.Editor().CambiosPendientes());
    // Unmarking everything makes changes that are pending but not yet applied.
    menu.findChild<QPushButton*>("BotonDesmarcarTodos")->click();
    ASSERT_TRUE(menu.Editor().CambiosPendientes());

    ui.olvidar();
    // Earlier notifications are cleared, and the next confirmation is set to be answered
    // "Cancelar".
    ui.responder(false);
    cerrar->click();
    // Exactly one ConfirmarProceso is expected per click on Cerrar.
    ASSERT_EQ(ui.notificaciones("ConfirmarProceso").size(), 1u);
    EXPECT_TRUE(menu.isVisible());
    EXPECT_TRUE(menu.Editor().CambiosPendientes());

    ui.responder(true);
    cerrar->click();
    EXPECT_FALSE(menu.isVisible());
    EXPECT_FALSE(menu.Editor().CambiosPendientes());

    // Applied first: nothing to ask.
    menu.show();
    menu.findChild<QPushButton*>("BotonDesmarcarTodos")->click();
    // Guardar applies the marks, so Cerrar has nothing left to confirm.
    menu.findChild<QPushButton*>("BotonGuardar")->click();
    ui.olvidar();
    cerrar->click();
    EXPECT_TRUE(ui.notificaciones("ConfirmarProceso").empty());
    EXPECT_FALSE(menu.isVisible());
}

}  // namespace
