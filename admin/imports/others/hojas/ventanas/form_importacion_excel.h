#pragma once

#include "admin/imports/others/hojas/ventanas/ventana_importacion_hoja.h"

namespace ledra {

class ImportacionExcel;

// "Importación desde Formato Excel": the face of ImportacionExcel ("DIARIO
// y CUENTAS"). The import object lives as long as the window, so that the
// VAT-type code counter goes on from one run to the next.
class TFormImportacionExcel : public VentanaImportacionHoja {
    Q_OBJECT

  public:
    TFormImportacionExcel(Credenciales credenciales, std::string rutaBaseDatos, Interaccion& ui,
                          QWidget* parent = nullptr);
    ~TFormImportacionExcel() override;

    QLineEdit* FicheroExcel() const { return fichero_; }
    void suitempsuiButtonIniciarClick();
    void suitempsuiButton1Click();

  private:
    ImportacionExcel& Importacion();

    QLineEdit* fichero_ = nullptr;
    std::unique_ptr<ImportacionExcel> importacion_;
};

}  // namespace ledra
