#pragma once

#include "admin/shell/dialogs/dialogo_detalles.h"

namespace ledra {

// The notice of Aviso: no caption, "Aceptar" only, no timer.
class TFormDialogoAviso : public DialogoDetalles {
    Q_OBJECT

  public:
    explicit TFormDialogoAviso(QWidget* parent = nullptr);
};

// The error notice of AvisoError: caption "Error" until the caller sets
// another, "Aceptar" and "Cancelar" (Esc), on top of other windows, and a
// timer that answers "Aceptar" after intervalo when switched on.
class TFormDialogoAvisoError : public DialogoDetalles {
    Q_OBJECT

  public:
    static constexpr std::chrono::milliseconds kIntervalo{10000};

    explicit TFormDialogoAvisoError(QWidget* parent = nullptr,
                                    std::chrono::milliseconds intervalo = kIntervalo);
};

}  // namespace ledra
