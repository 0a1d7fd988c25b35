// Office Open XML workbooks (.xlsx): the zip read with libzip, its parts
// with QXmlStreamReader. Only what the cells need is read: the workbook's
// sheets, active tab and date system, the relationships that name each
// sheet's part, the shared strings, the styles that make a number a date,
// and each sheet's cells and merged ranges.
#include <zip.h>

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include "platform/readers/workbooks/libro_celdas.h"

namespace ledra::readers {

namespace {

// A part bigger than this is refused: a small zip must not expand into
// all the machine's memory.
constexpr zip_uint64_t kMaxParte = 512ull * 1024 * 1024;

// zip_discard closes the archive without writing anything back; it is opened read-only in any
// case.
struct CerrarZip {
    void operator()(zip_t* z) const { zip_discard(z); }
};
// Closing through the deleter releases the part's stream on every throw in leer.
struct CerrarFicheroZip {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

class Paquete {
  public:
    Paquete(const std::string& bytes, std::string nombre) : nombre_(std::move(nombre)) {
        zip_error_t error;
        zip_error_init(&error);
        // With freep 0, libzip neither frees nor copies bytes. The caller's string must outlive
        // this Paquete, as it does in LeerXlsx.
        zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
        if (!src) {
            zip_error_fini(&error);
            throw ErrorLibro("No se puede leer el fichero " + nombre_);
        }
        zip_t* z = zip_open_from_source(src, ZIP_RDONLY, &error);
        if (!z) {
            // zip_open_from_source takes ownership of the source only on success, so a failed open
            // frees the source here.
            zip_source_free(src);
            zip_error_fini(&error);
            throw ErrorLibro("El fichero " + nombre_ + " no es un libro de Excel válido");
        }
        zip_error_fini(&error);
        zip_.reset(z);
    }

    // ZIP_FL_NOCASE matches part names without regard to case, so "XL/Workbook.xml" is found too.
    bool existe(const std::string& parte) const {
        return zip_name_locate(zip_.get(), parte.c_str(), ZIP_FL_NOCASE) >= 0;
    }

    QByteArray leer(const std::string& parte) const {
        zip_int64_t indice = zip_name_locate(zip_.get(), parte.c_str(), ZIP_FL_NOCASE);
        if (indice < 0)
            throw ErrorLibro("Al libro " + nombre_ + " le falta la parte " + parte);
        zip_stat_t st;
        zip_stat_init(&st);
        // A part whose size is unknown, or above kMaxParte, is refused before any memory is given
        // to it.
        if (zip_stat_index(zip_.get(), static_cast<zip_uint64_t>(indice), 0, &st) != 0 ||
            !(st.valid & ZIP_STAT_SIZE) || st.size > kMaxParte)
            throw ErrorLibro("La parte " + parte + " del libro " + nombre_ + " no se puede leer");
        std::unique_ptr<zip_file_t, CerrarFicheroZip> f(
            zip_fopen_index(zip_.get(), static_cast<zip_uint64_t>(indice), 0));
        if (!f)
            throw ErrorLibro("La parte " + parte + " del libro " + nombre_ + " no se puede leer");
        QByteArray datos;
        // The buffer is sized from the stat, and the loop fills it. A read returning 0 or less
        // before st.size bytes means the part is damaged.
        datos.resize(static_cast<qsizetype>(st.size));
        zip_int64_t leidos = 0;
        while (static_cast<zip_uint64_t>(leidos) < st.size) {
            zip_int64_t n = zip_fread(f.get(), datos.data() + leidos,
                                      st.size - static_cast<zip_uint64_t>(leidos));
            if (n <= 0)
                throw ErrorLibro("La parte " + parte + " del libro " + nombre_ + " está dañada");
            leidos += n;
        }
        return datos;
    }

    const std::string& nombre() const { return nombre_; }

  private:
    std::string nombre_;
    std::unique_ptr<zip_t, CerrarZip> zip_;
};

void comprobarXml(const QXmlStreamReader& xml, const Paquete& p, const std::string& parte) {
    // A document cut off before its end is not an error: the part keeps whatever was read before
    // the cut.
    if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        throw ErrorLibro("La parte " + parte + " del libro " + p.nombre() +
                         " está dañada: " + xml.errorString().toStdString());
}

bool verdadero(QStringView v) {
    // Only "1" and "true" count as true; an absent attribute, "0", "false" or "True" count as
    // false.
    return v == u"1" || v == u"true";
}

// A relationship's target as a part name inside the zip: relative to
// "xl/", or absolute from the root.
std::string parteDeDestino(const QString& destino) {
    std::string d = destino.toStdString();
    // "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml", "/xl/a.xml" becomes "xl/a.xml",
    // and "../a.xml" becomes "a.xml". Only leading "../" segments are removed.
    if (!d.empty() && d[0] == '/')
        return d.substr(1);
    std::string base = "xl/";
    while (d.rfind("../", 0) == 0)
        d = d.substr(3), base = "";
    return base + d;
}

struct HojaDeclarada {
    std::string nombre;
    std::string rid;
};

struct Libro {
    std::vector<HojaDeclarada> hojas;
    int activa = 0;
    bool fecha1904 = false;
};

Libro leerWorkbook(const Paquete& p) {
    Libro libro;
    QXmlStreamReader xml(p.leer("xl/workbook.xml"));
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        auto n = xml.name();
        auto a = xml.attributes();
        if (n == u"workbookPr") {
            libro.fecha1904 = verdadero(a.value("date1904"));
        } else if (n == u"workbookView") {
            bool ok = false;
            // A non-numeric or negative activeTab leaves the first sheet active.
            int t = a.value("activeTab").toInt(&ok);
            if (ok && t >= 0)
                libro.activa = t;
        } else if (n == u"sheet") {
            HojaDeclarada h;
            h.nombre = a.value("name").toString().toStdString();
            // The id attribute is matched by its local name alone, whatever its prefix. A sheet
            // without one keeps an empty rid and falls back to its position in LeerXlsx.
            for (const auto& at : a)
                if (at.name() == u"id")
                    h.rid = at.value().toString().toStdString();
            libro.hojas.push_back(std::move(h));
        }
    }
    comprobarXml(xml, p, "xl/workbook.xml");
    return libro;
}

std::map<std::string, std::string> leerRelaciones(const Paquete& p) {
    std::map<std::string, std::string> r;
    const std::string parte = "xl/_rels/workbook.xml.rels";
    if (!p.existe(parte))
        return r;
    QXmlStreamReader xml(p.leer(parte));
    while (!xml.atEnd()) {
        // If an Id repeats, its last Target wins.
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"Relationship")
            r[xml.attributes().value("Id").toString().toStdString()] =
                parteDeDestino(xml.attributes().value("Target").toString());
    }
    comprobarXml(xml, p, parte);
    return r;
}

// The text of an <si> or <is>: every <t> inside, phonetic runs left out.
QString leerTextoRico(QXmlStreamReader& xml) {
    QString texto;
    // fin is the name of the element being read, si or is; reading stops at its end tag.
    const QString fin = xml.name().toString();
    int fonetico = 0;
    while (!xml.atEnd()) {
        auto t = xml.readNext();
        if (t == QXmlStreamReader::StartElement) {
            // rPh elements may nest, hence a counter. Every t outside them adds its text, so a
            // rich run such as "Ho" + "la" reads as "Hola".
            if (xml.name() == u"rPh")
                ++fonetico;
            else if (xml.name() == u"t" && fonetico == 0)
                texto += xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (t == QXmlStreamReader::EndElement) {
            if (xml.name() == u"rPh")
                --fonetico;
            else if (xml.name() == fin)
                break;
        }
    }
    return texto;
}

std::vector<std::string> leerCadenas(const Paquete& p) {
    std::vector<std::string> cadenas;
    const std::string parte = "xl/sharedStrings.xml";
    if (!p.existe(parte))
        return cadenas;
    QXmlStreamReader xml(p.leer(parte));
    while (!xml.atEnd()) {
        // Each string's position in the vector is the index that cells of type s refer to.
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si")
            cadenas.push_back(leerTextoRico(xml).toStdString());
    }
    comprobarXml(xml, p, parte);
    return cadenas;
}

// Whether a number format shows a date: the built-in date formats, or a
// format code with a day, month or year outside quotes and brackets.
bool formatoDeFecha(int id, const QString& codigo) {
    // The built-in ids that show dates. A custom format with one of these ids is a date whatever
    // its code says.
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
        (id >= 50 && id <= 58))
        return true;
    bool comillas = false, corchete = false;
    for (qsizetype i = 0; i < codigo.size(); ++i) {
        QChar c = codigo[i];
        // A backslash escapes the next character, so "\d" shows a literal d and does not make a
        // date.
        if (c == '\\') {
            ++i;
            continue;
        }
        // "0 \"days\"" is not a date (its d is quoted), and "[Red]0" is not one either (it is
        // bracketed). "mm:ss" is a date, because m is taken as month or minute alike.
        if (c == '"')
            comillas = !comillas;
        else if (!comillas && c == '[')
            corchete = true;
        else if (!comillas && c == ']')
            corchete = false;
        else if (!comillas && !corchete &&
                 (c == 'd' || c == 'D' || c == 'm' || c == 'M' || c == 'y' || c == 'Y'))
            return true;
    }
    return false;
}

// For each cell style (the s attribute), whether it shows a date.
std::vector<bool> leerEstilosFecha(const Paquete& p) {
    std::vector<bool> estilos;
    const std::string parte = "xl/styles.xml";
    if (!p.existe(parte))
        return estilos;
    std::map<int, QString> formatos;
    QXmlStreamReader xml(p.leer(parte));
    bool enCellXfs = false;
    // numFmt elements are gathered wherever they appear, but xf counts only inside cellXfs, whose
    // order gives the index the s attribute uses. xf elements in cellStyleXfs are ignored.
    while (!xml.atEnd()) {
        auto t = xml.readNext();
        if (t == QXmlStreamReader::StartElement) {
            auto a = xml.attributes();
            if (xml.name() == u"numFmt") {
                formatos[a.value("numFmtId").toInt()] = a.value("formatCode").toString();
            } else if (xml.name() == u"cellXfs") {
                enCellXfs = true;
            } else if (enCellXfs && xml.name() == u"xf") {
                // A missing numFmtId reads as 0, a format that is not in the date list and not in
                // the map, so the style is not a date.
                int id = a.value("numFmtId").toInt();
                auto it = formatos.find(id);
                estilos.push_back(
                    formatoDeFecha(id, it == formatos.end() ? QString() : it->second));
            }
        } else if (t == QXmlStreamReader::EndElement && xml.name() == u"cellXfs") {
            enCellXfs = false;
        }
    }
    comprobarXml(xml, p, parte);
    return estilos;
}

// "B12" -> row 12, column 2; false when it is not a cell reference.
bool referencia(QStringView ref, int& fila, int& columna) {
    qsizetype i = 0;
    std::string letras;
    // Only capital letters form the column. '$' marks are skipped only after the letters, so
    // "B$12" gives row 12, column 2.
    while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z')
        letras += static_cast<char>(ref[i++].unicode());
    while (i < ref.size() && ref[i] == '$')
        ++i;
    columna = ColumnaDeLetras(letras);
    bool ok = false;
    long long f = ref.mid(i).toLongLong(&ok);
    // Rows are limited to 1 to 1048576, and a column of 0 is refused.
    if (!ok || columna == 0 || f < 1 || f > 1048576)
        return false;
    fila = static_cast<int>(f);
    return true;
}

void leerHoja(const Paquete& p, const std::string& parte, const std::vector<std::string>& cadenas,
              const std::vector<bool>& estilosFecha, bool fecha1904, HojaCeldas& hoja) {
    QXmlStreamReader xml(p.leer(parte));
    int filaActual = 0, columnaSiguiente = 1;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        auto a = xml.attributes();
        if (xml.name() == u"row") {
            bool ok = false;
            int r = a.value("r").toInt(&ok);
            // A row with no r, or an r out of range, is the row after the previous one. A new row
            // restarts cell columns at 1.
            filaActual = ok && r >= 1 && r <= 1048576 ? r : filaActual + 1;
            columnaSiguiente = 1;
        } else if (xml.name() == u"c") {
            // A cell with no r takes the next column of the current row. After "C5", a cell with
            // no r goes to D5.
            int fila = filaActual, columna = columnaSiguiente;
            if (a.hasAttribute("r") && !referencia(a.value("r"), fila, columna))
                throw ErrorLibro("La hoja " + hoja.nombre() + " del libro " + p.nombre() +
                                 " tiene una celda con una referencia errónea: " +
                                 a.value("r").toString().toStdString());
            // A cell that comes before any row element would be on row 0; it is placed on row 1.
            if (fila < 1)
                fila = 1;
            columnaSiguiente = columna + 1;
            const QString tipo = a.value("t").toString();
            int estilo = a.value("s").toInt();
            QString valor;
            QString enLinea;
            bool hayValor = false;
            // Reads up to the cell's end tag, keeping v and is. Any other child, such as a
            // formula, is skipped whole.
            while (!xml.atEnd()) {
                auto t = xml.readNext();
                if (t == QXmlStreamReader::StartElement) {
                    if (xml.name() == u"v") {
                        valor = xml.readElementText();
                        hayValor = true;
                    } else if (xml.name() == u"is") {
                        enLinea = leerTextoRico(xml);
                        hayValor = true;
                    } else {
                        xml.skipCurrentElement();
                    }
                } else if (t == QXmlStreamReader::EndElement && xml.name() == u"c") {
                    break;
                }
            }
            // A cell with no value, for instance one that only carries a style, is not stored.
            if (!hayValor)
                continue;
            Celda c;
            if (tipo == u"s") {
                bool ok = false;
                long long i = valor.trimmed().toLongLong(&ok);
                // An index that is not a number, is negative, or is past the shared strings
                // refuses the whole workbook.
                if (!ok || i < 0 || static_cast<unsigned long long>(i) >= cadenas.size())
                    throw ErrorLibro("La " + LugarCelda(hoja, fila, columna) + " del libro " +
                                     p.nombre() + " remite a un texto que no existe");
                c.tipo = Celda::Tipo::Texto;
                c.texto = cadenas[static_cast<std::size_t>(i)];
            } else if (tipo == u"inlineStr") {
                c.tipo = Celda::Tipo::Texto;
                c.texto = enLinea.toStdString();
            } else if (tipo == u"str" || tipo == u"e") {
                c.tipo = Celda::Tipo::Texto;
                c.texto = valor.toStdString();
            } else if (tipo == u"b") {
                c.tipo = Celda::Tipo::Booleano;
                // Only "1" is true; any other text stores 0.
                c.numero = valor.trimmed() == u"1" ? 1 : 0;
            } else {
                bool ok = false;
                double v = valor.trimmed().toDouble(&ok);
                if (!ok || !std::isfinite(v))
                    throw ErrorLibro("La " + LugarCelda(hoja, fila, columna) + " del libro " +
                                     p.nombre() +
                                     " tiene un número erróneo: " + valor.toStdString());
                c.tipo = Celda::Tipo::Numero;
                c.numero = v;
                // A style index outside the table leaves the cell a number.
                if (estilo >= 0 && static_cast<std::size_t>(estilo) < estilosFecha.size() &&
                    estilosFecha[static_cast<std::size_t>(estilo)]) {
                    c.tipo = Celda::Tipo::Fecha;
                    // The shift moves a 1904-system serial onto the 1900 system: serial 0 (1
                    // January 1904) becomes 1462.
                    if (fecha1904)
                        c.numero += 1462;
                }
            }
            hoja.poner(fila, columna, std::move(c));
        } else if (xml.name() == u"mergeCell") {
            // Only a range of two valid references is merged; a single "A1" or a damaged ref is
            // ignored.
            QString ref = a.value("ref").toString();
            auto partes = ref.split(':');
            int f1, c1, f2, c2;
            if (partes.size() == 2 && referencia(partes[0], f1, c1) &&
                referencia(partes[1], f2, c2))
                hoja.combinar(f1, c1, f2, c2);
        }
    }
    comprobarXml(xml, p, parte);
}

}  // namespace

LibroCeldas LeerXlsx(const std::string& bytes, const std::string& nombreFichero) {
    Paquete p(bytes, nombreFichero);
    // Without the workbook part the zip is not taken as a workbook at all. The other parts are
    // optional and read as empty.
    if (!p.existe("xl/workbook.xml"))
        throw ErrorLibro("El fichero " + nombreFichero + " no es un libro de Excel válido");
    Libro libro = leerWorkbook(p);
    if (libro.hojas.empty())
        throw ErrorLibro("El libro " + nombreFichero + " no tiene hojas");
    auto relaciones = leerRelaciones(p);
    auto cadenas = leerCadenas(p);
    auto estilos = leerEstilosFecha(p);
    LibroCeldas resultado;
    resultado.fecha1904 = libro.fecha1904;
    for (std::size_t i = 0; i < libro.hojas.size(); ++i) {
        const auto& h = libro.hojas[i];
        HojaCeldas hoja(h.nombre);
        auto it = relaciones.find(h.rid);
        // A sheet whose rid has no relationship falls back to its position: the second declared
        // sheet reads "xl/worksheets/sheet2.xml".
        std::string parte = it != relaciones.end()
                                ? it->second
                                : "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml";
        // A chart sheet or a missing part has no cells: it stays empty.
        if (p.existe(parte))
            leerHoja(p, parte, cadenas, estilos, libro.fecha1904, hoja);
        resultado.hojas.push_back(std::move(hoja));
    }
    // activa is never negative, and an index past the last sheet falls back to the first.
    resultado.activa = libro.activa < static_cast<int>(resultado.hojas.size()) ? libro.activa : 0;
    return resultado;
}

LibroCeldas LeerXlsxFichero(const std::filesystem::path& fichero) {
    std::ifstream in(fichero, std::ios::binary);
    if (!in)
        throw ErrorLibro("No se puede abrir el fichero " + fichero.string());
    // The whole file is held in memory; bytes must outlive the Paquete that LeerXlsx builds over
    // it, which it does here.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return LeerXlsx(bytes, fichero.string());
}

}  // namespace ledra::readers
