#pragma once

#include <QDialog>

#include "admin/companies/crear_empresa.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace ledra {

class TAccesosUsuarios;
class TDatos;

// "Crear Nueva Empresa": code, name, first year, folder and file name of its
// database, new from the template or linked to an existing one, and the
// consolidation mark. "&Aceptar" asks for confirmation, then creates the
// company (CrearEmpresa); a refusal is told and the dialog stays open for
// correction. IdEmpresa is the new company's id, 0 when none was created.
class TFormCrearEmpresa : public QDialog {
    Q_OBJECT

  public:
    TFormCrearEmpresa(TDatos& datos, TAccesosUsuarios& accesos, QWidget* parent = nullptr);

    int IdEmpresa = 0;

    PeticionEmpresa Peticion() const;
    QLineEdit* EditCodigo() const { return codigo_; }
    QLineEdit* EditNombre() const { return nombre_; }
    QLineEdit* EditEjercicio() const { return ejercicio_; }
    QLineEdit* EditCarpeta() const { return carpeta_; }
    QLineEdit* EditFichero() const { return fichero_; }
    QRadioButton* OpcionEnlazar() const { return enlazar_; }
    QCheckBox* CheckConsolidada() const { return consolidada_; }
    QLabel* LabelFichero() const { return labelFichero_; }

    void Aceptar();

  private:
    void mostrarFichero();

    TDatos& datos_;
    TAccesosUsuarios& accesos_;
    QLineEdit* codigo_ = nullptr;
    QLineEdit* nombre_ = nullptr;
    QLineEdit* ejercicio_ = nullptr;
    QLineEdit* carpeta_ = nullptr;
    QLineEdit* fichero_ = nullptr;
    QRadioButton* nueva_ = nullptr;
    QRadioButton* enlazar_ = nullptr;
    QCheckBox* consolidada_ = nullptr;
    QLabel* labelFichero_ = nullptr;
};

}  // namespace ledra
