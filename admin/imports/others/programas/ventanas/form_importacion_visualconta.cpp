/*
 * Imports accounts from Visual Conta into the year's database, cut to a chosen number of digits.
 * Normal start runs ImportacionVisualConta::Ejecutar on RutaDsnVisualConta() with the digit count
 * and the year parsed from ejercicio_. A second mode, shown by Ctrl+X or Ctrl+F9 in the digits
 * box, runs TraspasoVizorivi on a chosen file. Both modes go through the Ejecutar template, which
 * opens a fresh connection per run, closes it afterwards and reports any exception, while this
 * window serves as the progress sink.
 */
#include "admin/imports/others/programas/ventanas/form_importacion_visualconta.h"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "admin/data/conexion_contabilidad.h"
#include "admin/imports/others/programas/importacion_visualconta.h"
#include "components/interaccion.h"

namespace ledra {

namespace {

// QString::fromStdString reads the bytes as UTF-8.
QString q(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

TFormImportacionVisualConta::TFormImportacionVisualConta(Credenciales credenciales,
                                                         std::string rutaBaseDatos,
                                                         std::string ejercicio, Interaccion& ui,
                                                         QWidget* parent)
    : QDialog(parent),
      credenciales_(std::move(credenciales)),
      rutaBd_(std::move(rutaBaseDatos)),
      ejercicio_(std::move(ejercicio)),
      ui_(ui) {
    setWindowTitle("  Importación desde Formato Visual Conta");
    setObjectName("FormImportacionVisualConta");
    auto* l = new QVBoxLayout(this);
    auto* titulo = new QLabel("Importación Cuentas Formato Visual Conta");
    titulo->setStyleSheet("font-weight: bold; font-size: 14px;");
    l->addWidget(titulo);
    auto* fila = new QHBoxLayout;
    digitos_ = new QSpinBox;
    digitos_->setObjectName("Digitos");
    // The digit count ranges from 0 to 12 and starts at 8.
    digitos_->setRange(0, 12);
    digitos_->setValue(8);
    // Routes the spin box's key events through eventFilter, where the hidden mode is unlocked.
    digitos_->installEventFilter(this);
    fila->addWidget(new QLabel("Traspasar a "));
    fila->addWidget(digitos_);
    fila->addWidget(new QLabel("Dígitos"));
    fila->addStretch();
    l->addLayout(fila);
    auto* filaRuta = new QHBoxLayout;
    ruta_ = new QLineEdit;
    ruta_->setObjectName("Ruta");
    ruta_->setMinimumWidth(360);
    // The file box, its button and the Zevudo button stay hidden until eventFilter shows them.
    ruta_->setVisible(false);
    elegir_ = new QPushButton("...");
    elegir_->setFixedWidth(28);
    elegir_->setVisible(false);
    connect(elegir_, &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, "Fichero de cuentas", ruta_->text());
        if (!f.isEmpty())
            ruta_->setText(f);
    });
    filaRuta->addWidget(ruta_);
    filaRuta->addWidget(elegir_);
    l->addLayout(filaRuta);
    progreso_ = new QProgressBar;
    progreso_->setFormat("%p%");
    progreso_->setValue(0);
    l->addWidget(progreso_);
    labelCuenta_ = new QLabel;
    labelCuenta_->setObjectName("LabelCuenta");
    l->addWidget(labelCuenta_);
    auto* botones = new QHBoxLayout;
    zevudo_ = new QPushButton("Iniciar Proceso Zevudo ");
    zevudo_->setVisible(false);
    iniciar_ = new QPushButton("Iniciar Proceso  ");
    cerrar_ = new QPushButton(" &Cerrar");
    botones->addWidget(zevudo_);
    botones->addStretch();
    botones->addWidget(iniciar_);
    botones->addWidget(cerrar_);
    l->addLayout(botones);
    connect(iniciar_, &QPushButton::clicked, this,
            &TFormImportacionVisualConta::suitempsuiButtonIniciarClick);
    connect(zevudo_, &QPushButton::clicked, this,
            &TFormImportacionVisualConta::suitempsuiButtonZevudoClick);
    connect(cerrar_, &QPushButton::clicked, this, &QDialog::reject);
}

TFormImportacionVisualConta::~TFormImportacionVisualConta() = default;

// Only watches key releases on digitos_ and never consumes them; every event is passed on, so the
// spin box still gets its keys. Once shown, the hidden widgets are never hidden again.
bool TFormImportacionVisualConta::eventFilter(QObject* objeto, QEvent* evento) {
    // DigitosKeyUp: Ctrl+X or Ctrl+F9 shows the account file and its button.
    if (objeto == digitos_ && evento->type() == QEvent::KeyRelease) {
        const auto* k = static_cast<QKeyEvent*>(evento);
        if ((k->modifiers() & Qt::ControlModifier) &&
            (k->key() == Qt::Key_X || k->key() == Qt::Key_F9)) {
            ruta_->setVisible(true);
            elegir_->setVisible(true);
            zevudo_->setVisible(true);
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

// Runs one import on a fresh connection to the year's database.
template <class F>
void TFormImportacionVisualConta::Ejecutar(F&& correr) {
    // Guards against a second run being started while events are pumped from inside a running one.
    if (importando_)
        return;
    importando_ = true;
    cancelado_ = false;
    iniciar_->setEnabled(false);
    zevudo_->setEnabled(false);
    try {
        // The connection and the importer are local to each run. The importer is declared second,
        // so it is destroyed first.
        ConexionContabilidad conexion(rutaBd_, credenciales_);
        ImportacionVisualConta imp(conexion, ui_, *this);
        correr(imp);
        conexion.Cerrar();
    } catch (const std::exception& e) {
        ui_.AvisoError("Error en el traspaso", "No se pudo abrir la base de datos del ejercicio",
                       e.what(), false);
    }
    importando_ = false;
    iniciar_->setEnabled(true);
    zevudo_->setEnabled(true);
}

void TFormImportacionVisualConta::suitempsuiButtonIniciarClick() {
    Ejecutar([this](ImportacionVisualConta& imp) {
        OpcionesVisualConta o;
        o.Digitos = digitos_->value();
        // atoll parses leading digits and stops at the first other character; text with no leading
        // digits gives 0.
        o.Ejercicio = std::atoll(ejercicio_.c_str());
        imp.Ejecutar(RutaDsnVisualConta(), o);
    });
}

void TFormImportacionVisualConta::suitempsuiButtonZevudoClick() {
    // An empty path is refused before any connection is opened.
    const std::string fichero = ruta_->text().trimmed().toStdString();
    if (fichero.empty()) {
        ui_.Aviso("Aviso", "\t\nIndique el fichero de cuentas.");
        return;
    }
    // Capturing fichero by reference works because Ejecutar calls the lambda before returning.
    Ejecutar([&](ImportacionVisualConta& imp) { imp.TraspasoVizorivi(fichero); });
}

// The label is always visible here. A negative total is clamped to 0.
void TFormImportacionVisualConta::iniciar(const std::string& texto, int total) {
    labelCuenta_->setText(q(texto));
    progreso_->setRange(0, std::max(total, 0));
    progreso_->setValue(0);
    pasos_ = 0;
    QApplication::processEvents();
}

void TFormImportacionVisualConta::paso() {
    progreso_->setValue(std::min(progreso_->maximum(), progreso_->value() + 1));
    // Events are processed only on every 32nd step, which is also when Esc or Cerrar can take
    // effect.
    if (++pasos_ % 32 == 0)
        QApplication::processEvents();
}

void TFormImportacionVisualConta::texto(const std::string& texto) {
    // Texts starting with "¡¡" bypass the every-32-steps throttle and are always painted.
    if (pasos_ % 32 == 0 || texto.rfind("¡¡", 0) == 0)
        labelCuenta_->setText(q(texto));
}

void TFormImportacionVisualConta::terminar() {
    if (progreso_->maximum() > 0)
        progreso_->setValue(progreso_->maximum());
    QApplication::processEvents();
}

// Cerrar is not disabled during a run, so both Cerrar and Esc land here and only raise cancelado_.
void TFormImportacionVisualConta::reject() {
    if (importando_) {
        cancelado_ = true;
        return;
    }
    QDialog::reject();
}

}  // namespace ledra
