/*
 * Builds the "Crear Nueva Empresa" dialog, which gathers a PeticionEmpresa from its fields and
 * passes it to CrearEmpresa. Changes to the year, folder and file fields, and to the link option,
 * refresh a label with the name FicheroEmpresa gives. Aceptar refreshes that label again and asks
 * the user to confirm. It closes the dialog only after CrearEmpresa succeeds, with IdEmpresa set.
 * Every failure leaves the dialog open.
 */
#include "admin/companies/form_crear_empresa.h"

#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "admin/data/datos.h"
#include "components/interaccion.h"

namespace ledra {

namespace {

// The installation's data folder: the program's folder with its
// "Administrador" part taken off, followed by "Datos".
std::string carpetaDatos(const std::filesystem::path& programa) {
    // For a program folder "/x/Administrador", p becomes "/x/Administrador/", the erase leaves
    // "/x/", and the result is "/x/Datos". A path without that part just gains "/Datos", and only
    // the first occurrence is removed.
    std::string p = programa.string();
    if (!p.empty() && p.back() != '/')
        p += '/';
    if (auto k = p.find("Administrador/"); k != std::string::npos)
        p.erase(k, std::string("Administrador/").size());
    return p + "Datos";
}

}  // namespace

TFormCrearEmpresa::TFormCrearEmpresa(TDatos& datos, TAccesosUsuarios& accesos, QWidget* parent)
    : QDialog(parent), datos_(datos), accesos_(accesos) {
    setObjectName("FormCrearEmpresa");
    setWindowTitle("Crear Nueva Empresa");
    auto* l = new QVBoxLayout(this);
    auto* titulo = new QLabel("Creación de Nueva Empresa", this);
    QFont f = titulo->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    titulo->setFont(f);
    l->addWidget(titulo);

    auto* g = new QGridLayout;
    codigo_ = new QLineEdit(this);
    codigo_->setObjectName("EditCodigo");
    // Code and year are limited by length only; the fields accept any characters.
    codigo_->setMaxLength(4);
    codigo_->setMaximumWidth(80);
    nombre_ = new QLineEdit(this);
    nombre_->setObjectName("EditNombre");
    nombre_->setMaxLength(64);
    // The year field starts at the current year, and the folder field at the data folder derived
    // by carpetaDatos.
    ejercicio_ = new QLineEdit(QString::number(db::DateTime::now().year), this);
    ejercicio_->setObjectName("EditEjercicio");
    ejercicio_->setMaxLength(4);
    ejercicio_->setMaximumWidth(80);
    carpeta_ = new QLineEdit(QString::fromStdString(carpetaDatos(datos.CarpetaPrograma())), this);
    carpeta_->setObjectName("EditCarpeta");
    auto* elegir = new QToolButton(this);
    elegir->setText("...");
    auto* fila = new QHBoxLayout;
    fila->addWidget(carpeta_, 1);
    fila->addWidget(elegir);
    fichero_ = new QLineEdit(this);
    fichero_->setObjectName("EditFichero");
    labelFichero_ = new QLabel(this);
    labelFichero_->setObjectName("LabelFichero");
    g->addWidget(new QLabel("Código", this), 0, 0);
    g->addWidget(codigo_, 0, 1);
    g->addWidget(new QLabel("Nombre Empresa", this), 1, 0);
    g->addWidget(nombre_, 1, 1, 1, 2);
    g->addWidget(new QLabel("Ejercicio ", this), 2, 0);
    g->addWidget(ejercicio_, 2, 1);
    g->addWidget(new QLabel("Ruta del Fichero B. Datos", this), 3, 0);
    g->addLayout(fila, 3, 1, 1, 2);
    g->addWidget(new QLabel("Nombre del Fichero", this), 4, 0);
    g->addWidget(fichero_, 4, 1);
    g->addWidget(new QLabel("Se añade al final del\nnombre de la B. Datos", this), 4, 2);
    g->addWidget(
        new QLabel("(No debe de contener espacios, puntos y otros caracteres especiales...)", this),
        5, 1, 1, 2);
    g->addWidget(labelFichero_, 6, 0, 1, 3);
    g->setColumnStretch(1, 1);
    l->addLayout(g);

    auto* tipo = new QGroupBox(" Tipo de Creación ", this);
    auto* t = new QVBoxLayout(tipo);
    nueva_ = new QRadioButton("Crear Nueva Base de Datos (Empresa)", tipo);
    nueva_->setObjectName("OpcionNueva");
    nueva_->setChecked(true);
    enlazar_ = new QRadioButton("Enlazar con Base de Datos existente", tipo);
    enlazar_->setObjectName("OpcionEnlazar");
    t->addWidget(nueva_);
    t->addWidget(enlazar_);
    l->addWidget(tipo);
    consolidada_ =
        new QCheckBox("  Marcar si la empresa a crear va e ser una Empresa Consolidada.", this);
    consolidada_->setObjectName("CheckConsolidada");
    l->addWidget(consolidada_);

    auto* botones = new QHBoxLayout;
    botones->addStretch();
    auto* aceptar = new QPushButton("&Aceptar", this);
    aceptar->setObjectName("BotonAceptar");
    auto* cancelar = new QPushButton("&Cancelar", this);
    cancelar->setObjectName("BotonCancelar");
    botones->addWidget(aceptar);
    botones->addWidget(cancelar);
    l->addLayout(botones);
    // The size is fixed, at least 640 pixels wide, so the user cannot resize the window.
    setFixedSize(sizeHint().expandedTo(QSize(640, 0)));

    // Only these three fields and the link option refresh the preview; edits to the code, the name
    // or the consolidation box do not.
    for (QLineEdit* e : {ejercicio_, carpeta_, fichero_})
        connect(e, &QLineEdit::textChanged, this, [this] { mostrarFichero(); });
    // toggled fires when the option is both checked and unchecked, so switching between the two
    // options refreshes the preview either way.
    connect(enlazar_, &QRadioButton::toggled, this, [this] { mostrarFichero(); });
    connect(elegir, &QToolButton::clicked, this, [this] {
        // Emptying the field and then setting the chosen directory each fire textChanged,
        // refreshing the preview.
        carpeta_->clear();
        carpeta_->setText(QString::fromStdString(datos_.interaccion().SeleccionarDirectorio()));
    });
    connect(aceptar, &QPushButton::clicked, this, &TFormCrearEmpresa::Aceptar);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
}

PeticionEmpresa TFormCrearEmpresa::Peticion() const {
    PeticionEmpresa p;
    // Every field is trimmed, so leading or trailing spaces never reach CrearEmpresa or
    // FicheroEmpresa.
    p.Codigo = codigo_->text().trimmed().toStdString();
    p.Nombre = nombre_->text().trimmed().toStdString();
    p.Ejercicio = ejercicio_->text().trimmed().toStdString();
    p.Carpeta = carpeta_->text().trimmed().toStdString();
    p.NombreFichero = fichero_->text().trimmed().toStdString();
    p.Enlazar = enlazar_->isChecked();
    p.Consolidada = consolidada_->isChecked();
    return p;
}

void TFormCrearEmpresa::mostrarFichero() {
    const PeticionEmpresa p = Peticion();
    // An empty file name blanks the label instead of calling FicheroEmpresa.
    labelFichero_->setText(p.NombreFichero.empty() ? QString()
                                                   : QString::fromStdString(FicheroEmpresa(p)));
}

void TFormCrearEmpresa::Aceptar() {
    const PeticionEmpresa p = Peticion();
    // The label is refreshed before the confirmation, so the message quotes the path for the
    // fields as they are now.
    mostrarFichero();
    // A false answer from AvisoError returns with the dialog still open and nothing created.
    if (!datos_.interaccion().AvisoError(
            "Aviso", "Generación de nueva Empresa",
            "Se va a generar una nueva Empresa con los siguientes Datos.\r\n\r\nEmpresa:  " +
                p.Codigo + " - " + p.Nombre + "\r\nRuta:  " + labelFichero_->text().toStdString() +
                "\r\nEjercicio:  " + p.Ejercicio,
            false))
        return;
    try {
        // IdEmpresa is assigned only when CrearEmpresa returns; after a throw it keeps its earlier
        // value.
        IdEmpresa = CrearEmpresa(datos_, accesos_, p);
    } catch (const ErrorCrearEmpresa& e) {
        datos_.interaccion().mensaje(e.what());
        return;
    } catch (const std::exception& e) {
        datos_.MostrarError(e);
        return;
    }
    accept();
}

}  // namespace ledra
