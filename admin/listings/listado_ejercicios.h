#pragma once

#include <QDateTime>
#include <QString>
#include <vector>

#include "admin/listings/consulta_listado.h"
#include "admin/listings/exportacion_xlsx.h"

class QPagedPaintDevice;
class QPainter;
class QPrintPreviewDialog;
class QWidget;

namespace ledra {

// The printed listing of companies and years (TFormListadoEjercicios): A4
// portrait, the page header (grey band, title, date, page number, column
// titles) on every page, one line per year grouped by company (code and
// name on the first line of each company on a page), printed even when
// empty.
class TFormListadoEjercicios {
  public:
    TFormListadoEjercicios(std::vector<FilaListado> filas, QDateTime fecha);

    // Draws every page on a device already set to A4 portrait.
    void Dibujar(QPagedPaintDevice& dispositivo) const;
    // Writes the listing as a PDF file; false when it cannot be written.
    bool GuardarPdf(const QString& fichero) const;
    // How many pages it takes.
    int Paginas() const;

    // The preview: maximised, zoomed to fit the page, with printing to
    // the system's printers, a "Guardar PDF" action and an "Exportar a
    // Excel" one (each tells where the file went). Returns the dialog
    // (owned by parent, deleted on close) without showing it, for tests.
    QPrintPreviewDialog* CrearVistaPrevia(QWidget* parent) const;
    // Shows the preview modally.
    void Previsualizar(QWidget* parent) const;

  private:
    std::vector<FilaListado> filas_;
    QDateTime fecha_;
};

// The listing's rows as a spreadsheet: code, company, year's name, year
// and path.
TablaExportacion TablaDeListado(const std::vector<FilaListado>& filas);

}  // namespace ledra
