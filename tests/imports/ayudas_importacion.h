#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "admin/imports/predecessor/datos_importacion.h"
#include "admin/shell/interaccion/interaccion_guion.h"
#include "test_env.h"

namespace ledra::test {

// An empty accounting database (a copy of the delivered template) and a
// link folder for the export files a test writes.
class EmpresaPrueba {
  public:
    EmpresaPrueba();

    // Writes an export file: the lines as bytes (Windows-1252), each ended
    // with fin.
    void Escribir(const std::string& nombre, const std::vector<std::string>& lineas,
                  const std::string& fin = "\r\n") const;
    std::string LeerLog(const std::string& nombre) const;
    bool ExisteLog(const std::string& nombre) const;

    // The first column of the first row of sql; -1 for no row or NULL.
    std::int64_t Valor(const std::string& sql) const;
    double Doble(const std::string& sql) const;
    // Every row of sql, each column as text.
    std::vector<std::vector<std::string>> Filas(const std::string& sql) const;
    void Ejecutar(const std::string& sql) const;

    // The import of this company, with the scripted interaction.
    std::unique_ptr<TDatosImportacion> Importacion(InteraccionGuion& ui) const;

    TempDir dir;
    std::string bd;
    std::filesystem::path enlace;
};

// A journal line of "XDIARIO.TXT" with its 18 fields.
struct Apunte {
    std::string serie = "0";
    std::string numero = "1";
    std::string linea = "1";
    std::string fecha = "15/01/2024";
    std::string cuenta = "430000001";
    std::string tipo = "1";
    std::string contra = "";
    std::string concepto = "01";
    std::string texto1 = "FACTURA";
    std::string texto2 = "";
    std::string documento = "F1";
    std::string lado = "D";
    std::string importe = "100,00";
    std::string punteo = "0";
    std::string sr = "";
    std::string claveIva = "0";
    std::string tipoCartera = "";
    std::string claveCartera = "0";
    std::string Linea() const;
};

// The fingerprint of the tables an import writes: counts and sums that
// two equal databases share.
std::vector<std::vector<std::string>> Huella(const EmpresaPrueba& e);

}  // namespace ledra::test

namespace ledra::test {

// A consistent export of a small company written into a link folder:
// ledger and auxiliary accounts, concepts, journal and portfolio types, VAT
// types, a journal of balanced entries in series 0 and 1 (in file order,
// dates rising), and the VAT book and portfolio of its invoice entries
// (every third entry). The debit and credit of every account, as the files
// give them, and what each VAT record and portfolio document holds come
// back to check the import against.
struct ExportacionGenerada {
    std::map<std::string, std::pair<double, double>> saldos;  // account -> debit, credit
    int lineasDiario = 0;
    int asientos = 0;
    struct Factura {
        int serie = 0;
        std::string tipo;  // "S" or "R"
        int asiento = 0;   // the predecessor's entry number
        double bases = 0, cuotas = 0;
    };
    // By series, kind and key, as "0/R/12".
    std::map<std::string, Factura> facturas;
    // Issue amount of each portfolio document, by series, kind, key and
    // account, as "0/C/12/430000001".
    std::map<std::string, double> documentos;
    int vencimientos = 0;
    // The highest key of each series and kind, as "0/R".
    std::map<std::string, int> contadores;
};
ExportacionGenerada GenerarExportacion(const std::filesystem::path& enlace, int cuentas,
                                       int asientos, unsigned semilla);

}  // namespace ledra::test
