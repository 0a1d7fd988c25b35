#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "components/kv_ib_dataset.h"

class QLabel;

namespace ledra {

class FuenteDatos;
class TDatos;
class TkvDBGrid;

// The window "  Actualizaciones realizadas en la Base de Datos": the BDL7
// records of one accounting database, newest last, which may be edited,
// added and deleted by hand. It works on the data module's accounting
// connection, opened on the year's RUTA before it is made.
class TFormVersionBD : public QDialog {
    Q_OBJECT

  public:
    TFormVersionBD(TDatos& datos, const std::string& Ruta, QWidget* parent = nullptr);
    ~TFormVersionBD() override;

    TkvIBDataSet& tVersionBD() { return tVersionBD_; }
    TkvDBGrid* Rejilla() const { return rejilla_; }
    QLabel* PanelInformacion() const { return informacion_; }

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    void Proteger(const std::function<void()>& f);

    TDatos& datos_;
    TkvIBDataSet tVersionBD_;
    std::unique_ptr<FuenteDatos> fuente_;
    TkvDBGrid* rejilla_ = nullptr;
    QLabel* informacion_ = nullptr;
};

// "Versión B.Datos y Actualizaciones": the window for the current fiscal
// year; the accounting connection is closed afterwards.
void VersionBDClick(TDatos& datos, QWidget* parent);

}  // namespace ledra
