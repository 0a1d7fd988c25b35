// The displays of a long operation: the same loop reports through the
// scripted interaction, the progress window and the wait window.
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QTest>

#include "admin/shell/dialogs/avance_ventanas.h"
#include "admin/shell/interaccion/interaccion_guion.h"
#include "components/avance_proceso.h"

using namespace ledra;

namespace {

// A long operation as the operations write it: one step per item, stops
// when asked, returns the items done.
int Recorrer(AvanceProceso& avance, int items) {
    // iniciar comes before the loop so the display is open before the first cancelado() check. A
    // cancel reported during step n stops the loop before item n+1, so hechos counts only the
    // finished steps. For example, a close after 3 of 10 steps returns 3.
    avance.iniciar("Procesando", items);
    int hechos = 0;
    for (int i = 0; i < items && !avance.cancelado(); ++i) {
        avance.texto("Elemento " + std::to_string(i + 1));
        ++hechos;
        avance.paso();
    }
    // terminar runs whether the loop ran out or was cancelled, so the display is closed both ways.
    avance.terminar();
    return hechos;
}

TEST(AvanceProceso, TheScriptedUserClosingTheWindowStopsTheLoopAndClearsTheFlag) {
    InteraccionGuion g;
    bool continuar = false;
    {
        AvanceInteraccion avance(g, &continuar);
        // The script closes the progress window as the user would once three steps have been
        // reported, so Recorrer returns 3 of 10.
        g.cerrarProgresoTrasPasos(3);
        EXPECT_EQ(Recorrer(avance, 10), 3);
        EXPECT_TRUE(avance.cancelado());
        EXPECT_FALSE(continuar);
        EXPECT_FALSE(g.progresoVisible());
    }
    // A new stage starts uncancelled and sets the flag again.
    AvanceInteraccion avance(g, &continuar);
    avance.iniciar("Otra", 2);
    EXPECT_TRUE(continuar);
    avance.paso();
    EXPECT_EQ(g.progresoPosicion(), 1);
    EXPECT_EQ(g.progresoMaximo(), 2);
    EXPECT_TRUE(g.progresoVisible());
    EXPECT_FALSE(avance.cancelado());
    // The "Progreso" notices hold the title passed to iniciar first and then each texto call, so
    // index 1 is the first item's text.
    const auto textos = g.notificaciones("Progreso");
    ASSERT_FALSE(textos.empty());
    EXPECT_EQ(textos.front().texto, "Procesando");
    EXPECT_EQ(textos[1].texto, "Elemento 1");
}

TEST(AvanceProceso, GoingAwayClosesTheWindowAndTheWaitWindowNeverCancels) {
    InteraccionGuion g;
    {
        // No flag pointer here; leaving the scope must hide the window even though terminar is
        // never called.
        AvanceInteraccion avance(g);
        avance.iniciar("Procesando", 5);
        EXPECT_TRUE(g.progresoVisible());
    }
    EXPECT_FALSE(g.progresoVisible());

    AvanceEsperaInteraccion espera(g);
    // The wait display is started with a maximum of 0, since it shows no count.
    espera.iniciar("Copiando", 0);
    EXPECT_TRUE(g.esperaVisible());
    espera.texto("Tabla DIARIO");
    EXPECT_EQ(g.notificaciones("Espera").back().texto, "Tabla DIARIO");
    espera.terminar();
    EXPECT_FALSE(g.esperaVisible());
    EXPECT_FALSE(espera.cancelado());

    AvanceNulo nulo;
    // AvanceNulo never cancels, so all 4 items are done.
    EXPECT_EQ(Recorrer(nulo, 4), 4);
}

TEST(AvanceProceso, TheProgressWindowCountsStepsAndEscCancels) {
    AvanceVentanaProgreso avance;
    avance.iniciar("Dando Acceso Total a Usuario.", 4);
    ASSERT_NE(avance.Ventana(), nullptr);
    EXPECT_TRUE(avance.Ventana()->isVisible());
    avance.paso();
    // With a maximum of 4, one step fills a quarter of the bar, shown as "25%".
    EXPECT_EQ(avance.Ventana()->Barra()->text(), "25%");
    avance.texto("Empresa 2");
    EXPECT_EQ(avance.Ventana()->LabelMensaje()->text(), "Empresa 2");
    EXPECT_FALSE(avance.cancelado());
    // Esc on the window counts as the user cancelling.
    QTest::keyClick(avance.Ventana(), Qt::Key_Escape);
    EXPECT_TRUE(avance.cancelado());
    avance.terminar();
    // terminar destroys the window, so Ventana() is null afterwards.
    EXPECT_EQ(avance.Ventana(), nullptr);

    // Closed by the program: no cancel.
    AvanceVentanaProgreso otro;
    EXPECT_EQ(Recorrer(otro, 3), 3);
    EXPECT_FALSE(otro.cancelado());
    EXPECT_EQ(otro.Ventana(), nullptr);
}

TEST(AvanceProceso, TheWaitWindowAnimatesWhileShownAndGoesAtTheEnd) {
    // A 10 ms animation interval keeps the wait window's timer quick in the test.
    AvanceVentanaEspera espera(nullptr, std::chrono::milliseconds(10));
    espera.iniciar("Abriendo base de datos ...", 0);
    ASSERT_NE(espera.Ventana(), nullptr);
    EXPECT_TRUE(espera.Ventana()->isVisible());
    EXPECT_TRUE(espera.Ventana()->animando());
    espera.texto("Tabla CUENTAS");
    EXPECT_EQ(espera.Ventana()->LabelTabla()->text(), "Tabla CUENTAS");
    espera.paso();
    EXPECT_FALSE(espera.cancelado());
    espera.terminar();
    EXPECT_EQ(espera.Ventana(), nullptr);
}

}  // namespace
