#pragma once

#include <QDialog>
#include <string>

#include "admin/listings/consulta_listado.h"

class QCheckBox;
class QRadioButton;
class QSpinBox;

namespace ledra {

class Interaccion;
class TkvDBEditLookup;

// The query window of the companies and years listing ("  Realizar
// consulta"): the kind of listing, the year for kind 1, and the ranges of
// company names and codes. On "&Aceptar" Select holds the listing query.
// OrdenarPorColumna is the main window's sort column, which the window
// normalises and stores back.
class TFormConsultaListado : public QDialog {
    Q_OBJECT

  public:
    TFormConsultaListado(db::Database& bd, db::Transaction& tr, Interaccion* ui,
                         std::string& OrdenarPorColumna, QWidget* parent = nullptr);
    ~TFormConsultaListado() override;

    // The listing query built last.
    ConsultaParametrizada Select;
    // What the controls say now.
    OpcionesListado Opciones() const;

    QRadioButton* Tipo(int i) const { return tipos_[i]; }
    QSpinBox* RxSpinEditAnyo() const { return anyo_; }
    QCheckBox* TodosNombres() const { return todosNombres_; }
    QCheckBox* TodosCodigos() const { return todosCodigos_; }
    TkvDBEditLookup* EmpresaDesde() const { return empresaDesde_; }
    TkvDBEditLookup* EmpresaHasta() const { return empresaHasta_; }
    TkvDBEditLookup* CodDesde() const { return codDesde_; }
    TkvDBEditLookup* CodHasta() const { return codHasta_; }

    std::string CodigoDesde, CodigoHasta, NombreDesde, NombreHasta;

    // Builds the name lookups' query and the listing query.
    void ConstruirConsultas();

  private:
    void habilitarRangos();

    std::string& orden_;
    QRadioButton* tipos_[3] = {};
    QSpinBox* anyo_ = nullptr;
    QCheckBox* todosNombres_ = nullptr;
    QCheckBox* todosCodigos_ = nullptr;
    TkvDBEditLookup* empresaDesde_ = nullptr;
    TkvDBEditLookup* empresaHasta_ = nullptr;
    TkvDBEditLookup* codDesde_ = nullptr;
    TkvDBEditLookup* codHasta_ = nullptr;
};

}  // namespace ledra
