/*
 * Exports a dataset's rows as an .xlsx workbook. Inicializar asks for a file in a save dialog and
 * passes it to Exportar. Exportar turns the dataset into a table and writes it with a progress
 * window, then tells the user when the export was cancelled or failed.
 */
#include "admin/listings/form_exportacion_excell.h"

#include <QFileDialog>

#include "admin/listings/exportacion_xlsx.h"
#include "components/avance_proceso.h"
#include "components/interaccion.h"

namespace ledra {

void TFormExportacionExcell::Inicializar(data::DataSet& DSource) {
    QFileDialog dlg(parent_, "Exportación a Excel", QString(), "Ficheros Excel (*.xlsx)");
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix("xlsx");
    // When the dialog is cancelled or returns no file, nothing is written and no message is shown.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    Exportar(DSource, dlg.selectedFiles().first().toStdString());
}

bool TFormExportacionExcell::Exportar(data::DataSet& DSource, const std::string& fichero) {
    try {
        TablaExportacion tabla = TablaDeDataSet(DSource);
        AvanceInteraccion avance(ui_);
        bool hecho = ExportarXlsx(fichero, tabla, avance);
        // The progress window is closed before any message, including the cancellation message
        // below.
        avance.terminar();
        if (!hecho)
            ui_.mensaje("Exportación a Excel cancelada: no se ha escrito el fichero " + fichero);
        return hecho;
    } catch (const std::exception& e) {
        ui_.AvisoError("Error en la exportación a Excel", e.what());
        return false;
    }
}

}  // namespace ledra
