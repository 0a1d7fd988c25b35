#pragma once

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace ledra::test {

// A date cell of a test workbook.
struct FechaPrueba {
    int anio, mes, dia;
};
// A boolean cell.
struct LogicoPrueba {
    bool valor;
};

// One cell of a test workbook: empty, text, number, date or boolean.
using ValorPrueba = std::variant<std::monostate, std::string, double, FechaPrueba, LogicoPrueba>;

struct HojaPrueba {
    std::string nombre;
    std::vector<std::vector<ValorPrueba>> filas;  // row 1 first
};

// Writes the sheets as an .xlsx by hand (the XML parts zipped with
// libzip): shared strings, a date style, the chosen date system.
void EscribirXlsx(const std::filesystem::path& fichero, const std::vector<HojaPrueba>& hojas,
                  bool fecha1904 = false);

// Writes the sheets as a BIFF8 .xls: the workbook stream (BOF, DATEMODE,
// XF, BOUNDSHEET, SST; per sheet DIMENSIONS, NUMBER, LABELSST, BOOLERR)
// inside a compound file of 512-byte sectors, padded to the size that
// keeps it out of the mini stream. With contrasena the workbook carries
// the FILEPASS record of a password-protected one. Dates are NUMBER cells
// with the built-in date format.
void EscribirXls(const std::filesystem::path& fichero, const std::vector<HojaPrueba>& hojas,
                 bool fecha1904 = false, bool contrasena = false);

// A compound file holding one stream (an encrypted Office package is one
// whose stream is "EncryptedPackage").
void EscribirCompuesto(const std::filesystem::path& fichero, const std::string& nombreFlujo,
                       const std::string& bytes);

// The serial of a date in the 1900 or 1904 system.
double SeriePrueba(const FechaPrueba& f, bool fecha1904);

}  // namespace ledra::test
