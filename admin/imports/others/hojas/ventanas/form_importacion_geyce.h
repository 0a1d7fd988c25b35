/*
 * Declares the GEYCE AGP import window and exposes its two file boxes and its digit spin box.
 * These are child widgets of the dialog, so the pointers here do not own them.
 */
#pragma once

#include "admin/imports/others/hojas/ventanas/ventana_importacion_hoja.h"

class QSpinBox;

namespace ledra {

// "Importación desde Formato GEYCE AGP": the face of ImportacionGEYCE.
class TFormImportacionGEYCE : public VentanaImportacionHoja {
    Q_OBJECT

  public:
    TFormImportacionGEYCE(Credenciales credenciales, std::string rutaBaseDatos, Interaccion& ui,
                          QWidget* parent = nullptr);

    QLineEdit* FicheroCuentas() const { return cuentas_; }
    QLineEdit* FicheroDiario() const { return diario_; }
    QSpinBox* DigitosCuentas() const { return digitos_; }
    // Connected to the start button by the constructor. It can also be called directly.
    void suitempsuiButtonIniciarClick();

  private:
    QLineEdit* cuentas_ = nullptr;
    QLineEdit* diario_ = nullptr;
    QSpinBox* digitos_ = nullptr;
};

}  // namespace ledra
