/*
 * Tests InteraccionQt, the Interaccion that shows the real forms. Each call opens the matching
 * dialog with the caller's texts and turns its result into the return value. TiemposDialogos gives
 * short intervals so unattended timed notices close on their own. test::alAbrirse reaches each
 * modal dialog during the call to read its widgets and press its buttons. The wait and progress
 * forms are found among the visible top-level widgets, and closing the progress form by hand must
 * run the caller's callback.
 */
#include "admin/shell/interaccion/interaccion_qt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "admin/shell/dialogs/aviso_cuenta.h"
#include "admin/shell/dialogs/confirmar_proceso.h"
#include "admin/shell/dialogs/dialogo_aviso.h"
#include "admin/shell/dialogs/espera.h"
#include "admin/shell/dialogs/mensage_aviso.h"
#include "admin/shell/dialogs/progreso.h"
#include "modal.h"

using namespace ledra;
using namespace std::chrono_literals;

namespace {

TiemposDialogos rapidos() {
    return {30ms, 30ms, 10ms};
}

TEST(InteraccionQt, TimedNoticesAnswerByThemselves) {
    InteraccionQt ui(nullptr, rapidos());
    // Left alone, the timed error accepts itself and gives true, and a four-button MensajeAviso
    // gives 1.
    EXPECT_TRUE(ui.AvisoError("No se pudo copiar", "detalle"));
    MensajeAvisoDatos datos;
    datos.NumeroBotones = 4;
    EXPECT_EQ(ui.MensajeAviso(datos), 1);
}

TEST(InteraccionQt, UntimedErrorWaitsForTheUser) {
    InteraccionQt ui(nullptr, rapidos());
    QString titulo;
    bool conCancelar = false;
    // The title is the first argument; Cancelar is shown for this detail, and clicking it makes
    // AvisoError return false.
    test::alAbrirse<TFormDialogoAvisoError>([&](auto& d) {
        titulo = d.windowTitle();
        conCancelar = d.BotonCancelar()->isVisibleTo(&d);
        // The delay lets exec's event loop start before the click.
        QTimer::singleShot(150, &d, [&d] { d.BotonCancelar()->click(); });
    });
    EXPECT_FALSE(ui.AvisoError("Copias", "Sin espacio", "¿Desea seguir?", false));
    EXPECT_EQ(titulo, "Copias");
    EXPECT_TRUE(conCancelar);
    // An error that asks nothing has nothing to cancel.
    test::alAbrirse<TFormDialogoAvisoError>([&](auto& d) {
        conCancelar = d.BotonCancelar()->isVisibleTo(&d);
        QTimer::singleShot(50, &d, [&d] { d.accept(); });
    });
    EXPECT_TRUE(ui.AvisoError("Copias", "Sin espacio", "detalle", false));
    EXPECT_FALSE(conCancelar);
}

TEST(InteraccionQt, DialogsCarryTheCallersTexts) {
    InteraccionQt ui;
    QString texto;
    test::alAbrirse<TFormConfirmarProceso>([&texto](auto& d) {
        texto = d.LabelMensaje()->text();
        d.BotonAceptar()->click();
    });
    EXPECT_TRUE(ui.ConfirmarProceso("Borrar", "¿Borrar el ejercicio 2023?", 1));
    EXPECT_EQ(texto, "¿Borrar el ejercicio 2023?");

    test::alAbrirse<TFormAvisoCuenta>([](auto& d) {
        // The letter is dropped, so the account returned is "430001".
        QTest::keyClicks(d.EditCuentaNueva(), "4300x01");
        d.BotonAceptar()->click();
    });
    EXPECT_EQ(ui.AvisoCuenta("430001"), "430001");

    // Cancelar gives no account.
    test::alAbrirse<TFormAvisoCuenta>([](auto& d) { d.BotonCancelar()->click(); });
    EXPECT_EQ(ui.AvisoCuenta("430001"), std::nullopt);

    // PedirTexto uses a standard QInputDialog and returns the accepted text.
    test::alAbrirse<QInputDialog>([](auto& d) {
        d.setTextValue("%Castellana%");
        d.accept();
    });
    EXPECT_EQ(ui.PedirTexto("Scan por NOMBRE", "Cadena a Buscar", ""), "%Castellana%");
}

TEST(InteraccionQt, WaitAndProgressWindowsFollowTheCalls) {
    InteraccionQt ui(nullptr, rapidos());
    ui.EsperaMostrar("Abriendo CUENTAS");
    // The wait form is found by object name among the visible top-level widgets.
    auto* espera = qobject_cast<TFormEspera*>([] {
        for (auto* w : QApplication::topLevelWidgets())
            if (w->objectName() == "FormEspera" && w->isVisible())
                return w;
        return static_cast<QWidget*>(nullptr);
    }());
    ASSERT_NE(espera, nullptr);
    EXPECT_TRUE(espera->animando());
    EXPECT_EQ(espera->LabelTabla()->text(), "Abriendo CUENTAS");
    ui.EsperaOcultar();

    bool continuar = true;
    ui.ProgresoIniciar("Importando", 3, [&continuar] { continuar = false; });
    ui.ProgresoPaso();
    TFormProgreso* progreso = nullptr;
    for (auto* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<TFormProgreso*>(w); p && p->isVisible())
            progreso = p;
    ASSERT_NE(progreso, nullptr);
    // One step of a maximum of 3 leaves the bar at 1.
    EXPECT_EQ(progreso->Barra()->value(), 1);
    progreso->close();  // the user closes it
    EXPECT_FALSE(continuar);
    ui.ProgresoCerrar();
}

}  // namespace
