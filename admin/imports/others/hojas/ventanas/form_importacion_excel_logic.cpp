/*
 * Builds the "Importación desde Formato Excel Logic" window, with one field for the journal
 * workbook and one for the invoice workbook, and runs ImportacionExcelLogic from its start button
 * through Ejecutar.
 */
#include "admin/imports/others/hojas/ventanas/form_importacion_excel_logic.h"

#include <QPushButton>

#include "admin/imports/others/hojas/importacion_excel_logic.h"

namespace ledra {

namespace {
const char* const kFiltro = "Ficheros Excel (*.xls *.xlsx)";
}

TFormImportacionExcelLogic::TFormImportacionExcelLogic(Credenciales credenciales,
                                                       std::string rutaBaseDatos, Interaccion& ui,
                                                       QWidget* parent)
    : VentanaImportacionHoja(std::move(credenciales), std::move(rutaBaseDatos), ui, parent) {
    setObjectName("FormImportacionExcelLogic");
    setWindowTitle("Importación desde Formato Excel Logic");
    diario_ = AgregarFichero("Fichero Diario", "EditFicheroExcel", kFiltro);
    facturas_ = AgregarFichero("Fichero Facturas", "EditFicheroIVA", kFiltro);
    AgregarDiario(false);
    AgregarAsientos();
    AgregarPie();
    AgregarCerrar();
    connect(BotonIniciar(), &QPushButton::clicked, this,
            &TFormImportacionExcelLogic::suitempsuiButtonIniciarClick);
}

TFormImportacionExcelLogic::~TFormImportacionExcelLogic() = default;

void TFormImportacionExcelLogic::suitempsuiButtonIniciarClick() {
    Ejecutar([this] {
        // The import object is created on the first click and kept for later runs.
        if (!importacion_)
            importacion_ = std::make_unique<ImportacionExcelLogic>(Contexto());
        importacion_->IdTipoDiario = IdTipoDiario;
        importacion_->Asientos = LeerAsientos();
        // Without a journal type, the import is called with two empty paths so that it shows its
        // own notice.
        if (IdTipoDiario <= 0) {
            importacion_->IniciarProceso({}, {});  // the notice
            return;
        }
        auto diario = ElegirSiVacia(diario_, kFiltro);
        // Unlike the Excel window, an empty path does not end the click here; both paths are
        // passed on as they are, even when empty.
        auto facturas = ElegirSiVacia(facturas_, kFiltro);
        importacion_->IniciarProceso(diario, facturas);
    });
}

}  // namespace ledra
