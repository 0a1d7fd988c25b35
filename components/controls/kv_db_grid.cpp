/*
 * Implements a table view bound to a dataset through a ModeloDataSet that it builds for each
 * source, plus the column layout handling around it. setFuente creates the model from the stored
 * column list, connects its row, reset and error signals, and leaves the grid on the dataset's
 * current record. currentChanged and seguirRegistro keep the grid's current row and the dataset's
 * current record in step, with siguiendo_ stopping each from re-triggering the other.
 * aplicarAnchos turns character widths into pixels and Columnas turns them back, and the focus
 * handlers read and write that layout through ArchivoRejillas, saving only when it differs from
 * aplicadas_.
 */
#include "components/controls/kv_db_grid.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyledItemDelegate>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "components/controls/archivo_rejillas.h"
#include "components/controls/kv_db_edit.h"
#include "components/controls/modelo_dataset.h"
#include "components/interaccion.h"

namespace ledra {

namespace {

// Cell editor: the own edit, with the decimal typing of floating-point
// columns and its text selected on entry.
class DelegadoRejilla : public QStyledItemDelegate {
  public:
    // Keeps the grid so each editor can ask its model for the column's field kind; the grid is
    // also the delegate's Qt parent.
    DelegadoRejilla(TkvDBGrid* rejilla) : QStyledItemDelegate(rejilla), rejilla_(rejilla) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        auto* e = new TkvDBEdit(parent);
        e->EnterToTab = false;
        e->setEnRejilla(true);
        e->setFrame(false);
        // Without a model the column counts as Text, so the editor gets no decimal typing; only
        // Float and Decimal fields get it.
        const auto tipo = rejilla_->modelo() ? rejilla_->modelo()->tipoColumna(index.column())
                                             : data::FieldKind::Text;
        e->setCampoDecimal(tipo == data::FieldKind::Float || tipo == data::FieldKind::Decimal);
        return e;
    }

  private:
    TkvDBGrid* rejilla_;
};

// The keypad flag is masked out so Enter on the numeric keypad, which carries that flag, counts as
// a plain Enter.
bool sinModificadores(const QKeyEvent* e) {
    return (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

}  // namespace

// One cell at a time is current and selected, and any typed key starts editing it. Rows are one
// font height plus 6 pixels tall, and columns can be dragged to new places, which is why the rest
// of the class works with visual indexes.
TkvDBGrid::TkvDBGrid(QWidget* parent) : QTableView(parent) {
    setItemDelegate(new DelegadoRejilla(this));
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(true);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // Wide enough for the row numbers a grid shows, as they grow.
    verticalHeader()->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0")) + 8);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    setAlternatingRowColors(true);
}

TkvDBGrid::~TkvDBGrid() = default;

void TkvDBGrid::setFuente(FuenteDatos* fuente) {
    fuente_ = fuente;
    auto* anterior = modelo_;
    // The model starts with the stored column list, which is where setColumnas keeps columns given
    // before any source.
    modelo_ = fuente ? new ModeloDataSet(*fuente, this) : nullptr;
    if (modelo_) {
        modelo_->setColumnas(inicial_.empty() ? std::vector<ColumnaRejilla>{} : inicial_);
        connect(modelo_, &ModeloDataSet::filaActualCambiada, this, &TkvDBGrid::seguirRegistro);
        // A reset, from reloading or from new columns, rebuilds the header, so the pixel widths
        // are applied again after each one.
        connect(modelo_, &QAbstractItemModel::modelReset, this, &TkvDBGrid::aplicarAnchos);
        connect(modelo_, &ModeloDataSet::errorEdicion, this, [this](const QString& t) {
            if (interaccion_)
                interaccion_->AvisoError("Error", t.toStdString());
        });
    }
    setModel(modelo_);
    // The old model is deleted only after setModel has switched the view to the new one, so the
    // view never holds a deleted model.
    delete anterior;
    aplicarAnchos();
    // The layout as now shown becomes the baseline that focusOutEvent compares against, so setting
    // a source alone never leads to a save.
    aplicadas_ = Columnas();
    // Puts the current cell on the dataset's current record; -1, with no model or no current
    // record, is ignored by seguirRegistro.
    seguirRegistro(modelo_ ? modelo_->filaActual() : -1);
}

void TkvDBGrid::setColumnas(const std::vector<std::string>& entradas) {
    std::vector<ColumnaRejilla> c;
    for (const auto& e : entradas)
        c.push_back(ColumnaRejilla::desdeTexto(e));
    setColumnas(std::move(c));
}

// The first list given while no initial list has been loaded is also remembered as the design
// list. With a model the columns go to it, widths are reapplied and the result becomes the
// unchanged baseline; without one they are stored for the next setFuente.
void TkvDBGrid::setColumnas(std::vector<ColumnaRejilla> columnas) {
    if (!inicialCargada_ && inicial_.empty())
        inicial_ = columnas;  // the design list until CargarListaInicial keeps one
    if (modelo_) {
        modelo_->setColumnas(std::move(columnas));
        aplicarAnchos();
        aplicadas_ = Columnas();
    } else {
        inicial_ = std::move(columnas);
    }
}

// Each column gets its character width times the font's average character width plus 8 pixels,
// widened to fit its title: a width of 10 with 7-pixel characters gives 78 pixels unless the title
// needs more. The pixels are kept per column so Columnas can tell which columns the user resized.
void TkvDBGrid::aplicarAnchos() {
    if (!modelo_)
        return;
    const int porCaracter = fontMetrics().averageCharWidth();
    const QFontMetrics cabecera(horizontalHeader()->font());
    const auto& cols = modelo_->columnas();
    anchosAplicados_.assign(cols.size(), 0);
    for (int i = 0; i < static_cast<int>(cols.size()); ++i) {
        // Never narrower than its title.
        const int titulo = cabecera.horizontalAdvance(QString::fromStdString(cols[i].titulo)) + 16;
        anchosAplicados_[static_cast<size_t>(i)] =
            std::max(cols[i].ancho * porCaracter + 8, titulo);
        horizontalHeader()->resizeSection(i, anchosAplicados_[static_cast<size_t>(i)]);
    }
}

// Walks the header in visual order, so the result follows the order the user dragged the columns
// into, and skips hidden sections; without a model it is the stored list.
std::vector<ColumnaRejilla> TkvDBGrid::Columnas() const {
    std::vector<ColumnaRejilla> r;
    if (!modelo_)
        return inicial_;
    // At least 1 so the conversion below never divides by zero.
    const int porCaracter = std::max(1, fontMetrics().averageCharWidth());
    const auto* cabecera = horizontalHeader();
    const auto& cols = modelo_->columnas();
    for (int v = 0; v < cabecera->count(); ++v) {
        const int l = cabecera->logicalIndex(v);
        if (l < 0 || l >= static_cast<int>(cols.size()) || cabecera->isSectionHidden(l))
            continue;
        ColumnaRejilla c = cols[l];
        // A column the user did not resize keeps the width it was given.
        if (static_cast<size_t>(l) < anchosAplicados_.size() &&
            cabecera->sectionSize(l) == anchosAplicados_[static_cast<size_t>(l)]) {
            r.push_back(c);
            continue;
        }
        // Converts pixels back to characters, the inverse of aplicarAnchos: 120 pixels with
        // 7-pixel characters give (120 - 8) / 7 = 16, kept between 1 and kAnchoMaximo. Unresized
        // columns skip this because a width raised to fit the title would otherwise read back as a
        // larger character width.
        c.ancho = std::clamp(
            static_cast<int>(std::lround(double(cabecera->sectionSize(l) - 8) / porCaracter)), 1,
            ColumnaRejilla::kAnchoMaximo);
        r.push_back(c);
    }
    return r;
}

// A file given through setArchivoRejillas wins; otherwise the fixed name in the program's folder.
std::filesystem::path TkvDBGrid::archivoRejillas() const {
    if (!archivo_.empty())
        return archivo_;
    return std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) /
           ArchivoRejillas::kNombre;
}

// A grid named Rejilla1 in a window named Clientes gives Clientes.Rejilla1; a grid that is its own
// window, or whose window has no name, uses its own name alone.
std::string TkvDBGrid::seccion() const {
    const QWidget* ventana = window();
    QString nombre = objectName();
    if (ventana && ventana != this && !ventana->objectName().isEmpty())
        nombre = ventana->objectName() + "." + nombre;
    return nombre.toStdString();
}

bool TkvDBGrid::datasetAbierto() const {
    return fuente_ && fuente_->DataSet().active();
}

// Takes the model's columns once as the initial list; later calls do nothing. Without a model the
// stored list is kept and only marked as loaded.
void TkvDBGrid::CargarListaInicial() {
    if (inicialCargada_)
        return;
    inicial_ = modelo_ ? modelo_->columnas() : inicial_;
    inicialCargada_ = true;
}

void TkvDBGrid::Comprobar_rejillas() {
    if (!FiltrarRejillas || !datasetAbierto())
        return;
    const ArchivoRejillas archivo(archivoRejillas());
    const auto guardada = archivo.Leer(seccion());
    // A saved layout with a different column count is overwritten by the grid's current one, so
    // the load that follows in focusInEvent reads that instead.
    const int actuales = modelo_ ? modelo_->columnCount() : 0;
    if (guardada && static_cast<int>(guardada->size()) != actuales)
        GuardarListaColumnas();
}

void TkvDBGrid::CargarListaColumnas() {
    if (!datasetAbierto())
        return;
    // The initial list is fixed before the saved layout replaces the model's columns, so it keeps
    // the grid's own columns.
    CargarListaInicial();
    const auto guardada = ArchivoRejillas(archivoRejillas()).Leer(seccion());
    if (!guardada || guardada->empty())
        return;
    // The saved entries of the grid's own columns, in their saved order and
    // with their widths; entries of fields the grid does not show (or the
    // dataset no longer has) are ignored, and a column of the grid that the
    // layout does not name keeps its place at the end.
    const auto& propias = modelo_->columnas();
    auto propia = [&](const std::string& campo) {
        return std::find_if(propias.begin(), propias.end(),
                            [&](const ColumnaRejilla& c) { return c.campo == campo; });
    };
    std::vector<ColumnaRejilla> columnas;
    auto yaPuesta = [&](const std::string& campo) {
        return std::any_of(columnas.begin(), columnas.end(),
                           [&](const ColumnaRejilla& c) { return c.campo == campo; });
    };
    for (const auto& c : *guardada)
        if (propia(c.campo) != propias.end() && !yaPuesta(c.campo) &&
            fuente_->DataSet().findField(c.campo))
            columnas.push_back(c);
    // If no saved entry survives, the grid's columns stay as they are. For example saved B, X, A
    // over own columns A, B, C gives B, A, C when X is not one of them.
    if (columnas.empty())
        return;
    for (const auto& c : propias)
        if (!yaPuesta(c.campo))
            columnas.push_back(c);
    setColumnas(std::move(columnas));
}

// False with no model; otherwise the ok flag of the write, carrying the current visual order and
// widths.
bool TkvDBGrid::GuardarListaColumnas() {
    if (!modelo_)
        return false;
    return ArchivoRejillas(archivoRejillas()).Guardar(seccion(), Columnas()).ok;
}

// Only positions 0 to 255 of the initial list are looked at: positions {0, 2} over A, B, C show A
// and C. The initial list is loaded first so, while a model is set, positions keep referring to
// the full list and not to an earlier narrowed view.
void TkvDBGrid::CambioVisor(int NuevoVisor, const std::set<int>& columnas) {
    CargarListaInicial();
    std::vector<ColumnaRejilla> vista;
    for (int i = 0; i < static_cast<int>(inicial_.size()) && i < 256; ++i)
        if (columnas.count(i))
            vista.push_back(inicial_[i]);
    setColumnas(std::move(vista));
    Visor = NuevoVisor;
}

void TkvDBGrid::CambiarDisplayLabel(const std::string& Columna,
                                    const std::string& NuevoDisplayLabel) {
    if (!modelo_)
        return;
    // Only the first column showing the field is renamed; an unknown field changes nothing. With
    // GuardarColumnas the initial list is taken before the rename, so if not yet taken it keeps
    // the old title, and the renamed layout is then saved.
    auto cols = modelo_->columnas();
    bool cambiada = false;
    for (auto& c : cols) {
        if (c.campo == Columna) {
            c.titulo = NuevoDisplayLabel;
            cambiada = true;
            break;
        }
    }
    if (!cambiada)
        return;
    if (GuardarColumnas)
        CargarListaInicial();
    setColumnas(std::move(cols));
    if (GuardarColumnas)
        (void)GuardarListaColumnas();  // a layout that cannot be saved is ignored
}

// Steps by visual index, then maps back to the logical column. Past either end it wraps, with
// MoveByRow, to the first column of the next row or the last of the previous one: with 4 columns,
// forward from visual 3 on row 5 lands on visual 0 of row 6. At the first or last row, or without
// MoveByRow, the cell stays. True whenever there is a model and a current cell.
bool TkvDBGrid::moverColumna(bool adelante) {
    const QModelIndex actual = currentIndex();
    if (!modelo_ || !actual.isValid())
        return false;
    const auto* cabecera = horizontalHeader();
    const int visual = cabecera->visualIndex(actual.column());
    const int ultima = cabecera->count() - 1;
    int nuevaVisual = visual + (adelante ? 1 : -1);
    int fila = actual.row();
    if (nuevaVisual < 0 || nuevaVisual > ultima) {
        if (!MoveByRow)
            return true;  // stays
        fila += adelante ? 1 : -1;
        if (fila < 0 || fila >= modelo_->rowCount())
            return true;
        nuevaVisual = adelante ? 0 : ultima;
    }
    setCurrentIndex(modelo_->index(fila, cabecera->logicalIndex(nuevaVisual)));
    return true;
}

void TkvDBGrid::keyPressEvent(QKeyEvent* e) {
    if (EnterToTab) {
        const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
        // Tab and either Enter go forward only without modifiers; Shift+Enter matches neither
        // branch and falls through to the table's own handling.
        if ((e->key() == Qt::Key_Tab || enter) && sinModificadores(e)) {
            moverColumna(true);
            e->accept();
            return;
        }
        if (e->key() == Qt::Key_Backtab ||
            (e->key() == Qt::Key_Tab && e->modifiers() & Qt::ShiftModifier)) {
            moverColumna(false);
            e->accept();
            return;
        }
        switch (e->key()) {
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
                if (!MoveByRow) {
                    // Ignoring hands the key to the parent widget instead of moving the row.
                    e->ignore();
                    return;
                }
                break;
            default:
                break;
        }
    }
    QTableView::keyPressEvent(e);
}

void TkvDBGrid::focusInEvent(QFocusEvent* e) {
    // std::exchange reads and clears the editor flag in one step: coming back from the grid's own
    // cell editor skips the reload, which would otherwise replace the columns each time an edit
    // ends. The check runs before the load so a mismatched saved layout is rewritten first.
    if (GuardarColumnas && !std::exchange(enEditor_, false)) {
        Comprobar_rejillas();
        CargarListaColumnas();
    }
    QTableView::focusInEvent(e);
}

void TkvDBGrid::focusOutEvent(QFocusEvent* e) {
    // Focus going to the grid's own cell editor is not an exit.
    const QWidget* nuevo = QApplication::focusWidget();
    // The editor is a child of the grid, so a new focus widget inside the grid means the editor
    // took the focus.
    const bool aEditor = nuevo && isAncestorOf(nuevo);
    enEditor_ = aEditor;
    // Only a layout the user changed (widths, order) is written back.
    if (GuardarColumnas && !aEditor && modelo_ && Columnas() != aplicadas_ &&
        GuardarListaColumnas())
        aplicadas_ = Columnas();
    QTableView::focusOutEvent(e);
}

void TkvDBGrid::currentChanged(const QModelIndex& actual, const QModelIndex& anterior) {
    QTableView::currentChanged(actual, anterior);
    // Only a move to another row moves the dataset. siguiendo_ is set around irAFila because
    // moving the record emits filaActualCambiada, and the seguirRegistro it reaches must not move
    // the cell again.
    if (modelo_ && actual.isValid() && !siguiendo_ &&
        (!anterior.isValid() || actual.row() != anterior.row())) {
        siguiendo_ = true;
        const bool movido = modelo_->irAFila(actual.row());
        siguiendo_ = false;
        // Refused (a record being edited): the grid goes back to it.
        if (!movido)
            QTimer::singleShot(0, this, [this] {
                if (modelo_)
                    seguirRegistro(modelo_->filaActual());
            });
    }
}

void TkvDBGrid::seguirRegistro(int fila) {
    if (siguiendo_ || !modelo_ || fila < 0)
        return;
    siguiendo_ = true;
    // Keeps the current column; with no current cell it takes the column shown first, and max
    // guards the -1 logicalIndex gives when the header has no sections.
    const int columna =
        currentIndex().isValid() ? currentIndex().column() : horizontalHeader()->logicalIndex(0);
    setCurrentIndex(modelo_->index(fila, std::max(0, columna)));
    siguiendo_ = false;
}

}  // namespace ledra
