#include "admin/users/form_acceso_a_cuentas.h"

#include <QAbstractTableModel>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "admin/data/datos.h"
#include "components/interaccion.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"

namespace ledra {

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// Both arrays are indexed by grid column 0 to 4: kTitulos gives the headers and kCampos the
// permission field names, so both must keep the grid's column order.
constexpr const char* kTitulos[] = {"Cuenta", "Nombre Cuenta", "Solo Lectura", "Control Total",
                                    "Denegar"};
constexpr const char* kCampos[] = {"Cuenta", "NombreCuenta", "SoloLectura", "ControlTotal",
                                   "Denegar"};

// Maps grid columns 2, 3 and 4 to permission values 1, 2 and 3; for example the "Control Total"
// column 3 gives static_cast<PermisoCuenta>(2).
PermisoCuenta permisoDe(int columna) {
    return static_cast<PermisoCuenta>(columna - 1);
}

}  // namespace

// The editing table as the grid shows it: code and name read only, the
// three permissions as check boxes while the table may be changed.
class ModeloAccesoCuentas : public QAbstractTableModel {
  public:
    explicit ModeloAccesoCuentas(QObject* padre) : QAbstractTableModel(padre) {}
    // A full reset makes the view drop every row and index of the previous editor; it is called
    // with nullptr before that editor is freed.
    void setEditor(EditorAccesoCuentas* e) {
        beginResetModel();
        editor_ = e;
        endResetModel();
    }
    // Resets without changing the editor, for when the editor's rows changed behind the model.
    void refrescar() {
        beginResetModel();
        endResetModel();
    }
    int rowCount(const QModelIndex& p = {}) const override {
        return p.isValid() || !editor_ ? 0 : static_cast<int>(editor_->Filas().size());
    }
    int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : 5; }
    QVariant headerData(int s, Qt::Orientation o, int rol) const override {
        if (o == Qt::Horizontal && rol == Qt::DisplayRole && s >= 0 && s < 5)
            return QString::fromUtf8(kTitulos[s]);
        return QAbstractTableModel::headerData(s, o, rol);
    }
    // Columns 0 and 1 give only text. Columns 2 to 4 give only a check state, which is checked for
    // any nonzero stored value.
    QVariant data(const QModelIndex& i, int rol) const override {
        if (!editor_ || !i.isValid())
            return {};
        const CuentaAcceso& c = editor_->Filas()[static_cast<std::size_t>(i.row())];
        if (i.column() < 2)
            return rol == Qt::DisplayRole ? q(i.column() == 0 ? c.Cuenta : c.NombreCuenta)
                                          : QVariant();
        if (rol == Qt::CheckStateRole)
            return c.Valor(permisoDe(i.column())) != 0 ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    // Check boxes can be clicked only while the editor's Modificar is true; until then the whole
    // grid is read only.
    Qt::ItemFlags flags(const QModelIndex& i) const override {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (i.column() >= 2 && editor_ && editor_->Modificar)
            f |= Qt::ItemIsUserCheckable;
        return f;
    }
    // A checked box stores the permission's own number (1 to 3, from permisoDe) and an unchecked
    // one stores 0. Columns 2 to 4 of the row are then repainted, so whatever Poner left in the
    // row's other permissions shows too.
    bool setData(const QModelIndex& i, const QVariant& v, int rol) override {
        if (!editor_ || rol != Qt::CheckStateRole || i.column() < 2 || !editor_->Modificar)
            return false;
        const PermisoCuenta p = permisoDe(i.column());
        editor_->Poner(static_cast<std::size_t>(i.row()), p,
                       v.toInt() == Qt::Checked ? static_cast<int>(p) : 0);
        emit dataChanged(index(i.row(), 2), index(i.row(), 4));
        return true;
    }

  private:
    EditorAccesoCuentas* editor_ = nullptr;
};

// Builds and wires the widgets, then selects the data module's current company and loads its
// years; no accounts appear until "&Aceptar".
TFormAccesoACuentas::TFormAccesoACuentas(TDatos& datos, std::int64_t IdUsuario,
                                         const std::string& Usuario, QWidget* parent)
    : QDialog(parent), datos_(datos), idUsuario_(IdUsuario) {
    setObjectName("FormAccesoACuentas");
    setWindowTitle(q("Acceso a Cuentas:  Usuario  " + Usuario));
    resize(860, 560);
    auto* l = new QVBoxLayout(this);
    auto* arriba = new QHBoxLayout;
    empresa_ = new QComboBox(this);
    empresa_->setObjectName("kvDBEditLookupEmpresa");
    empresa_->setMinimumWidth(320);
    ejercicio_ = new QComboBox(this);
    ejercicio_->setObjectName("ComboEjercicio");
    auto* aceptar = new QPushButton("&Aceptar", this);
    aceptar->setObjectName("suitempsuiButtonAceptar");
    arriba->addWidget(new QLabel("Empresa", this));
    arriba->addWidget(empresa_, 1);
    arriba->addWidget(new QLabel("Ejercicio", this));
    arriba->addWidget(ejercicio_);
    arriba->addWidget(aceptar);
    l->addLayout(arriba);

    modelo_ = new ModeloAccesoCuentas(this);
    rejilla_ = new QTableView(this);
    rejilla_->setObjectName("kvDBGridAccesosACuentas");
    rejilla_->setModel(modelo_);
    rejilla_->setSelectionMode(QAbstractItemView::SingleSelection);
    rejilla_->setToolTip(
        "Pulsando un Click sobre los Títulos de Solo Lectura, Control Total y Denegar, se pueden "
        "marcar o Desmarcar todas las cuentas por la opción seleccionada");
    rejilla_->horizontalHeader()->setSectionsClickable(true);
    rejilla_->verticalHeader()->hide();
    rejilla_->setColumnWidth(0, 110);
    rejilla_->setColumnWidth(1, 380);
    for (int c = 2; c < 5; ++c)
        rejilla_->setColumnWidth(c, 100);
    l->addWidget(rejilla_, 1);

    total_ = new QLabel(this);
    total_->setObjectName("LabelTotal");
    auto* abajo = new QHBoxLayout;
    auto* confirmar = new QPushButton("  Confirmar Cambios", this);
    confirmar->setObjectName("suitempsuiButtonUsuariosConfirmar");
    auto* todo = new QPushButton("  Todo", this);
    todo->setObjectName("suitempsuiButtonMarDesTodo");
    auto* cerrar = new QPushButton(" &Cerrar", this);
    cerrar->setObjectName("suitempsuiButtonCerrar");
    abajo->addWidget(total_);
    abajo->addStretch();
    for (auto* b : {todo, confirmar, cerrar})
        abajo->addWidget(b);
    l->addLayout(abajo);

    menu_ = new QMenu(this);
    menu_->setObjectName("MenuMarcar");
    QAction* marcar = menu_->addAction("Marcar Todos como");
    marcar->setObjectName("Marcar");
    menu_->addSeparator();
    QAction* desmarcar = menu_->addAction("Desmarcar Todos como");
    desmarcar->setObjectName("Desmarcar");

    connect(aceptar, &QPushButton::clicked, this, [this] { suitempsuiButtonAceptarClick(); });
    connect(confirmar, &QPushButton::clicked, this,
            [this] { suitempsuiButtonUsuariosConfirmarClick(); });
    connect(cerrar, &QPushButton::clicked, this, [this] { suitempsuiButtonCerrarClick(); });
    connect(todo, &QPushButton::clicked, this, [this] {
        // Uses the column of the current cell: grid column 2, 3 or 4 becomes MarcarDesmarcarTodo's
        // 1, 2 or 3, and the code and name columns do nothing.
        const int c = rejilla_->currentIndex().column();
        if (c >= 2)
            MarcarDesmarcarTodo(c - 1);
    });
    connect(rejilla_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) {
        if (c >= 2)
            MarcarDesmarcarTodo(c - 1);
    });
    connect(rejilla_, &QTableView::doubleClicked, this,
            [this](const QModelIndex& i) { kvDBGridAccesosACuentasDblClick(i.row(), i.column()); });
    connect(marcar, &QAction::triggered, this, [this] {
        // columnaMenu_ was set by MarcarDesmarcarTodo before the menu popped up, and adding 1
        // turns it back into a grid column for permisoDe. Refrescar runs even when the editor
        // throws.
        Proteger([this] { editor_->MarcarTodos(permisoDe(columnaMenu_ + 1)); });
        Refrescar();
    });
    connect(desmarcar, &QAction::triggered, this, [this] {
        Proteger([this] { editor_->DesmarcarTodos(permisoDe(columnaMenu_ + 1)); });
        Refrescar();
    });
    // QComboBox::activated fires only on a user's choice, so filling the combo does not trigger
    // it; LlenarEmpresas loads the years itself.
    connect(empresa_, &QComboBox::activated, this,
            [this] { kvDBEditLookupEmpresaConfirmarCambios(); });

    // Holds the id of the data module's current company, or 0 when its table is closed or empty.
    std::int64_t actual = 0;
    if (datos_.tEmpresas.active() && !datos_.tEmpresas.isEmpty())
        actual = datos_.tEmpresas.fieldByName("IDEMPRESAS").value().asInt();
    Proteger([this, actual] { LlenarEmpresas(actual); });
    Refrescar();
}

// The model is unhooked first so the view never reads the freed editor's rows, and the editor goes
// before the connection it was built on. A failure to close is shown as a message and does not
// escape the destructor.
TFormAccesoACuentas::~TFormAccesoACuentas() {
    modelo_->setEditor(nullptr);
    editor_.reset();
    try {
        conexion_.Cerrar();
    } catch (const std::exception& e) {
        datos_.interaccion().mensaje(std::string("Error al cerrar la Base de Datos: ") + e.what());
    }
}

void TFormAccesoACuentas::Proteger(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        datos_.MostrarError(e);
    }
}

// Each item's data is the company id, and the item equal to actual becomes current. If none
// matches, Qt keeps the first item added as current. The years are then loaded for whichever
// company is selected.
void TFormAccesoACuentas::LlenarEmpresas(std::int64_t actual) {
    db::Transaction tr(datos_.BDAdministrador, {"read_committed", "rec_version", "nowait", "read"});
    db::Statement qe(datos_.BDAdministrador, tr,
                     "SELECT IDEMPRESAS, CODIGO, NOMBRE FROM EMPRESAS ORDER BY CODIGO");
    qe.openCursor();
    while (qe.fetch()) {
        empresa_->addItem(q(qe.value(1u).asString() + "  " + qe.value(2u).asString()),
                          QVariant::fromValue<qlonglong>(qe.value(0u).asInt()));
        if (qe.value(0u).asInt() == actual)
            empresa_->setCurrentIndex(empresa_->count() - 1);
    }
    tr.commit();
    kvDBEditLookupEmpresaConfirmarCambios();
}

// Refills the year combo for the current company, with each year's number as text and its database
// path as item data; "&Aceptar" opens that path. With no company selected the combo stays empty.
void TFormAccesoACuentas::kvDBEditLookupEmpresaConfirmarCambios() {
    Proteger([this] {
        ejercicio_->clear();
        if (empresa_->currentIndex() < 0)
            return;
        const qlonglong id = empresa_->currentData().toLongLong();
        db::Transaction tr(datos_.BDAdministrador,
                           {"read_committed", "rec_version", "nowait", "read"});
        db::Statement qj(datos_.BDAdministrador, tr,
                         "SELECT J.IDEJERCICIOS, J.EJERCICIO, J.RUTA, E.EJERCICIOACTIVO FROM "
                         "EJERCICIOS J JOIN EMPRESAS E ON E.IDEMPRESAS = J.ID_EMPRESAS WHERE "
                         "J.ID_EMPRESAS = :EMPRESA ORDER BY J.EJERCICIO");
        qj.setParam("EMPRESA", static_cast<std::int64_t>(id));
        qj.openCursor();
        while (qj.fetch()) {
            ejercicio_->addItem(q(qj.value(1u).asString()), q(qj.value(2u).asString()));
            // The company's active year is shown first.
            if (qj.value(0u).asInt() == qj.value(3u).asInt())
                ejercicio_->setCurrentIndex(ejercicio_->count() - 1);
        }
        tr.commit();
    });
}

// Rebinding the model resets the view and its current cell, so when there are rows the first cell
// is made current again. The total label is blank when there is no editor.
void TFormAccesoACuentas::Refrescar() {
    modelo_->setEditor(editor_.get());
    total_->setText(editor_ ? q(editor_->TotalRegistros()) : QString());
    if (editor_ && !editor_->Filas().empty() && !rejilla_->currentIndex().isValid())
        rejilla_->setCurrentIndex(modelo_->index(0, 0));
}

// Unsaved marks are asked about first, and keeping them cancels the load. An empty path means no
// year was chosen. The connection is reopened only when it points elsewhere. The new editor enters
// editor_ only after Cargar succeeds, so a failed load leaves the grid empty.
void TFormAccesoACuentas::suitempsuiButtonAceptarClick() {
    if (!Cancelar())
        return;
    Proteger([this] {
        const std::string ruta = ejercicio_->currentData().toString().toStdString();
        if (ruta.empty()) {
            datos_.interaccion().Aviso("Aviso", "Elija la empresa y el ejercicio.");
            return;
        }
        modelo_->setEditor(nullptr);
        editor_.reset();
        if (!conexion_.Abierta() || conexion_.Ubicacion() != ruta)
            conexion_.Abrir(ruta, datos_.CredencialesSesion());
        auto editor = std::make_unique<EditorAccesoCuentas>(conexion_.BD(), idUsuario_);
        editor->Cargar();
        editor_ = std::move(editor);
    });
    Refrescar();
}

// Saves only while editing is on and after the user confirms. The wait message is hidden on both
// paths before any error is shown, and the grid is refreshed either way.
void TFormAccesoACuentas::suitempsuiButtonUsuariosConfirmarClick() {
    if (!editor_ || !editor_->Modificar)
        return;
    Interaccion& ui = datos_.interaccion();
    if (!ui.ConfirmarProceso("Aviso de Confirmación", "\t\n¿Desea Confirmar los Cambios?", 0))
        return;
    ui.EsperaMostrar("Modificando Acceso a Cuentas");
    try {
        editor_->ConfirmarCambiosCuentasMayor();
    } catch (const std::exception& e) {
        ui.EsperaOcultar();
        datos_.MostrarError(e);
        Refrescar();
        return;
    }
    ui.EsperaOcultar();
    Refrescar();
}

// Returns true without asking when nothing is being edited. On yes it turns Modificar off and
// refreshes, which makes the boxes read only again; the rows are not reloaded here.
bool TFormAccesoACuentas::Cancelar() {
    if (!editor_ || !editor_->Modificar)
        return true;
    if (!datos_.interaccion().ConfirmarProceso("Aviso de Cancelación",
                                               "\t\n¿Desea Cancelar los Cambios?", 0))
        return false;
    editor_->Modificar = false;
    Refrescar();
    return true;
}

void TFormAccesoACuentas::suitempsuiButtonCerrarClick() {
    if (Cancelar())
        accept();
}

void TFormAccesoACuentas::closeEvent(QCloseEvent* e) {
    if (!Cancelar()) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void TFormAccesoACuentas::MarcarDesmarcarTodo(int columna) {
    if (!editor_ || columna < 1 || columna > 3)
        return;
    editor_->Modificar = true;
    columnaMenu_ = columna;
    FieldName = kCampos[columna + 1];
    const QString titulo = QString::fromUtf8(kTitulos[columna + 1]);
    menu_->actions()[0]->setText("Marcar Todos como " + titulo);
    menu_->actions()[2]->setText("Desmarcar Todos como " + titulo);
    Refrescar();
    menu_->popup(QCursor::pos());
}

// Acts only while editing, on a permission column of a group row, and only after the user agrees.
// The value comes from ValorAlternado. The whole model is reset afterwards, so every row is
// re-read.
void TFormAccesoACuentas::kvDBGridAccesosACuentasDblClick(int fila, int columna) {
    if (!editor_ || !editor_->Modificar || columna < 2 || fila < 0)
        return;
    Proteger([&] {
        const auto f = static_cast<std::size_t>(fila);
        if (!editor_->EsGrupo(f))
            return;
        const std::string cuenta = editor_->Filas()[f].Cuenta;
        if (!datos_.interaccion().preguntarSiNo("Heredar la selección las Cuentas del Grupo " +
                                                cuenta))
            return;
        const PermisoCuenta p = permisoDe(columna);
        editor_->ConfirmarCambiosGrupoCuentas(cuenta, p, editor_->ValorAlternado(f, p));
    });
    modelo_->refrescar();
}

void kvBotonAccesosACuentasClick(TDatos& datos, QWidget* parent) {
    try {
        if (datos.tusuarios.editing()) {
            datos.interaccion().Aviso(
                "Aviso", "\t\nDebe de Confirmar el Alta o Modificación en el Usuario.");
            return;
        }
        if (!datos.tusuarios.active() || datos.tusuarios.isEmpty())
            return;
        TFormAccesoACuentas f(datos, datos.tusuarios.fieldByName("IDUSUARIOS_USU").value().asInt(),
                              datos.tusuarios.fieldByName("USUARIO_USU").asString(), parent);
        f.exec();
    } catch (const std::exception& e) {
        datos.MostrarError(e);
    }
}

}  // namespace ledra
