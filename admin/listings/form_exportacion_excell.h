#pragma once

#include <string>

class QWidget;

namespace ledra {

class Interaccion;

namespace data {
class DataSet;
}

// The spreadsheet export of a grid's rows (TFormExportacionExcell), never
// shown itself: asks for the file, then writes every row of the dataset as
// an .xlsx workbook with the progress window "Exportación a Excel".
class TFormExportacionExcell {
  public:
    TFormExportacionExcell(Interaccion& ui, QWidget* parent = nullptr) : ui_(ui), parent_(parent) {}

    // Asks for the file name (nothing happens when the user cancels) and
    // exports DSource.
    void Inicializar(data::DataSet& DSource);
    // Exports DSource into fichero; false (the user told) when it failed or
    // was cancelled.
    bool Exportar(data::DataSet& DSource, const std::string& fichero);

  private:
    Interaccion& ui_;
    QWidget* parent_;
};

}  // namespace ledra
