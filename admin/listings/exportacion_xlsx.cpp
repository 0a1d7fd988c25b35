/*
 * Writes a TablaExportacion to an .xlsx file through libxlsxwriter, and builds such a table from a
 * dataset. TablaDeDataSet copies each row's values, turns byte values into text and puts the
 * dataset back at its bookmark. ExportarXlsx writes into a temporary file beside the destination.
 * Libro owns the workbook and Borrar deletes the temporary on every way out. Only after
 * workbook_close succeeds is the temporary renamed over the destination. Column widths are
 * measured in characters as the rows are written and set on the sheet at the end.
 */
#include "admin/listings/exportacion_xlsx.h"

#include <xlsxwriter.h>

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "components/avance_proceso.h"
#include "platform/dataset/dataset.h"

namespace ledra {

namespace {

// Characters a value takes on screen (UTF-8 continuation bytes not counted).
std::size_t anchoTexto(const std::string& s) {
    // Counts only the bytes whose top two bits are not 10, so each UTF-8 character counts once.
    // For example, "año" is four bytes, but 0xB1 in ñ's pair 0xC3 0xB1 is a continuation byte, so
    // the width is 3.
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// A value at exactly 00:00:00 counts as having no time, so it takes the date-only format.
bool tieneHora(const db::DateTime& d) {
    return d.hour || d.minute || d.second;
}

// Owns the workbook until it is closed; a workbook not closed is freed
// without writing (libxlsxwriter writes only at close).
class Libro {
  public:
    // workbook_new yields null when the file cannot be created; the caller checks get() before
    // using it.
    explicit Libro(const std::string& fichero) : wb_(workbook_new(fichero.c_str())) {}
    ~Libro() {
        if (wb_)
            lxw_workbook_free(wb_);
    }
    Libro(const Libro&) = delete;
    Libro& operator=(const Libro&) = delete;
    lxw_workbook* get() const { return wb_; }
    // workbook_close also frees the workbook, so the pointer is cleared to keep the destructor
    // from freeing it a second time.
    lxw_error cerrar() {
        lxw_error e = workbook_close(wb_);
        wb_ = nullptr;
        return e;
    }

  private:
    lxw_workbook* wb_;
};

// Turns any libxlsxwriter error into a runtime_error that carries the file name and the library's
// own message.
void comprobar(lxw_error e, const std::string& fichero) {
    if (e != LXW_NO_ERROR)
        throw std::runtime_error("No se ha podido escribir el fichero Excel " + fichero + ": " +
                                 lxw_strerror(e));
}

}  // namespace

TablaExportacion TablaDeDataSet(data::DataSet& ds, const std::vector<std::string>& titulos) {
    TablaExportacion t;
    // Titles beyond those supplied fall back to field names: with two titles and three fields, the
    // third column takes its field name.
    for (unsigned i = 0; i < ds.fieldCount(); ++i)
        t.Titulos.push_back(i < titulos.size() ? titulos[i] : ds.fieldDefs()[i].name);
    // An inactive or empty dataset gives titles only, and its position is never touched.
    if (!ds.active() || ds.isEmpty())
        return t;
    auto marca = ds.bookmark();
    for (ds.first(); !ds.eof(); ds.next()) {
        std::vector<db::Value> fila;
        for (unsigned i = 0; i < ds.fieldCount(); ++i) {
            db::Value v = ds.value(i);
            // Texts of a numeric field stay numbers; BLOBs go as text.
            if (v.kind() == db::Value::Kind::Bytes)
                v = db::Value(v.asString());
            fila.push_back(std::move(v));
        }
        t.Filas.push_back(std::move(fila));
    }
    // If the bookmark is no longer valid, the dataset stays at eof after the loop.
    if (ds.bookmarkValid(marca))
        ds.gotoBookmark(marca);
    return t;
}

bool ExportarXlsx(const std::string& fichero, const TablaExportacion& tabla,
                  AvanceProceso& avance) {
    namespace fs = std::filesystem;
    fs::path destino(fichero);
    fs::path temporal = destino;
    // The process id in the suffix keeps two processes exporting to the same destination from
    // sharing one temporary file.
    temporal += ".tmp" + std::to_string(::getpid());
    // Borrar is declared before libro, so it is destroyed after it: the workbook is freed before
    // its file is removed. After a successful rename the removal finds nothing, and the error is
    // ignored.
    struct Borrar {
        fs::path p;
        ~Borrar() {
            std::error_code ec;
            fs::remove(p, ec);
        }
    } borrar{temporal};

    Libro libro(temporal.string());
    if (!libro.get())
        throw std::runtime_error("No se ha podido crear el fichero Excel " + fichero);
    lxw_worksheet* hoja = workbook_add_worksheet(libro.get(), nullptr);
    lxw_format* negrita = workbook_add_format(libro.get());
    format_set_bold(negrita);
    lxw_format* fecha = workbook_add_format(libro.get());
    format_set_num_format(fecha, "dd/mm/yyyy");
    lxw_format* fechaHora = workbook_add_format(libro.get());
    format_set_num_format(fechaHora, "dd/mm/yyyy hh:mm:ss");

    // Every column starts at a width of 4 characters, even when its title and values are shorter.
    std::vector<std::size_t> anchos(tabla.Titulos.size(), 4);
    for (std::size_t c = 0; c < tabla.Titulos.size(); ++c) {
        comprobar(worksheet_write_string(hoja, 0, static_cast<lxw_col_t>(c),
                                         tabla.Titulos[c].c_str(), negrita),
                  fichero);
        anchos[c] = std::max(anchos[c], anchoTexto(tabla.Titulos[c]));
    }
    avance.iniciar("Espere mientras se genera el fichero Excel...",
                   static_cast<int>(tabla.Filas.size()));
    lxw_row_t r = 1;
    for (const auto& fila : tabla.Filas) {
        // On cancel, the Libro destructor frees the workbook without writing it and Borrar deletes
        // the temporary, so the destination is untouched; avance.terminar is not called.
        if (avance.cancelado())
            return false;
        // Cells beyond the number of titles are dropped, and short rows leave their trailing cells
        // empty.
        for (std::size_t c = 0; c < fila.size() && c < anchos.size(); ++c) {
            const db::Value& v = fila[c];
            auto col = static_cast<lxw_col_t>(c);
            std::size_t ancho = 0;
            lxw_error e = LXW_NO_ERROR;
            switch (v.kind()) {
                case db::Value::Kind::Null:
                    break;
                case db::Value::Kind::Int:
                case db::Value::Kind::Double:
                case db::Value::Kind::Decimal: {
                    double n = v.asDouble();
                    e = worksheet_write_number(hoja, r, col, n, nullptr);
                    // The width comes from the value's text form, not from the double, so decimals
                    // keep their printed digits.
                    ancho = anchoTexto(v.asString());
                    break;
                }
                case db::Value::Kind::DateTime: {
                    db::DateTime d = v.asDateTime();
                    lxw_datetime dt{d.year, d.month,  d.day,
                                    d.hour, d.minute, static_cast<double>(d.second)};
                    bool hora = tieneHora(d);
                    e = worksheet_write_datetime(hoja, r, col, &dt, hora ? fechaHora : fecha);
                    // 19 and 10 are the character lengths of the date-and-time and date-only
                    // formats.
                    ancho = hora ? 19 : 10;
                    break;
                }
                default: {
                    std::string s = v.asString();
                    e = worksheet_write_string(hoja, r, col, s.c_str(), nullptr);
                    ancho = anchoTexto(s);
                    break;
                }
            }
            comprobar(e, fichero);
            anchos[c] = std::max(anchos[c], ancho);
        }
        ++r;
        avance.paso();
    }
    // Widths are capped at 80 characters plus a margin of 2; a longest value of 100 characters
    // gives a column width of 82.
    for (std::size_t c = 0; c < anchos.size(); ++c)
        worksheet_set_column(hoja, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                             static_cast<double>(std::min<std::size_t>(anchos[c], 80)) + 2,
                             nullptr);
    comprobar(libro.cerrar(), fichero);
    std::error_code ec;
    // The rename replaces any existing file at the destination in one step.
    fs::rename(temporal, destino, ec);
    if (ec)
        throw std::runtime_error("No se ha podido escribir el fichero Excel " + fichero + ": " +
                                 ec.message());
    avance.terminar();
    return true;
}

}  // namespace ledra
