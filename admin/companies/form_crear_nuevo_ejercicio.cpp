/*
 * Builds the dialog that proposes a new fiscal year, or in link mode the link to an existing
 * database: the year, the database folder with its chooser and the file name, all seeded from the
 * PropuestaEjercicio. Edits to the folder and the name go through mostrarFichero, which keeps the
 * bottom label showing the joined path. Leaving the year edit runs EjercicioCambiado, which
 * rewrites the file name for the new year and records that year in anyo_. Aceptar checks the year,
 * then that the folder and the name are filled, and only then stores the PeticionEjercicio and
 * accepts. A failed check shows a warning, keeps the dialog open and leaves Peticion empty.
 */
#include "admin/companies/form_crear_nuevo_ejercicio.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/interaccion.h"

namespace ledra {

// anyo_ starts as the proposed year, so leaving the year edit without changing it renames nothing.
TFormCrearNuevoEjercicio::TFormCrearNuevoEjercicio(Interaccion& ui, const std::string& empresa,
                                                   const PropuestaEjercicio& propuesta,
                                                   bool enlazar, QWidget* parent)
    : QDialog(parent), ui_(ui), enlazar_(enlazar), anyo_(propuesta.Ejercicio) {
    setObjectName(enlazar ? "FormEnlazarEjercicioExistente" : "FormCrearNuevoEjercicio");
    setWindowTitle(enlazar ? "  Enlazar Ejercicio Existente" : "  Crear Nuevo Ejercicio");
    auto* l = new QVBoxLayout(this);
    titulo_ = new QLabel(enlazar ? "Enlazar una B. Datos de Contabilidad ya Existente"
                                 : "Creación de Nuevo Ejercicio Contabilidad",
                         this);
    titulo_->setObjectName("LabelTitulo");
    QFont f = titulo_->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    titulo_->setFont(f);
    l->addWidget(titulo_);

    auto* g = new QGridLayout;
    auto* nombreEmpresa = new QLabel(QString::fromStdString(empresa), this);
    nombreEmpresa->setObjectName("LabelEmpresa");
    ejercicio_ = new QLineEdit(QString::fromStdString(propuesta.Ejercicio), this);
    ejercicio_->setObjectName("EditEjercicio");
    // At most four characters; Aceptar still checks that they make a valid year.
    ejercicio_->setMaxLength(4);
    ejercicio_->setMaximumWidth(80);
    carpeta_ = new QLineEdit(QString::fromStdString(propuesta.Carpeta), this);
    carpeta_->setObjectName("EditCarpeta");
    auto* elegir = new QToolButton(this);
    elegir->setObjectName("BotonCarpeta");
    elegir->setText("...");
    auto* fila = new QHBoxLayout;
    fila->addWidget(carpeta_, 1);
    fila->addWidget(elegir);
    nombre_ = new QLineEdit(QString::fromStdString(propuesta.Nombre), this);
    nombre_->setObjectName("EditNombre");
    // Read-only when creating, so there the name changes only through EjercicioCambiado; when
    // linking, the user types it.
    nombre_->setReadOnly(!enlazar);
    auto* pista = new QLabel("Se añade al final del\nnombre de la B. Datos", this);
    auto* pista2 =
        new QLabel("(No debe de contener espacios, puntos y otros caracteres especiales...)", this);
    fichero_ = new QLabel(this);
    fichero_->setObjectName("LabelFichero");
    fichero_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    g->addWidget(new QLabel("Empresa:", this), 0, 0);
    g->addWidget(nombreEmpresa, 0, 1, 1, 2);
    g->addWidget(new QLabel("Nuevo Ejercicio", this), 1, 0);
    g->addWidget(ejercicio_, 1, 1);
    g->addWidget(new QLabel("Ruta del Fichero B. Datos", this), 2, 0);
    g->addLayout(fila, 2, 1, 1, 2);
    g->addWidget(new QLabel("Nombre del Fichero", this), 3, 0);
    g->addWidget(nombre_, 3, 1);
    g->addWidget(pista, 3, 2);
    g->addWidget(pista2, 4, 1, 1, 2);
    g->addWidget(fichero_, 5, 0, 1, 3);
    g->setColumnStretch(1, 1);
    l->addLayout(g);

    auto* botones = new QHBoxLayout;
    botones->addStretch();
    auto* aceptar = new QPushButton("&Aceptar", this);
    aceptar->setObjectName("BotonAceptar");
    aceptar->setDefault(true);
    auto* cancelar = new QPushButton("&Cancelar", this);
    cancelar->setObjectName("BotonCancelar");
    botones->addWidget(aceptar);
    botones->addWidget(cancelar);
    l->addLayout(botones);
    // Fixed size: the layout's height, and at least 620 pixels wide.
    setFixedSize(sizeHint().expandedTo(QSize(620, 0)));

    connect(ejercicio_, &QLineEdit::editingFinished, this,
            &TFormCrearNuevoEjercicio::EjercicioCambiado);
    connect(carpeta_, &QLineEdit::textChanged, this, [this] { mostrarFichero(); });
    connect(nombre_, &QLineEdit::textChanged, this, [this] { mostrarFichero(); });
    connect(elegir, &QToolButton::clicked, this, &TFormCrearNuevoEjercicio::ElegirCarpeta);
    connect(aceptar, &QPushButton::clicked, this, &TFormCrearNuevoEjercicio::Aceptar);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    // Fills the label once, because the edits were built with their text and no textChanged has
    // run yet.
    mostrarFichero();
}

void TFormCrearNuevoEjercicio::mostrarFichero() {
    const std::string nombre = nombre_->text().toStdString();
    // The label is blank only when both the folder and the name are empty; with either one filled
    // it shows UnirCarpetaNombre's join of the two.
    fichero_->setText(
        nombre.empty() && carpeta_->text().isEmpty()
            ? QString()
            : QString::fromStdString(UnirCarpetaNombre(carpeta_->text().toStdString(), nombre)));
}

void TFormCrearNuevoEjercicio::EjercicioCambiado() {
    // When linking, the name belongs to the user; with an empty name there is nothing to rename.
    if (enlazar_ || nombre_->text().isEmpty())
        return;
    const std::string anyo = ejercicio_->text().trimmed().toStdString();
    // Example: proposal 2024, user types 2025: anyo_ becomes 2025 and the name is rebuilt by
    // NombreConEjercicio; leaving the edit again on 2025 does nothing, and an invalid year is
    // ignored.
    if (!EsEjercicioValido(anyo) || anyo == anyo_)
        return;
    anyo_ = anyo;
    nombre_->setText(
        QString::fromStdString(NombreConEjercicio(nombre_->text().toStdString(), anyo)));
}

void TFormCrearNuevoEjercicio::ElegirCarpeta() {
    // The folder becomes whatever the chooser returns, an empty result included.
    carpeta_->clear();
    carpeta_->setText(QString::fromStdString(ui_.SeleccionarDirectorio()));
}

void TFormCrearNuevoEjercicio::Aceptar() {
    // The year is checked first and gets the focus back, so the user fixes it before the path.
    const std::string anyo = ejercicio_->text().trimmed().toStdString();
    if (!EsEjercicioValido(anyo)) {
        ui_.AvisoError("Aviso", "Aviso",
                       "El ejercicio \"" + anyo + "\" no es un año válido (cuatro cifras).", false);
        ejercicio_->setFocus();
        return;
    }
    const std::string nombre = nombre_->text().trimmed().toStdString();
    // Both are trimmed first, so a folder or name made only of blanks counts as missing.
    if (nombre.empty() || carpeta_->text().trimmed().isEmpty()) {
        ui_.AvisoError("Aviso", "Aviso",
                       "Indique la carpeta y el nombre del fichero de la base de datos.", false);
        return;
    }
    // The path is joined from the trimmed folder and name, which may differ from the untrimmed
    // text the label shows; the first member is 0.
    peticion_ = PeticionEjercicio{
        0, anyo, UnirCarpetaNombre(carpeta_->text().trimmed().toStdString(), nombre)};
    // peticion_ is set before accept(), so it holds a value only after an accepted "&Aceptar".
    accept();
}

}  // namespace ledra
