// The company of the menu access window is chosen with the lookup edit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "admin/users/form_acceso_al_menu.h"
#include "components/lookup/kv_db_edit_lookup.h"
#include "usuarios_fixture.h"

using namespace ledra;
using namespace ledra::test;

namespace {

class AccesoMenuEmpresa : public DatosUsuariosEmbebidos {};

TEST_F(AccesoMenuEmpresa, ATypedCodeChoosesTheCompanyAndItsActiveYear) {
    NuevosUsuarios(1);
    const auto [empA, ejA] = NuevaEmpresa("0002", NuevaContabilidad("A.FDB"), "2024");
    const auto [empB, ejB] = NuevaEmpresa("0001", NuevaContabilidad("B.FDB"), "2023");
    datos->tEmpresas.open();
    TFormAccesoAlMenu menu(*accesos, *datos, 2, "USU1");
    menu.show();
    QApplication::setActiveWindow(&menu);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&menu, 2000));
    auto* edit = menu.Empresas();
    auto* nombre = menu.findChild<QLabel*>("LabelNombreEmpresa");
    ASSERT_NE(nombre, nullptr);
    const int primera = menu.Editor().Empresa();
    EXPECT_EQ(edit->text().toStdString(), primera == empA ? "0002" : "0001");

    const bool aB = primera != empB;
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, aB ? "1" : "2");  // completed to the first code
    edit->setText(aB ? "0001" : "0002");
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(menu.Editor().Empresa(), aB ? empB : empA);
    EXPECT_EQ(menu.Editor().Ejercicio(), aB ? ejB : ejA);
    EXPECT_FALSE(nombre->text().isEmpty());

    // A code no company has chooses nothing.
    const int elegida = menu.Editor().Empresa();
    edit->setFocus();
    edit->setText("ZZ");
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(menu.Editor().Empresa(), elegida);
}

}  // namespace
