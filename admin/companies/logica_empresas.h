#pragma once

#include <functional>
#include <string>

namespace ledra {

class EdicionEmpresa;
class TDatos;

// The work of the companies area over tEmpresas and tEjercicios: the
// record navigator's handlers, the list/record switch, the company change,
// the active-year choice and the sorting of the list. The panel's widgets
// only call these.
class TLogicaEmpresas {
  public:
    explicit TLogicaEmpresas(TDatos& datos);
    ~TLogicaEmpresas();
    TLogicaEmpresas(const TLogicaEmpresas&) = delete;
    TLogicaEmpresas& operator=(const TLogicaEmpresas&) = delete;

    // The field of the list column whose title was clicked last.
    std::string OrdenarPorColumna;

    // Told after every company change and "Confirmar Cambios": whether the
    // consolidation button shows (CONSOLIDADA_SN is 1).
    std::function<void(bool)> MostrarConsolidar;
    // Told after a company change: the document folder of the company.
    std::function<void(const std::string&)> MostrarRutaGD;
    // Told when another fiscal year becomes current in the record view.
    std::function<void()> EjercicioCambiado;

    // "Modificar registro": the current year's row and the company's row
    // go into edit mode together.
    void wwNavButtonModificarClick();
    // "Confirmar Cambios": posts both rows. False when a post failed (the
    // row stays being edited, the error shown).
    bool wwNavButtonConfirmarClick();
    // "Cancelar Cambios": asks, then cancels both. True when cancelled.
    bool wwNavButtonCancelarClick();
    // "Eliminar Registro": asks, then deletes the company row only. True
    // when deleted.
    bool wwNavButtonEliminarClick();
    // After the company-creation dialog, whatever its outcome: the list
    // reloaded on the new company, then the consolidation choice or the
    // offer to copy data from another company. The two are told here.
    void DespuesDeCrearEmpresa(int IdEmpresa, const std::function<void()>& ElegirConsolidadas,
                               const std::function<void()>& Traspasar);
    // The list/record switch: pending edits are cancelled.
    void CambiarVista();

    // The company change: the consolidation button, its years (unless the
    // data module is loading) with its active year current, and the
    // document folder.
    void CambioEmpresa();

    // A year chosen in the active-year lookup (0: none): taken only while
    // the company row is being edited or inserted and only when it is one
    // of the company's years. True when taken.
    bool ElegirEjercicioActivo(int IdEjercicio);

    // Sorts the list by OrdenarPorColumna, ascending or descending. False,
    // with a notice, when the statement cannot be rewritten or the field
    // is not a column of the list.
    bool Ordenar(bool ascendente);

    // The handlers on tEmpresas and tEjercicios; call before a FuenteDatos
    // is made over them.
    void InstalarEventos();

  private:
    EdicionEmpresa edicion();
    // Runs the operation; its error is shown. False when it failed.
    bool mostrandoError(const std::function<void()>& operacion);
    TDatos& datos_;
};

}  // namespace ledra
