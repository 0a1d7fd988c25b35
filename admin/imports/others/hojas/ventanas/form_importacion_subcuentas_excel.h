#pragma once

#include "admin/imports/others/hojas/ventanas/ventana_importacion_hoja.h"

namespace ledra {

// "Importación SubCuentas Formato Excel": the face of
// ImportacionSubCuentasExcel. No journal type, no entry boxes and no final
// message: the status line says when it ends.
class TFormImportacionSubCuentasExcel : public VentanaImportacionHoja {
    Q_OBJECT

  public:
    TFormImportacionSubCuentasExcel(Credenciales credenciales, std::string rutaBaseDatos,
                                    Interaccion& ui, QWidget* parent = nullptr);

    QLineEdit* FicheroExcel() const { return fichero_; }
    void suitempsuiButtonIniciarClick();

  private:
    QLineEdit* fichero_ = nullptr;
};

}  // namespace ledra
