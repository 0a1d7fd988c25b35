/*
 * Builds the "Traspasos" dialog and runs one import from it. The constructor lays out the year
 * data, the link folder, a checkbox per Ledra7 export file, the help text and a footer with label,
 * progress bar, "Detener" and the start button. On first show the dialog reloads the database path
 * and calls LeerIDSYSDBA. Starting checks the folder and stores it in datos_.RutaEnlaceN7. With
 * "Importar Todas" on, it runs the total import in a modal TFormTraspasandoFicheros. Otherwise it
 * passes the checked files to ImportacionSelectiva with this dialog as the AvanceProceso, which
 * receives iniciar, paso, texto and terminar and is polled through cancelado. Either way it then
 * opens the error logs and accepts the dialog.
 */
#include "admin/imports/predecessor/ventanas/form_traspasos.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "admin/imports/predecessor/datos_importacion.h"
#include "admin/imports/predecessor/ventanas/form_traspasando_ficheros.h"
#include "admin/shell/interaccion/lanzador.h"
#include "components/interaccion.h"

namespace ledra {

namespace {

// Converts through QString::fromStdString, so the std::string is read as UTF-8.
QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// The edit is parented to padre, so Qt deletes it with the dialog.
QLineEdit* soloLectura(const std::string& texto, QWidget* padre) {
    auto* e = new QLineEdit(q(texto), padre);
    e->setReadOnly(true);
    return e;
}

}  // namespace

TFormTraspasos::TFormTraspasos(TDatosImportacion& datos, Interaccion& ui, Lanzador& lanzador,
                               const std::string& nombreEjercicio, const std::string& ejercicio,
                               QWidget* parent)
    : QDialog(parent), datos_(datos), ui_(ui), lanzador_(lanzador) {
    setObjectName("FormTraspasos");
    setWindowTitle("Traspasos");
    setModal(true);
    resize(760, 600);

    auto* raiz = new QVBoxLayout(this);
    auto* titulo = new QLabel("TRASPASO DE LEDRA7 A LEDRA7 SQL", this);
    titulo->setAlignment(Qt::AlignCenter);
    titulo->setStyleSheet("font-size: 18px; font-weight: 700; color: #1f3b5a; padding: 6px;");
    raiz->addWidget(titulo);

    auto* datosEjercicio = new QGridLayout;
    datosEjercicio->addWidget(new QLabel("Ejercicio:", this), 0, 0);
    auto* nombre = soloLectura(nombreEjercicio, this);
    nombre->setObjectName("EditNombreEjercicio");
    auto* anio = soloLectura(ejercicio, this);
    anio->setObjectName("EditEjercicio");
    anio->setMaximumWidth(70);
    datosEjercicio->addWidget(nombre, 0, 1);
    datosEjercicio->addWidget(anio, 0, 2);
    datosEjercicio->addWidget(new QLabel("Base de Datos:", this), 1, 0);
    // This is the path at construction time; showEvent sets it again when the dialog is first
    // shown.
    labelBaseDatos_ = new QLabel(q(datos_.RutaBaseDatosSeleccionada), this);
    labelBaseDatos_->setObjectName("LabelBaseDatos");
    labelBaseDatos_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    datosEjercicio->addWidget(labelBaseDatos_, 1, 1, 1, 2);
    datosEjercicio->addWidget(new QLabel("Ruta de enlace\r\ncon Ledra 7 MS-DOS", this), 2, 0);
    rutaEnlace_ = new QLineEdit(this);
    rutaEnlace_->setObjectName("EditRutaEnlace");
    auto* examinar = new QToolButton(this);
    examinar->setText("...");
    examinar->setObjectName("BotonExaminar");
    // The folder dialog opens at the current text. Cancelling returns an empty string, so the
    // field keeps what it had.
    connect(examinar, &QToolButton::clicked, this, [this] {
        QString carpeta =
            QFileDialog::getExistingDirectory(this, "Ruta de enlace", rutaEnlace_->text());
        if (!carpeta.isEmpty())
            rutaEnlace_->setText(carpeta);
    });
    auto* filaRuta = new QHBoxLayout;
    filaRuta->addWidget(rutaEnlace_, 1);
    filaRuta->addWidget(examinar);
    datosEjercicio->addLayout(filaRuta, 2, 1, 1, 2);
    datosEjercicio->setColumnStretch(1, 1);
    raiz->addLayout(datosEjercicio);

    auto* centro = new QHBoxLayout;
    auto* grupo = new QGroupBox("Tablas a Importar", this);
    grupo->setObjectName("GroupBoxTablas");
    auto* g = new QGridLayout(grupo);
    importarTodas_ = new QCheckBox("Importar Todas", grupo);
    importarTodas_->setObjectName("CheckBoxImportarTodas");
    importarTodas_->setStyleSheet("font-weight: 600;");
    connect(importarTodas_, &QCheckBox::toggled, this, &TFormTraspasos::ImportarTodasClick);
    g->addWidget(importarTodas_, 0, 0, 1, 2);
    // Half the files per column, rounded up. For example, with 9 files porColumna is 5: indices
    // 0–4 fill rows 1–5 of column 0, and 5–8 fill rows 1–4 of column 1. Row 0 is left for
    // "Importar Todas", which spans both columns.
    const int porColumna = (kFicherosLedra7 + 1) / 2;
    for (const DescripcionFichero& d : FicherosLedra7()) {
        const int i = static_cast<int>(d.fichero);
        auto* c = new QCheckBox(d.casilla, grupo);
        // The object name is "CheckBox" plus the file name with every ".TXT" removed.
        c->setObjectName(QString("CheckBox%1").arg(d.nombre).remove(".TXT"));
        c->setChecked(true);
        // Indexed by the enum value, the same index Casilla() reads. Each FicheroLedra7 value must
        // therefore be below kFicherosLedra7.
        casillas_[static_cast<std::size_t>(i)] = c;
        g->addWidget(c, 1 + i % porColumna, i / porColumna);
    }
    centro->addWidget(grupo, 1);

    auto* memo = new QPlainTextEdit(this);
    memo->setObjectName("MemoExplicacion");
    memo->setReadOnly(true);
    memo->setPlainText(
        "Los registros de las tablas marcadas se guardarán en la base de datos del ejercicio "
        "seleccionado.\n\n"
        "Indique la carpeta donde se encuentran los ficheros de texto exportados desde "
        "Ledra7 MS-DOS.\n\n"
        "Se aconseja hacer una copia de seguridad de la base de datos antes de realizar el "
        "traspaso.\n\n"
        "Es muy importante seguir el orden de \nimportación de las tablas\n(De Arriba hacia "
        "Abajo)");
    memo->setMaximumWidth(280);
    centro->addWidget(memo);
    raiz->addLayout(centro, 1);

    auto* pie = new QHBoxLayout;
    labelTabla_ = new QLabel(this);
    labelTabla_->setObjectName("LabelTabla");
    labelTabla_->setMinimumWidth(300);
    progreso_ = new QProgressBar(this);
    progreso_->setObjectName("Progreso");
    progreso_->setVisible(false);
    detener_ = new QPushButton("Detener", this);
    detener_->setObjectName("BotonDetener");
    detener_->setEnabled(false);
    // The import sees this flag through cancelado(). The button disables itself, so one press is
    // enough.
    connect(detener_, &QPushButton::clicked, this, [this] {
        cancelado_ = true;
        detener_->setEnabled(false);
    });
    iniciar_ = new QPushButton("Iniciar Proceso de Traspaso", this);
    iniciar_->setObjectName("BotonIniciarProceso");
    iniciar_->setDefault(true);
    connect(iniciar_, &QPushButton::clicked, this, &TFormTraspasos::IniciarProcesoClick);
    pie->addWidget(labelTabla_, 1);
    pie->addWidget(progreso_);
    pie->addWidget(detener_);
    pie->addWidget(iniciar_);
    raiz->addLayout(pie);

    // Applies the initial state: with "Importar Todas" still off, the available files are enabled,
    // and the unavailable ones are unchecked and given a tooltip.
    ImportarTodasClick();
}

void TFormTraspasos::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // showEvent runs on every show; mostrado_ limits the reload and LeerIDSYSDBA to the first one.
    if (mostrado_)
        return;
    mostrado_ = true;
    labelBaseDatos_->setText(q(datos_.RutaBaseDatosSeleccionada));
    try {
        datos_.LeerIDSYSDBA();
    } catch (const std::exception& ex) {
        // If the database cannot be read, the user gets a warning and the dialog stays open.
        ui_.Aviso("No se puede abrir la base de datos del ejercicio", ex.what());
    }
    rutaEnlace_->setFocus();
}

void TFormTraspasos::reject() {
    // Esc leaves the window when nothing runs; while an import runs it
    // asks it to stop.
    if (importando_) {
        cancelado_ = true;
        return;
    }
    QDialog::reject();
}

// With "Importar Todas" on, every box is disabled but keeps its check state. With it off, only the
// files that datos_ reports as available can be changed. An unavailable file is unchecked in both
// cases.
void TFormTraspasos::ImportarTodasClick() {
    const bool todas = importarTodas_->isChecked();
    for (const DescripcionFichero& d : FicherosLedra7()) {
        QCheckBox* c = Casilla(d.fichero);
        const bool disponible = datos_.Disponible(d.fichero);
        c->setEnabled(!todas && disponible);
        if (!disponible) {
            c->setChecked(false);
            c->setToolTip("La importación de " + QString(d.nombre) +
                          " no está disponible en esta versión");
        }
    }
}

// A total of 0 or less gives the range 0–0, which QProgressBar shows as a busy indicator.
// processEvents repaints the footer in the middle of the synchronous import.
void TFormTraspasos::iniciar(const std::string& texto, int total) {
    labelTabla_->setText(q(texto));
    progreso_->setRange(0, std::max(total, 0));
    progreso_->setValue(0);
    progreso_->setVisible(true);
    QApplication::processEvents();
}

void TFormTraspasos::paso() {
    // The value is clamped to the maximum. For example, with a total of 3, a fourth paso leaves
    // the bar at 3; with range 0–0 it stays at 0.
    progreso_->setValue(std::min(progreso_->maximum(), progreso_->value() + 1));
    if (alPaso)
        alPaso();
    // Pumping events here is what lets a "Detener" click or Esc (reject) reach cancelado_ while
    // the import still holds the thread.
    QApplication::processEvents();
}

void TFormTraspasos::texto(const std::string& texto) {
    labelTabla_->setText(q(texto));
}

// Only the bar is hidden; the label keeps the last text.
void TFormTraspasos::terminar() {
    progreso_->setVisible(false);
}

// A log that opens is skipped. For the total import, each log that fails to open gets the same
// generic message; for the selective import, the error names the file.
void TFormTraspasos::abrirLogs(const std::vector<std::filesystem::path>& logs, bool total) {
    for (const auto& log : logs) {
        if (lanzador_.abrirDocumento(log.string()))
            continue;
        if (total)
            ui_.mensaje("No se pudo abrir los archivos \".txt\"");
        else
            ui_.AvisoError(
                "Error al abrir el archivo",
                "No se pudo abrir el archivo: " + log.string() + "\r" + "\n" + "Error: " + "48");
    }
}

void TFormTraspasos::IniciarProcesoClick() {
    // Guards against a second run starting while events are pumped during an import.
    if (importando_)
        return;
    // A path of only spaces counts as empty: the user is told and nothing else changes.
    if (rutaEnlace_->text().trimmed().isEmpty()) {
        ui_.mensaje(
            "Debe de introducir la ruta donde se encuentran los ficheros \r\n\".txt\" "
            "origen de Ledra7.");
        rutaEnlace_->setFocus();
        return;
    }
    datos_.RutaEnlaceN7 = rutaEnlace_->text().trimmed().toStdString();
    importando_ = true;
    // Cleared so a stop pressed in an earlier run does not end this one at once.
    cancelado_ = false;
    iniciar_->setEnabled(false);
    // Everything is caught: nothing may leave a handler into the event loop.
    try {
        if (importarTodas_->isChecked()) {
            // The window lives on the stack with this dialog as parent. exec() blocks until the
            // window closes itself.
            TFormTraspasandoFicheros total(datos_, this);
            if (alCrearVentanaTotal)
                alCrearVentanaTotal(total);
            total.exec();
            abrirLogs(datos_.ErroresTotalAVer(), true);
        } else {
            // A std::set keeps the checked files ordered by enum value, with no duplicates.
            std::set<FicheroLedra7> marcadas;
            for (const DescripcionFichero& d : FicherosLedra7())
                if (Casilla(d.fichero)->isChecked())
                    marcadas.insert(d.fichero);
            // "Detener" is enabled only during the selective run; the total import's window has
            // its own button.
            detener_->setEnabled(true);
            auto logs = datos_.ImportacionSelectiva(marcadas, *this);
            detener_->setEnabled(false);
            // cancelado_ may have been set by "Detener" or by Esc through reject.
            labelTabla_->setText(cancelado_ ? "Traspaso detenido por el usuario"
                                            : "Traspaso terminado");
            abrirLogs(logs, false);
        }
    } catch (const std::exception& e) {
        ui_.Aviso("Error en el traspaso", e.what());
    }
    // Reached after either path and after a caught exception, so the dialog always closes after
    // one run, even when it was stopped or failed.
    importando_ = false;
    accept();
}

}  // namespace ledra
