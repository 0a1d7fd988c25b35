#pragma once

#include <functional>
#include <memory>

#include "admin/companies/logica_empresas.h"
#include "admin/companies/proceso_crear_ejercicio.h"
#include "admin/shell/paneles/panel_trabajo.h"

class QLabel;
class QMenu;

namespace ledra {

class FuenteDatos;
class Registro;
class TAccesosUsuarios;
class TkvDBEditLookup;
class TkvDBGrid;

// The companies work area of the main window (PanelCentral): the companies
// as a list or a record with their fiscal years, the record navigator, the
// active year, the sorting of the list and the buttons of the operations on
// the current company and year. Its work is in TLogicaEmpresas.
//
// Buttons of operations not in this build are disabled; Boton(name) gives
// them to whoever enables and connects them.
class TPanelEmpresas : public PanelTrabajo {
    Q_OBJECT

  public:
    TPanelEmpresas(TDatos& datos, TAccesosUsuarios& accesos, QWidget* parent = nullptr);
    ~TPanelEmpresas() override;

    TLogicaEmpresas& Logica() { return logica_; }
    TkvDBGrid* RejillaEmpresas() const { return rejillaEmpresas_; }
    TkvDBGrid* RejillaEjercicios() const { return rejillaEjercicios_; }
    // The active year by its code: typed, or found with F2, F4, F5 or the
    // button among the company's years; editable only while the company is.
    TkvDBEditLookup* EjercicioActivo() const { return ejercicioActivo_; }
    QLabel* NombreEjercicioActivo() const { return nombreEjercicio_; }
    QLabel* LabelGDRutaEmpresa() const { return labelGD_; }
    QMenu* MenuOrden() const { return menuOrden_; }

    // The company-creation dialog: returns the new company's id. Without it
    // "Añadir Registro" stays disabled.
    void setCrearEmpresa(std::function<int()> crear);

    // A click on the title of a list column: the sort menu for it.
    void TituloPulsado(int columna);
    void kvBotonAccesosClick();
    // Where the server tools' folder may be set (for the copies of a year).
    void setRegistro(const Registro* registro) { registro_ = registro; }
    // What converts a new year 2008 to the 2007 chart (the main window's).
    void setConversionNIC(ConversionNIC convertir) { convertirNIC_ = std::move(convertir); }
    // "Traspaso entre Empresas o Ejercicios" (the main window's), also
    // offered after a new company is created.
    void setTraspasar(std::function<void()> traspasar) { traspasar_ = std::move(traspasar); }
    // "Crear Ejercicio": the next year of the current company.
    void kvBotonCrearEjercicioClick();
    void kvBotonEnlazarEjercicioClick();
    void kvBotonEliminarEjercicioClick();
    void kvBotonFichaEjercicioClick();
    void kvBotonConsolidarClick();
    // "Definir Carpeta Contenedora": the company's document folder.
    void kvBotonCarpetaClick();

  protected:
    void Insertar() override;
    void Modificar() override;
    void Confirmar() override;
    void Cancelar() override;
    void Eliminar() override;
    void AlCambiarVista(int tag) override;
    bool Editando() const override;
    // The navigator's buttons for the state of the company and year rows.
    void ActualizarEstado() override;

  private:
    // The stored active year of the current company, and the company whose
    // years the lookup offers.
    void mostrarEjercicioActivo();
    void elegirEjercicioActivo(int IdEjercicio);
    // The text left in the lookup: empty is no active year, a code is
    // looked up (a code no year has changes nothing).
    void confirmarEjercicioActivo();
    void habilitarEjercicioActivo(bool editando);

    TAccesosUsuarios& accesos_;
    const Registro* registro_ = nullptr;
    ConversionNIC convertirNIC_;
    TLogicaEmpresas logica_;
    std::function<int()> crearEmpresa_;
    std::function<void()> traspasar_;
    std::unique_ptr<FuenteDatos> fuenteEmpresas_, fuenteEjercicios_;
    // The control being typed in writes its field (a click on a button may
    // not take the focus from it first).
    void escribirEnFoco();
    TkvDBGrid* rejillaEmpresas_ = nullptr;
    TkvDBGrid* rejillaEjercicios_ = nullptr;
    TkvDBEditLookup* ejercicioActivo_ = nullptr;
    QLabel* nombreEjercicio_ = nullptr;
    QLabel* labelGD_ = nullptr;
    QMenu* menuOrden_ = nullptr;
    bool ejercicioEditable_ = true;
};

}  // namespace ledra
