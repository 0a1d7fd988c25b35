#pragma once

// ContaPlus tables written by the tests: a "SubCta" and a "Diario" in the
// dBASE III layout ContaPlus keeps, with the columns the import reads.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace ledra::test {

struct CuentaCP {
    std::string cod, titulo, nif, domicilio, poblacion, provincia, codpostal;
};

struct LineaCP {
    int asien = 1;
    std::string fecha = "20260115";  // yyyymmdd, blanks for none
    std::string subcta, contra, concepto, documento;
    double debe = 0, haber = 0, base = 0, iva = 0, recequiv = 0;
    std::string serie, factura;
    bool noconv = false;
    bool borrado = false;
};

void EscribirSubCta(const std::filesystem::path& p, const std::vector<CuentaCP>& cuentas);
// columnasFuera: columns left out of the table (a source without them).
void EscribirDiario(const std::filesystem::path& p, const std::vector<LineaCP>& lineas,
                    const std::vector<std::string>& columnasFuera = {});

// A company of `asientos` generated entries (sales and purchases with VAT,
// payments, a few lines with VAT and no VAT-book record, rows of 0,00 and
// deleted rows) plus an opening entry (number 1), a regularisation entry
// and a closing entry (the last two numbers). What the source says each
// account moved, outside the opening and closing entries, comes back to
// check the import against.
struct CompaniaCP {
    std::vector<CuentaCP> cuentas;
    std::vector<LineaCP> lineas;
    std::map<std::string, std::pair<double, double>> movimientos;  // debit, credit
    std::map<std::string, std::pair<double, double>> apertura;
    std::map<std::string, std::pair<double, double>> cierre;
    int lineasIva = 0;        // VAT lines with a VAT-book record
    int lineasIvaNoConv = 0;  // VAT lines without one
    int asientoApertura = 1, asientoRegularizacion = 0, asientoCierre = 0;
    std::map<int, std::vector<std::pair<double, double>>> basesPorAsiento;
};
CompaniaCP GenerarCompania(int asientos, unsigned semilla);

}  // namespace ledra::test
