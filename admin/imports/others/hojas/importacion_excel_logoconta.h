#pragma once

#include <filesystem>
#include <string>

#include "admin/imports/others/hojas/recorrido_filas.h"

namespace ledra {

class EscrituraContable;

// "Importación Excel - LogoConta" without its window: the invoices of a
// LogoConta workbook become VAT-book records attached to the journal lines
// already in the year (found by the invoice number in the concept and the
// date). Row 1's column D reading "Cliente" makes the sheet issued
// invoices ("R"), anything else received ones ("S"). A row with order
// number 0 or below adds a further base to the invoice before it.
class ImportacionExcelLogoConta {
  public:
    explicit ImportacionExcelLogoConta(ContextoImportacion& ctx);
    ~ImportacionExcelLogoConta();

    int IdTipoDiario = 0;
    std::filesystem::path FicheroLog;
    // The last code given to a VAT type created by this import (both
    // kinds), kept from one run to the next.
    std::string CodIvaReper;

    // "Iniciar Proceso  ": false, after the notice, without a journal type.
    bool IniciarProceso(const std::filesystem::path& libro);
    ResultadoPase Insertar_Libro_Iva(const readers::HojaCeldas& hoja, bool fecha1904,
                                     RegistroErrores& log, const std::string& fichero);
    std::filesystem::path LogUsado() const { return log_; }

    // The series and the number of an issued invoice: "15/77" -> "15",
    // "77"; "AB15/0234" -> "AB15", "0234"; any other -> "", as it is.
    static std::pair<std::string, std::string> SerieYNumero(const std::string& factura);

  private:
    ContextoImportacion& ctx_;
    std::unique_ptr<EscrituraContable> esc_;
    std::filesystem::path log_;
};

}  // namespace ledra
