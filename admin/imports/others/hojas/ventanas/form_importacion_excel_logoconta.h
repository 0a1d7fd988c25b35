/*
 * Declares the LogoConta import window, which keeps its file box and the import object that it
 * reuses across runs.
 */
#pragma once

#include "admin/imports/others/hojas/ventanas/ventana_importacion_hoja.h"

namespace ledra {

class ImportacionExcelLogoConta;

// "  Importación LogoConta": the face of ImportacionExcelLogoConta.
class TFormImportacionExcelLogoConta : public VentanaImportacionHoja {
    Q_OBJECT

  public:
    TFormImportacionExcelLogoConta(Credenciales credenciales, std::string rutaBaseDatos,
                                   Interaccion& ui, QWidget* parent = nullptr);
    ~TFormImportacionExcelLogoConta() override;

    QLineEdit* FicheroIVA() const { return fichero_; }
    void suitempsuiButtonIniciarClick();

  private:
    QLineEdit* fichero_ = nullptr;
    // Owned by the window and created by the first start click, so its state carries over to the
    // next run.
    std::unique_ptr<ImportacionExcelLogoConta> importacion_;
};

}  // namespace ledra
