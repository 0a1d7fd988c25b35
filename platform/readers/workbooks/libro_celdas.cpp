/*
 * Holds a workbook's cells in memory and reads them back in the forms the layouts need. Readers
 * fill a HojaCeldas through poner and combinar, each row a map entry whose vector reaches its last
 * stored column, and celda reads them back. AbrirLibro picks the .xlsx or .xls reader from the
 * file's first bytes. The free functions turn cells into text or numbers, 1900-system serials into
 * dates and back, and column letters into numbers and back.
 */
#include "platform/readers/workbooks/libro_celdas.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace ledra::readers {

namespace {

// Static, so that celda can return a reference to it for every unstored position and the reference
// stays valid.
const Celda kCeldaVacia;

// Columns beyond the last a workbook may have (XFD) are refused by the
// readers; this bounds what a hostile file can make us allocate per row.
constexpr int kMaxColumnas = 16384;

std::string mayusculas(std::string s) {
    for (char& ch : s)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

}  // namespace

const Celda& HojaCeldas::celda(int fila, int columna) const {
    auto it = filas_.find(fila);
    // A column past the row's vector was never stored, so it reads as empty instead of indexing
    // out of range; a column of 0 or less does the same.
    if (it == filas_.end() || columna < 1 || static_cast<std::size_t>(columna) > it->second.size())
        return kCeldaVacia;
    return it->second[static_cast<std::size_t>(columna - 1)];
}

void HojaCeldas::poner(int fila, int columna, Celda c) {
    if (fila < 1 || columna < 1 || columna > kMaxColumnas)
        return;
    // Empty cells are dropped, so writing one never creates a row entry.
    if (c.tipo == Celda::Tipo::Vacia)
        return;
    auto& f = filas_[fila];
    // The row grows only to the highest column written: storing column 5 in a new row makes a
    // vector of 5, the first 4 empty.
    if (f.size() < static_cast<std::size_t>(columna))
        f.resize(static_cast<std::size_t>(columna));
    f[static_cast<std::size_t>(columna - 1)] = std::move(c);
}

void HojaCeldas::combinar(int fila1, int columna1, int fila2, int columna2) {
    if (fila1 > fila2)
        std::swap(fila1, fila2);
    if (columna1 > columna2)
        std::swap(columna1, columna2);
    if (fila1 < 1 || columna1 < 1 || columna2 > kMaxColumnas)
        return;
    // Copied, not held by reference: poner may resize the top-left cell's own row vector, which
    // would leave a reference dangling.
    Celda origen = celda(fila1, columna1);
    if (origen.tipo == Celda::Tipo::Vacia)
        return;
    // A range bigger than the sheet's stored rows is cut to them: a merge
    // over a whole column must not fill a million rows.
    fila2 = std::min(fila2, std::max(ultimaFila(), fila1));
    long long celdas = static_cast<long long>(fila2 - fila1 + 1) * (columna2 - columna1 + 1);
    // The budget belongs to the sheet and every merge spends it: 3 rows by 2 columns costs 6. A
    // range larger than what is left is skipped whole, not filled in part.
    if (celdas > celdasCombinables_)
        return;
    celdasCombinables_ -= celdas;
    for (int f = fila1; f <= fila2; ++f)
        for (int c = columna1; c <= columna2; ++c)
            if (f != fila1 || c != columna1)
                poner(f, c, origen);
}

const HojaCeldas* LibroCeldas::hoja(const std::string& nombre) const {
    // The first sheet whose upper-cased name matches wins.
    for (const auto& h : hojas)
        if (mayusculas(h.nombre()) == mayusculas(nombre))
            return &h;
    return nullptr;
}

LibroCeldas AbrirLibro(const std::filesystem::path& fichero) {
    std::ifstream in(fichero, std::ios::binary);
    if (!in)
        throw ErrorLibro("No se puede abrir el fichero " + fichero.string());
    char cabecera[8] = {};
    in.read(cabecera, sizeof cabecera);
    // A file under eight bytes gives a shorter signature that matches neither check below and ends
    // in the error.
    std::string firma(cabecera, static_cast<std::size_t>(in.gcount()));
    in.close();
    static const std::string kOle("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    if (firma.rfind("PK\x03\x04", 0) == 0 || firma.rfind("PK\x05\x06", 0) == 0)
        return LeerXlsxFichero(fichero);
    if (firma == kOle)
        return LeerXls(fichero);
    throw ErrorLibro("El fichero " + fichero.string() + " no es un libro de Excel (.xls ni .xlsx)");
}

std::optional<FechaCelda> FechaDeSerie(double serial) {
    if (!std::isfinite(serial) || serial < 0 || serial > 2958465.99999)
        return std::nullopt;
    double dias = std::floor(serial);
    // Seconds of the day, rounded to the second the way the spreadsheet
    // shows them.
    long long segundos = std::llround((serial - dias) * 86400.0);
    // Rounding can reach a whole day: a fraction of 0.999999 gives llround(86399.9) = 86400,
    // carried here into the next day at 00:00:00.
    if (segundos >= 86400) {
        dias += 1;
        segundos -= 86400;
    }
    long long d = static_cast<long long>(dias);
    // Serials below 61 count from 1900-01-01 as day 1; the spreadsheet
    // then has a 29 February 1900 that never was (serial 60), read here
    // as the 28th.
    std::chrono::sys_days base =
        std::chrono::sys_days(std::chrono::year(1899) / std::chrono::December / 30);
    // Traced: serial 1 becomes 2 days past the base, 1900-01-01; 59 becomes 60, 1900-02-28; 60
    // stays 60, also the 28th; 61 needs no shift and is 1900-03-01.
    if (d > 0 && d < 60)
        d += 1;
    else if (d == 60)
        d = 59 + 1;
    std::chrono::year_month_day ymd(base + std::chrono::days(d));
    FechaCelda f;
    f.anio = static_cast<int>(ymd.year());
    f.mes = static_cast<int>(static_cast<unsigned>(ymd.month()));
    f.dia = static_cast<int>(static_cast<unsigned>(ymd.day()));
    f.hora = static_cast<int>(segundos / 3600);
    f.minuto = static_cast<int>(segundos / 60 % 60);
    f.segundo = static_cast<int>(segundos % 60);
    if (f.anio < 1 || f.anio > 9999)
        return std::nullopt;
    return f;
}

double SerieDeFecha(const FechaCelda& f) {
    using namespace std::chrono;
    sys_days base = sys_days(year(1899) / December / 30);
    sys_days dia = sys_days(year(f.anio) / month(static_cast<unsigned>(f.mes)) /
                            day(static_cast<unsigned>(f.dia)));
    long long d = (dia - base).count();
    // The inverse of that shift: 1900-01-01 is 2 days past the base and gives 1, while 1900-03-01
    // (61 days) keeps 61, so no date yields serial 60.
    if (d > 0 && d < 61)
        d -= 1;  // before the phantom 29 February 1900
    return static_cast<double>(d) + (f.hora * 3600 + f.minuto * 60 + f.segundo) / 86400.0;
}

std::string TextoCelda(const Celda& c) {
    switch (c.tipo) {
        case Celda::Tipo::Vacia:
            return {};
        case Celda::Tipo::Texto:
            return c.texto;
        case Celda::Tipo::Booleano:
            return c.numero != 0 ? "1" : "0";
        case Celda::Tipo::Fecha: {
            auto f = FechaDeSerie(c.numero);
            // A serial FechaDeSerie refuses falls through to the number formatting below.
            if (!f)
                break;
            char b[32];
            std::snprintf(b, sizeof b, "%02d/%02d/%04d", f->dia, f->mes, f->anio);
            return b;
        }
        case Celda::Tipo::Numero:
            break;
    }
    double v = c.numero;
    // Whole numbers under 1e15 print without decimals (43000001); anything else, such as 12.5,
    // uses 15 significant digits.
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15) {
        char b[32];
        std::snprintf(b, sizeof b, "%.0f", v);
        return b;
    }
    char b[40];
    std::snprintf(b, sizeof b, "%.15g", v);
    return b;
}

std::optional<double> NumeroCelda(const Celda& c) {
    switch (c.tipo) {
        case Celda::Tipo::Numero:
        case Celda::Tipo::Fecha:
        case Celda::Tipo::Booleano:
            return c.numero;
        case Celda::Tipo::Vacia:
            return std::nullopt;
        case Celda::Tipo::Texto:
            break;
    }
    // A number stored as text: optional sign, digits, one decimal point
    // or comma and digits. No thousands separators: "1.234,56" is not read
    // as anything rather than as the wrong number.
    std::string s = c.texto;
    auto noBlanco = [](unsigned char ch) { return !std::isspace(ch); };
    // Whitespace at both ends is trimmed first, so " -7 " reads as -7.
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), noBlanco));
    s.erase(std::find_if(s.rbegin(), s.rend(), noBlanco).base(), s.end());
    if (s.empty())
        return std::nullopt;
    std::size_t i = 0;
    std::string normal;
    if (s[i] == '-' || s[i] == '+')
        normal += s[i++];
    int digitos = 0, puntos = 0;
    for (; i < s.size(); ++i) {
        char ch = s[i];
        if (std::isdigit(static_cast<unsigned char>(ch))) {
            ++digitos;
            normal += ch;
        } else if ((ch == '.' || ch == ',') && puntos == 0) {
            ++puntos;
            normal += '.';
        } else {
            return std::nullopt;
        }
    }
    // A lone sign or separator, such as "-" or ".", has no digits and is refused.
    if (digitos == 0)
        return std::nullopt;
    return std::strtod(normal.c_str(), nullptr);
}

int ColumnaDeLetras(const std::string& letras) {
    if (letras.empty() || letras.size() > 3)
        return 0;
    int n = 0;
    for (char ch : letras) {
        if (ch < 'A' || ch > 'Z')
            return 0;
        // Base 26 without a zero digit: "AA" is 1*26 + 1 = 27. Only upper-case letters count;
        // three letters may pass the column limit, which also gives 0.
        n = n * 26 + (ch - 'A' + 1);
    }
    return n <= kMaxColumnas ? n : 0;
}

std::string LetrasDeColumna(int columna) {
    std::string s;
    while (columna > 0) {
        // The inverse, built from the right: 28 gives r = 1 ('B'), then column 1 gives 'A', so
        // "AB". Zero or less gives an empty string.
        int r = (columna - 1) % 26;
        s.insert(s.begin(), static_cast<char>('A' + r));
        columna = (columna - 1) / 26;
    }
    return s;
}

std::string LugarCelda(const HojaCeldas& hoja, int fila, int columna) {
    return "hoja " + hoja.nombre() + ", fila " + std::to_string(fila) + ", columna " +
           LetrasDeColumna(columna);
}

}  // namespace ledra::readers
