#pragma once

#include <QDialog>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "admin/copies/datos_copiar.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace ledra {

class TDatos;

// "Traspasar Datos Entre Ejercicios": copies master data from a year of any
// company into the active year (the destination given). The source starts
// as the previous year of the same company. One window copies once.
class TFormCopiarDatos : public QDialog {
    Q_OBJECT

  public:
    TFormCopiarDatos(TDatos& datos, TDatosCopiar& copiar, std::string RutaBaseDatosDestino,
                     std::string Nombre, std::string Ejercicio, QWidget* parent = nullptr);
    ~TFormCopiarDatos() override;

    // Shows the grid of a kind; the program's window unless replaced.
    std::function<TDatosCopiar::Rejilla(TDatosCopiar&)> MostrarRejilla;

    void BotonImportarDatosClick();
    void SeleccionarTodos(bool marcar);

    QComboBox* DBComboBoxEmpresas() const { return empresas_; }
    QComboBox* DBComboBoxEjercicios() const { return ejercicios_; }
    QCheckBox* Casilla(int tabla) const { return casillas_.at(tabla); }
    QLabel* LineaResultado(int tabla) const { return resultados_.at(tabla); }
    QGroupBox* PanelResultados() const { return panelResultados_; }
    QPushButton* BotonImportarDatos() const { return importar_; }
    // The RUTA of the source year chosen.
    std::string RutaOrigen() const;
    int IdEmpresas = 0;

  private:
    void cargarEjercicios();

    TDatos& datos_;
    TDatosCopiar& copiar_;
    std::string RutaBaseDatosDestino;
    std::string Nombre;
    std::string Ejercicio;
    std::vector<EmpresaOrigen> empresasOrigen_;
    std::vector<EjercicioOrigen> ejerciciosOrigen_;
    QComboBox* empresas_ = nullptr;
    QComboBox* ejercicios_ = nullptr;
    QLabel* rutaOrigen_ = nullptr;
    std::map<int, QCheckBox*> casillas_;
    std::map<int, QLabel*> resultados_;
    QGroupBox* panelResultados_ = nullptr;
    QPushButton* importar_ = nullptr;
};

// The main window's "Traspaso entre Empresas o Ejercicios": the copy window
// over the current year of datos.
void TraspasoEntreEmpresasClick(TDatos& datos, QWidget* parent);

}  // namespace ledra
