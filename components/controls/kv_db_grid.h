#pragma once

#include <QTableView>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "components/controls/columna_rejilla.h"

namespace ledra {

class FuenteDatos;
class Interaccion;
class ModeloDataSet;

// The own grid over a dataset. Its columns are entries "FIELD\tWIDTH\tTITLE
// \tF" (width in characters, F or T for read-only).
//
// Keys, with EnterToTab: Tab and Enter move one column to the right and
// Shift+Tab one to the left; at the last (first) column they go on to the
// next (previous) row when MoveByRow is set, else they stop. Without
// MoveByRow the vertical keys do nothing. In floating-point columns a typed
// "." or "," is the locale's decimal separator.
//
// Layout, with GuardarColumnas: on entry the layout is read from the grid's
// section of "Rejillas.ini" (a saved layout with another number of columns
// is first replaced by the grid's own, when FiltrarRejillas is set); on
// exit it is written there. Nothing is read while the dataset is closed.
class TkvDBGrid : public QTableView {
    Q_OBJECT

  public:
    explicit TkvDBGrid(QWidget* parent = nullptr);
    ~TkvDBGrid() override;

    bool EnterToTab = true;
    bool MoveByRow = true;
    bool GuardarColumnas = true;
    bool FiltrarRejillas = true;
    int Visor = 0;

    void setFuente(FuenteDatos* fuente);
    FuenteDatos* fuente() const { return fuente_; }
    ModeloDataSet* modelo() const { return modelo_; }
    void setInteraccion(Interaccion* i) { interaccion_ = i; }

    // The column entries, as texts or parsed.
    void setColumnas(const std::vector<std::string>& entradas);
    void setColumnas(std::vector<ColumnaRejilla> columnas);
    // The columns as they are shown now (order and widths of the header).
    std::vector<ColumnaRejilla> Columnas() const;
    const std::vector<ColumnaRejilla>& ListaInicialColumnas() const { return inicial_; }

    // The layout file; by default "Rejillas.ini" in the program's folder.
    void setArchivoRejillas(std::filesystem::path f) { archivo_ = std::move(f); }
    std::filesystem::path archivoRejillas() const;
    // The grid's section: its window's name, a dot and its own name.
    std::string seccion() const;

    void CargarListaColumnas();
    bool GuardarListaColumnas();
    void Comprobar_rejillas();
    void CargarListaInicial();
    void CambioVisor(int NuevoVisor, const std::set<int>& Columnas);
    void CambiarDisplayLabel(const std::string& Columna, const std::string& NuevoDisplayLabel);

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void currentChanged(const QModelIndex& actual, const QModelIndex& anterior) override;

  private:
    bool datasetAbierto() const;
    void aplicarAnchos();
    void seguirRegistro(int fila);
    bool moverColumna(bool adelante);

    FuenteDatos* fuente_ = nullptr;
    ModeloDataSet* modelo_ = nullptr;
    Interaccion* interaccion_ = nullptr;
    std::vector<ColumnaRejilla> inicial_;
    std::vector<int> anchosAplicados_;  // pixels given to each column
    bool inicialCargada_ = false;
    std::filesystem::path archivo_;
    bool siguiendo_ = false;
    // The layout as last loaded, given or saved: what the user has not changed.
    std::vector<ColumnaRejilla> aplicadas_;
    bool enEditor_ = false;  // the focus went to the grid's own cell editor
};

}  // namespace ledra
