/*
 * Builds three small dialogs for the companies area: the record of one fiscal year (name and
 * database path, with a file chooser), the grid that picks the companies a consolidated company
 * gathers, and the folder name of a company under the document-management shared folder. Each
 * builds its widgets in the constructor and connects its buttons to accept or reject. The caller
 * runs exec and, after an accepted dialog, reads the result through the accessors. None of the
 * dialogs writes anything to a database.
 */
#include "admin/companies/form_ejercicios.h"

#include <QFileDialog>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace ledra {

namespace {

// The title style the first two dialogs share: the default font, bold and two points larger, named
// LabelTitulo.
QLabel* titulo(const QString& texto, QWidget* padre) {
    auto* t = new QLabel(texto, padre);
    t->setObjectName("LabelTitulo");
    QFont f = t->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    t->setFont(f);
    return t;
}

}  // namespace

// The year only appears in the title; only the name and the path can be edited.
TFormFichaEjercicio::TFormFichaEjercicio(const std::string& ejercicio, const std::string& nombre,
                                         const std::string& ruta, QWidget* parent)
    : QDialog(parent) {
    setObjectName("FormFichaEjercicio");
    setWindowTitle("  Ficha de Ejercicio");
    auto* l = new QVBoxLayout(this);
    l->addWidget(titulo("Ejercicio Activo: " + QString::fromStdString(ejercicio), this));
    auto* g = new QGridLayout;
    nombre_ = new QLineEdit(QString::fromStdString(nombre), this);
    nombre_->setObjectName("EditNombre");
    ruta_ = new QLineEdit(QString::fromStdString(ruta), this);
    ruta_->setObjectName("EditRuta");
    auto* buscar = new QToolButton(this);
    buscar->setText("...");
    auto* fila = new QHBoxLayout;
    fila->addWidget(ruta_, 1);
    fila->addWidget(buscar);
    g->addWidget(new QLabel("Nombre", this), 0, 0);
    g->addWidget(nombre_, 0, 1);
    g->addWidget(new QLabel("Ruta", this), 1, 0);
    g->addLayout(fila, 1, 1);
    l->addLayout(g);
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    auto* aceptar = new QPushButton("&Aceptar", this);
    aceptar->setObjectName("BotonAceptar");
    auto* cancelar = new QPushButton("&Cancelar", this);
    cancelar->setObjectName("BotonCancelar");
    botones->addWidget(aceptar);
    botones->addWidget(cancelar);
    l->addLayout(botones);
    // 620 wide with the layout's height; a plain resize, so the user can still change the size.
    resize(620, sizeHint().height());
    connect(aceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    // The chooser opens at the path typed so far and lists database files of either case, or all
    // files.
    connect(buscar, &QToolButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(
            this, "Base de Datos", ruta_->text(),
            "Ficheros (*.fdb *.gdb *.FDB *.GDB);;Todos los ficheros (*)");
        // A cancelled chooser returns an empty string, which leaves the typed path as it was.
        if (!f.isEmpty())
            ruta_->setText(f);
    });
}

// As typed, not trimmed; Ruta is likewise returned untouched.
std::string TFormFichaEjercicio::Nombre() const {
    return nombre_->text().toStdString();
}

std::string TFormFichaEjercicio::Ruta() const {
    return ruta_->text().toStdString();
}

// The list is taken by value and moved in; grid row f always stands for lista_[f].
TFormEmpresasAConsolidar::TFormEmpresasAConsolidar(const std::string& nombre,
                                                   std::vector<EmpresaConsolidable> lista,
                                                   QWidget* parent)
    : QDialog(parent), lista_(std::move(lista)) {
    setObjectName("FormEmpresasAConsolidar");
    setWindowTitle("   Empresas a Consolidar");
    auto* l = new QVBoxLayout(this);
    l->addWidget(titulo("Seleccionar las Empresas que se van a Consolidar", this));
    l->addWidget(new QLabel("Empresa de Consolidación: " + QString::fromStdString(nombre), this));
    l->addWidget(new QLabel("Empresas que se van a Consolidar: ", this));
    // One row per company and four columns, the last being the consolidation mark.
    rejilla_ = new QTableWidget(static_cast<int>(lista_.size()), 4, this);
    rejilla_->setObjectName("RejillaConsolidar");
    rejilla_->setHorizontalHeaderLabels({"Codigo", "Nombre", "Ejercicio Activo", "Consolidar"});
    rejilla_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // No cell can be edited; the mark changes only through the click handler and the two buttons.
    rejilla_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int f = 0; f < static_cast<int>(lista_.size()); ++f) {
        const auto& e = lista_[static_cast<std::size_t>(f)];
        int c = 0;
        // Columns 0 to 2 hold the code, the name and the active year, in that order.
        for (const std::string& t : {e.Codigo, e.Nombre, e.EjercicioActivo})
            rejilla_->setItem(f, c++, new QTableWidgetItem(QString::fromStdString(t)));
        // The mark cell has no text, only a check box.
        auto* marca = new QTableWidgetItem;
        // Toggled by the click handler only, so one click is one change.
        marca->setFlags(Qt::ItemIsEnabled);
        // Starts from the Consolidar value the list brought.
        marca->setCheckState(e.Consolidar ? Qt::Checked : Qt::Unchecked);
        rejilla_->setItem(f, 3, marca);
    }
    rejilla_->setColumnWidth(0, 60);
    rejilla_->setColumnWidth(1, 320);
    rejilla_->setColumnWidth(2, 110);
    // The mark column takes the width left after the three fixed columns.
    rejilla_->horizontalHeader()->setStretchLastSection(true);
    // One click on a row's mark toggles it.
    connect(rejilla_, &QTableWidget::cellClicked, this, [this](int fila, int columna) {
        // Clicks on the code, name or year cells change nothing.
        if (columna != 3)
            return;
        auto* m = rejilla_->item(fila, 3);
        m->setCheckState(m->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });
    l->addWidget(rejilla_, 1);
    auto* botones = new QHBoxLayout;
    auto* todos = new QPushButton("Seleccionar Todos", this);
    todos->setObjectName("BotonTodos");
    auto* ninguno = new QPushButton("Desmarcar", this);
    ninguno->setObjectName("BotonDesmarcar");
    auto* confirmar = new QPushButton("&Confirmar Cambios y Salir", this);
    confirmar->setObjectName("BotonConfirmar");
    auto* salir = new QPushButton(" &Salir sin Confirmar", this);
    salir->setObjectName("BotonSalir");
    botones->addWidget(todos);
    botones->addWidget(ninguno);
    botones->addStretch();
    botones->addWidget(confirmar);
    botones->addWidget(salir);
    l->addLayout(botones);
    // Starting size; the grid takes the spare height because it was added with stretch 1.
    resize(680, 420);
    connect(todos, &QPushButton::clicked, this, [this] { MarcarTodos(true); });
    connect(ninguno, &QPushButton::clicked, this, [this] { MarcarTodos(false); });
    // Only this button accepts, so Lista is meaningful after a result of Accepted.
    connect(confirmar, &QPushButton::clicked, this, &QDialog::accept);
    connect(salir, &QPushButton::clicked, this, &QDialog::reject);
}

// Sets the same state on every row; the grid's rows never change after construction, so each has a
// mark item.
void TFormEmpresasAConsolidar::MarcarTodos(bool marcar) {
    for (int f = 0; f < rejilla_->rowCount(); ++f)
        rejilla_->item(f, 3)->setCheckState(marcar ? Qt::Checked : Qt::Unchecked);
}

// Copies lista_ and overwrites only Consolidar from column 3; example: three companies starting as
// true, false, false, with the third mark clicked, give true, false, true and all other members as
// received.
std::vector<EmpresaConsolidable> TFormEmpresasAConsolidar::Lista() const {
    auto r = lista_;
    for (int f = 0; f < rejilla_->rowCount(); ++f)
        r[static_cast<std::size_t>(f)].Consolidar =
            rejilla_->item(f, 3)->checkState() == Qt::Checked;
    return r;
}

}  // namespace ledra

#include <QPlainTextEdit>

namespace ledra {

// Shows the shared folder and the company as plain labels; only the folder name can be edited.
TFormGDDefinirCarpetaEmpresa::TFormGDDefinirCarpetaEmpresa(const std::string& rutaCompartida,
                                                           const std::string& empresa,
                                                           const std::string& carpeta,
                                                           QWidget* parent)
    : QDialog(parent) {
    setObjectName("FormGDDefinirCarpetaEmpresa");
    setWindowTitle("Definir Carpeta Gestión Documental");
    auto* l = new QVBoxLayout(this);
    auto* t = new QLabel("Definir Carpeta Gestión Documental", this);
    QFont f = t->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    t->setFont(f);
    l->addWidget(t);
    l->addWidget(
        new QLabel("RUTA GENERAL Compartida:  " + QString::fromStdString(rutaCompartida), this));
    l->addWidget(new QLabel("Empresa:  " + QString::fromStdString(empresa), this));
    auto* fila = new QHBoxLayout;
    fila->addWidget(new QLabel("Nombre de la CARPETA", this));
    carpeta_ = new QLineEdit(QString::fromStdString(carpeta), this);
    carpeta_->setObjectName("EditCarpeta");
    fila->addWidget(carpeta_, 1);
    l->addLayout(fila);
    auto* memo = new QPlainTextEdit(this);
    memo->setReadOnly(true);
    // Read-only explanation of how the shared folder and the company folder form the document
    // path.
    memo->setPlainText(
        "Los documentos de la empresa se guardan en la carpeta compartida general de la "
        "Gestión Documental seguida de la carpeta de la empresa que se indica aquí.");
    // Limited to 70 pixels high so the text box does not take over the dialog.
    memo->setMaximumHeight(70);
    l->addWidget(memo);
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    auto* aceptar = new QPushButton("Aceptar", this);
    aceptar->setObjectName("BotonAceptar");
    auto* cancelar = new QPushButton("Cancelar", this);
    cancelar->setObjectName("BotonCancelar");
    botones->addWidget(aceptar);
    botones->addWidget(cancelar);
    l->addLayout(botones);
    // 560 wide with the layout's height.
    resize(560, sizeHint().height());
    connect(aceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
}

// Trimmed, unlike the year record's accessors; an empty name is returned as it is.
std::string TFormGDDefinirCarpetaEmpresa::Carpeta() const {
    return carpeta_->text().trimmed().toStdString();
}

}  // namespace ledra
