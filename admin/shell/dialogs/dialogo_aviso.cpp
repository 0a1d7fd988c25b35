/*
 * Two fixed set-ups of DialogoDetalles: an information notice with only "Aceptar" and a zero timer
 * interval, and an error notice with "Cancelar", kept above other windows, whose timer interval
 * the caller chooses.
 */
#include "admin/shell/dialogs/dialogo_aviso.h"

namespace ledra {

TFormDialogoAviso::TFormDialogoAviso(QWidget* parent)
    : DialogoDetalles(parent, dialogos::Imagen::Informacion, false, std::chrono::milliseconds(0)) {
    setObjectName("FormDialogoAviso");
    setWindowTitle(QString());
}

TFormDialogoAvisoError::TFormDialogoAvisoError(QWidget* parent, std::chrono::milliseconds intervalo)
    : DialogoDetalles(parent, dialogos::Imagen::Error, true, intervalo) {
    setObjectName("FormDialogoAvisoError");
    setWindowTitle(QStringLiteral("Error"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

}  // namespace ledra
