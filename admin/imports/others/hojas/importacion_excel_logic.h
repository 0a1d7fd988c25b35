#pragma once

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "admin/imports/others/hojas/importacion_excel.h"

namespace ledra {

class EscrituraContable;

// "Importación Excel - Logic" without its window: a journal workbook in the
// Logic layout (headers in row 6: Asiento, Comentario, Descripción, Cuenta,
// Debe, Haber; a row whose Asiento reads "Fecha" gives the date of the
// lines after it) and an issued-invoice workbook (rows from 6: date,
// series, number, NIF, name, total, base, VAT %, VAT, surcharge %,
// surcharge; a second rate in the next row's columns F to K). Missing
// accounts are created, the lines written, the invoices become VAT-book
// records tied to the lines whose document is their number.
class ImportacionExcelLogic {
  public:
    explicit ImportacionExcelLogic(ContextoImportacion& ctx);
    ~ImportacionExcelLogic();

    int IdTipoDiario = 0;
    AsientosEspeciales Asientos;
    std::filesystem::path FicheroLog;  // empty: each workbook's name + ".log"
    std::string CodIvaReper;
    // Lines are marked with it: a run again after a stop or a kill skips
    // the entries already written and completes the rest.
    static constexpr const char* kMarca = "HOJA LOGIC";
    // The user refused to add the journal to the lines the year already
    // had: nothing was written.
    bool Rehusado = false;

    // "Iniciar Proceso  ": false, after the notice, without a journal type.
    // An empty path leaves its workbook out.
    bool IniciarProceso(const std::filesystem::path& diario, const std::filesystem::path& facturas);
    ResultadoPase ProcesoDiario(const readers::HojaCeldas& hoja, bool fecha1904,
                                RegistroErrores& log, const std::string& fichero);
    ResultadoPase Insertar_Libro_Iva(const readers::HojaCeldas& hoja, bool fecha1904,
                                     RegistroErrores& log, const std::string& fichero);
    // The document of a concept: upper-cased, every "N/Fra.: " (any case)
    // removed.
    static std::string DocumentoDeConcepto(const std::string& concepto);

  private:
    void ComprobarCuenta(int asiento, const std::string& codigo, double debe, double haber,
                         const std::string& nombre);
    std::filesystem::path Log(const std::filesystem::path& f) const;

    ContextoImportacion& ctx_;
    std::unique_ptr<EscrituraContable> esc_;
    std::set<int> yaImportados_;
};

}  // namespace ledra
