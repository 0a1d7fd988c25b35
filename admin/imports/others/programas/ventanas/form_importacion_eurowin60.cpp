/*
 * Imports from EuroWin in one of two forms, chosen by version80. Version 6.0 uses a folder opened
 * as FuenteEurowinDbc; version 8.0 uses a user and password for FuenteEurowinOdbc. The source is
 * rebuilt, and the company list refilled, when the folder box finishes editing or, in 8.0, when a
 * journal is activated. On first show the year's database is opened and the journal list filled
 * from TIPODIARIO. Start checks the source, journal and company, runs ImportacionEurowin
 * synchronously with this window as its progress sink, and shows the four counts it returns.
 */
#include "admin/imports/others/programas/ventanas/form_importacion_eurowin60.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "admin/data/conexion_contabilidad.h"
#include "admin/imports/others/programas/importacion_eurowin.h"
#include "components/interaccion.h"
#include "platform/db/statement.h"

namespace ledra {

namespace {

// QString::fromStdString reads the bytes as UTF-8.
QString q(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

// In 8.0 the folder widgets are hidden and the user and password rows take their place. Everything
// else is shared by both versions.
TFormImportacionEurowin60::TFormImportacionEurowin60(Credenciales credenciales,
                                                     std::string rutaBaseDatos, Interaccion& ui,
                                                     bool version80, QWidget* parent)
    : QDialog(parent),
      credenciales_(std::move(credenciales)),
      rutaBd_(std::move(rutaBaseDatos)),
      ui_(ui),
      version80_(version80) {
    setWindowTitle("  Importación Eurowin");
    setObjectName("FormImportacionEurowin60");
    auto* l = new QVBoxLayout(this);
    // The final object name depends on the version and replaces the one set just above.
    setObjectName(version80 ? "FormImportacionEurowin80" : "FormImportacionEurowin60");
    auto* titulo = new QLabel(version80 ? "Importación desde Formato EUROWIN 8.0"
                                        : "Importación desde Formato EUROWIN 6.0");
    titulo->setStyleSheet("font-weight: bold; font-size: 14px;");
    l->addWidget(titulo);
    auto* f = new QFormLayout;
    ruta_ = new QLineEdit;
    ruta_->setObjectName("Ruta");
    ruta_->setPlaceholderText("Indicar Ruta Base Datos");
    ruta_->setMinimumWidth(360);
    auto* elegir = new QPushButton("...");
    elegir->setFixedWidth(28);
    // setText does not emit editingFinished, so a folder picked here calls RutaChange directly.
    connect(elegir, &QPushButton::clicked, this, [this] {
        const QString d =
            QFileDialog::getExistingDirectory(this, "Indicar Ruta Base Datos", ruta_->text());
        if (!d.isEmpty()) {
            ruta_->setText(d);
            RutaChange();
        }
    });
    // editingFinished fires on Return or loss of focus, even with unchanged text, so the source
    // and the company list may be rebuilt more than once.
    connect(ruta_, &QLineEdit::editingFinished, this, &TFormImportacionEurowin60::RutaChange);
    auto* fila = new QHBoxLayout;
    fila->addWidget(ruta_);
    fila->addWidget(elegir);
    // In 8.0 the folder row is never added to the form; ruta_ stays empty and RutaChange is not
    // reached through the picker.
    if (version80) {
        ruta_->setVisible(false);
        elegir->setVisible(false);
        usuario_ = new QLineEdit;
        usuario_->setObjectName("kvDBEditUsuario");
        password_ = new QLineEdit;
        password_->setObjectName("kvDBEditPassword");
        password_->setEchoMode(QLineEdit::Password);
        f->addRow("Usuario", usuario_);
        f->addRow("Contraseña", password_);
    } else {
        f->addRow("Ruta", fila);
    }
    diario_ = new QComboBox;
    diario_->setObjectName("kvDBEditLookupDiario");
    f->addRow("Diario", diario_);
    // In 8.0 the source is connected each time a journal is activated, so the user and password
    // must be filled in before choosing the journal.
    if (version80)
        connect(diario_, &QComboBox::activated, this, &TFormImportacionEurowin60::crearalias);
    empresa_ = new QComboBox;
    empresa_->setObjectName("DBLookupComboBoxEmpresa");
    f->addRow("Empresa", empresa_);
    l->addLayout(f);
    cuentas_ = new QCheckBox("  Traspasar Cuentas");
    cuentas_->setChecked(true);
    asientos_ = new QCheckBox("  Traspasar Diario");
    asientos_->setChecked(true);
    l->addWidget(cuentas_);
    l->addWidget(asientos_);
    // Hidden until the first run finishes and fills it with the counts.
    resumen_ = new QLabel;
    resumen_->setVisible(false);
    l->addWidget(resumen_);
    progreso_ = new QProgressBar;
    progreso_->setFormat("%p%");
    progreso_->setValue(0);
    l->addWidget(progreso_);
    labelCuenta_ = new QLabel;
    labelCuenta_->setObjectName("LabelCuenta");
    labelCuenta_->setVisible(false);
    l->addWidget(labelCuenta_);
    auto* botones = new QHBoxLayout;
    // Unlike the ContaPlus window there is no Detener button; a run can only be cancelled through
    // reject, for example with Esc.
    iniciar_ = new QPushButton("Iniciar Proceso  ");
    cerrar_ = new QPushButton(" &Cerrar");
    botones->addStretch();
    botones->addWidget(iniciar_);
    botones->addWidget(cerrar_);
    l->addLayout(botones);
    connect(iniciar_, &QPushButton::clicked, this,
            &TFormImportacionEurowin60::suitempsuiButtonIniciarClick);
    connect(cerrar_, &QPushButton::clicked, this, &QDialog::reject);
}

TFormImportacionEurowin60::~TFormImportacionEurowin60() = default;

// Runs the open only once a connection is missing. A failure leaves conexion_ null and the start
// button disabled, and the next show tries again.
void TFormImportacionEurowin60::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (conexion_)
        return;
    try {
        conexion_ = std::make_unique<ConexionContabilidad>(rutaBd_, credenciales_);
        db::Statement s(conexion_->BD(), conexion_->Transaccion(),
                        "SELECT TD.NOMBRE_TDIA, TD.CODIGO_TDIA, TD.IDTIPODIARIO_TDIA "
                        "FROM TIPODIARIO TD");
        s.openCursor();
        // A blank first item with data 0. Start rejects any journal id that is not above 0, so the
        // blank item counts as no journal.
        diario_->addItem("", 0);
        // Each row is shown as "NOMBRE  (CODIGO)", with nulls as empty, and IDTIPODIARIO_TDIA as
        // its data.
        while (s.fetch())
            diario_->addItem(
                q((s.value(0u).isNull() ? std::string() : s.value(0u).asString()) + "  (" +
                  (s.value(1u).isNull() ? std::string() : s.value(1u).asString()) + ")"),
                static_cast<int>(s.value(2u).asInt()));
        s.closeCursor();
        conexion_->Transaccion().commit();
    } catch (const std::exception& ex) {
        conexion_.reset();
        ui_.AvisoError("Error en el traspaso", "No se pudo abrir la base de datos del ejercicio",
                       ex.what(), false);
        iniciar_->setEnabled(false);
    }
}

// Always drops the company list and the source first, so nothing from a previous folder outlives a
// change. An empty box stops there.
void TFormImportacionEurowin60::RutaChange() {
    empresa_->clear();
    fuente_.reset();
    if (ruta_->text().trimmed().isEmpty())
        return;
    try {
        fuente_ = std::make_unique<FuenteEurowinDbc>(ruta_->text().trimmed().toStdString());
    } catch (const ErrorOrigenImportacion&) {
        ui_.Aviso("Aviso",
                  "\t\nLa Ruta introducida no es correcta, selecciona la ruta correctamente.");
        ruta_->clear();
        return;
    }
    try {
        // Companies are shown by name and carry their code as data; start reads the code.
        for (const auto& [codigo, nombre] : ImportacionEurowin::Empresas(*fuente_))
            empresa_->addItem(q(nombre), q(codigo));
    } catch (const std::exception&) {
        ui_.mensaje(
            "Error al intentar realizar la conexión, asegurese de que el directorio es el "
            "correcto.");
    }
}

// Both fields are required before trying "Importacion_EuroWin". On a failed connection or listing,
// the source is dropped so start refuses to run.
void TFormImportacionEurowin60::crearalias() {
    empresa_->clear();
    fuente_.reset();
    if (usuario_->text().isEmpty() || password_->text().isEmpty()) {
        ui_.Aviso("Aviso",
                  "\t\nDeben ser indicados el Usuario y la Contraseña para la conexión a la base "
                  "de datos.");
        return;
    }
    try {
        fuente_ = std::make_unique<FuenteEurowinOdbc>(
            "Importacion_EuroWin", usuario_->text().toStdString(), password_->text().toStdString());
        for (const auto& [codigo, nombre] : ImportacionEurowin::Empresas(*fuente_))
            empresa_->addItem(q(nombre), q(codigo));
    } catch (const std::exception& e) {
        fuente_.reset();
        ui_.Aviso(
            "Error al intentar realizar la conexión, asegurese de que el directorio es el "
            "correcto.",
            e.what());
    }
}

// No connection means the open on show failed. importando_ blocks a second start while the run
// pumps events.
void TFormImportacionEurowin60::suitempsuiButtonIniciarClick() {
    if (importando_ || !conexion_)
        return;
    OpcionesEurowin o;
    o.IdTipoDiario = diario_->currentData().toInt();
    o.CodigoEmpresa = empresa_->currentData().toString().toStdString();
    o.TraspasarCuentas = cuentas_->isChecked();
    o.TraspasarDiario = asientos_->isChecked();
    o.Version80 = version80_;
    // For example, with a journal and a company chosen but no source built, this branch shows the
    // notice and nothing runs.
    if (!fuente_ || o.IdTipoDiario <= 0 || o.CodigoEmpresa.empty()) {
        ui_.Aviso("\t\nAviso",
                  "Debe de seleccionar el Diario en donde se introducirán los Asientos "
                  "Contables, la Empresa y la Ruta donde se encuentran las Bases de Datos.");
        return;
    }
    // Set before the run so that a reject delivered from inside it turns into a cancel. There is
    // no Detener button to enable here.
    importando_ = true;
    cancelado_ = false;
    iniciar_->setEnabled(false);
    cerrar_->setEnabled(false);
    // A new importer is built on the kept connection for each run, and IDSYSDBA is read afresh
    // each time.
    ImportacionEurowin imp(*conexion_, ui_, *this);
    imp.IDSYSDBA = LeerIDSYSDBA(conexion_->BD(), conexion_->Transaccion());
    const auto r = imp.Ejecutar(*fuente_, o);
    // Spanish grouping uses a dot, so 12345 accounts are shown as "12.345".
    const QLocale es(QLocale::Spanish, QLocale::Spain);
    resumen_->setText(
        "Nº. Cuentas Traspasadas....................: " + es.toString(qlonglong(r.Cuentas)) +
        "\nNº. Apuntes Traspasados....................: " + es.toString(qlonglong(r.Apuntes)) +
        "\nNº. Facturas Repercutido Traspasadas..: " +
        es.toString(qlonglong(r.FacturasRepercutido)) +
        "\nNº. Facturas Soportado Traspasadas....: " + es.toString(qlonglong(r.FacturasSoportado)));
    resumen_->setVisible(true);
    importando_ = false;
    iniciar_->setEnabled(true);
    cerrar_->setEnabled(true);
}

// Starts a phase. A negative total is clamped to 0, and a 0..0 range shows QProgressBar's busy
// indicator.
void TFormImportacionEurowin60::iniciar(const std::string& texto, int total) {
    labelCuenta_->setVisible(true);
    labelCuenta_->setText(q(texto));
    progreso_->setRange(0, std::max(total, 0));
    progreso_->setValue(0);
    pasos_ = 0;
    QApplication::processEvents();
}

void TFormImportacionEurowin60::paso() {
    progreso_->setValue(std::min(progreso_->maximum(), progreso_->value() + 1));
    // Events are processed only on every 32nd step, which is also when Esc can take effect.
    if (++pasos_ % 32 == 0)
        QApplication::processEvents();
}

// Only texts that arrive when pasos_ is a multiple of 32 are painted; the others are dropped, and
// terminar does not repaint them.
void TFormImportacionEurowin60::texto(const std::string& texto) {
    if (pasos_ % 32 == 0)
        labelCuenta_->setText(q(texto));
}

// Fills the bar only when its range is finite.
void TFormImportacionEurowin60::terminar() {
    if (progreso_->maximum() > 0)
        progreso_->setValue(progreso_->maximum());
    QApplication::processEvents();
}

// Esc during a run only raises cancelado_; Cerrar is disabled then. Otherwise the dialog closes.
void TFormImportacionEurowin60::reject() {
    if (importando_) {
        cancelado_ = true;
        return;
    }
    QDialog::reject();
}

}  // namespace ledra
