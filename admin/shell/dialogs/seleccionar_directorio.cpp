/*
 * Folder picker over a QFileSystemModel that lists only folders and drives, shown as a sorted
 * one-column tree. The tree's current index is the selection: a lambda copies its path into the
 * read-only edit, and DireccionSeleccionada reads the index again rather than the edit. Both
 * buttons accept; keyPressEvent routes plain Esc to "Salir", so only the title bar's close gives a
 * rejected result.
 */
#include "admin/shell/dialogs/seleccionar_directorio.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "admin/shell/dialogs/apariencia.h"

namespace ledra {

using namespace dialogos;

TFormSeleccionarDirectorio::TFormSeleccionarDirectorio(QWidget* parent, const QString& inicial)
    : QDialog(parent) {
    setObjectName("FormSeleccionarDirectorio");
    setWindowTitle(QStringLiteral("Seleccionar Directorio"));
    resize(440, 480);

    auto* cabecera = new QLabel(
        QStringLiteral("Seleccione carpeta donde guardar Exportación de Listados"), this);
    QFont f = cabecera->font();
    f.setBold(true);
    cabecera->setFont(f);

    modelo_ = new QFileSystemModel(this);
    // AllDirs lists folders and no files; NoDotAndDotDot hides the "." and ".." entries.
    modelo_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    // Rooting the model at the filesystem root lets any folder be indexed by path.
    modelo_->setRootPath(QDir::rootPath());

    arbol_ = new QTreeView(this);
    arbol_->setObjectName("Direccion");
    arbol_->setModel(modelo_);
    // Only column 0, the name, stays; the model's other columns are hidden.
    for (int c = 1; c < modelo_->columnCount(); ++c)
        arbol_->hideColumn(c);
    arbol_->header()->hide();
    arbol_->setAnimated(false);
    arbol_->setSortingEnabled(true);
    arbol_->sortByColumn(0, Qt::AscendingOrder);

    auto* etiqueta = new QLabel(QStringLiteral("Directorio Seleccionado"), this);
    edit_ = new QLineEdit(this);
    edit_->setObjectName("EditDirectorio");
    edit_->setReadOnly(true);

    botonAceptar_ = nuevoBoton(QStringLiteral("&Aceptar"), this);
    botonAceptar_->setObjectName("BotonAceptar");
    botonAceptar_->setDefault(true);
    botonSalir_ = nuevoBoton(QStringLiteral("&Salir"), this);
    botonSalir_->setObjectName("BotonSalir");
    connect(botonAceptar_, &QPushButton::clicked, this, &QDialog::accept);
    connect(botonSalir_, &QPushButton::clicked, this, &QDialog::accept);

    // Following currentChanged, not the mouse, means keyboard moves and Seleccionar update the
    // edit too.
    connect(arbol_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& actual) { edit_->setText(modelo_->filePath(actual)); });

    auto* botones = new QHBoxLayout;
    botones->setSpacing(kEspacio);
    botones->addStretch(1);
    botones->addWidget(botonAceptar_);
    botones->addWidget(botonSalir_);

    auto* todo = new QVBoxLayout(this);
    todo->setContentsMargins(kMargen, kMargen, kMargen, kMargen);
    todo->setSpacing(kEspacio);
    todo->addWidget(cabecera);
    todo->addWidget(arbol_, 1);
    todo->addSpacing(4);
    todo->addWidget(etiqueta);
    todo->addWidget(edit_);
    todo->addSpacing(4);
    todo->addLayout(botones);

    // An empty initial folder means the home folder; a path the model cannot index leaves no
    // selection and an empty edit.
    Seleccionar(inicial.isEmpty() ? QDir::homePath() : inicial);
}

QString TFormSeleccionarDirectorio::DireccionSeleccionada() const {
    const QModelIndex i = arbol_->currentIndex();
    // The path comes from the tree's current index, not from the edit text.
    return i.isValid() ? modelo_->filePath(i) : QString();
}

void TFormSeleccionarDirectorio::Seleccionar(const QString& carpeta) {
    // A path the model cannot index changes nothing; the previous selection stays.
    const QModelIndex i = modelo_->index(carpeta);
    if (!i.isValid())
        return;
    arbol_->setCurrentIndex(i);
    arbol_->scrollTo(i);
    arbol_->expand(i);
}

void TFormSeleccionarDirectorio::keyPressEvent(QKeyEvent* e) {
    // Only Esc with no modifier goes to "Salir"; Esc with a modifier and every other key go on to
    // QDialog's own handling.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        botonSalir_->click();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TFormSeleccionarDirectorio::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    centrarEnPantalla(*this);
}

}  // namespace ledra
