/*
 * Builds the LogoConta import window on the shared sheet-import base. It adds one Excel file box,
 * the journal type look-up, the progress footer and a close button. The start button runs the
 * import inside the base's Ejecutar, which locks the buttons while it works and reports errors
 * without closing the window.
 */
#include "admin/imports/others/hojas/ventanas/form_importacion_excel_logoconta.h"

#include <QPushButton>

#include "admin/imports/others/hojas/importacion_excel_logoconta.h"

namespace ledra {

namespace {
const char* const kFiltro = "Ficheros Excel (*.xls *.xlsx)";
}

TFormImportacionExcelLogoConta::TFormImportacionExcelLogoConta(Credenciales credenciales,
                                                               std::string rutaBaseDatos,
                                                               Interaccion& ui, QWidget* parent)
    : VentanaImportacionHoja(std::move(credenciales), std::move(rutaBaseDatos), ui, parent) {
    setObjectName("FormImportacionExcelLogoConta");
    setWindowTitle("  Importación LogoConta");
    // The box keeps the object name EditFicheroIVA, and the same Excel filter is used again when
    // an empty box makes the click open the file dialog.
    fichero_ = AgregarFichero("Fichero Facturas", "EditFicheroIVA", kFiltro);
    AgregarDiario(false);
    AgregarPie();
    AgregarCerrar();
    connect(BotonIniciar(), &QPushButton::clicked, this,
            &TFormImportacionExcelLogoConta::suitempsuiButtonIniciarClick);
}

TFormImportacionExcelLogoConta::~TFormImportacionExcelLogoConta() = default;

void TFormImportacionExcelLogoConta::suitempsuiButtonIniciarClick() {
    Ejecutar([this] {
        // The import object is built on the first click and kept for later clicks. By this point
        // Ejecutar has already opened the context, so Contexto() returns the live one.
        if (!importacion_)
            importacion_ = std::make_unique<ImportacionExcelLogoConta>(Contexto());
        importacion_->IdTipoDiario = IdTipoDiario;
        // IdTipoDiario stays 0 until the journal look-up confirms a choice. With none, the import
        // is started with an empty path and no file is asked for.
        if (IdTipoDiario <= 0) {
            importacion_->IniciarProceso({});  // the notice
            return;
        }
        // An empty box opens the file dialog. Cancelling it leaves the path empty, so nothing is
        // started.
        auto libro = ElegirSiVacia(fichero_, kFiltro);
        if (!libro.empty())
            importacion_->IniciarProceso(libro);
    });
}

}  // namespace ledra
