/*
 * Checks the button control in three areas. Buttons sharing a GroupIndex act as one toggle set,
 * and AllowAllUp lets the pressed one come up. SetParametros types its keys into the associated
 * control before clicked is emitted, and afterwards focus is left on that control. bandasDegradado
 * splits a height into colour bands.
 */
#include <gtest/gtest.h>

#include <QLineEdit>

#include "components/controls/kv_boton.h"
#include "ventana.h"

using namespace ledra;

namespace {

TEST(TkvBoton, ButtonsOfOneGroupAreNeverDownTogether) {
    QWidget panel;
    auto* a = new TkvBoton(&panel);
    auto* b = new TkvBoton(&panel);
    auto* suelto = new TkvBoton(&panel);
    // a and b share group 1. suelto's GroupIndex is left as constructed.
    a->GroupIndex = b->GroupIndex = 1;
    a->move(0, 0);
    b->move(0, 30);
    suelto->move(0, 60);
    panel.show();

    QTest::mouseClick(a, Qt::LeftButton);
    EXPECT_TRUE(a->Down());
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_TRUE(b->Down());
    EXPECT_FALSE(a->Down());
    // Pressing the pressed one keeps it down unless AllowAllUp.
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_TRUE(b->Down());
    b->AllowAllUp = true;
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_FALSE(b->Down());
    // A button of no group comes up on release.
    QTest::mouseClick(suelto, Qt::LeftButton);
    EXPECT_FALSE(suelto->Down());
    // This is the button's size as constructed; nothing in the test resizes it.
    EXPECT_EQ(a->size(), QSize(100, 23));
}

TEST(TkvBoton, TypesItsKeysIntoTheControlBeforeTheClick) {
    QWidget ventana;
    auto* edit = new QLineEdit(&ventana);
    auto* boton = new TkvBoton(&ventana);
    boton->move(0, 40);
    QString vistoAlPulsar;
    // Captures the edit's text at the moment clicked fires, showing the keys were typed before the
    // signal.
    QObject::connect(boton, &TkvBoton::clicked, [&] { vistoAlPulsar = edit->text(); });
    boton->SetParametros("Buscar", true, "43", edit);
    ASSERT_TRUE(test::mostrarActiva(ventana));
    QTest::mouseClick(boton, Qt::LeftButton);
    EXPECT_EQ(edit->text(), "43");
    EXPECT_EQ(vistoAlPulsar, "43");
    EXPECT_EQ(QApplication::focusWidget(), edit);

    // A false second argument hides the button.
    boton->SetParametros("Nada", false, "", nullptr);
    EXPECT_FALSE(boton->isVisible());
    boton->SetParametros("Otra", true, "1", edit);
    // Clearing the control also clears the caption and disables the button.
    boton->EstablecerControl(nullptr);
    EXPECT_TRUE(boton->text().isEmpty());
    EXPECT_FALSE(boton->isEnabled());
    EXPECT_EQ(boton->controlAsociado(), nullptr);
}

TEST(TkvBoton, FadeBandsCoverTheHeightInEqualSteps) {
    // 31 steps: the 32nd band starts at the bottom and is clipped away.
    const auto b = bandasDegradado(QColor(255, 255, 255), QColor(0, 0, 62), 310);
    ASSERT_EQ(b.size(), 31u);
    EXPECT_EQ(b.front().color, QColor(255, 255, 255));
    EXPECT_EQ(b.back().color,
              QColor(255 - 255 * 30 / 31, 255 - 255 * 30 / 31, 255 - 193 * 30 / 31));
    EXPECT_EQ(b[1].y, 10);
    EXPECT_EQ(b[1].alto, 11);
    EXPECT_EQ(b.back().y + b.back().alto, 310);  // clipped to the bottom
}

}  // namespace
