#pragma once

#include <filesystem>

#include "admin/imports/others/hojas/recorrido_filas.h"

namespace ledra {

class EscrituraContable;
class RegistroErrores;

// "Importación Excel: CUENTAS con Datos AUX." without its window: one
// account per row, found by the headers of row 1 (CUENTA, NOMBRE_CUENTA,
// CONTRAPARTIDA, RAZON_SOCIAL, NIF, DOMICILIO, CODIGOPOSTAL, LOCALIDAD,
// PROVINCIA, TELEFONO, EMAIL, PAIS, SALDO_INICIAL_DEBE,
// SALDO_INICIAL_HABER): new auxiliary accounts with their opening balances,
// and a customer or supplier record for every row with a NIF. An account
// already there is not changed, but gets the row's record.
class ImportacionSubCuentasExcel {
  public:
    explicit ImportacionSubCuentasExcel(ContextoImportacion& ctx);
    ~ImportacionSubCuentasExcel();

    // Log of rejected rows; empty: the workbook's name with ".log" added.
    std::filesystem::path FicheroLog;

    // "Iniciar Proceso  ". readers::ErrorLibro and FicheroNoValido reach
    // the caller before anything is written.
    ResultadoPase CargarXLSCuentasContables(const std::filesystem::path& libro);
    ResultadoPase CargarSubCuentas(const readers::HojaCeldas& hoja, bool fecha1904,
                                   RegistroErrores& log, const std::string& fichero);
    std::filesystem::path LogUsado() const { return log_; }

  private:
    ContextoImportacion& ctx_;
    std::unique_ptr<EscrituraContable> esc_;
    std::filesystem::path log_;
};

}  // namespace ledra
