/*
 * Builds three small dialogs for installation settings and the click handlers that show them. Each
 * handler reads the current value through ConfiguracionInstalacion and pre-fills a dialog. It
 * stores the dialog's value only when exec returns Accepted, and shows any std::exception through
 * TDatos::MostrarError instead of letting it escape. The two path dialogs share campoConBusqueda,
 * whose browse button runs a chooser given by the caller. All three dialogs share the titulo, memo
 * and botones helpers.
 */
#include "admin/companies/form_configuracion.h"

#include <QCheckBox>
#include <QCompleter>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

#include "admin/companies/configuracion_instalacion.h"
#include "admin/data/datos.h"
#include "components/interaccion.h"

namespace ledra {

namespace {

// Bold heading, two points larger than the label's inherited font.
QLabel* titulo(const QString& texto, QWidget* w) {
    auto* t = new QLabel(texto, w);
    t->setObjectName("LabelTitulo");
    QFont f = t->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    t->setFont(f);
    return t;
}

QPlainTextEdit* memo(const QString& texto, QWidget* w) {
    auto* m = new QPlainTextEdit(w);
    m->setObjectName("MemoExplicacion");
    m->setReadOnly(true);
    m->setPlainText(texto);
    m->setMinimumHeight(110);
    return m;
}

// "Aceptar" (OK) and "Cancelar" (Esc, Cancel).
void botones(QDialog* w, QVBoxLayout* l) {
    auto* b = new QHBoxLayout;
    b->addStretch();
    auto* aceptar = new QPushButton("Aceptar", w);
    aceptar->setObjectName("BotonAceptar");
    // As the default button, Aceptar is triggered by Enter; Esc reaches reject through QDialog's
    // own key handling.
    aceptar->setDefault(true);
    auto* cancelar = new QPushButton("Cancelar", w);
    cancelar->setObjectName("BotonCancelar");
    b->addWidget(aceptar);
    b->addWidget(cancelar);
    l->addLayout(b);
    QObject::connect(aceptar, &QPushButton::clicked, w, &QDialog::accept);
    QObject::connect(cancelar, &QPushButton::clicked, w, &QDialog::reject);
}

// A field with a browse button that fills it.
QLineEdit* campoConBusqueda(QWidget* w, QVBoxLayout* l, const QString& etiqueta,
                            const std::string& valor, std::function<QString(QWidget*)> buscar) {
    l->addWidget(new QLabel(etiqueta, w));
    auto* fila = new QHBoxLayout;
    auto* campo = new QLineEdit(QString::fromStdString(valor), w);
    campo->setObjectName("EditRuta");
    // The completer suggests paths from a file-system model; both are children of campo, so they
    // are destroyed along with the field.
    auto* modelo = new QFileSystemModel(campo);
    modelo->setRootPath(QString());
    campo->setCompleter(new QCompleter(modelo, campo));
    auto* examinar = new QToolButton(w);
    examinar->setObjectName("BotonExaminar");
    examinar->setText("...");
    fila->addWidget(campo, 1);
    fila->addWidget(examinar);
    l->addLayout(fila);
    // buscar is copied into the lambda, so the callable lives as long as the connection. An empty
    // result, as when the chooser is cancelled, leaves the field unchanged.
    QObject::connect(examinar, &QToolButton::clicked, w, [w, campo, buscar] {
        const QString elegido = buscar(w);
        if (!elegido.isEmpty())
            campo->setText(elegido);
    });
    return campo;
}

}  // namespace

TFormRutaActualizacion::TFormRutaActualizacion(const std::string& ruta, QWidget* parent)
    : QDialog(parent) {
    setObjectName("FormRutaActualizacion");
    setWindowTitle("Directorio de red compartido ");
    auto* l = new QVBoxLayout(this);
    l->addWidget(titulo("Actualizaciones automáticas de Ledra7 XE", this));
    ruta_ = campoConBusqueda(this, l, "Directorio para Actualizaciones", ruta, [](QWidget* w) {
        return QFileDialog::getExistingDirectory(w, "Directorio para Actualizaciones");
    });
    l->addWidget(
        memo("En cada puesto, al iniciarse, el programa de contabilidad compara la versión de su "
             "fichero \"Ledra7SQL.exe\" con la del que hay en este directorio y, si éste es más "
             "nuevo, lo copia.\n\n"
             "Indique un directorio compartido de la red, por ejemplo: /srv/compartido/Ledra7SQL "
             "(en una red de Windows: \\\\Servidor\\K\\Ledra7SQL).\n\n"
             "Los usuarios necesitan permiso de lectura sobre el directorio.",
             this));
    botones(this, l);
    // The width is set to 560, and the height is taken from the layout's size hint so that the
    // memo and the buttons fit.
    resize(560, sizeHint().height());
}

std::string TFormRutaActualizacion::Resultado() const {
    // Leading and trailing spaces are trimmed before the path is returned.
    return ruta_->text().trimmed().toStdString();
}

TFormConfigurarNIfComunes::TFormConfigurarNIfComunes(bool activo, QWidget* parent)
    : QDialog(parent) {
    setObjectName("FormConfigurarNIfComunes");
    setWindowTitle("Configurar N.I.F. Comunes");
    auto* l = new QVBoxLayout(this);
    l->addWidget(titulo("Configurar N.I.F. Comunes", this));
    l->addWidget(
        memo("Con el módulo de N.I.F. Comunes activado, al teclear el N.I.F. en los datos "
             "auxiliares de una cuenta, el programa de contabilidad rellena sus datos desde la "
             "tabla de N.I.F. comunes.\n\n"
             "Los cambios que se hagan en los datos de un N.I.F. en una empresa se ofrecen "
             "también al ejercicio activo de las demás empresas.",
             this));
    casilla_ = new QCheckBox("   Activar Módulo de N.I.F. Comunes", this);
    casilla_->setObjectName("CheckBoxNIFComunes");
    // The box starts from the stored setting, so accepting without a change writes the same value
    // back.
    casilla_->setChecked(activo);
    l->addWidget(casilla_);
    botones(this, l);
    resize(520, sizeHint().height());
}

bool TFormConfigurarNIfComunes::Activo() const {
    return casilla_->isChecked();
}

TFormGestionDocumental::TFormGestionDocumental(const std::string& ruta, QWidget* parent)
    : QDialog(parent) {
    setObjectName("FormGestionDocumental");
    setWindowTitle("  Gestión Documental");
    auto* l = new QVBoxLayout(this);
    l->addWidget(titulo("Seleccionar Base de Datos del Módulo de Gestión Documental.", this));
    ruta_ = campoConBusqueda(this, l, "Base de Datos Gestión Documental", ruta, [](QWidget* w) {
        // The filter offers the .fdb and .gdb extensions in both upper and lower case, with an
        // all-files fallback.
        return QFileDialog::getOpenFileName(w, "Base de Datos Gestión Documental", QString(),
                                            "Ficheros (*.fdb *.gdb *.FDB *.GDB);;All files (*)");
    });
    l->addWidget(
        memo("Indique la dirección de red de la base de datos de la Gestión Documental, tal como "
             "la ven los puestos, por ejemplo:\n"
             "servidor:/srv/Ledra7SQL/Datos/GESTION_DOCUMENTAL.FDB\n"
             "(en una red de Windows: \\\\Servidor\\c\\Ledra7SQL\\Datos\\GESTION_DOCUMENTAL.FDB)",
             this));
    botones(this, l);
    resize(600, sizeHint().height());
}

std::string TFormGestionDocumental::Ruta() const {
    return ruta_->text().trimmed().toStdString();
}

namespace {

// Pending edits of the administrator's datasets are given up first, as
// the settings are written on the same transaction.
void cancelarEdiciones(TDatos& datos) {
    // Only datasets that are open and in edit mode are cancelled; the rest are left as they are.
    for (auto* d : {&datos.tEmpresas, &datos.tEjercicios, &datos.tusuarios})
        if (d->active() && d->editing())
            d->cancel();
}

}  // namespace

void ConfigurarRutaCarpetaCompartidaClick(TDatos& datos, QWidget* parent) {
    try {
        // Edits are cancelled before the dialog opens, so they are lost even when the user then
        // presses Cancelar.
        cancelarEdiciones(datos);
        ConfiguracionInstalacion c(datos.BDAdministrador, datos.BDTAdministrador);
        TFormRutaActualizacion w(c.RutaActualizacion(), parent);
        if (w.exec() == QDialog::Accepted)
            c.GuardarRutaActualizacion(w.Resultado());
    } catch (const std::exception& e) {
        // Exceptions derived from std::exception, whether from reading, the dialog or saving, are
        // shown here instead of propagating to the caller.
        datos.MostrarError(e);
    }
}

void ConfigurarNIFComunesClick(TDatos& datos, QWidget* parent) {
    try {
        cancelarEdiciones(datos);
        ConfiguracionInstalacion c(datos.BDAdministrador, datos.BDTAdministrador);
        TFormConfigurarNIfComunes w(c.NifComunesActivo(), parent);
        // Accepting writes the value even when the box was not changed.
        if (w.exec() == QDialog::Accepted)
            c.GuardarNifComunes(w.Activo());
    } catch (const std::exception& e) {
        datos.MostrarError(e);
    }
}

bool BotonGestionDocumentalClick(TDatos& datos, QWidget* parent) {
    // Unlike the other two handlers, this one does not cancel pending dataset edits first.
    try {
        ConfiguracionInstalacion c(datos.BDAdministrador, datos.BDTAdministrador);
        TFormGestionDocumental w(c.RutaGestionDocumental(), parent);
        if (w.exec() == QDialog::Accepted)
            c.GuardarRutaGestionDocumental(w.Ruta());
        // The dataset of the setting is read again by the opening.
        if (datos.tRutaBDGestionDocumental.active())
            datos.tRutaBDGestionDocumental.close();
        // The database is reopened after either answer. If reopening throws, MostrarError reports
        // it and BDGDocumentalActivada is returned as it stands.
        datos.AbrirBDGDocumental();
    } catch (const std::exception& e) {
        datos.MostrarError(e);
    }
    return datos.BDGDocumentalActivada;
}

}  // namespace ledra
