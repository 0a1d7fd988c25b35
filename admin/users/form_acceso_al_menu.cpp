/*
 * Shows and edits one user's menu access: a tree of menu options with a check box each, the
 * company and year whose settings are shown, and a read-only or full-control choice. All state
 * lives in TEditorAccesoMenus. Each user action is passed to it, and MostrarMarcas then repaints
 * the tree and the type from it. QSignalBlocker and the Cargando_SN and ModificarTipo flags keep
 * those repaints from going back to the editor as new changes. Closing by any route asks first
 * when the editor has changes not applied.
 */
#include "admin/users/form_acceso_al_menu.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "admin/data/datos.h"
#include "admin/users/arbol_menu.h"
#include "components/controls/fuente_datos.h"
#include "components/interaccion.h"
#include "components/lookup/kv_db_edit_lookup.h"
#include "components/lookup/kv_db_lookup_combo.h"

namespace ledra {

// The editor is built in the initializer list, before any widget, and is opened at the end of the
// constructor.
TFormAccesoAlMenu::TFormAccesoAlMenu(TAccesosUsuarios& accesos, TDatos& datos, int IdUsuario,
                                     const std::string& Usuario, QWidget* parent)
    : QDialog(parent), datos_(datos), editor_(accesos, datos, IdUsuario) {
    setObjectName("FormAccesoAlMenu");
    setWindowTitle("  Accesos Al Menú");
    resize(760, 640);
    auto* l = new QVBoxLayout(this);
    auto* titulo =
        new QLabel(QString::fromStdString("Accesos al Menú:  Usuario  " + Usuario), this);
    titulo->setObjectName("LabelTitulo");
    titulo->setStyleSheet("font-size: 15px; font-weight: 600; color: #1f3b5a;");
    l->addWidget(titulo);

    auto* seleccion = new QHBoxLayout;
    seleccion->addWidget(new QLabel("Empresa:", this));
    // The company by its code: typed, or found with F2, F4, F5 or the button.
    empresas_ = new TkvDBEditLookup(this);
    empresas_->setObjectName("kvDBEditLookup1");
    empresas_->setInteraccion(&datos_.interaccion());
    empresas_->setDataBase(&datos_.BDAdministrador, &datos_.BDTAdministrador);
    empresas_->setSQL({"SELECT E.CODIGO,", "  E.NOMBRE, E.IDEMPRESAS, J.EJERCICIO, J.RUTA",
                       "FROM EMPRESAS E",
                       "LEFT OUTER JOIN EJERCICIOS J ON J.IDEJERCICIOS = E.EJERCICIOACTIVO",
                       "ORDER BY E.CODIGO"});
    empresas_->OrigenFormatoCampos = {"E.CODIGO", "E.NOMBRE"};
    empresas_->FormatoCampos = {"CODIGO@4@Código", "NOMBRE@50@Nombre"};
    empresas_->Ventana_Scan_Grande = false;
    empresas_->setMaximumWidth(90);
    nombreEmpresa_ = new QLabel(this);
    nombreEmpresa_->setObjectName("LabelNombreEmpresa");
    nombreEmpresa_->setMinimumWidth(260);
    seleccion->addWidget(empresas_);
    seleccion->addWidget(nombreEmpresa_, 1);
    seleccion->addWidget(new QLabel("Ejercicio:", this));
    // The years of the data module's list, by their number.
    fuenteEjercicios_ = new FuenteDatos(datos_.tEjercicios, this);
    ejercicios_ = new TkvDBLookupCombo(this);
    ejercicios_->setObjectName("kvDBLookupComboEjercicioMenu");
    ejercicios_->setMinimumWidth(90);
    seleccion->addWidget(ejercicios_);
    l->addLayout(seleccion);

    auto* cuerpo = new QHBoxLayout;
    arbol_ = new QTreeWidget(this);
    arbol_->setObjectName("ElTreeMenu");
    arbol_->setHeaderHidden(true);
    arbol_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // ArbolMenu gives each parent before its children, with the node's depth in nivel; padres
    // holds the chain of ancestors. Cutting it to nivel leaves the parent last: a nivel 0 node
    // goes to the top, and a nivel 1 node after it hangs under it. Each node can be at most one
    // level deeper than the node before it.
    std::vector<QTreeWidgetItem*> padres;
    for (const NodoMenu& n : ArbolMenu()) {
        padres.resize(static_cast<std::size_t>(n.nivel));
        auto* item =
            padres.empty() ? new QTreeWidgetItem(arbol_) : new QTreeWidgetItem(padres.back());
        item->setText(0, QString::fromUtf8(n.texto));
        item->setData(0, Qt::UserRole, n.id);
        item->setCheckState(0, Qt::Checked);
        // nodos_ maps the menu id, also kept in Qt::UserRole, to its item. MostrarMarcas replaces
        // the initial check at the end of the constructor.
        nodos_[n.id] = item;
        padres.push_back(item);
    }
    arbol_->expandAll();
    cuerpo->addWidget(arbol_, 1);

    auto* lado = new QVBoxLayout;
    auto* grupo = new QGroupBox("Tipo de Acceso", this);
    auto* g = new QVBoxLayout(grupo);
    tipo_ = new QButtonGroup(this);
    auto* lectura = new QRadioButton("  Solo Lectura", grupo);
    auto* total = new QRadioButton("  Control Total", grupo);
    lectura->setObjectName("RadioSoloLectura");
    total->setObjectName("RadioControlTotal");
    tipo_->addButton(lectura, 0);
    tipo_->addButton(total, 1);
    g->addWidget(lectura);
    g->addWidget(total);
    lado->addWidget(grupo);
    auto* marcar = new QPushButton("Marcar Todos", this);
    marcar->setObjectName("BotonMarcarTodos");
    marcar->setToolTip("Da acceso total al usuario");
    auto* desmarcar = new QPushButton("Desmarcar todos", this);
    desmarcar->setObjectName("BotonDesmarcarTodos");
    desmarcar->setToolTip("Deja sin acceso al usuario");
    auto* guardar = new QPushButton("Aplicar cambios", this);
    guardar->setObjectName("BotonGuardar");
    guardar->setToolTip("Aplica los cambios al usuario");
    auto* cerrar = new QPushButton("   Cerrar", this);
    cerrar->setObjectName("BotonCerrar");
    for (auto* b : {marcar, desmarcar, guardar})
        lado->addWidget(b);
    lado->addStretch();
    lado->addWidget(cerrar);
    cuerpo->addLayout(lado);
    l->addLayout(cuerpo, 1);

    auto proteger = [this](auto&& f) {
        try {
            f();
        } catch (const std::exception& e) {
            datos_.MostrarError(e);
        }
    };
    // The tree is repainted even when the editor throws, so it never shows marks the editor does
    // not hold.
    connect(marcar, &QPushButton::clicked, this, [this, proteger] {
        proteger([this] { editor_.SeleccionarTodos(true); });
        MostrarMarcas();
    });
    connect(desmarcar, &QPushButton::clicked, this, [this, proteger] {
        proteger([this] { editor_.SeleccionarTodos(false); });
        MostrarMarcas();
    });
    connect(guardar, &QPushButton::clicked, this, &TFormAccesoAlMenu::kvBotonGuardarClick);
    connect(cerrar, &QPushButton::clicked, this, [this] {
        if (PuedeCerrar())
            accept();
    });
    // Only user clicks get here, because MostrarMarcas blocks the tree's signals while it sets the
    // checks.
    connect(arbol_, &QTreeWidget::itemChanged, this, [this, proteger](QTreeWidgetItem* item, int) {
        proteger([&] { nodoCambiado(item); });
    });
    connect(arbol_, &QTreeWidget::itemSelectionChanged, this,
            [this, proteger] { proteger([this] { nodoSeleccionado(); }); });
    // The type change is sent with the first selected option's id, or with an empty optional when
    // nothing is selected.
    connect(tipo_, &QButtonGroup::idClicked, this, [this, proteger](int id) {
        if (!ModificarTipo)
            return;
        std::optional<int> seleccionado;
        auto sel = arbol_->selectedItems();
        if (!sel.isEmpty())
            seleccionado = sel.front()->data(0, Qt::UserRole).toInt();
        proteger([&] { editor_.CambiarTipo(seleccionado, id); });
    });
    // Runs when a company is confirmed in the lookup. The result row gives the id for the editor
    // and the name for the label. The year combo and the marks then follow the editor's new
    // choice.
    empresas_->OnConfirmarCambios = [this, proteger] {
        proteger([&] {
            auto& r = empresas_->DataSetResultado();
            editor_.ElegirEmpresa(static_cast<int>(r.fieldByName("IDEMPRESAS").asInteger()));
            nombreEmpresa_->setText(QString::fromStdString(r.fieldByName("NOMBRE").asString()));
            llenarEjercicios();
            MostrarMarcas();
        });
    };
    // Ignored while llenarEjercicios is showing the editor's own year, so showing that year does
    // not choose it again.
    connect(ejercicios_, &TkvDBLookupCombo::Elegido, this, [this, proteger] {
        if (Cargando_SN)
            return;
        proteger([&] {
            editor_.ElegirEjercicio(static_cast<int>(ejercicios_->Valor().asInt()));
            MostrarMarcas();
        });
    });

    // Opens the editor, then shows the company and year it starts on; the tree is painted
    // afterwards even if this fails.
    proteger([this] {
        editor_.Abrir();
        llenarEmpresas();
        llenarEjercicios();
    });
    MostrarMarcas();
}

QTreeWidgetItem* TFormAccesoAlMenu::Nodo(int id) const {
    auto it = nodos_.find(id);
    return it == nodos_.end() ? nullptr : it->second;
}

// Looks up the editor's company by id; when no row matches, the code and name are cleared.
void TFormAccesoAlMenu::llenarEmpresas() {
    db::Statement q(datos_.BDAdministrador, datos_.BDTAdministrador,
                    "SELECT CODIGO, NOMBRE FROM EMPRESAS WHERE IDEMPRESAS = :ParEmpresa");
    q.setParam("ParEmpresa", db::Value(static_cast<std::int64_t>(editor_.Empresa())));
    q.openCursor();
    const bool hay = q.fetch();
    empresas_->setText(hay ? QString::fromStdString(q.value(0u).asString()) : QString());
    nombreEmpresa_->setText(hay ? QString::fromStdString(q.value(1u).asString()) : QString());
    q.closeCursor();
}

void TFormAccesoAlMenu::llenarEjercicios() {
    Cargando_SN = true;
    ejercicios_->setLookupTable(fuenteEjercicios_, "IDEJERCICIOS", "EJERCICIO");
    ejercicios_->Mostrar(db::Value(static_cast<std::int64_t>(editor_.Ejercicio())));
    Cargando_SN = false;
}

// Signals stay blocked for the whole loop, because otherwise each setCheckState would reach
// nodoCambiado, which calls this method again. An access type with no matching button leaves the
// radio buttons unchanged.
void TFormAccesoAlMenu::MostrarMarcas() {
    const QSignalBlocker bloqueo(arbol_);
    for (auto& [id, item] : nodos_)
        item->setCheckState(0, editor_.Marcado(id) ? Qt::Checked : Qt::Unchecked);
    ModificarTipo = false;
    if (auto* b = tipo_->button(editor_.Tipo()))
        b->setChecked(true);
    ModificarTipo = true;
}

// Sends the new check to the editor, then repaints every node from what the editor holds.
void TFormAccesoAlMenu::nodoCambiado(QTreeWidgetItem* item) {
    editor_.Marcar(item->data(0, Qt::UserRole).toInt(), item->checkState(0) == Qt::Checked);
    MostrarMarcas();
}

// Only the first selected item is passed on, even when several are selected.
void TFormAccesoAlMenu::nodoSeleccionado() {
    auto sel = arbol_->selectedItems();
    if (sel.isEmpty())
        return;
    editor_.Seleccionar(sel.front()->data(0, Qt::UserRole).toInt());
    MostrarMarcas();
}

// Failures are shown, and the marks are repainted either way.
void TFormAccesoAlMenu::kvBotonGuardarClick() {
    try {
        editor_.GuardarAccesosMenu();
    } catch (const std::exception& e) {
        datos_.MostrarError(e);
    }
    MostrarMarcas();
}

// When changes are pending and the user refuses, returns false and leaves everything as it was.
bool TFormAccesoAlMenu::PuedeCerrar() {
    if (!editor_.CambiosPendientes())
        return true;
    if (!datos_.interaccion().ConfirmarProceso(
            "Aviso de Cancelación",
            "\t\nHay cambios sin aplicar en los accesos al menú.\n¿Desea Cancelar los Cambios?", 0))
        return false;
    // Asked once: the stored marks stay as they were.
    editor_.DescartarCambios();
    MostrarMarcas();
    return true;
}

// Esc reaches reject, so it asks the same question as the Cerrar button.
void TFormAccesoAlMenu::reject() {
    if (PuedeCerrar())
        QDialog::reject();
}

// The window's own close button asks too; a refusal ignores the event.
void TFormAccesoAlMenu::closeEvent(QCloseEvent* e) {
    if (!PuedeCerrar()) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

}  // namespace ledra
