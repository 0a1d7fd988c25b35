/*
 * Builds the Excel subaccount import window: one file box, the footer, a help-document button and
 * a close button, with no journal look-up. A click asks for a workbook when the box is empty, then
 * runs a fresh ImportacionSubCuentasExcel on it inside Ejecutar.
 */
#include "admin/imports/others/hojas/ventanas/form_importacion_subcuentas_excel.h"

#include <QPushButton>

#include "admin/imports/others/hojas/importacion_subcuentas_excel.h"

namespace ledra {

namespace {
const char* const kFiltro = "Ficheros Excel (*.xls *.xlsx)";
}

TFormImportacionSubCuentasExcel::TFormImportacionSubCuentasExcel(Credenciales credenciales,
                                                                 std::string rutaBaseDatos,
                                                                 Interaccion& ui, QWidget* parent)
    : VentanaImportacionHoja(std::move(credenciales), std::move(rutaBaseDatos), ui, parent) {
    setObjectName("FormImportacionSubCuentasExcel");
    setWindowTitle("Importación SubCuentas Formato Excel");
    fichero_ = AgregarFichero("Fichero Excel", "EditFicheroExcel", kFiltro);
    AgregarPie();
    // The help workbook is looked for under CarpetaPrograma only when the button is clicked. If
    // the file is not there, a notice is shown.
    AgregarAyuda("Notas_Datos_Traspaso_Cuentas_Excel_LEDRA7_SQL.xls");
    AgregarCerrar();
    connect(BotonIniciar(), &QPushButton::clicked, this,
            &TFormImportacionSubCuentasExcel::suitempsuiButtonIniciarClick);
}

void TFormImportacionSubCuentasExcel::suitempsuiButtonIniciarClick() {
    Ejecutar([this] {
        auto libro = ElegirSiVacia(fichero_, kFiltro);
        // A cancelled file dialog ends the step quietly. Ejecutar has already opened the context
        // by then.
        if (libro.empty())
            return;
        ImportacionSubCuentasExcel imp(Contexto());
        imp.CargarXLSCuentasContables(libro);
    });
}

}  // namespace ledra
