// The workbook readers: the same cells from .xls and .xlsx, dates in both
// systems, numbers stored as text, merged cells, big sheets and the files
// that are not readable workbooks.
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <fstream>

#include "libros_prueba.h"
#include "platform/readers/workbooks/libro_celdas.h"
#include "test_env.h"

using namespace ledra;
using namespace ledra::readers;
using namespace ledra::test;

namespace {

using T = Celda::Tipo;

// Covers every cell kind the writers handle: text with non-ASCII characters, whole and fractional
// numbers, dates, a text of blanks, a number kept as text, a date-like text, a boolean and a
// negative number. Row 3 is empty and row 5 starts with an empty cell, so neither writer puts
// anything there.
HojaPrueba hojaVariada() {
    HojaPrueba h{"DIARIO", {}};
    h.filas = {
        {std::string("ASIENTO"), std::string("FECHA"), std::string("Descripción €"),
         std::string("IMPORTE")},
        {1.0, FechaPrueba{2015, 1, 15}, std::string("Cobro"), 1234.56},
        {},  // an empty row in the middle
        {2.0, FechaPrueba{1999, 12, 31}, std::string("  "), std::string("99.5")},
        {std::monostate{}, std::string("15-ENE-2015"), LogicoPrueba{true}, -0.01},
    };
    return h;
}

struct Formato {
    const char* nombre;
    bool xls;
    bool fecha1904;
};

// Each test writes its workbook with the writer for the current parameter, into its own temporary
// directory, with the matching extension.
class AmbosFormatos : public ::testing::TestWithParam<Formato> {
  protected:
    std::filesystem::path Escribir(const std::vector<HojaPrueba>& hojas) {
        auto f = dir.path() / (GetParam().xls ? "libro.xls" : "libro.xlsx");
        if (GetParam().xls)
            EscribirXls(f, hojas, GetParam().fecha1904);
        else
            EscribirXlsx(f, hojas, GetParam().fecha1904);
        return f;
    }
    TempDir dir;
};

TEST_P(AmbosFormatos, CellsReadTheSameWhateverTheFormatAndDateSystem) {
    // The second sheet is looked up as "otra" and "OTRA", so lookups must ignore case and return
    // null for a name that does not exist.
    HojaPrueba otra{"Otra", {{std::string("x")}}};
    LibroCeldas libro = AbrirLibro(Escribir({hojaVariada(), otra}));
    ASSERT_EQ(libro.hojas.size(), 2u);
    EXPECT_EQ(libro.fecha1904, GetParam().fecha1904);
    // Neither writer marks an active sheet, so the first sheet, DIARIO, is expected.
    const HojaCeldas& h = libro.hojaActiva();
    EXPECT_EQ(h.nombre(), "DIARIO");
    // Row 5 is the last row with cells, even though row 3 is empty.
    EXPECT_EQ(h.ultimaFila(), 5);
    ASSERT_NE(libro.hoja("otra"), nullptr);
    EXPECT_EQ(TextoCelda(libro.hoja("OTRA")->celda(1, 1)), "x");
    EXPECT_EQ(libro.hoja("Falta"), nullptr);

    struct Caso {
        int fila, columna;
        T tipo;
        std::string texto;
        std::optional<double> numero;
    };
    // The serials are the same in all four parameters, 1904 included, so the reader must give
    // dates as 1900-system serials: 42019 for 2015-01-15 and 36525 for 1999-12-31. Row 9, column
    // 40 lies beyond the sheet and must read as empty.
    const Caso casos[] = {
        {1, 3, T::Texto, "Descripción €", std::nullopt},
        {2, 1, T::Numero, "1", 1.0},
        {2, 2, T::Fecha, "15/01/2015", 42019.0},
        {2, 4, T::Numero, "1234.56", 1234.56},
        {3, 1, T::Vacia, "", std::nullopt},
        {4, 2, T::Fecha, "31/12/1999", 36525.0},
        {4, 3, T::Texto, "  ", std::nullopt},
        {4, 4, T::Texto, "99.5", 99.5},  // a number stored as text
        {5, 1, T::Vacia, "", std::nullopt},
        {5, 2, T::Texto, "15-ENE-2015", std::nullopt},
        {5, 3, T::Booleano, "1", 1.0},
        {5, 4, T::Numero, "-0.01", -0.01},
        {9, 40, T::Vacia, "", std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(LugarCelda(h, c.fila, c.columna));
        const Celda& celda = h.celda(c.fila, c.columna);
        // FreeXL gives a boolean as the number it stores.
        EXPECT_EQ(celda.tipo, GetParam().xls && c.tipo == T::Booleano ? T::Numero : c.tipo);
        EXPECT_EQ(TextoCelda(celda), c.texto);
        EXPECT_EQ(NumeroCelda(celda), c.numero);
    }
}

// 6000 data rows under a header row put the last row at 6001. Row r holds i = r - 1, so row 6001
// has 6000 and "fila 0" (6000 % 50), and row 3000 has "fila 49" (2999 % 50). In .xls each row
// takes 32 bytes of records, about 375 sectors in all, so compuesto needs three FAT sectors.
TEST_P(AmbosFormatos, AThousandsOfRowsSheetIsReadToItsLastRow) {
    HojaPrueba h{"Grande", {{std::string("N"), std::string("TEXTO")}}};
    for (int i = 1; i <= 6000; ++i)
        h.filas.push_back({static_cast<double>(i), std::string("fila " + std::to_string(i % 50))});
    LibroCeldas libro = AbrirLibro(Escribir({h}));
    const HojaCeldas& hoja = libro.hojaActiva();
    EXPECT_EQ(hoja.ultimaFila(), 6001);
    EXPECT_EQ(TextoCelda(hoja.celda(6001, 1)), "6000");
    EXPECT_EQ(TextoCelda(hoja.celda(6001, 2)), "fila 0");
    EXPECT_EQ(TextoCelda(hoja.celda(3000, 2)), "fila 49");
}

// Each parameter's nombre becomes the suffix of its test names.
INSTANTIATE_TEST_SUITE_P(Libros, AmbosFormatos,
                         ::testing::Values(Formato{"xlsx1900", false, false},
                                           Formato{"xlsx1904", false, true},
                                           Formato{"xls1900", true, false},
                                           Formato{"xls1904", true, true}),
                         [](const auto& i) { return std::string(i.param.nombre); });

// A workbook as the usual writer library makes it: inline defaults,
// merged cells, its own date format, the second sheet active.
TEST(LibroXlsx, AWorkbookOfTheWriterLibraryReadsWithMergedCellsAndTheActiveSheet) {
    TempDir dir;
    auto f = dir.path() / "escrito.xlsx";
    // The merge covers 0-based rows 0–1 and columns 0–2. The checks of the first cell, the end of
    // the first row and a middle cell expect every merged cell to read the merged text.
    lxw_workbook* wb = workbook_new(f.c_str());
    lxw_worksheet* primera = workbook_add_worksheet(wb, "Primera");
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Datos");
    lxw_format* fecha = workbook_add_format(wb);
    format_set_num_format(fecha, "d-mmm-yy");
    worksheet_write_string(primera, 0, 0, "no", nullptr);
    worksheet_merge_range(ws, 0, 0, 1, 2, "Cabecera", nullptr);
    lxw_datetime dt = {2024, 2, 29, 12, 0, 0};
    worksheet_write_datetime(ws, 2, 0, &dt, fecha);
    worksheet_write_number(ws, 2, 1, 43000001, nullptr);
    worksheet_write_formula_num(ws, 2, 2, "=1+1", nullptr, 2);
    // Makes the second sheet active, and the reader must report it as the active one.
    worksheet_activate(ws);
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);

    LibroCeldas libro = AbrirLibro(f);
    const HojaCeldas& h = libro.hojaActiva();
    EXPECT_EQ(h.nombre(), "Datos");
    for (auto [fila, col] : {std::pair{1, 1}, {1, 3}, {2, 2}})
        EXPECT_EQ(TextoCelda(h.celda(fila, col)), "Cabecera") << fila << "," << col;
    ASSERT_EQ(h.celda(3, 1).tipo, T::Fecha);
    EXPECT_EQ(FechaDeSerie(h.celda(3, 1).numero), (FechaCelda{2024, 2, 29, 12, 0, 0}));
    EXPECT_EQ(TextoCelda(h.celda(3, 2)), "43000001");
    EXPECT_EQ(NumeroCelda(h.celda(3, 3)), 2.0);
}

TEST(LibroCeldas, FilesThatAreNotReadableWorkbooksAreToldPlainly) {
    TempDir dir;
    auto escribir = [&](const std::string& nombre, const std::string& bytes) {
        std::ofstream(dir.path() / nombre, std::ios::binary) << bytes;
        return dir.path() / nombre;
    };
    HojaPrueba h{"H", {{1.0}}};
    EscribirXls(dir.path() / "clave.xls", {h}, false, true);
    // The compound file's only stream is named EncryptedPackage, and it must be reported as
    // password protected under an .xlsx name.
    EscribirCompuesto(dir.path() / "clave.xlsx", "EncryptedPackage", std::string(5000, 'x'));
    EscribirXlsx(dir.path() / "bueno.xlsx", {h});
    std::string bueno;
    {
        std::ifstream in(dir.path() / "bueno.xlsx", std::ios::binary);
        bueno.assign(std::istreambuf_iterator<char>(in), {});
    }
    struct Caso {
        std::filesystem::path fichero;
        std::string esperado;
    };
    // cortado.xlsx is the first half of a valid workbook. ole.xls starts with the same eight bytes
    // compuesto writes, followed only by zeros.
    const Caso casos[] = {
        {dir.path() / "no_existe.xls", "No se puede abrir el fichero"},
        {escribir("texto.xls", "ASIENTO;FECHA\n1;2\n"), "no es un libro de Excel"},
        {escribir("vacio.xlsx", ""), "no es un libro de Excel"},
        {escribir("cortado.xlsx", bueno.substr(0, bueno.size() / 2)), "no es un libro de Excel"},
        {escribir("zip.xlsx", std::string("PK\x05\x06", 4) + std::string(18, '\0')),
         "no es un libro de Excel"},
        {escribir("ole.xls",
                  std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0')),
         "no es un libro de Excel"},
        {dir.path() / "clave.xls", "protegido con contraseña"},
        {dir.path() / "clave.xlsx", "protegido con contraseña"},
    };
    // Every case must throw ErrorLibro with both the expected phrase and the file's name in its
    // message. A case that reads without throwing is recorded as a failure, and any other
    // exception type ends the test.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.fichero.filename().string());
        try {
            AbrirLibro(c.fichero);
            ADD_FAILURE() << "se leyó";
        } catch (const ErrorLibro& e) {
            EXPECT_NE(std::string(e.what()).find(c.esperado), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.fichero.filename().string()), std::string::npos)
                << e.what();
        }
    }
}

TEST(LibroCeldas, NumbersStoredAsTextAndDateSerialsConvert) {
    // Text converts to a number with a comma as decimal mark, surrounding spaces, a leading sign
    // or a bare fraction. Empty text, thousands separators, exponents, inner spaces and a sign or
    // point alone give no number.
    auto texto = [](std::string s) {
        Celda c;
        c.tipo = T::Texto;
        c.texto = std::move(s);
        return NumeroCelda(c);
    };
    EXPECT_EQ(texto(" 1234,5 "), 1234.5);
    EXPECT_EQ(texto("-7"), -7.0);
    EXPECT_EQ(texto("+.5"), 0.5);
    for (const char* malo : {"", " ", "abc", "1.234,56", "12a", "-", ".", "1e5", "1 000"})
        EXPECT_EQ(texto(malo), std::nullopt) << malo;

    struct Caso {
        double serie;
        std::optional<FechaCelda> fecha;
    };
    // A fraction is the time of day: 0.75 of a day is 18:00. 2958465 (9999-12-31) must convert,
    // while -1 and 3e6 give no date. Every converted case except serial 59 must also convert back
    // to its serial.
    const Caso casos[] = {
        {1, FechaCelda{1900, 1, 1}},
        {59, FechaCelda{1900, 2, 28}},
        {61, FechaCelda{1900, 3, 1}},
        {42019.75, FechaCelda{2015, 1, 15, 18, 0, 0}},
        {2958465, FechaCelda{9999, 12, 31}},
        {-1, std::nullopt},
        {3e6, std::nullopt},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(FechaDeSerie(c.serie), c.fecha) << c.serie;
        if (c.fecha && c.serie != 59) {
            EXPECT_DOUBLE_EQ(SerieDeFecha(*c.fecha), c.serie);
        }
    }
    // XFD, column 16384, must convert, while XFE gives 0.
    EXPECT_EQ(ColumnaDeLetras("XFD"), 16384);
    EXPECT_EQ(ColumnaDeLetras("XFE"), 0);
    EXPECT_EQ(LetrasDeColumna(28), "AB");
}

}  // namespace
