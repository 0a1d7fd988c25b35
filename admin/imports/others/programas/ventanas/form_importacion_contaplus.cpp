/*
 * Collects two ContaPlus table paths, a journal type and up to three entry numbers, then hands
 * them to an ImportacionContaPlus run while also acting as that run's AvanceProceso progress sink.
 * On first show it opens the year's database, builds the importer on that connection and fills the
 * journal list from TIPODIARIO. If that fails, the start button is disabled. Start packs the
 * fields into OpcionesContaPlus and calls Ejecutar synchronously. The run's callbacks pump the
 * event loop every kPasosPorRepintado steps, so Detener, Esc or the close box can set cancelado_,
 * which the run reads through cancelado(). The connection and the importer live until the window
 * is closed.
 */
#include "admin/imports/others/programas/ventanas/form_importacion_contaplus.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "admin/data/conexion_contabilidad.h"
#include "admin/imports/others/programas/importacion_contaplus.h"
#include "components/interaccion.h"
#include "platform/db/statement.h"

namespace ledra {

namespace {

// QString::fromStdString reads the bytes as UTF-8.
QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// How often the window repaints and reads the user's input during a run.
constexpr int kPasosPorRepintado = 32;

}  // namespace

// Only builds the widgets, which the dialog owns through its layouts. No database work happens
// here; that waits for the first show.
TFormImportacionContaPlus::TFormImportacionContaPlus(Credenciales credenciales,
                                                     std::string rutaBaseDatos, Interaccion& ui,
                                                     QWidget* parent)
    : QDialog(parent),
      credenciales_(std::move(credenciales)),
      ruta_bd_(std::move(rutaBaseDatos)),
      ui_(ui) {
    setWindowTitle("  Importación ContaPlus");
    setObjectName("FormImportacionContaPlus");
    auto* l = new QVBoxLayout(this);
    auto* titulo = new QLabel("Importación desde Formato ContaPlus");
    titulo->setStyleSheet("font-weight: bold; font-size: 14px;");
    l->addWidget(titulo);

    auto* ficheros = new QFormLayout;
    // Builds one form row holding a path box and its "..." button, and returns the box so the
    // caller can keep it. It captures by reference, so it is only usable inside the constructor.
    auto caja = [&](const char* etiqueta, const char* nombre) {
        auto* e = new QLineEdit;
        e->setObjectName(nombre);
        e->setMinimumWidth(360);
        // Paths pasted from a file manager come quoted.
        connect(e, &QLineEdit::textChanged, e, [e](const QString& t) {
            // The setText below emits textChanged again, but the new text has no quote, so the
            // handler stops after one round. For example, "/datos/diario.dbf" with its quotes
            // becomes /datos/diario.dbf.
            if (t.contains('"'))
                e->setText(QString(t).remove('"'));
        });
        auto* boton = new QPushButton("...");
        boton->setFixedWidth(28);
        connect(boton, &QPushButton::clicked, this, [this, e] { elegirFichero(e); });
        auto* fila = new QHBoxLayout;
        fila->addWidget(e);
        fila->addWidget(boton);
        ficheros->addRow(etiqueta, fila);
        return e;
    };
    ruta_ = caja("Fichero de Diario", "Ruta");
    rutaSub_ = caja("Fichero de SubCuentas", "RutaSub");
    // Each item carries IDTIPODIARIO_TDIA as its item data. FormShow fills the list.
    diario_ = new QComboBox;
    diario_->setObjectName("kvDBEditLookupDiario");
    ficheros->addRow("Diario", diario_);
    l->addLayout(ficheros);
    // Uses activated rather than currentIndexChanged, so only a user choice updates idTipoDiario_.
    // The clear() in FormShow does not touch it, which is why FormShow resets it itself.
    connect(diario_, &QComboBox::activated, this,
            [this](int i) { idTipoDiario_ = diario_->itemData(i).toInt(); });

    auto* asientos = new QGroupBox;
    auto* fa = new QFormLayout(asientos);
    auto numero = [&](const char* etiqueta, const char* nombre, const char* ayuda) {
        auto* e = new QLineEdit;
        e->setObjectName(nombre);
        e->setPlaceholderText(ayuda);
        // At most nine digits and nothing else, so any accepted text fits in an int. Empty text is
        // accepted and means "not given".
        e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,9}"), e));
        fa->addRow(etiqueta, e);
        return e;
    };
    apertura_ =
        numero("Asiento de Apertura", "kvDBEditAsientoApertura", "Indicar el Asiento de Apertura");
    cierre_ = numero("Asiento de Cierre", "kvDBEditAsientoCierre", "Indicar el Asiento de Cierre");
    regularizacion_ = numero("Asiento de Regularización", "kvDBEditAsientoRegularizacion",
                             "Indicar el Asiento de Regularización");
    fa->addRow(
        new QLabel("En el caso de no indicar\nalgún tipo de asiento, \néste no será creado."));
    l->addWidget(asientos);

    progreso_ = new QProgressBar;
    progreso_->setObjectName("Progreso");
    progreso_->setFormat("%p%");
    progreso_->setValue(0);
    l->addWidget(progreso_);
    labelCuenta_ = new QLabel;
    labelCuenta_->setObjectName("LabelCuenta");
    // Stays hidden until iniciar or texto first shows it.
    labelCuenta_->setVisible(false);
    l->addWidget(labelCuenta_);

    auto* botones = new QHBoxLayout;
    iniciar_ = new QPushButton("Iniciar Proceso  ");
    iniciar_->setObjectName("suitempsuiButtonIniciar");
    detener_ = new QPushButton("Detener");
    detener_->setObjectName("BotonDetener");
    // Enabled only while a run is in progress; suitempsuiButtonIniciarClick toggles it.
    detener_->setEnabled(false);
    cerrar_ = new QPushButton(" &Cerrar");
    cerrar_->setObjectName("suitempsuiButtonCerrar");
    botones->addStretch();
    botones->addWidget(iniciar_);
    botones->addWidget(detener_);
    botones->addWidget(cerrar_);
    l->addLayout(botones);
    connect(iniciar_, &QPushButton::clicked, this,
            &TFormImportacionContaPlus::suitempsuiButtonIniciarClick);
    // Only raises the flag. The run stops when it next checks cancelado().
    connect(detener_, &QPushButton::clicked, this, [this] { cancelado_ = true; });
    // Routed through the reject override below, not straight to QDialog::reject.
    connect(cerrar_, &QPushButton::clicked, this, &QDialog::reject);
}

TFormImportacionContaPlus::~TFormImportacionContaPlus() = default;

// The dialog starts in this box's own path or, if it is empty, in the other box's path, so the
// second pick starts near the first. If the dialog is cancelled, the box keeps its text.
void TFormImportacionContaPlus::elegirFichero(QLineEdit* destino) {
    QString inicio = destino->text();
    if (inicio.isEmpty())
        inicio = (destino == ruta_ ? rutaSub_ : ruta_)->text();
    const QString f = QFileDialog::getOpenFileName(this, "Fichero de ContaPlus", inicio,
                                                   "Tablas dBASE (*.dbf *.DBF);;Todos (*)");
    if (!f.isEmpty())
        destino->setText(f);
}

// FormShow runs only while there is no connection. After a successful open, later shows keep the
// filled list; after a failure conexion_ is null again, so the next show retries.
void TFormImportacionContaPlus::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!conexion_)
        FormShow();
}

// Resets the journal choice, the entry numbers and the list first, so a retry does not stack a
// second copy of the items.
void TFormImportacionContaPlus::FormShow() {
    idTipoDiario_ = 0;
    apertura_->clear();
    cierre_->clear();
    regularizacion_->clear();
    diario_->clear();
    try {
        conexion_ = std::make_unique<ConexionContabilidad>(ruta_bd_, credenciales_);
        // The importer is built on *conexion_ and on this window as its progress sink, so the
        // connection must exist first.
        importacion_ = std::make_unique<ImportacionContaPlus>(*conexion_, ui_, *this);
        importacion_->IDSYSDBA = LeerIDSYSDBA(conexion_->BD(), conexion_->Transaccion());
        db::Statement s(conexion_->BD(), conexion_->Transaccion(),
                        "SELECT TD.NOMBRE_TDIA, TD.CODIGO_TDIA, TD.IDTIPODIARIO_TDIA "
                        "FROM TIPODIARIO TD");
        s.openCursor();
        // A blank first item with data 0; choosing it sets idTipoDiario_ back to 0.
        diario_->addItem("", 0);
        // Each row is shown as "NOMBRE  (CODIGO)", with nulls shown as empty. For example, name
        // Ventas and code V give "Ventas  (V)", and the item data is the row's IDTIPODIARIO_TDIA.
        while (s.fetch())
            diario_->addItem(
                q((s.value(0u).isNull() ? std::string() : s.value(0u).asString()) + "  (" +
                  (s.value(1u).isNull() ? std::string() : s.value(1u).asString()) + ")"),
                static_cast<int>(s.value(2u).asInt()));
        s.closeCursor();
        conexion_->Transaccion().commit();
    } catch (const std::exception& ex) {
        // The importer goes before the connection it was built on.
        importacion_.reset();
        conexion_.reset();
        ui_.AvisoError("Error en el traspaso", "No se pudo abrir la base de datos del ejercicio",
                       ex.what(), false);
        iniciar_->setEnabled(false);
    }
}

void TFormImportacionContaPlus::suitempsuiButtonIniciarClick() {
    // No importer means the open failed. importando_ blocks a second start delivered while the run
    // pumps events.
    if (!importacion_ || importando_)
        return;
    OpcionesContaPlus o;
    o.FicheroDiario = ruta_->text().trimmed().toStdString();
    o.FicheroSubCuentas = rutaSub_->text().trimmed().toStdString();
    o.IdTipoDiario = idTipoDiario_;
    // toInt fails on empty text, giving nullopt, and per the window's note that entry is then not
    // created. "12" gives 12.
    auto numero = [](QLineEdit* e) -> std::optional<int> {
        bool ok = false;
        const int n = e->text().toInt(&ok);
        return ok ? std::optional<int>(n) : std::nullopt;
    };
    o.AsientoApertura = numero(apertura_);
    o.AsientoCierre = numero(cierre_);
    o.AsientoRegularizacion = numero(regularizacion_);
    // These flags must be set before Ejecutar, because the processEvents calls inside the run can
    // deliver Detener, Esc or a close while it is still on the stack.
    importando_ = true;
    cancelado_ = false;
    iniciar_->setEnabled(false);
    cerrar_->setEnabled(false);
    detener_->setEnabled(true);
    // Blocks until the run returns. The window stays responsive only through the callbacks below.
    importacion_->Ejecutar(o);
    importando_ = false;
    iniciar_->setEnabled(true);
    cerrar_->setEnabled(true);
    detener_->setEnabled(false);
}

// Starts a phase. A negative total is clamped to 0, and a 0..0 range makes QProgressBar show its
// busy indicator. pasos_ restarts the repaint count.
void TFormImportacionContaPlus::iniciar(const std::string& texto, int total) {
    labelCuenta_->setVisible(true);
    labelCuenta_->setText(q(texto));
    ultimoTexto_ = texto;
    progreso_->setRange(0, std::max(total, 0));
    progreso_->setValue(0);
    pasos_ = 0;
    QApplication::processEvents();
}

void TFormImportacionContaPlus::paso() {
    // Clamped so that extra steps beyond total keep the bar full. With a maximum of 0 the value
    // stays 0.
    progreso_->setValue(std::min(progreso_->maximum(), progreso_->value() + 1));
    // Events are processed only on steps 32, 64, 96 and so on, which keeps the per-row cost low.
    // It also means Detener is noticed only at those points.
    if (++pasos_ % kPasosPorRepintado == 0)
        QApplication::processEvents();
}

// Every text is remembered in ultimoTexto_, but it is painted only when pasos_ is a multiple of
// 32, for example right after iniciar or right after step 32.
void TFormImportacionContaPlus::texto(const std::string& texto) {
    labelCuenta_->setVisible(true);
    ultimoTexto_ = texto;
    if (pasos_ % kPasosPorRepintado == 0)
        labelCuenta_->setText(q(texto));
}

void TFormImportacionContaPlus::terminar() {
    // Paints the last remembered text, which the throttling in texto may have skipped, then fills
    // the bar if its range is finite.
    labelCuenta_->setText(q(ultimoTexto_));
    if (progreso_->maximum() > 0)
        progreso_->setValue(progreso_->maximum());
    QApplication::processEvents();
}

void TFormImportacionContaPlus::reject() {
    // Esc while a run goes asks it to stop; otherwise it closes.
    if (importando_) {
        cancelado_ = true;
        return;
    }
    QDialog::reject();
}

// During a run the close box only requests a cancel and the window stays open.
void TFormImportacionContaPlus::closeEvent(QCloseEvent* e) {
    if (importando_) {
        cancelado_ = true;
        e->ignore();
        return;
    }
    // The importer is dropped before the connection it was built on. Because conexion_ becomes
    // null, a later show reopens everything through FormShow.
    importacion_.reset();
    if (conexion_) {
        try {
            // Errors while closing are swallowed so the window still closes.
            conexion_->Cerrar();
        } catch (const std::exception&) {
        }
        conexion_.reset();
    }
    QDialog::closeEvent(e);
}

}  // namespace ledra
