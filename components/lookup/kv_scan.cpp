/*
 * A modal search window that puts widgets around a LogicaScan, which owns the query and does the
 * searching. Each user action (typing, F2/F4/F5 kind changes, F6, the other-search list, column
 * sorting, the catalogue and rate filters) is passed to the logic, and refrescar then updates the
 * title, the row count and the check-box columns. The grid reads the logic's query through a
 * FuenteDatos. Key presses in the search box and the grid are caught by an event filter and
 * handled in tecla before those widgets see them. Inicializar must succeed before the window is
 * shown, since it sets the columns, the labels and the extra controls and opens the query.
 */
#include "components/lookup/kv_scan.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "components/controls/fuente_datos.h"
#include "components/controls/kv_db_grid.h"
#include "components/controls/modelo_dataset.h"

namespace ledra {

namespace {

// Small-integer and Boolean columns show a check box (1 ticked, 0 not).
class DelegadoCasilla : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

  protected:
    // Any non-blank text other than "0" is ticked, so "1" and "-1" show ticked and a blank cell
    // unticked; the text is cleared so only the centred box is drawn.
    void initStyleOption(QStyleOptionViewItem* o, const QModelIndex& i) const override {
        QStyledItemDelegate::initStyleOption(o, i);
        const QString t = i.data(Qt::DisplayRole).toString().trimmed();
        o->features |= QStyleOptionViewItem::HasCheckIndicator;
        o->checkState = !t.isEmpty() && t != "0" ? Qt::Checked : Qt::Unchecked;
        o->text.clear();
        o->displayAlignment = Qt::AlignCenter;
    }
};

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

TkvScan::TkvScan(db::Database& db, db::Transaction& tr, Interaccion* interaccion, QWidget* parent)
    : QDialog(parent), logica_(db, tr) {
    setObjectName("kvScan");
    setWindowTitle("Scan por Nombre");
    logica_.setInteraccion(interaccion);
    // The grid reads the logic's query through this source, so each search the logic runs shows in
    // the grid.
    fuente_ = new FuenteDatos(logica_.Query(), this);

    busqueda_ = new QLineEdit(this);
    busqueda_->setObjectName("EditBusqueda");
    autoscan_ = new QCheckBox("Desactivar autoscan", this);
    // The automatic search starts off, and the box says so.
    autoscan_->setChecked(true);
    descatalogados_ = new QCheckBox("Ver Descatalogados", this);
    descatalogados_->hide();

    // The F2, F4 and F6 captions come from the logic in Inicializar; F6 stays hidden until it has
    // a caption.
    f2_ = new QPushButton(this);
    f4_ = new QPushButton(this);
    f5_ = new QPushButton("   F5\nScan", this);
    f6_ = new QPushButton(this);
    f6_->hide();
    for (auto* b : {f2_, f4_, f5_, f6_}) {
        // No button takes the focus or acts as default, so Enter always reaches the search box or
        // grid, where the event filter turns it into accept.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
    }
    // Windows line ends are turned into plain ones for the label.
    comodin_ = new QLabel(q(LogicaScan::kComodin).replace("\r\n", "\n"), this);
    almacen_ = new QLabel(this);
    almacen_->hide();
    tarifa_ = new QComboBox(this);
    tarifa_->hide();

    rejilla_ = new TkvDBGrid(this);
    rejilla_->setObjectName("kvDBGridScan");
    // The grid neither saves its column layout nor moves the focus on Enter.
    rejilla_->GuardarColumnas = false;
    rejilla_->EnterToTab = false;
    rejilla_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    rejilla_->setSelectionBehavior(QAbstractItemView::SelectRows);
    rejilla_->setFuente(fuente_);

    otras_ = new QListWidget(this);
    otras_->setObjectName("ListaOtrasBusquedas");
    otras_->setMaximumWidth(170);
    tituloOtras_ = new QLabel("Otras Búsquedas por Scan", this);

    contador_ = new QLabel("Nº Reg: ", this);
    aceptar_ = new QPushButton("&Aceptar", this);
    cancelar_ = new QPushButton("&Cancelar", this);
    aceptar_->setAutoDefault(false);
    cancelar_->setAutoDefault(false);

    auto* arriba = new QHBoxLayout;
    arriba->addWidget(new QLabel("Buscar:", this));
    arriba->addWidget(busqueda_, 1);
    arriba->addWidget(autoscan_);
    arriba->addWidget(descatalogados_);
    auto* botones = new QHBoxLayout;
    for (auto* b : {f2_, f4_, f5_, f6_})
        botones->addWidget(b);
    botones->addWidget(comodin_, 1);
    auto* aux = new QHBoxLayout;
    aux->addWidget(almacen_);
    aux->addWidget(tarifa_, 1);
    auto* columnaOtras = new QVBoxLayout;
    columnaOtras->addWidget(tituloOtras_);
    columnaOtras->addWidget(otras_, 1);
    auto* centro = new QHBoxLayout;
    centro->addWidget(rejilla_, 1);
    centro->addLayout(columnaOtras);
    auto* abajo = new QHBoxLayout;
    abajo->addWidget(contador_);
    abajo->addStretch(1);
    abajo->addWidget(aceptar_);
    abajo->addWidget(cancelar_);
    auto* l = new QVBoxLayout(this);
    l->addLayout(arriba);
    l->addLayout(botones);
    l->addLayout(aux);
    l->addLayout(centro, 1);
    l->addLayout(abajo);

    // textEdited fires only for user typing, not for the setText calls in Inicializar and
    // otraBusqueda, so those do not start a search.
    connect(busqueda_, &QLineEdit::textEdited, this, [this](const QString& t) {
        logica_.Escribir(t.toStdString());
        refrescar();
    });
    connect(autoscan_, &QCheckBox::toggled, this,
            [this](bool marcado) { logica_.AutoBusqueda = !marcado; });
    connect(descatalogados_, &QCheckBox::toggled, this, [this](bool ver) {
        logica_.setVerDescatalogados(ver);
        refrescar();
    });
    connect(tarifa_, &QComboBox::activated, this, [this](int i) {
        // Index 1 is the customer rate, the second entry added in Inicializar; index 0 is the
        // default rate.
        logica_.setTarifaCliente(i == 1);
        refrescar();
    });
    connect(f2_, &QPushButton::clicked, this, [this] { CambiarTipo(TipoBusqueda::Codigo); });
    connect(f4_, &QPushButton::clicked, this, [this] { CambiarTipo(TipoBusqueda::Nombre); });
    connect(f5_, &QPushButton::clicked, this, [this] { CambiarTipo(TipoBusqueda::Scan); });
    connect(f6_, &QPushButton::clicked, this, [this] { logica_.BotonF6(); });
    connect(otras_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* i) { otraBusqueda(otras_->row(i)); });
    connect(rejilla_, &QAbstractItemView::doubleClicked, this, [this] { accept(); });
    connect(rejilla_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int c) { MenuOrden(c)->popup(QCursor::pos()); });
    connect(aceptar_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelar_, &QPushButton::clicked, this, &QDialog::reject);
    busqueda_->installEventFilter(this);
    rejilla_->installEventFilter(this);
}

TkvScan::~TkvScan() = default;

bool TkvScan::Inicializar(const PropiedadesLookup& p, const std::vector<std::string>& sql,
                          const ParametrosConsulta& parametros, TipoBusqueda tipo,
                          const std::string& texto) {
    // On failure the window is left without columns or labels and the caller must not show it.
    if (!logica_.Inicializar(p, sql, parametros, tipo, texto))
        return false;
    rejilla_->setColumnas(logica_.Columnas());
    f2_->setText(q(logica_.EtiquetaF2()));
    f4_->setText(q(logica_.EtiquetaF4()));
    f6_->setText(q(logica_.TextoBotonF6()));
    f6_->setVisible(!logica_.TextoBotonF6().empty());
    descatalogados_->setVisible(logica_.VerDescatalogadosVisible());
    // Only the large form shows the other-search list, its title and the wildcard hint.
    const bool grande = logica_.VentanaGrande();
    otras_->setVisible(grande);
    tituloOtras_->setVisible(grande);
    comodin_->setVisible(grande);
    for (const auto& t : logica_.OtrasBusquedas())
        otras_->addItem(q(t));
    if (logica_.TarifaVisible()) {
        const auto& d = logica_.DatosAuxiliares();
        almacen_->setText(q("Almacén: " + d.CodigoAlmacen + " " + d.NombreAlmacen));
        tarifa_->addItem(q("   Defecto " + d.CodigoTarifaVentas + " " + d.NombreTarifaVentas));
        tarifa_->addItem(q("   Cliente   " + d.CodigoTarifaCliente + " " + d.NombreTarifaCliente));
        almacen_->show();
        tarifa_->show();
    }
    busqueda_->setText(q(logica_.TextoInicial()));
    // The width comes from the logic; the height is fixed at 440.
    resize(logica_.AnchoVentana(), 440);
    // The labels are refreshed even when the query failed to open; the result of opening is what
    // is returned.
    const bool abierto = logica_.Abrir();
    refrescar();
    return abierto;
}

void TkvScan::refrescar() {
    setWindowTitle(q(logica_.Caption()));
    contador_->setText(q(logica_.Contador()));
    // A check-box delegate is added once per small-integer or Boolean column; a column that
    // already has a delegate keeps it.
    if (auto* m = rejilla_->modelo()) {
        for (int c = 0; c < m->columnCount(); ++c) {
            const auto tipo = m->tipoColumna(c);
            const bool casilla =
                tipo == data::FieldKind::SmallInt || tipo == data::FieldKind::Boolean;
            if (casilla && !rejilla_->itemDelegateForColumn(c))
                rejilla_->setItemDelegateForColumn(c, new DelegadoCasilla(rejilla_));
        }
    }
}

void TkvScan::CambiarTipo(TipoBusqueda tipo) {
    logica_.CambiarTipo(tipo, busqueda_->text().toStdString());
    refrescar();
    busqueda_->setFocus();
}

void TkvScan::otraBusqueda(int fila) {
    // When the logic returns a text it replaces the search box's content; either way the view is
    // refreshed.
    if (auto t = logica_.OtraBusqueda(fila, busqueda_->text().toStdString()))
        busqueda_->setText(q(*t));
    refrescar();
    busqueda_->setFocus();
}

QMenu* TkvScan::MenuOrden(int columna) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Columns come from the grid's model when it has one, otherwise from the logic.
    const auto& cols = rejilla_->modelo() ? rejilla_->modelo()->columnas() : logica_.Columnas();
    // An index outside the columns gives an empty menu.
    if (columna < 0 || columna >= static_cast<int>(cols.size()))
        return menu;
    // The column is copied and its field captured by value, so the actions do not point into a
    // vector that may change.
    const ColumnaRejilla c = cols[static_cast<std::size_t>(columna)];
    for (bool asc : {true, false}) {
        auto* a = menu->addAction(q(
            (asc ? "Ordenar Ascendente por el Campo:   " : "Ordenar Descendente por el Campo:   ") +
            c.titulo));
        connect(a, &QAction::triggered, this, [this, campo = c.campo, asc] {
            logica_.Ordenar(campo, asc);
            refrescar();
        });
    }
    return menu;
}

// Returns true when the key was handled and must go no further; false lets the search box type or
// the grid navigate.
bool TkvScan::tecla(QKeyEvent* e, bool enBusqueda) {
    switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            accept();
            return true;
        case Qt::Key_Escape:
            reject();
            return true;
        case Qt::Key_F2:
            CambiarTipo(TipoBusqueda::Codigo);
            return true;
        case Qt::Key_F4:
            CambiarTipo(TipoBusqueda::Nombre);
            return true;
        case Qt::Key_F5:
            CambiarTipo(TipoBusqueda::Scan);
            return true;
        case Qt::Key_F6:
            logica_.BotonF6();
            return true;
        case Qt::Key_Down:
            // Down in the search box moves to the grid; in the grid it is left for normal row
            // navigation.
            if (!enBusqueda)
                return false;
            rejilla_->setFocus();
            return true;
        case Qt::Key_Backspace:
            if (enBusqueda) {
                // The logic handles the backspace and automatic search is switched back on, with
                // signals blocked so the toggled handler does not change AutoBusqueda; false still
                // lets the box delete the character.
                logica_.Retroceso();
                const QSignalBlocker b(autoscan_);
                autoscan_->setChecked(true);
            }
            return false;
        default:
            return false;
    }
}

bool TkvScan::eventFilter(QObject* o, QEvent* e) {
    // Only key presses on the two watched widgets are handled here; everything else follows the
    // normal dialog route.
    if (e->type() == QEvent::KeyPress && (o == busqueda_ || o == rejilla_))
        return tecla(static_cast<QKeyEvent*>(e), o == busqueda_);
    return QDialog::eventFilter(o, e);
}

void TkvScan::keyPressEvent(QKeyEvent* e) {
    // Keys reaching the dialog itself are handled as outside the search box; unhandled ones go to
    // QDialog.
    if (!tecla(e, false))
        QDialog::keyPressEvent(e);
}

void TkvScan::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    const int inicio = logica_.InicioSeleccion();
    // Selects from the logic's start to the end of the text: for "ABC12" with a start of 3, "12"
    // is selected, so typing replaces only that part.
    busqueda_->setSelection(inicio, static_cast<int>(busqueda_->text().size()) - inicio);
    if (logica_.FocoEnRejilla())
        rejilla_->setFocus();
    else
        busqueda_->setFocus();
}

}  // namespace ledra
