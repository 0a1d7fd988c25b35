/*
 * Tests the Qt dialog forms on their own: their size, texts, visible buttons and icons, and the
 * result exec() returns for clicks, Esc, timers and closing the window. test::alAbrirse is used to
 * act on a dialog of the given type once it opens inside a modal exec(). The timed dialogs take a
 * short interval in their constructor so unattended runs end quickly. The progress form takes a
 * callback, and the tests check it runs when the user closes the form but not when the program
 * does.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTextEdit>
#include <QTreeView>

#include "admin/shell/dialogs/aviso_cuenta.h"
#include "admin/shell/dialogs/aviso_usuario.h"
#include "admin/shell/dialogs/ayuda_rapida.h"
#include "admin/shell/dialogs/confirmar_proceso.h"
#include "admin/shell/dialogs/dialogo_aviso.h"
#include "admin/shell/dialogs/espera.h"
#include "admin/shell/dialogs/mensage_aviso.h"
#include "admin/shell/dialogs/progreso.h"
#include "admin/shell/dialogs/seleccionar_directorio.h"
#include "modal.h"
#include "test_env.h"

using namespace ledra;
using namespace std::chrono_literals;

namespace {

TEST(DialogoDetalles, OpensExpandedAndTogglesWithFocusBackOnAceptar) {
    TFormDialogoAviso d;
    d.setMensajeCorto("No existe la empresa");
    d.setMensajeLargo("");
    d.show();
    EXPECT_TRUE(d.expandido());
    // Expanded the dialog is 460 pixels high and shows the long text; collapsed it is 150.
    EXPECT_EQ(d.height(), 460);
    EXPECT_EQ(d.BotonDetalles()->text(), "<< D&etalles");
    EXPECT_TRUE(d.RichEditMensajeLargo()->isVisible());
    // An empty long text still leaves the line break in front of it.
    EXPECT_EQ(d.RichEditMensajeLargo()->toPlainText(), "\n");
    EXPECT_EQ(d.LabelMensajeCorto()->text(), "No existe la empresa");

    // Collapsing hides the long text, turns the label's arrows around and gives focus back to
    // Aceptar.
    QTest::mouseClick(d.BotonDetalles(), Qt::LeftButton);
    EXPECT_FALSE(d.expandido());
    EXPECT_EQ(d.height(), 150);
    EXPECT_EQ(d.BotonDetalles()->text(), ">> D&etalles");
    EXPECT_FALSE(d.RichEditMensajeLargo()->isVisible());
    EXPECT_EQ(d.focusWidget(), d.BotonAceptar());

    QTest::mouseClick(d.BotonDetalles(), Qt::LeftButton);
    EXPECT_EQ(d.height(), 460);
    EXPECT_EQ(d.focusWidget(), d.BotonAceptar());

    // Opening again starts expanded whatever state it was left in.
    QTest::mouseClick(d.BotonDetalles(), Qt::LeftButton);
    d.hide();
    d.show();
    EXPECT_TRUE(d.expandido());
    EXPECT_EQ(d.height(), 460);
}

TEST(DialogoDetalles, LongTextIsShownAsPlainText) {
    TFormDialogoAviso d;
    d.setMensajeLargo("<b>no</b> & nada");
    d.show();
    // Markup and & stay literal after the leading line break.
    EXPECT_EQ(d.RichEditMensajeLargo()->toPlainText(), "\n<b>no</b> & nada");
}

TEST(DialogoDetalles, AvisoHasNoCancelAndErrorHasCancelOnTop) {
    TFormDialogoAviso aviso;
    // The plain notice has no Cancelar, no title and is not kept on top. The error variant has all
    // three and a 10 s default interval.
    EXPECT_EQ(aviso.BotonCancelar(), nullptr);
    EXPECT_TRUE(aviso.windowTitle().isEmpty());
    EXPECT_FALSE(aviso.windowFlags() & Qt::WindowStaysOnTopHint);

    TFormDialogoAvisoError error;
    ASSERT_NE(error.BotonCancelar(), nullptr);
    EXPECT_EQ(error.windowTitle(), "Error");
    EXPECT_TRUE(error.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(error.intervalo(), 10s);
}

TEST(DialogoDetalles, ErrorTimerAnswersAceptarAndUntimedWaits) {
    {
        // 30 ms instead of the 10 s default, so the timed exec ends with Accepted almost at once.
        TFormDialogoAvisoError d(nullptr, 30ms);
        d.setTemporizador(true);
        EXPECT_EQ(d.exec(), QDialog::Accepted);
    }
    {
        // Without the timer only the user closes it: Esc is "Cancelar".
        TFormDialogoAvisoError d(nullptr, 30ms);
        d.setTemporizador(false);
        // 300 ms is well past the 30 ms interval, so the dialog still being open then shows the
        // timer is off.
        QTimer::singleShot(300, &d, [&d] { QTest::keyClick(&d, Qt::Key_Escape); });
        EXPECT_EQ(d.exec(), QDialog::Rejected);
    }
    {
        // The timer's slot closes the dialog as the timer would.
        TFormDialogoAvisoError d;
        d.setTemporizador(true);
        // At the default interval, calling the slot directly ends exec without waiting 10 s.
        QTimer::singleShot(0, &d, [&d] { d.Temporizador1Timer(); });
        EXPECT_EQ(d.exec(), QDialog::Accepted);
    }
}

TEST(ConfirmarProceso, AlignsTextByPositionAndAnswers) {
    struct Caso {
        int posicion;
        Qt::Alignment horizontal;
    };
    // Position 1 centres the text; 0 and the out-of-range 5 align it left.
    for (Caso c : {Caso{0, Qt::AlignLeft}, Caso{1, Qt::AlignHCenter}, Caso{5, Qt::AlignLeft}}) {
        TFormConfirmarProceso d;
        // Setting 1 and then 0 first checks that each call replaces the alignment left by the one
        // before.
        d.setPosicionTexto(1);
        d.setPosicionTexto(0);
        d.setPosicionTexto(c.posicion);
        EXPECT_EQ(d.LabelMensaje()->alignment() & Qt::AlignHorizontal_Mask, c.horizontal)
            << c.posicion;
    }
    TFormConfirmarProceso d;
    d.LabelMensaje()->setText("¿Borrar la empresa?");
    // Return accepts and Esc rejects, and the same dialog can run exec twice.
    test::alAbrirse<TFormConfirmarProceso>([](auto& w) { QTest::keyClick(&w, Qt::Key_Return); });
    EXPECT_EQ(d.exec(), QDialog::Accepted);
    test::alAbrirse<TFormConfirmarProceso>([](auto& w) { QTest::keyClick(&w, Qt::Key_Escape); });
    EXPECT_EQ(d.exec(), QDialog::Rejected);
}

TEST(MensageAviso, ButtonsAndPictureFollowTheNumbers) {
    struct Caso {
        int numero;
        int visibles;
    };
    // Numbers outside 1 to 4, such as 0 and 7, show two buttons; 1, 3 and 4 show that many.
    for (Caso c : {Caso{1, 1}, Caso{2, 2}, Caso{0, 2}, Caso{7, 2}, Caso{3, 3}, Caso{4, 4}}) {
        TFormMensageAviso d;
        d.NumeroBotones = c.numero;
        d.show();
        for (int i = 1; i <= 4; ++i) {
            EXPECT_EQ(d.Boton(i)->isVisible(), i <= c.visibles)
                << "NumeroBotones " << c.numero << " boton " << i;
        }
    }
    // Only 1 to 4 show the picture, as the Iconos page named Icono followed by the number.
    for (int imagen : {0, 1, 2, 3, 4, 5, -1}) {
        TFormMensageAviso d;
        d.Imagen = imagen;
        d.show();
        const bool visible = imagen >= 1 && imagen <= 4;
        EXPECT_EQ(d.Iconos()->isVisible(), visible) << imagen;
        if (visible) {
            EXPECT_EQ(d.Iconos()->currentWidget()->objectName(),
                      QStringLiteral("Icono%1").arg(imagen));
        }
    }
}

TEST(MensageAviso, ResultIsTheButtonOrOneWhenLeftAlone) {
    // At 40 ms the timer would end the dialog if the click did not. Resultado holds the 1-based
    // number of the clicked button, here 3.
    TFormMensageAviso d(nullptr, 40ms);
    d.Titulo = "Copiar cuentas";
    d.Texto = "La cuenta ya existe";
    d.NumeroBotones = 4;
    d.Boton(3)->setText("Si a Todo");
    test::alAbrirse<TFormMensageAviso>([](auto& w) { w.Boton(3)->click(); });
    d.exec();
    EXPECT_EQ(d.Resultado, 3);
    EXPECT_EQ(d.windowTitle(), "Copiar cuentas");
    EXPECT_EQ(d.Memo()->toPlainText(), "La cuenta ya existe");

    TFormMensageAviso solo(nullptr, 40ms);
    solo.NumeroBotones = 4;
    solo.exec();
    // Left alone, the timer ends it with 1.
    EXPECT_EQ(solo.Resultado, 1);

    // 10 s is long enough for close() to come first; closing the window gives 0, while the default
    // interval is 20 s.
    TFormMensageAviso cerrado(nullptr, 10s);
    test::alAbrirse<TFormMensageAviso>([](auto& w) { w.close(); });
    cerrado.exec();
    EXPECT_EQ(cerrado.Resultado, 0);
    EXPECT_EQ(TFormMensageAviso::kIntervalo, 20s);
}

TEST(AvisoUsuario, ButtonsSetTheProduct) {
    struct Caso {
        const char* boton;
        int resultado;
        bool usuarioL7;
    };
    // Nexa7 and Ledra7 both accept, only Ledra7 sets UsuarioL7, and Cancelar rejects.
    for (Caso c : {Caso{"BotonNexa7", QDialog::Accepted, false},
                   Caso{"BotonLedra7", QDialog::Accepted, true},
                   Caso{"BotonCancelar", QDialog::Rejected, false}}) {
        TFormAvisoUsuario d;
        EXPECT_EQ(d.windowTitle(), "  Aviso Usuario ");
        const QString boton = c.boton;
        test::alAbrirse<TFormAvisoUsuario>(
            [boton](auto& w) { w.template findChild<QPushButton*>(boton)->click(); });
        EXPECT_EQ(d.exec(), c.resultado) << c.boton;
        EXPECT_EQ(d.UsuarioL7, c.usuarioL7) << c.boton;
    }
    TFormAvisoUsuario d;
    // As the default button, Nexa7 is the one Return presses.
    EXPECT_TRUE(d.BotonNexa7()->isDefault());
}

TEST(AvisoCuenta, TakesDigitsAndBackspaceOnly) {
    TFormAvisoCuenta d;
    d.setCuentaAnterior("4300001");
    d.show();
    // From "43a-0.0 1,x5" only the digits are kept, giving "430015".
    QTest::keyClicks(d.EditCuentaNueva(), "43a-0.0 1,x5");
    EXPECT_EQ(d.CuentaNueva(), "430015");
    QTest::keyClick(d.EditCuentaNueva(), Qt::Key_Backspace);
    EXPECT_EQ(d.CuentaNueva(), "43001");
    QTest::keyClick(d.EditCuentaNueva(), Qt::Key_Minus);
    QTest::keyClick(d.EditCuentaNueva(), Qt::Key_Space);
    EXPECT_EQ(d.CuentaNueva(), "43001");
    // Pasted text cannot bring letters in either.
    d.EditCuentaNueva()->clear();
    // insert skips the keystrokes, yet "12ab" is refused whole and the field stays empty.
    d.EditCuentaNueva()->insert("12ab");
    EXPECT_EQ(d.CuentaNueva(), "");
    EXPECT_EQ(d.LabelCuentaAnterior()->text(), "4300001");
    EXPECT_EQ(d.windowTitle(), "  Aviso:   Cuenta no Modificada");
}

TEST(Espera, AnimatesOnlyWhenAskedAndStopsWhenHidden) {
    TFormEspera d(nullptr, 10ms);
    EXPECT_EQ(d.size(), QSize(600, 62));
    d.LabelTabla()->setText("Cuentas");
    d.show();
    EXPECT_FALSE(d.animando());
    d.Animar(true);
    EXPECT_TRUE(d.animando());
    // At 10 ms a tick, the bar should reach segment 3 well within 2 s; QTRY keeps the event loop
    // running while it polls.
    QTRY_VERIFY_WITH_TIMEOUT(d.Barra()->posicion() >= 3, 2000);
    d.hide();
    EXPECT_FALSE(d.animando());
    EXPECT_EQ(TFormEspera::kIntervalo, 200ms);
    // Esc does not take the window away from the process.
    d.show();
    // Esc does not close the window, but close() does.
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_TRUE(d.isVisible());
    d.close();
    EXPECT_FALSE(d.isVisible());
}

TEST(Espera, BarFillsTwentyEightSegmentsThenStartsAgain) {
    BarraAnimada barra;
    // Positions run 1 to 28; the 29th advance wraps to 1, not 0.
    for (int i = 0; i < BarraAnimada::kSegmentos; ++i)
        barra.avanzar();
    EXPECT_EQ(barra.posicion(), 28);
    barra.avanzar();
    EXPECT_EQ(barra.posicion(), 1);
}

TEST(Progreso, ClosingByTheUserClearsTheFlagAndTheProgramDoesNot) {
    bool continuar = true;
    {
        // The callback stands for the user closing the form; it must clear continuar only then.
        TFormProgreso p(nullptr, [&continuar] { continuar = false; });
        p.setMaximo(4);
        p.show();
        EXPECT_EQ(p.Barra()->value(), 0);
        p.Paso();
        EXPECT_EQ(p.Barra()->text(), "25%");
        // Cerrar is the program closing the form, so the callback does not run.
        p.Cerrar();
        EXPECT_TRUE(continuar);
    }
    {
        TFormProgreso p(nullptr, [&continuar] { continuar = false; });
        p.setMaximo(10);
        p.show();
        // Esc closes the form as the user, so the callback runs.
        QTest::keyClick(&p, Qt::Key_Escape);
        EXPECT_FALSE(p.isVisible());
        EXPECT_FALSE(continuar);
    }
    continuar = true;
    {
        TFormProgreso p(nullptr, [&continuar] { continuar = false; });
        p.show();
        // A plain close() also counts as the user's, even with no maximum set.
        p.close();
        EXPECT_FALSE(continuar);
    }
}

TEST(AyudaRapida, LinesStayAsTypedAndCerrarCloses) {
    TFormAyudaRapida d;
    EXPECT_EQ(d.size(), QSize(496, 566));
    d.setTitulo("Ayuda Importación CONTAPLUS");
    d.AnadirLinea("Primera <b>línea</b>");
    d.AnadirLinea("");
    d.AnadirLinea("Tercera");
    // Lines are joined with line breaks, the empty one stays as a blank line, and the markup is
    // kept as typed.
    EXPECT_EQ(d.TextoAyuda()->toPlainText(), "Primera <b>línea</b>\n\nTercera");
    test::alAbrirse<TFormAyudaRapida>([](auto& w) { QTest::keyClick(&w, Qt::Key_Escape); });
    d.exec();
    EXPECT_FALSE(d.isVisible());
}

TEST(SeleccionarDirectorio, ShowsTheClickedFolderAndBothButtonsAccept) {
    test::TempDir dir;
    const QString carpeta = QString::fromStdString(dir.path().string());
    // Both buttons accept, and the box shows the folder the dialog was opened with.
    for (const char* boton : {"BotonAceptar", "BotonSalir"}) {
        TFormSeleccionarDirectorio d(nullptr, carpeta);
        EXPECT_EQ(d.DireccionSeleccionada(), carpeta);
        EXPECT_EQ(d.EditDirectorio()->text(), carpeta);
        const QString b = boton;
        test::alAbrirse<TFormSeleccionarDirectorio>(
            [b](auto& w) { w.template findChild<QPushButton*>(b)->click(); });
        EXPECT_EQ(d.exec(), QDialog::Accepted) << boton;
    }
    TFormSeleccionarDirectorio d(nullptr, carpeta);
    test::alAbrirse<TFormSeleccionarDirectorio>(
        [](auto& w) { QTest::keyClick(&w, Qt::Key_Escape); });
    // Esc accepts here too; only closing the window rejects.
    EXPECT_EQ(d.exec(), QDialog::Accepted);
    test::alAbrirse<TFormSeleccionarDirectorio>([](auto& w) { w.close(); });
    EXPECT_EQ(d.exec(), QDialog::Rejected);
}

}  // namespace
