#include "components/kv_ib_stored_proc.h"

#include "components/interaccion.h"

namespace ledra {

void TkvIBStoredProc::Preparar() {
    if (transaction().active())
        transaction().commitRetaining();
    prepare();
}

void TkvIBStoredProc::Ejecutar() {
    if (interaccion_)
        interaccion_->cursorEspera(true);
    struct Fin {
        TkvIBStoredProc& p;
        ~Fin() {
            // The outputs stay readable: they were copied when the call returned.
            p.unprepare();
            if (p.interaccion_)
                p.interaccion_->cursorEspera(false);
        }
    } fin{*this};
    execProc();
    if (transaction().active())
        transaction().commitRetaining();
}

}  // namespace ledra
