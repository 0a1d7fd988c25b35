/*
 * Connects AvanceProceso to an Interaccion's windows: AvanceInteraccion drives the progress window
 * and turns its cancel callback into cancelado(), while AvanceEsperaInteraccion shows and hides
 * the wait window. Both destructors call terminar, so a window they opened is closed even when the
 * operation leaves early.
 */
#include "components/avance_proceso.h"

#include "components/interaccion.h"

namespace ledra {

AvanceInteraccion::AvanceInteraccion(Interaccion& ui, bool* continuar)
    : ui_(ui), continuar_(continuar) {}

AvanceInteraccion::~AvanceInteraccion() {
    terminar();
}

void AvanceInteraccion::iniciar(const std::string& texto, int total) {
    // A new stage clears an earlier cancel. The callback below captures this, which is why
    // terminar closes the window whenever one was opened.
    cancelado_ = false;
    if (continuar_)
        *continuar_ = true;
    abierto_ = true;
    ui_.ProgresoIniciar(texto, total, [this] {
        cancelado_ = true;
        if (continuar_)
            *continuar_ = false;
    });
}

void AvanceInteraccion::paso() {
    // After a cancel, steps no longer reach the window, and neither do texts.
    if (abierto_ && !cancelado_)
        ui_.ProgresoPaso();
}

void AvanceInteraccion::texto(const std::string& texto) {
    if (abierto_ && !cancelado_)
        ui_.ProgresoTexto(texto);
}

void AvanceInteraccion::terminar() {
    // Closed by the program, also after the user closed it: the window
    // forgets the cancel callback, which refers to this object.
    if (abierto_)
        ui_.ProgresoCerrar();
    abierto_ = false;
}

AvanceEsperaInteraccion::~AvanceEsperaInteraccion() {
    terminar();
}

void AvanceEsperaInteraccion::iniciar(const std::string& texto, int) {
    visible_ = true;
    ui_.EsperaMostrar(texto);
}

void AvanceEsperaInteraccion::texto(const std::string& texto) {
    if (visible_)
        ui_.EsperaTexto(texto);
}

void AvanceEsperaInteraccion::terminar() {
    if (visible_)
        ui_.EsperaOcultar();
    visible_ = false;
}

}  // namespace ledra
