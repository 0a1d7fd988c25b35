/*
 * Builds the GEYCE AGP import window on the shared base. It adds two file boxes (accounts and
 * journal), the journal look-up sorted by code, a spin box for the subaccount digit count, the
 * footer and a close button. Each click builds a fresh ImportacionGEYCE, fills it from the
 * controls and runs it inside Ejecutar.
 */
#include "admin/imports/others/hojas/ventanas/form_importacion_geyce.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "admin/imports/others/hojas/importacion_geyce.h"

namespace ledra {

TFormImportacionGEYCE::TFormImportacionGEYCE(Credenciales credenciales, std::string rutaBaseDatos,
                                             Interaccion& ui, QWidget* parent)
    : VentanaImportacionHoja(std::move(credenciales), std::move(rutaBaseDatos), ui, parent) {
    setObjectName("FormImportacionGEYCE");
    setWindowTitle("Importación desde Formato GEYCE AGP");
    cuentas_ = AgregarFichero("Fichero Cuentas", "EditFicheroCuentas", "Ficheros (*.*)");
    diario_ = AgregarFichero("Fichero Diario", "EditFicheroDiario", "Ficheros (*.*)");
    AgregarDiario(true);
    auto* fila = new QHBoxLayout;
    auto* l = new QLabel("Dígitos Cuentas", this);
    l->setMinimumWidth(110);
    fila->addWidget(l);
    digitos_ = new QSpinBox(this);
    digitos_->setObjectName("SpinDigitosCuentas");
    // Counts from 1 to 12 are accepted, starting at 8. The value is read only when a run starts.
    digitos_->setRange(1, 12);
    digitos_->setValue(8);
    digitos_->setToolTip("Indicar el número de dígitos de las SubCuentas");
    fila->addWidget(digitos_);
    fila->addStretch();
    // The row is added to cuerpo_ directly between the journal row and the footer, because the
    // base adds rows in the order they are called.
    cuerpo_->addLayout(fila);
    AgregarPie();
    AgregarCerrar();
    connect(BotonIniciar(), &QPushButton::clicked, this,
            &TFormImportacionGEYCE::suitempsuiButtonIniciarClick);
}

void TFormImportacionGEYCE::suitempsuiButtonIniciarClick() {
    // Without a journal type the click does nothing: no message is shown and Ejecutar is never
    // entered.
    if (IdTipoDiario <= 0)
        return;
    Ejecutar([this] {
        ImportacionGEYCE imp(Contexto());
        imp.IdTipoDiario = IdTipoDiario;
        imp.DigitosCuentas = digitos_->value();
        // Ruta strips quotes and outer spaces. An empty box is passed on as an empty path, because
        // this window opens no file dialog.
        imp.IniciarProceso(Ruta(cuentas_), Ruta(diario_));
    });
}

}  // namespace ledra
