#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "admin/companies/ejercicios_empresa.h"

class QLabel;
class QLineEdit;
class QTableWidget;

namespace ledra {

// "  Ficha de Ejercicio": the name and the database path of a year, as
// typed (no conversion between path forms). Read Nombre() and Ruta() after
// "&Aceptar".
class TFormFichaEjercicio : public QDialog {
    Q_OBJECT

  public:
    TFormFichaEjercicio(const std::string& ejercicio, const std::string& nombre,
                        const std::string& ruta, QWidget* parent = nullptr);
    std::string Nombre() const;
    std::string Ruta() const;
    QLineEdit* EditNombre() const { return nombre_; }
    QLineEdit* EditRuta() const { return ruta_; }

  private:
    QLineEdit* nombre_ = nullptr;
    QLineEdit* ruta_ = nullptr;
};

// "   Empresas a Consolidar": the companies the consolidated company may
// gather, each with its check box ("Consolidar"), which toggles with a
// single click; "Seleccionar Todos" and "Desmarcar" mark or clear them all.
// Lista() gives the choice after "&Confirmar Cambios y Salir".
class TFormEmpresasAConsolidar : public QDialog {
    Q_OBJECT

  public:
    TFormEmpresasAConsolidar(const std::string& nombre, std::vector<EmpresaConsolidable> lista,
                             QWidget* parent = nullptr);
    std::vector<EmpresaConsolidable> Lista() const;
    QTableWidget* Rejilla() const { return rejilla_; }
    void MarcarTodos(bool marcar);

  private:
    std::vector<EmpresaConsolidable> lista_;
    QTableWidget* rejilla_ = nullptr;
};

}  // namespace ledra

namespace ledra {

// "Definir Carpeta Gestión Documental": the company's folder name under the
// document-management shared folder. Carpeta() after "Aceptar".
class TFormGDDefinirCarpetaEmpresa : public QDialog {
    Q_OBJECT

  public:
    TFormGDDefinirCarpetaEmpresa(const std::string& rutaCompartida, const std::string& empresa,
                                 const std::string& carpeta, QWidget* parent = nullptr);
    std::string Carpeta() const;
    QLineEdit* EditCarpeta() const { return carpeta_; }

  private:
    QLineEdit* carpeta_ = nullptr;
};

}  // namespace ledra
