// BIFF workbooks (.xls) read with FreeXL.
#include <freexl.h>

#include <cstdio>
#include <fstream>
#include <memory>

#include "platform/readers/workbooks/libro_celdas.h"

namespace ledra::readers {

namespace {

// unique_ptr never calls this with a null handle, so a failed open that leaves h null closes
// nothing.
struct CerrarXls {
    void operator()(const void* h) const { freexl_close(h); }
};

// An Office file encrypted with a password is a compound file whose only
// content is the "EncryptedPackage" (or, for the old formats, one that
// FreeXL reports as obfuscated).
bool paqueteCifrado(const std::filesystem::path& fichero) {
    // Reads the whole file into memory to search it; this runs only after FreeXL has failed to
    // open the file.
    std::ifstream in(fichero, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The marker is each ASCII character followed by a zero byte: the UTF-16LE form in which
    // compound-file directory entries hold stream names.
    static const std::string marca = [] {
        std::string s;
        for (char c : std::string("EncryptedPackage")) {
            s += c;
            s += '\0';
        }
        return s;
    }();
    return bytes.find(marca) != std::string::npos;
}

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or "HH:MM:SS" as a 1900 serial.
bool serieDeTexto(const char* t, double& serie) {
    FechaCelda f;
    // A count of at least 3 accepts a date with or without its time; fields not matched keep
    // FechaCelda's initial values. The day is checked only against 1 to 31, so 2024-02-30 passes
    // here. On "12:30:00" this scan stops at the ':' with a count of 1, and the time branch reads
    // it.
    if (std::sscanf(t, "%d-%d-%d %d:%d:%d", &f.anio, &f.mes, &f.dia, &f.hora, &f.minuto,
                    &f.segundo) >= 3 &&
        f.mes >= 1 && f.mes <= 12 && f.dia >= 1 && f.dia <= 31) {
        serie = SerieDeFecha(f);
        return true;
    }
    FechaCelda h;
    if (std::sscanf(t, "%d:%d:%d", &h.hora, &h.minuto, &h.segundo) == 3) {
        // A time alone is a fraction of a day: 12:00:00 gives 43200 / 86400 = 0.5.
        serie = (h.hora * 3600 + h.minuto * 60 + h.segundo) / 86400.0;
        return true;
    }
    return false;
}

}  // namespace

LibroCeldas LeerXls(const std::filesystem::path& fichero) {
    const std::string nombre = fichero.string();
    const void* h = nullptr;
    int rc = freexl_open(nombre.c_str(), &h);
    // The handle is owned before rc is checked, so a handle FreeXL hands back is closed on every
    // throw that follows.
    std::unique_ptr<const void, CerrarXls> handle(h);
    if (rc != FREEXL_OK) {
        // The file is searched for the encrypted package only after a failed open, so that a
        // password is told apart from damage.
        if (paqueteCifrado(fichero))
            throw ErrorLibro("El libro " + nombre +
                             " está protegido con contraseña: guárdelo sin contraseña e "
                             "inténtelo de nuevo");
        throw ErrorLibro("El fichero " + nombre + " no es un libro de Excel válido (código " +
                         std::to_string(rc) + ")");
    }
    unsigned int info = 0;
    // Old-format protection is seen only after a successful open.
    if (freexl_get_info(h, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
        info == FREEXL_BIFF_OBFUSCATED)
        throw ErrorLibro("El libro " + nombre +
                         " está protegido con contraseña: guárdelo sin contraseña e "
                         "inténtelo de nuevo");
    LibroCeldas libro;
    // When the date mode cannot be read, fecha1904 keeps LibroCeldas's initial value.
    if (freexl_get_info(h, FREEXL_BIFF_DATEMODE, &info) == FREEXL_OK)
        libro.fecha1904 = info == FREEXL_BIFF_DATEMODE_1904;
    unsigned int hojas = 0;
    // A workbook whose sheet count is unreadable, or zero, is refused.
    if (freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &hojas) != FREEXL_OK || hojas == 0)
        throw ErrorLibro("El libro " + nombre + " no tiene hojas");
    for (unsigned short i = 0; i < hojas; ++i) {
        const char* nombreHoja = nullptr;
        if (freexl_get_worksheet_name(h, i, &nombreHoja) != FREEXL_OK)
            throw ErrorLibro("El libro " + nombre + " está dañado (hoja " + std::to_string(i + 1) +
                             ")");
        HojaCeldas hoja(nombreHoja ? nombreHoja : "");
        unsigned int filas = 0;
        unsigned short columnas = 0;
        if (freexl_select_active_worksheet(h, i) != FREEXL_OK ||
            freexl_worksheet_dimensions(h, &filas, &columnas) != FREEXL_OK)
            throw ErrorLibro("La hoja " + hoja.nombre() + " del libro " + nombre + " está dañada");
        // FreeXL counts rows and columns from 0 and the sheet from 1, so FreeXL's cell (0, 0) is
        // stored at row 1, column 1.
        for (unsigned int f = 0; f < filas; ++f) {
            for (unsigned short c = 0; c < columnas; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(h, f, c, &v) != FREEXL_OK)
                    throw ErrorLibro("La " + LugarCelda(hoja, static_cast<int>(f + 1), c + 1) +
                                     " del libro " + nombre + " está dañada");
                Celda celda;
                // Cells of other types, and dates whose text serieDeTexto cannot read, are stored
                // with Celda's initial content.
                switch (v.type) {
                    case FREEXL_CELL_INT:
                        celda.tipo = Celda::Tipo::Numero;
                        celda.numero = v.value.int_value;
                        break;
                    case FREEXL_CELL_DOUBLE:
                        celda.tipo = Celda::Tipo::Numero;
                        celda.numero = v.value.double_value;
                        break;
                    case FREEXL_CELL_TEXT:
                    case FREEXL_CELL_SST_TEXT:
                        celda.tipo = Celda::Tipo::Texto;
                        celda.texto = v.value.text_value ? v.value.text_value : "";
                        break;
                    case FREEXL_CELL_DATE:
                    case FREEXL_CELL_DATETIME:
                    case FREEXL_CELL_TIME:
                        // FreeXL gives dates as text, already in the
                        // calendar whatever the workbook's date system.
                        if (v.value.text_value && serieDeTexto(v.value.text_value, celda.numero))
                            celda.tipo = Celda::Tipo::Fecha;
                        break;
                    default:
                        break;
                }
                // Every position within the sheet's dimensions is stored, including empty ones.
                hoja.poner(static_cast<int>(f + 1), c + 1, std::move(celda));
            }
        }
        libro.hojas.push_back(std::move(hoja));
    }
    return libro;
}

}  // namespace ledra::readers
