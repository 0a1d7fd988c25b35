/*
 * Builds small spreadsheet files on disk for reader tests, without a spreadsheet library.
 * EscribirXlsx renders each sheet's cells into worksheet XML, collecting text into a Cadenas
 * table, then assembles the workbook, relationship, content-type and style parts and zips them
 * with libzip. EscribirXls packs a globals block and one substream per sheet into little-endian
 * records through Bytes and registro. It then patches each sheet's starting offset into the
 * globals and wraps the result with compuesto into a compound file holding a single stream. Both
 * writers turn date cells into serials through SeriePrueba, so the values follow the chosen date
 * system.
 */
#include "libros_prueba.h"

#include <zip.h>

#include <QString>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>

namespace ledra::test {

namespace {

// Replaces only &, <, > and " with entities and copies every other byte unchanged, UTF-8 sequences
// included. It is used for sheet names inside double-quoted attributes and for shared-string text.
std::string escaparXml(const std::string& s) {
    std::string r;
    for (char c : s) {
        switch (c) {
            case '&':
                r += "&amp;";
                break;
            case '<':
                r += "&lt;";
                break;
            case '>':
                r += "&gt;";
                break;
            case '"':
                r += "&quot;";
                break;
            default:
                r += c;
        }
    }
    return r;
}

// Converts a 1-based column number to letters in bijective base 26. For 28, (27 % 26) = 1 gives
// 'B', then 27 / 26 = 1 gives 'A', so the result is "AB"; 26 gives "Z". Zero or a negative number
// gives an empty string.
std::string letras(int columna) {
    std::string s;
    while (columna > 0) {
        s.insert(s.begin(), static_cast<char>('A' + (columna - 1) % 26));
        columna = (columna - 1) / 26;
    }
    return s;
}

// Seventeen significant digits let the reader parse back exactly the same double, so 1234.56 is
// written as 1234.5599999999999 and still reads as 1234.56.
std::string numeroXml(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.17g", v);
    return b;
}

// Shared strings in order of first use.
struct Cadenas {
    // Distinct strings in the order first seen; a string's position here is the index that cells
    // store.
    std::vector<std::string> lista;
    // Maps each string to its position in lista, so a repeated string reuses its first index.
    std::map<std::string, int> indice;
    // Counts every call to poner, repeats included; the writers emit it as the total count, while
    // lista.size() is the unique count.
    int total = 0;
    // emplace inserts only when s is new, and then the index is the current size of lista and s is
    // appended; otherwise the stored index is returned. Calls with "a", "b", "a" return 0, 1, 0
    // and leave total 3 with two strings listed.
    int poner(const std::string& s) {
        ++total;
        auto [it, nuevo] = indice.emplace(s, static_cast<int>(lista.size()));
        if (nuevo)
            lista.push_back(s);
        return it->second;
    }
};

}  // namespace

// Counts whole days with std::chrono calendar types. In the 1900 system day 0 is 1899-12-30, so
// 2015-01-15 gives 42019 and 1900-03-01 gives 61. In the 1904 system day 0 is 1904-01-01, so
// 1999-12-31 gives 35063. Dates before day 0 give negative serials.
double SeriePrueba(const FechaPrueba& f, bool fecha1904) {
    using namespace std::chrono;
    sys_days d = sys_days(year(f.anio) / month(static_cast<unsigned>(f.mes)) /
                          day(static_cast<unsigned>(f.dia)));
    if (fecha1904)
        return static_cast<double>((d - sys_days(year(1904) / January / 1)).count());
    return static_cast<double>((d - sys_days(year(1899) / December / 30)).count());
}

void EscribirXlsx(const std::filesystem::path& fichero, const std::vector<HojaPrueba>& hojas,
                  bool fecha1904) {
    // One table serves all sheets, so a string used on two sheets gets a single index.
    Cadenas cadenas;
    std::vector<std::string> partesHoja;
    for (const auto& h : hojas) {
        std::string x =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
            "<sheetData>";
        // References are 1-based, so the cell at index [1][2] becomes "C2".
        for (std::size_t f = 0; f < h.filas.size(); ++f) {
            std::string fila;
            for (std::size_t c = 0; c < h.filas[f].size(); ++c) {
                const auto& v = h.filas[f][c];
                std::string ref = letras(static_cast<int>(c + 1)) + std::to_string(f + 1);
                // Each variant alternative gets its own cell form. Text is a shared-string index
                // with t="s", and numbers are plain values. Dates are serials with s="1", the
                // second cellXfs entry, which has format dd/mm/yyyy. Booleans are 1 or 0 with
                // t="b". A monostate cell writes nothing.
                if (auto s = std::get_if<std::string>(&v))
                    fila += "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string(cadenas.poner(*s)) +
                            "</v></c>";
                else if (auto d = std::get_if<double>(&v))
                    fila += "<c r=\"" + ref + "\"><v>" + numeroXml(*d) + "</v></c>";
                else if (auto fe = std::get_if<FechaPrueba>(&v))
                    fila += "<c r=\"" + ref + "\" s=\"1\"><v>" +
                            numeroXml(SeriePrueba(*fe, fecha1904)) + "</v></c>";
                else if (auto b = std::get_if<LogicoPrueba>(&v))
                    fila +=
                        "<c r=\"" + ref + "\" t=\"b\"><v>" + (b->valor ? "1" : "0") + "</v></c>";
            }
            // A row whose cells were all empty writes no row element, so the file shows a gap in
            // row numbers instead of an empty row.
            if (!fila.empty())
                x += "<row r=\"" + std::to_string(f + 1) + "\">" + fila + "</row>";
        }
        x += "</sheetData></worksheet>";
        partesHoja.push_back(std::move(x));
    }
    // xml:space="preserve" marks each string's spaces as significant, so a text of only spaces
    // such as "  " keeps them.
    std::string sst =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "count=\"" +
        std::to_string(cadenas.total) + "\" uniqueCount=\"" + std::to_string(cadenas.lista.size()) +
        "\">";
    for (const auto& s : cadenas.lista)
        sst += "<si><t xml:space=\"preserve\">" + escaparXml(s) + "</t></si>";
    sst += "</sst>";

    std::string tipos =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/"
        "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>";
    // The date1904 attribute is written only for the 1904 system; without it the workbook uses the
    // 1900 system.
    std::string libro =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<workbookPr" +
        std::string(fecha1904 ? " date1904=\"1\"" : "") + "/><sheets>";
    std::string rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    // Sheet i (0-based) gets sheetId i+1, relationship rId(i+1) and part sheet(i+1).xml, so the
    // three parts match by number.
    for (std::size_t i = 0; i < hojas.size(); ++i) {
        std::string n = std::to_string(i + 1);
        libro += "<sheet name=\"" + escaparXml(hojas[i].nombre) + "\" sheetId=\"" + n +
                 "\" r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n +
                "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                "worksheet\" Target=\"worksheets/sheet" +
                n + ".xml\"/>";
        tipos += "<Override PartName=\"/xl/worksheets/sheet" + n +
                 ".xml\" ContentType=\"application/"
                 "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    }
    libro += "</sheets></workbook>";
    // The shared strings and styles relationships use the fixed ids rIdS and rIdE, which cannot
    // collide with the numbered sheet ids.
    rels +=
        "<Relationship Id=\"rIdS\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "sharedStrings\" Target=\"sharedStrings.xml\"/>"
        "<Relationship Id=\"rIdE\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "styles\" Target=\"styles.xml\"/></Relationships>";
    tipos += "</Types>";
    std::string estilos =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\"/></numFmts>"
        "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\" "
        "applyNumberFormat=\"1\"/></cellXfs></styleSheet>";
    std::string raiz =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";

    // Any earlier file is removed first. A failed open throws with the file name.
    std::filesystem::remove(fichero);
    int error = 0;
    zip_t* z = zip_open(fichero.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z)
        throw std::runtime_error("no se puede crear " + fichero.string());
    // The buffers must live until zip_close.
    std::vector<std::pair<std::string, std::string>> partes = {
        {"[Content_Types].xml", tipos}, {"_rels/.rels", raiz},
        {"xl/workbook.xml", libro},     {"xl/_rels/workbook.xml.rels", rels},
        {"xl/sharedStrings.xml", sst},  {"xl/styles.xml", estilos}};
    // Every entry is added to partes before any source is created. zip_source_buffer keeps
    // pointers into these strings, and a later emplace_back could move them.
    for (std::size_t i = 0; i < partesHoja.size(); ++i)
        partes.emplace_back("xl/worksheets/sheet" + std::to_string(i + 1) + ".xml", partesHoja[i]);
    for (const auto& [nombre, datos] : partes) {
        // A last argument of 0 leaves ownership of the memory with partes, and ZIP_FL_OVERWRITE
        // replaces an entry of the same name. The data are only read at zip_close, which is where
        // a write error shows up.
        zip_source_t* s = zip_source_buffer(z, datos.data(), datos.size(), 0);
        if (!s || zip_file_add(z, nombre.c_str(), s, ZIP_FL_OVERWRITE) < 0)
            throw std::runtime_error("no se puede escribir " + nombre);
    }
    if (zip_close(z) != 0)
        throw std::runtime_error("no se puede cerrar " + fichero.string());
}

// --- BIFF8 ---

namespace {

// Appends values to b in little-endian order: u32(0x12345678) yields the bytes 78 56 34 12. u8 and
// u16 keep only the low 8 or 16 bits of their argument, and f64 writes the raw IEEE bits of the
// double. poner32 overwrites four bytes already written, so pos must be at most b.size() - 4.
// EscribirXls uses it to fill in offsets once they are known.
class Bytes {
  public:
    void u8(unsigned v) { b.push_back(static_cast<char>(v & 0xFF)); }
    void u16(unsigned v) {
        u8(v);
        u8(v >> 8);
    }
    void u32(std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    void f64(double v) {
        std::uint64_t x;
        std::memcpy(&x, &v, 8);
        u32(static_cast<std::uint32_t>(x));
        u32(static_cast<std::uint32_t>(x >> 32));
    }
    void texto(const std::string& s) { b += s; }
    void poner32(std::size_t pos, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[pos + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    std::string b;
};

// Frames one record as a 16-bit type, a 16-bit payload length, then the payload. The length is cut
// to 16 bits, so a payload must stay below 65536 bytes; the SST below is split into smaller
// chunks.
void registro(Bytes& s, unsigned tipo, const Bytes& datos) {
    s.u16(tipo);
    s.u16(static_cast<unsigned>(datos.b.size()));
    s.texto(datos.b);
}

// Converts UTF-8 to UTF-16 code units through QString. A character outside the BMP becomes two
// units and counts as two in every length written below.
std::u16string utf16(const std::string& s) {
    return QString::fromStdString(s).toStdU16String();
}

// Writes the record that opens a substream. EscribirXls passes one dt value for the globals and
// another for each sheet.
void bof(Bytes& s, unsigned dt) {
    Bytes d;
    d.u16(0x0600);
    d.u16(dt);
    d.u16(0x0DBB);
    d.u16(0x07CC);
    d.u32(0);
    d.u32(6);
    registro(s, 0x0809, d);
}

// The compound file around one "Workbook" stream: sectors of the stream,
// one directory sector, then the FAT.
std::string compuesto(std::string flujo, const std::string& nombreFlujo = "Workbook") {
    constexpr std::uint32_t kFin = 0xFFFFFFFE, kLibre = 0xFFFFFFFF, kFat = 0xFFFFFFFD;
    // Padding happens before tam is taken, so the recorded stream size is never below 4096; the
    // data is then rounded up to whole 512-byte sectors. A 5000-byte stream keeps size 5000 and
    // fills 10 sectors (5120 bytes).
    if (flujo.size() < 4096)
        flujo.resize(4096, '\0');
    std::uint32_t tam = static_cast<std::uint32_t>(flujo.size());
    flujo.resize((flujo.size() + 511) / 512 * 512, '\0');
    std::uint32_t sectoresFlujo = static_cast<std::uint32_t>(flujo.size() / 512);
    // Each FAT sector holds 128 four-byte entries, and the FAT must cover the stream sectors, the
    // one directory sector and the FAT sectors themselves. For 375 stream sectors, 2 FAT sectors
    // give 256 entries for 378 needed, while 3 give 384 for 379 needed, so 3 are used.
    std::uint32_t sectoresFat = 1;
    while ((sectoresFlujo + 1 + sectoresFat) > sectoresFat * 128)
        ++sectoresFat;
    // The header has only 109 slots listing FAT sectors, so a file that needs more cannot be
    // described.
    if (sectoresFat > 109)
        throw std::runtime_error("libro de prueba demasiado grande");
    // Sectors are numbered from 0 after the 512-byte header. The stream fills sectors 0 to
    // sectoresFlujo - 1, the directory takes the next one, and the FAT sectors follow it.
    std::uint32_t dir = sectoresFlujo;

    // The header comes to exactly 512 bytes: 76 bytes of fixed fields, then 109 slots. The slots
    // hold dir + 1 onward for each FAT sector in use and kLibre for the rest.
    Bytes cab;
    cab.texto(std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    cab.texto(std::string(16, '\0'));
    cab.u16(0x003E);
    cab.u16(0x0003);
    cab.u16(0xFFFE);
    cab.u16(9);
    cab.u16(6);
    cab.texto(std::string(6, '\0'));
    cab.u32(0);  // directory sectors (v3: 0)
    cab.u32(sectoresFat);
    cab.u32(dir);
    cab.u32(0);
    cab.u32(4096);
    cab.u32(kFin);
    cab.u32(0);
    cab.u32(kFin);
    cab.u32(0);
    for (std::uint32_t i = 0; i < 109; ++i)
        cab.u32(i < sectoresFat ? dir + 1 + i : kLibre);

    Bytes directorio;
    // Each entry takes 128 bytes. It holds the name as UTF-16 in a 64-byte field and its byte
    // length counting a terminating zero (0 for a blank entry). Then come the type, two sibling
    // links set to kLibre, the child link, a zeroed block, the start sector and the size. A name
    // must have at most 31 units so that the counted zero fits in the field.
    auto entrada = [&](const std::string& nombre, unsigned tipo, std::uint32_t hijo,
                       std::uint32_t inicio, std::uint32_t tamano) {
        Bytes e;
        std::u16string n = utf16(nombre);
        for (char16_t c : n)
            e.u16(c);
        e.texto(std::string(64 - n.size() * 2, '\0'));
        e.u16(nombre.empty() ? 0 : static_cast<unsigned>((n.size() + 1) * 2));
        e.u8(tipo);
        e.u8(1);  // black
        e.u32(kLibre);
        e.u32(kLibre);
        e.u32(hijo);
        e.texto(std::string(16 + 4 + 16, '\0'));
        e.u32(inicio);
        e.u32(tamano);
        e.u32(0);
        directorio.texto(e.b);
    };
    // The root entry, index 0, has entry 1 as its only child and no data of its own. Entry 1 is
    // the stream, starting at sector 0 with size tam. Two blank entries fill out the directory
    // sector (4 × 128 = 512 bytes).
    entrada("Root Entry", 5, 1, kFin, 0);
    entrada(nombreFlujo, 2, kLibre, 0, tam);
    entrada("", 0, kLibre, 0, 0);
    entrada("", 0, kLibre, 0, 0);

    // Each stream sector chains to the next, and the last ends with kFin. The directory is a
    // one-sector chain, and the FAT sectors are marked kFat. Entries up to the end of the last FAT
    // sector are kLibre.
    Bytes fat;
    for (std::uint32_t i = 0; i < sectoresFlujo; ++i)
        fat.u32(i + 1 < sectoresFlujo ? i + 1 : kFin);
    fat.u32(kFin);
    for (std::uint32_t i = 0; i < sectoresFat; ++i)
        fat.u32(kFat);
    while (fat.b.size() < sectoresFat * 512)
        fat.u32(kLibre);
    // The file's order matches the sector numbering above: header, stream, directory, FAT.
    return cab.b + flujo + directorio.b + fat.b;
}

}  // namespace

// Wraps arbitrary bytes as the single stream named nombreFlujo, with the same padding and layout
// as the .xls writer, truncating any existing file.
void EscribirCompuesto(const std::filesystem::path& fichero, const std::string& nombreFlujo,
                       const std::string& bytes) {
    std::ofstream out(fichero, std::ios::binary | std::ios::trunc);
    std::string todo = compuesto(bytes, nombreFlujo);
    out.write(todo.data(), static_cast<std::streamsize>(todo.size()));
}

void EscribirXls(const std::filesystem::path& fichero, const std::vector<HojaPrueba>& hojas,
                 bool fecha1904, bool contrasena) {
    // Strings from all sheets share one table, which is written once in the globals.
    Cadenas cadenas;
    std::vector<Bytes> subflujos;
    for (const auto& h : hojas) {
        Bytes s;
        bof(s, 0x0010);
        std::size_t columnas = 0;
        for (const auto& f : h.filas)
            columnas = std::max(columnas, f.size());
        // The dimensions record takes 0 as the first row and column, the row count as the row end
        // and the widest row's cell count as the column end. For hojaVariada these are 5 and 4.
        Bytes dim;
        dim.u32(0);
        dim.u32(static_cast<std::uint32_t>(h.filas.size()));
        dim.u16(0);
        dim.u16(static_cast<unsigned>(columnas));
        dim.u16(0);
        registro(s, 0x0200, dim);
        // Cell records carry a 0-based row and column, then a format index: 0 for ordinary cells
        // and 1 for dates, which points at the second format record written below. Text stores its
        // shared-string index, numbers and dates an IEEE double, and booleans a value byte
        // followed by a zero byte. Empty cells write nothing, and row and column numbers are cut
        // to 16 bits.
        for (std::size_t f = 0; f < h.filas.size(); ++f)
            for (std::size_t c = 0; c < h.filas[f].size(); ++c) {
                const auto& v = h.filas[f][c];
                Bytes d;
                d.u16(static_cast<unsigned>(f));
                d.u16(static_cast<unsigned>(c));
                if (auto t = std::get_if<std::string>(&v)) {
                    d.u16(0);
                    d.u32(static_cast<std::uint32_t>(cadenas.poner(*t)));
                    registro(s, 0x00FD, d);
                } else if (auto n = std::get_if<double>(&v)) {
                    d.u16(0);
                    d.f64(*n);
                    registro(s, 0x0203, d);
                } else if (auto fe = std::get_if<FechaPrueba>(&v)) {
                    d.u16(1);
                    d.f64(SeriePrueba(*fe, fecha1904));
                    registro(s, 0x0203, d);
                } else if (auto b = std::get_if<LogicoPrueba>(&v)) {
                    d.u16(0);
                    d.u8(b->valor ? 1 : 0);
                    d.u8(0);
                    registro(s, 0x0205, d);
                }
            }
        // An empty record closes each sheet substream; the globals end with the same record below.
        registro(s, 0x000A, Bytes{});
        subflujos.push_back(std::move(s));
    }

    Bytes g;
    bof(g, 0x0005);
    // With contrasena a record with a fixed payload follows the opening record of the globals;
    // nothing in it is derived from a password.
    if (contrasena) {
        Bytes d;
        d.u16(0);
        d.u16(0x1234);
        d.u16(0x5678);
        registro(g, 0x002F, d);
    }
    {
        Bytes d;
        d.u16(1200);
        registro(g, 0x0042, d);
    }
    {
        Bytes d;
        // The date-system flag is 1 only for the 1904 system.
        d.u16(fecha1904 ? 1 : 0);
        registro(g, 0x0022, d);
    }
    // Two format records are written, with formats 0 and 14, so dates can refer to index 1.
    for (unsigned formato : {0u, 14u}) {
        Bytes d;
        d.u16(0);
        d.u16(formato);
        d.u16(0x0001);
        d.u16(0x0020);
        d.texto(std::string(12, '\0'));
        registro(g, 0x00E0, d);
    }
    // Each sheet's entry starts with a 32-bit placeholder for where its substream will begin.
    // posiciones records the position of that placeholder: the current size of the globals plus
    // the 4-byte record header.
    std::vector<std::size_t> posiciones;
    for (const auto& h : hojas) {
        Bytes d;
        posiciones.push_back(g.b.size() + 4);
        d.u32(0);
        d.u8(0);
        d.u8(0);
        // The name is stored as its UTF-16 unit count in one byte, a flag byte 1, then the units,
        // so only the low 8 bits of a count above 255 are kept.
        std::u16string n = utf16(h.nombre);
        d.u8(static_cast<unsigned>(n.size()));
        d.u8(1);
        for (char16_t c : n)
            d.u16(c);
        registro(g, 0x0085, d);
    }
    // SST, continued between strings when it outgrows a record.
    {
        std::vector<Bytes> trozos(1);
        trozos[0].u32(static_cast<std::uint32_t>(cadenas.total));
        trozos[0].u32(static_cast<std::uint32_t>(cadenas.lista.size()));
        for (const auto& s : cadenas.lista) {
            Bytes e;
            std::u16string u = utf16(s);
            e.u16(static_cast<unsigned>(u.size()));
            e.u8(1);
            for (char16_t c : u)
                e.u16(c);
            // A new chunk starts only between strings, when adding the next one would take the
            // current chunk past 8224 bytes. No string is split, so a single longer string still
            // goes whole into one chunk. The first chunk is written under one record type and
            // later chunks under another.
            if (trozos.back().b.size() + e.b.size() > 8224)
                trozos.emplace_back();
            trozos.back().texto(e.b);
        }
        for (std::size_t i = 0; i < trozos.size(); ++i)
            registro(g, i == 0 ? 0x00FC : 0x003C, trozos[i]);
    }
    registro(g, 0x000A, Bytes{});
    // Once the globals are complete, each sheet's offset is known as it is appended. With 500
    // bytes of globals, sheet 1 starts at 500 and sheet 2 at 500 plus sheet 1's size.
    Bytes flujo = g;
    for (std::size_t i = 0; i < subflujos.size(); ++i) {
        flujo.poner32(posiciones[i], static_cast<std::uint32_t>(flujo.b.size()));
        flujo.texto(subflujos[i].b);
    }
    std::ofstream out(fichero, std::ios::binary | std::ios::trunc);
    // The stream goes into the compound file under the default name Workbook. Only the output
    // stream's final state is checked.
    std::string todo = compuesto(flujo.b);
    out.write(todo.data(), static_cast<std::streamsize>(todo.size()));
    if (!out)
        throw std::runtime_error("no se puede escribir " + fichero.string());
}

}  // namespace ledra::test
