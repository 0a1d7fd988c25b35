#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ledra::readers {

// One cell as the workbook stores it. Dates are kept as serials counted in
// the 1900 system (day 1 = 1900-01-01, with the spreadsheet's phantom
// 29 February 1900), whatever system the workbook uses, so that the same
// date reads the same from every workbook.
struct Celda {
    enum class Tipo { Vacia, Texto, Numero, Booleano, Fecha };
    Tipo tipo = Tipo::Vacia;
    std::string texto;  // Texto: the text, UTF-8
    double numero = 0;  // Numero, Fecha (serial), Booleano (0 or 1)

    bool vacia() const { return tipo == Tipo::Vacia || (tipo == Tipo::Texto && texto.empty()); }
};

// A calendar date and time read from a cell.
struct FechaCelda {
    int anio = 0, mes = 0, dia = 0, hora = 0, minuto = 0, segundo = 0;
    bool operator==(const FechaCelda&) const = default;
};

// The cells of one sheet, rows and columns counted from 1.
class HojaCeldas {
  public:
    explicit HojaCeldas(std::string nombre) : nombre_(std::move(nombre)) {}

    const std::string& nombre() const { return nombre_; }
    // The row of the last cell that holds something; 0 for an empty sheet.
    int ultimaFila() const { return filas_.empty() ? 0 : filas_.rbegin()->first; }
    // The cell at (fila, columna); an empty one outside what is stored.
    const Celda& celda(int fila, int columna) const;

    // What a reader stores. A cell written twice keeps the last value.
    void poner(int fila, int columna, Celda c);
    // Cells of a merged range read as its top-left cell.
    void combinar(int fila1, int columna1, int fila2, int columna2);

  private:
    std::string nombre_;
    std::map<int, std::vector<Celda>> filas_;
    // Cells that merged ranges may still fill: a hostile range over the
    // whole sheet must not take the machine's memory.
    long long celdasCombinables_ = 200'000;
};

// A workbook read whole into memory: its sheets and which one the workbook
// had active when it was saved.
struct LibroCeldas {
    std::vector<HojaCeldas> hojas;
    int activa = 0;
    bool fecha1904 = false;  // the workbook's own date system, for reference

    const HojaCeldas& hojaActiva() const { return hojas.at(static_cast<std::size_t>(activa)); }
    // The sheet of that name (upper and lower case alike), or none.
    const HojaCeldas* hoja(const std::string& nombre) const;
};

// A workbook that cannot be read; the message names the file and says why
// in the user's words.
class ErrorLibro : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reads a workbook: .xlsx (Office Open XML) or .xls (BIFF8), told apart by
// the file's first bytes, not by its name. Throws ErrorLibro for a missing
// or unreadable file, a file that is not a workbook, a workbook protected
// by a password, or one without sheets.
LibroCeldas AbrirLibro(const std::filesystem::path& fichero);

// The same, from bytes in memory (.xlsx only; the fuzz target uses it).
LibroCeldas LeerXlsx(const std::string& bytes, const std::string& nombreFichero);
LibroCeldas LeerXlsxFichero(const std::filesystem::path& fichero);
LibroCeldas LeerXls(const std::filesystem::path& fichero);

// --- Reading a cell as the layouts need it ---

// The cell as text: texts as they are; numbers in their shortest form with
// "." as the decimal point (43000001, 12.5); booleans "1" / "0"; dates
// "dd/mm/yyyy".
std::string TextoCelda(const Celda& c);
// The cell as a number: numbers, booleans and dates (their serial); a text
// that holds a number (a number stored as text: "1234.5", "1234,5",
// " -7 "); none for an empty cell or any other text.
std::optional<double> NumeroCelda(const Celda& c);
// A date serial of the 1900 system as a date; none outside years 1..9999.
std::optional<FechaCelda> FechaDeSerie(double serial);
// The serial of the 1900 system of a calendar date (and time).
double SerieDeFecha(const FechaCelda& f);
// Column number of a letter reference: "A" 1, "AA" 27; 0 when it is not one.
int ColumnaDeLetras(const std::string& letras);
std::string LetrasDeColumna(int columna);

// The place of a cell for messages: "hoja DIARIO, fila 12, columna C".
std::string LugarCelda(const HojaCeldas& hoja, int fila, int columna);

}  // namespace ledra::readers
