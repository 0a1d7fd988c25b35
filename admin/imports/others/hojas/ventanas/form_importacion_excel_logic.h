/*
 * Declares the Logic import window: two file fields and an import object that the window owns.
 * That object is created on the first start click and is destroyed with the window.
 */
#pragma once

#include "admin/imports/others/hojas/ventanas/ventana_importacion_hoja.h"

namespace ledra {

class ImportacionExcelLogic;

// "Importación desde Formato Excel Logic": the face of
// ImportacionExcelLogic.
class TFormImportacionExcelLogic : public VentanaImportacionHoja {
    Q_OBJECT

  public:
    TFormImportacionExcelLogic(Credenciales credenciales, std::string rutaBaseDatos,
                               Interaccion& ui, QWidget* parent = nullptr);
    ~TFormImportacionExcelLogic() override;

    QLineEdit* FicheroDiario() const { return diario_; }
    QLineEdit* FicheroIVA() const { return facturas_; }
    void suitempsuiButtonIniciarClick();

  private:
    QLineEdit* diario_ = nullptr;
    QLineEdit* facturas_ = nullptr;
    std::unique_ptr<ImportacionExcelLogic> importacion_;
};

}  // namespace ledra
