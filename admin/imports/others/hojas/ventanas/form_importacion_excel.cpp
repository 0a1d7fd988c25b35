/*
 * Builds the "Importación desde Formato Excel" window, with a workbook field, journal and entry
 * controls and two buttons, and runs ImportacionExcel from it. Both buttons run their work through
 * Ejecutar and share one import object.
 */
#include "admin/imports/others/hojas/ventanas/form_importacion_excel.h"

#include <QPushButton>

#include "admin/imports/others/hojas/importacion_excel.h"

namespace ledra {

namespace {
const char* const kFiltro = "Ficheros Excel (*.xls *.xlsx)";
}

TFormImportacionExcel::TFormImportacionExcel(Credenciales credenciales, std::string rutaBaseDatos,
                                             Interaccion& ui, QWidget* parent)
    : VentanaImportacionHoja(std::move(credenciales), std::move(rutaBaseDatos), ui, parent) {
    setObjectName("FormImportacionExcel");
    setWindowTitle("Importación desde Formato Excel");
    fichero_ = AgregarFichero("Fichero Excel", "EditFicheroExcel", kFiltro);
    AgregarDiario(false);
    AgregarAsientos();
    AgregarPie();
    auto* cuentas = AgregarBoton("Solo Cuentas", "suitempsuiButton1");
    AgregarAyuda("Notas_Traspaso_Excel_LEDRA7_SQL.xls");
    AgregarCerrar();
    connect(BotonIniciar(), &QPushButton::clicked, this,
            &TFormImportacionExcel::suitempsuiButtonIniciarClick);
    connect(cuentas, &QPushButton::clicked, this, &TFormImportacionExcel::suitempsuiButton1Click);
}

TFormImportacionExcel::~TFormImportacionExcel() = default;

// The import object is created on the first click and kept, so later runs of either button reuse
// the same object and its state.
ImportacionExcel& TFormImportacionExcel::Importacion() {
    if (!importacion_)
        importacion_ = std::make_unique<ImportacionExcel>(Contexto());
    return *importacion_;
}

void TFormImportacionExcel::suitempsuiButtonIniciarClick() {
    Ejecutar([this] {
        ImportacionExcel& imp = Importacion();
        imp.IdTipoDiario = IdTipoDiario;
        imp.Asientos = LeerAsientos();
        // Without a journal type, the import is still called with an empty path so that it shows
        // its own notice; no workbook is asked for.
        if (IdTipoDiario <= 0) {
            imp.IniciarProceso({});  // the notice
            return;
        }
        // An empty result from ElegirSiVacia ends the click without importing.
        auto libro = ElegirSiVacia(fichero_, kFiltro);
        if (libro.empty())
            return;
        imp.IniciarProceso(libro);
    });
}

// Unlike the start button, this one neither checks nor sets the journal type.
void TFormImportacionExcel::suitempsuiButton1Click() {
    Ejecutar([this] {
        auto libro = ElegirSiVacia(fichero_, kFiltro);
        if (libro.empty())
            return;
        ImportacionExcel& imp = Importacion();
        imp.Asientos = LeerAsientos();
        imp.SoloCuentas(libro);
    });
}

}  // namespace ledra
