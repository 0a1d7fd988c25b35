/*
 * Tests InteraccionGuion, the scripted Interaccion used in place of real dialogs. Answers queued
 * with responder are taken in order by the questions that follow. Every call is recorded as a
 * notice of its kind, and with an empty queue each question returns its dialog's own default.
 * Strict mode turns a missing or mistyped answer into std::logic_error. The progress and wait
 * windows are kept as state the tests query, and setEco writes one line per notice. The last test
 * covers how the Interaccion base falls back on its two basic calls.
 */
#include "admin/shell/interaccion/interaccion_guion.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

using namespace ledra;

namespace {

TEST(InteraccionGuion, AnswersInOrderAndRecordsEveryNotice) {
    InteraccionGuion g;
    // responder returns the script so calls chain; each answer has the type the question it serves
    // returns.
    g.responder(false)
        .responder(3)
        .responder(RespuestaAvisoUsuario::Ledra7)
        .responder(std::string("4300"));
    EXPECT_FALSE(g.ConfirmarProceso("Borrar", "¿Borrar la empresa?", 1));
    EXPECT_EQ(g.MensajeAviso({"Copiar", "Ya existe", 4, 1, {"Si", "No", "Si a Todo", "No a Todo"}}),
              3);
    EXPECT_EQ(g.AvisoUsuario("Existe en Nexa7"), RespuestaAvisoUsuario::Ledra7);
    EXPECT_EQ(g.AvisoCuenta("43000001"), "4300");
    g.Aviso("Atención", "No se consiguió conectar a la Base de Datos");
    g.AvisoError("Fallo", "detalle");

    // Six calls give six notices: questions are recorded as well as plain notices.
    ASSERT_EQ(g.notificaciones().size(), 6u);
    const auto errores = g.notificaciones("AvisoError");
    ASSERT_EQ(errores.size(), 1u);
    // With two arguments, AvisoError takes "Error" as its title and the two arguments as text and
    // detail.
    EXPECT_EQ(errores[0].titulo, "Error");
    EXPECT_EQ(errores[0].texto, "Fallo");
    EXPECT_EQ(errores[0].detalle, "detalle");
    EXPECT_EQ(g.notificaciones("Aviso")[0].detalle, "No se consiguió conectar a la Base de Datos");
    EXPECT_EQ(g.notificaciones("ConfirmarProceso")[0].titulo, "Borrar");
}

TEST(InteraccionGuion, EmptyQueueTakesTheDialogsOwnAnswer) {
    InteraccionGuion g;
    // The defaults: errors and confirmations answer true, MensajeAviso 1, AvisoUsuario Nexa7, no
    // account, no text and an empty folder.
    EXPECT_TRUE(g.AvisoError("x", "y"));
    EXPECT_TRUE(g.AvisoError("Titulo", "x", "y", false));
    EXPECT_TRUE(g.ConfirmarProceso("t", "m", 0));
    EXPECT_TRUE(g.preguntarSiNo("¿Desea Continuar?"));
    EXPECT_EQ(g.MensajeAviso({}), 1);
    EXPECT_EQ(g.AvisoUsuario("m"), RespuestaAvisoUsuario::Nexa7);
    EXPECT_EQ(g.AvisoCuenta("1"), std::nullopt);
    EXPECT_EQ(g.PedirTexto("Scan por NOMBRE", "Cadena a Buscar", ""), std::nullopt);
    EXPECT_EQ(g.SeleccionarDirectorio(), "");
}

TEST(InteraccionGuion, StrictScriptAndWrongKindsThrow) {
    InteraccionGuion g;
    g.setEstricto(true);
    // Strict mode makes even Aviso take an answer from the script, so an empty queue throws.
    EXPECT_THROW(g.Aviso("a", "b"), std::logic_error);
    g.responder(2);
    // An int where a yes or no is due throws, as does an account answer holding a letter.
    EXPECT_THROW(g.preguntarSiNo("¿Desea Continuar?"), std::logic_error);
    g.responder(std::string("43a"));
    EXPECT_THROW(g.AvisoCuenta("43"), std::logic_error);
    // Cancelar{} makes PedirTexto return nothing. A queue left empty shows the answers of the
    // calls that threw were used up as well.
    g.responder(Cancelar{});
    EXPECT_EQ(g.PedirTexto("t", "e", "v"), std::nullopt);
    EXPECT_EQ(g.respuestasPendientes(), 0u);
}

TEST(InteraccionGuion, UserClosingTheProgressRunsTheCallbackOnce) {
    InteraccionGuion g;
    bool continuar = true;
    // After 2 steps the script closes the window as the user would, which runs the callback once
    // and stops the loop at 2 of 5.
    g.cerrarProgresoTrasPasos(2);
    g.ProgresoIniciar("Importando cuentas", 5, [&continuar] { continuar = false; });
    EXPECT_TRUE(g.progresoVisible());
    int hechos = 0;
    for (int i = 0; i < 5 && continuar; ++i) {
        ++hechos;
        g.ProgresoPaso();
    }
    EXPECT_EQ(hechos, 2);
    EXPECT_FALSE(g.progresoVisible());

    // Closed by the program: the flag stays.
    continuar = true;
    g.ProgresoIniciar("Otra", 2, [&continuar] { continuar = false; });
    g.ProgresoPaso();
    // ProgresoCerrar hides the window without the callback and keeps the position at 1.
    g.ProgresoCerrar();
    EXPECT_TRUE(continuar);
    EXPECT_EQ(g.progresoPosicion(), 1);
}

TEST(InteraccionGuion, EchoWritesOneLinePerNotice) {
    std::ostringstream log;
    InteraccionGuion g;
    g.setEco(&log);
    g.AvisoError("Sin carpeta", "No existe /srv/act");
    g.EsperaMostrar("Cuentas");
    EXPECT_TRUE(g.esperaVisible());
    g.EsperaOcultar();
    // Each line names the kind, adds the title in brackets and the detail after a bar when there
    // are any; the wait notice has only its text.
    EXPECT_EQ(log.str(), "AvisoError [Error]: Sin carpeta | No existe /srv/act\nEspera: Cuentas\n");
}

// An implementation that gives only the two basic calls still sees every
// notice as a message, and confirmations as questions.
TEST(Interaccion, MinimalImplementationFallsBackOnTheBasicCalls) {
    // Overrides only preguntarSiNo and mensaje; every other call goes through the base.
    struct Minima : Interaccion {
        std::vector<std::string> mensajes, preguntas;
        bool preguntarSiNo(const std::string& t) override {
            preguntas.push_back(t);
            return false;
        }
        void mensaje(const std::string& t) override { mensajes.push_back(t); }
    } m;
    // Aviso joins the short and long texts with a line break and returns true. AvisoError with an
    // empty detail becomes "Error: " plus its text. ConfirmarProceso asks "title: message" and
    // returns that answer.
    EXPECT_TRUE(m.Aviso("corto", "largo"));
    EXPECT_TRUE(m.AvisoError("fallo", ""));
    EXPECT_FALSE(m.ConfirmarProceso("Salir", "¿Seguro?", 0));
    ASSERT_EQ(m.mensajes.size(), 2u);
    EXPECT_EQ(m.mensajes[0], "corto\nlargo");
    EXPECT_EQ(m.mensajes[1], "Error: fallo");
    ASSERT_EQ(m.preguntas.size(), 1u);
    EXPECT_EQ(m.preguntas[0], "Salir: ¿Seguro?");
}

}  // namespace
