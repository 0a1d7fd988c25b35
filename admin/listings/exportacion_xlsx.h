#pragma once

#include <string>
#include <vector>

#include "platform/db/value.h"

namespace ledra {

class AvanceProceso;

namespace data {
class DataSet;
}

// The columns and rows of a grid to be saved as a spreadsheet. Values keep
// their kind: numbers are written as numbers, dates as dates, the rest as
// text; NULL leaves the cell empty.
struct TablaExportacion {
    std::vector<std::string> Titulos;
    std::vector<std::vector<db::Value>> Filas;
};

// Every row of the dataset from its first, with titulos over its fields
// (the field names where titulos is empty). The dataset's position is put
// back afterwards.
TablaExportacion TablaDeDataSet(data::DataSet& ds, const std::vector<std::string>& titulos = {});

// Writes the table as an .xlsx workbook of one sheet: titles in bold in the
// first row, column widths that fit the longest value. The workbook is
// written beside fichero and renamed over it only when complete, so a
// failure leaves an existing file as it was. avance counts the rows;
// cancelling it stops the export and writes nothing. Throws
// std::runtime_error naming the file when it cannot be written.
// Returns false when cancelled.
bool ExportarXlsx(const std::string& fichero, const TablaExportacion& tabla, AvanceProceso& avance);

}  // namespace ledra
