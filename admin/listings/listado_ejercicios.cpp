/*
 * Lays out the companies and years listing in millimetres on A4 portrait. Escala turns those
 * millimetres into device units, so one drawing routine serves the preview's printer and the PDF
 * writer. Dibujar splits the rows into pages of a number of lines derived from the page height. On
 * each page it draws the header band and the column titles, then the detail lines, giving code and
 * company only where the company changes or a page begins. CrearVistaPrevia connects the preview's
 * paintRequested to Dibujar and adds a PDF action and a spreadsheet action to its toolbar; the
 * spreadsheet action uses TablaDeListado.
 */
#include "admin/listings/listado_ejercicios.h"

#include <QAction>
#include <QFileDialog>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>

#include "admin/listings/exportacion_xlsx.h"
#include "components/avance_proceso.h"

namespace ledra {

namespace {

// Layout in millimetres from the left margin.
constexpr double kMargen = 10.0;
// The header takes 24 mm below the top margin: a grey band of 14 mm, column titles at 16 mm and
// their rule at 21.5 mm. Detail lines start at 10 + 24 = 34 mm.
constexpr double kAltoCabecera = 24.0;
constexpr double kAltoLinea = 5.0;
constexpr double kAltoPie = 8.0;

// x is measured from the left margin, and both values are in millimetres.
struct Columna {
    double x, ancho;
};
// The last column ends at 101.9 + 88.1 = 190 mm, which is the usable width 210 - 2 * 10.
constexpr Columna kCodigo{0.5, 6.6}, kEmpresa{7.7, 36.2}, kNombreEj{46.6, 37.4},
    kEjercicio{85.0, 14.0}, kRuta{101.9, 88.1};

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// Device units per millimetre.
class Escala {
  public:
    // Logical dots per inch divided by 25.4 mm per inch; at 300 dpi one millimetre is about 11.81
    // units.
    explicit Escala(const QPaintDevice& d)
        : xmm_(d.logicalDpiX() / 25.4), ymm_(d.logicalDpiY() / 25.4) {}
    double x(double mm) const { return mm * xmm_; }
    double y(double mm) const { return mm * ymm_; }
    QRectF rect(double x, double y, double w, double h) const {
        return QRectF(this->x(x), this->y(y), this->x(w), this->y(h));
    }

  private:
    double xmm_, ymm_;
};

// For A4, 297 - 20 - 24 - 8 = 245 mm of detail area, and 245 / 5 gives 49 lines. A page too short
// for one line still gets 1.
int lineasPorPagina(double altoPaginaMm) {
    double util = altoPaginaMm - 2 * kMargen - kAltoCabecera - kAltoPie;
    return std::max(1, static_cast<int>(util / kAltoLinea));
}

// Uses the full page height, because Dibujar sets zero device margins and draws its own kMargen.
double altoPaginaMm(const QPagedPaintDevice& d) {
    return d.pageLayout().fullRect(QPageLayout::Millimeter).height();
}

// A text in its column; cut with an ellipsis when it does not fit, except
// titles and codes, which run into the gap after the column.
void texto(QPainter& p, const Escala& e, const Columna& c, double y, const QString& t,
           Qt::Alignment a = Qt::AlignLeft, bool cortar = true) {
    QRectF r = e.rect(kMargen + c.x, y, c.ancho, kAltoLinea);
    // Uncut text is drawn with TextDontClip, so it can spill past the column's rectangle.
    if (!cortar) {
        p.drawText(r, a | Qt::AlignVCenter | Qt::TextDontClip, t);
        return;
    }
    // The elision width is the column's width in device units, measured with the painter's current
    // font.
    QString visible = p.fontMetrics().elidedText(t, Qt::ElideRight, static_cast<int>(r.width()));
    p.drawText(r, a | Qt::AlignVCenter, visible);
}

}  // namespace

TFormListadoEjercicios::TFormListadoEjercicios(std::vector<FilaListado> filas, QDateTime fecha)
    : filas_(std::move(filas)), fecha_(std::move(fecha)) {}

// Assumes a 297 mm page, so 49 rows per page: 0 rows give 1 page, 49 give 1, 50 give 2 and 100
// give 3.
int TFormListadoEjercicios::Paginas() const {
    int porPagina = lineasPorPagina(297.0);
    return std::max<int>(1, static_cast<int>((filas_.size() + porPagina - 1) / porPagina));
}

void TFormListadoEjercicios::Dibujar(QPagedPaintDevice& dispositivo) const {
    // Margins are zero in the device; the drawing adds kMargen itself.
    dispositivo.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                          QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    QPainter p(&dispositivo);
    Escala e(dispositivo);
    const double anchoUtil = 210.0 - 2 * kMargen;
    const int porPagina = lineasPorPagina(altoPaginaMm(dispositivo));
    // Same rounding up as Paginas, but taken from the device's own page height.
    const int paginas =
        std::max<int>(1, static_cast<int>((filas_.size() + porPagina - 1) / porPagina));
    QFont normal("Sans Serif");
    normal.setPointSizeF(7.5);
    QFont negrita = normal;
    negrita.setBold(true);
    QFont titulo = negrita;
    titulo.setPointSizeF(12);

    // With no rows there is still one page with its header.
    for (int pagina = 0; pagina < paginas; ++pagina) {
        if (pagina > 0)
            dispositivo.newPage();
        // Header band.
        p.fillRect(e.rect(kMargen, kMargen, anchoUtil, 14), QColor(215, 215, 215));
        p.setPen(Qt::black);
        p.setFont(titulo);
        p.drawText(e.rect(kMargen, kMargen, anchoUtil, 9), Qt::AlignCenter,
                   "LISTADO EMPRESAS / EJERCICIOS");
        p.setFont(normal);
        p.drawText(e.rect(kMargen + 1, kMargen + 8, 80, 6), Qt::AlignLeft | Qt::AlignVCenter,
                   "Fecha  " + fecha_.toString("dd/MM/yyyy hh:mm:ss"));
        p.drawText(e.rect(kMargen + anchoUtil - 41, kMargen + 8, 40, 6),
                   Qt::AlignRight | Qt::AlignVCenter, QString("Pág.  %1").arg(pagina + 1));
        // Column titles.
        double y = kMargen + 16;
        p.setFont(negrita);
        // The "Empresa" title spans both the code and company columns: from 0.5 to 7.7 + 36.2 =
        // 43.9, a width of 43.4 mm.
        texto(p, e, Columna{kCodigo.x, kEmpresa.x + kEmpresa.ancho - kCodigo.x}, y, "Empresa",
              Qt::AlignLeft, false);
        texto(p, e, kNombreEj, y, "Nombre Ejercicio", Qt::AlignLeft, false);
        texto(p, e, kEjercicio, y, "Ejercicio", Qt::AlignHCenter, false);
        texto(p, e, kRuta, y, "Ruta", Qt::AlignLeft, false);
        p.setPen(QPen(Qt::black, e.y(0.3)));
        p.drawLine(QPointF(e.x(kMargen), e.y(y + kAltoLinea + 0.5)),
                   QPointF(e.x(kMargen + anchoUtil), e.y(y + kAltoLinea + 0.5)));
        // Detail lines.
        p.setFont(normal);
        y = kMargen + kAltoCabecera;
        // With 49 rows per page, the second page (pagina 1) draws rows 49 to 97.
        std::size_t desde = static_cast<std::size_t>(pagina) * porPagina;
        std::size_t hasta = std::min(filas_.size(), desde + porPagina);
        for (std::size_t i = desde; i < hasta; ++i) {
            const FilaListado& f = filas_[i];
            // The first row of every page counts as the start of a company, so code and name are
            // repeated after a page break. The grey rule is drawn only between companies on the
            // same page, never above the first line.
            bool primeraDeEmpresa = i == desde || filas_[i - 1].IdEmpresa != f.IdEmpresa;
            if (primeraDeEmpresa && i != desde) {
                p.setPen(QPen(QColor(150, 150, 150), e.y(0.15)));
                p.drawLine(QPointF(e.x(kMargen), e.y(y)),
                           QPointF(e.x(kMargen + anchoUtil), e.y(y)));
            }
            p.setPen(Qt::black);
            if (primeraDeEmpresa) {
                // The code is not cut and may run into the gap before the company name.
                texto(p, e, kCodigo, y, qs(f.Codigo), Qt::AlignLeft, false);
                texto(p, e, kEmpresa, y, qs(f.NombreEmpresa));
            }
            texto(p, e, kNombreEj, y, qs(f.NombreEjercicio));
            texto(p, e, kEjercicio, y, qs(f.Ejercicio), Qt::AlignHCenter);
            texto(p, e, kRuta, y, qs(f.Ruta));
            y += kAltoLinea;
        }
    }
}

// Success is judged by the file existing after drawing; Dibujar's painter has ended by then.
bool TFormListadoEjercicios::GuardarPdf(const QString& fichero) const {
    QPdfWriter pdf(fichero);
    pdf.setResolution(300);
    pdf.setTitle("LISTADO EMPRESAS / EJERCICIOS");
    Dibujar(pdf);
    return QFile::exists(fichero);
}

QPrintPreviewDialog* TFormListadoEjercicios::CrearVistaPrevia(QWidget* parent) const {
    auto* impresora = new QPrinter(QPrinter::HighResolution);
    impresora->setPageSize(QPageSize(QPageSize::A4));
    impresora->setPageOrientation(QPageLayout::Portrait);
    auto* dlg = new QPrintPreviewDialog(impresora, parent);
    // The printer is not a QObject: it goes with the dialog.
    QObject::connect(dlg, &QObject::destroyed, [impresora] { delete impresora; });
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setWindowTitle("LISTADO EMPRESAS / EJERCICIOS");
    // The slot captures this, so the listing object must outlive the dialog, as it does during
    // Previsualizar's modal exec.
    QObject::connect(dlg, &QPrintPreviewDialog::paintRequested, dlg,
                     [this](QPrinter* pr) { Dibujar(*pr); });
    // Both actions are added only when the preview has a toolbar to hold them.
    if (auto* barra = dlg->findChild<QToolBar*>()) {
        auto* pdf = barra->addAction("Guardar PDF");
        pdf->setObjectName("AccionGuardarPdf");
        QObject::connect(pdf, &QAction::triggered, dlg, [this, dlg] {
            QString f = QFileDialog::getSaveFileName(dlg, "Guardar PDF", "ListadoEjercicios.pdf",
                                                     "Ficheros PDF (*.pdf)");
            if (f.isEmpty())
                return;
            // The extension is added when it is missing, so "listado" becomes "listado.pdf".
            if (!f.endsWith(".pdf", Qt::CaseInsensitive))
                f += ".pdf";
            // The user is told where the file went, or that it did not.
            if (GuardarPdf(f))
                QMessageBox::information(dlg, "Guardar PDF", "Listado guardado en:\n" + f);
            else
                QMessageBox::warning(dlg, "Guardar PDF",
                                     "No se ha podido guardar el listado en:\n" + f +
                                         "\n\nCompruebe que la carpeta existe y que puede "
                                         "escribir en ella.");
        });
        auto* excel = barra->addAction("Exportar a Excel");
        excel->setObjectName("AccionExportarExcel");
        QObject::connect(excel, &QAction::triggered, dlg, [this, dlg] {
            QString f = QFileDialog::getSaveFileName(
                dlg, "Exportación a Excel", "ListadoEjercicios.xlsx", "Ficheros Excel (*.xlsx)");
            if (f.isEmpty())
                return;
            if (!f.endsWith(".xlsx", Qt::CaseInsensitive))
                f += ".xlsx";
            try {
                // No progress window is shown here; a failure appears as a warning instead of the
                // success message.
                AvanceNulo avance;
                ExportarXlsx(f.toStdString(), TablaDeListado(filas_), avance);
                QMessageBox::information(dlg, "Exportación a Excel",
                                         "Listado exportado a Excel en:\n" + f);
            } catch (const std::exception& e) {
                QMessageBox::warning(dlg, "Error en la exportación a Excel",
                                     QString::fromStdString(e.what()));
            }
        });
    }
    // The page is zoomed to fit when the preview widget is found.
    if (auto* vista = dlg->findChild<QPrintPreviewWidget*>())
        vista->fitInView();
    dlg->setWindowState(Qt::WindowMaximized);
    return dlg;
}

// Builds one row per listing row, in the titles' order. Unlike the printout, every row carries its
// company's code and name.
TablaExportacion TablaDeListado(const std::vector<FilaListado>& filas) {
    TablaExportacion t;
    t.Titulos = {"Código", "Empresa", "Nombre Ejercicio", "Ejercicio", "Ruta"};
    for (const FilaListado& f : filas)
        t.Filas.push_back({db::Value(f.Codigo), db::Value(f.NombreEmpresa),
                           db::Value(f.NombreEjercicio), db::Value(f.Ejercicio),
                           db::Value(f.Ruta)});
    return t;
}

// Runs modally; closing the dialog deletes it and its printer.
void TFormListadoEjercicios::Previsualizar(QWidget* parent) const {
    QPrintPreviewDialog* dlg = CrearVistaPrevia(parent);
    dlg->exec();
}

}  // namespace ledra
