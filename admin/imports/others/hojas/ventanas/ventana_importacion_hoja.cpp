/*
 * Implements the dialog base shared by the sheet and text import windows, together with the
 * progress sink (AvanceProceso) that their imports report to. The accounting database opens on the
 * first show, and Contexto() reopens it on demand whenever no context exists. Subclass
 * constructors add rows to cuerpo_ in call order through the Agregar helpers. AgregarPie must come
 * before AgregarBoton, AgregarCerrar and AgregarAyuda, because those place buttons in the strip it
 * creates. Ejecutar wraps one step: it locks every button except Detener, reports an exception in
 * the error dialog and unlocks again, and closing during a run only raises the cancel flag.
 */
#include "admin/imports/others/hojas/ventanas/ventana_importacion_hoja.h"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

#include "admin/imports/others/hojas/importacion_excel.h"
#include "admin/shell/interaccion/lanzador.h"
#include "components/interaccion.h"
#include "components/lookup/kv_db_edit_lookup.h"

namespace ledra {

VentanaImportacionHoja::VentanaImportacionHoja(Credenciales credenciales, std::string rutaBaseDatos,
                                               Interaccion& ui, QWidget* parent)
    : QDialog(parent),
      credenciales_(std::move(credenciales)),
      ruta_(std::move(rutaBaseDatos)),
      ui_(ui) {
    // The layout is set on the dialog itself. Every Agregar helper appends to it, so rows appear
    // in the order the constructor calls them.
    cuerpo_ = new QVBoxLayout(this);
    setMinimumWidth(640);
}

VentanaImportacionHoja::~VentanaImportacionHoja() {
    // The context is dropped before the connection is closed, because it was built on conexion_.
    // Errors while closing are swallowed because a destructor must not throw.
    ctx_.reset();
    try {
        if (conexion_.Abierta())
            conexion_.Cerrar();
    } catch (...) {
    }
}

ContextoImportacion& VentanaImportacionHoja::Contexto() {
    // Opens the database when no context exists, for instance after the opening at first show
    // failed. Abrir's exceptions reach the caller; inside Ejecutar they become the error dialog.
    if (!ctx_)
        Abrir();
    return *ctx_;
}

void VentanaImportacionHoja::Abrir() {
    // The old context goes first, so a failed opening leaves ctx_ null and the next Contexto()
    // tries again.
    ctx_.reset();
    conexion_.Abrir(ruta_, credenciales_);
    // The window itself is passed as the progress sink, so the import's iniciar, paso and texto
    // calls drive the bar and label of the footer.
    ctx_ = std::make_unique<ContextoImportacion>(conexion_, ui_, *this);
    ctx_->IDSYSDBA = LeerIDSYSDBA(conexion_.BD(), conexion_.Transaccion());
    // The look-up is bound to the new connection on each opening. Windows without AgregarDiario
    // skip this.
    if (diario_)
        diario_->setDataBase(&conexion_.BD(), &conexion_.Transaccion());
}

void VentanaImportacionHoja::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Only the first show opens the database. Hiding and showing the window again keeps the
    // connection and the chosen journal.
    if (mostrado_)
        return;
    mostrado_ = true;
    // FormShow: the year's database opened afresh, no journal type yet.
    IdTipoDiario = 0;
    try {
        Abrir();
    } catch (const std::exception& ex) {
        // An opening failure is reported but the window stays open. The next run retries the
        // opening through Contexto().
        ui_.AvisoError(windowTitle().toStdString(),
                       "No se puede abrir la base de datos del ejercicio", ex.what(), false);
    }
}

void VentanaImportacionHoja::done(int r) {
    // reject() and accept() both end here. While a step runs, the dialog stays open and only asks
    // the import to stop, so the user must close it again afterwards.
    if (trabajando_) {
        // Closing while it runs stops it after the row in hand.
        cancelado_ = true;
        return;
    }
    // After a close the context and connection are gone. mostrado_ stays set, so a later show does
    // not reopen them, but Contexto() does so on the next run.
    ctx_.reset();
    try {
        if (conexion_.Abierta())
            conexion_.Cerrar();
    } catch (const std::exception& ex) {
        ui_.AvisoError(windowTitle().toStdString(), "Error al cerrar la base de datos", ex.what(),
                       false);
    }
    QDialog::done(r);
}

QLineEdit* VentanaImportacionHoja::AgregarFichero(const QString& etiqueta,
                                                  const QString& nombreObjeto,
                                                  const QString& filtro) {
    auto* fila = new QHBoxLayout;
    auto* l = new QLabel(etiqueta, this);
    l->setMinimumWidth(110);
    fila->addWidget(l);
    auto* caja = new QLineEdit(this);
    caja->setObjectName(nombreObjeto);
    fila->addWidget(caja, 1);
    auto* boton = new QToolButton(this);
    boton->setText("...");
    fila->addWidget(boton);
    cuerpo_->addLayout(fila);
    // Change: every double quote goes.
    connect(caja, &QLineEdit::textChanged, caja, [caja](const QString& t) {
        if (t.contains('"'))
            caja->setText(QString(t).remove('"'));
    });
    connect(boton, &QToolButton::clicked, this, [this, caja, filtro] {
        // The dialog starts at the box's current text. Cancelling it leaves the box unchanged.
        QString f = QFileDialog::getOpenFileName(this, windowTitle(), caja->text(), filtro);
        if (!f.isEmpty())
            caja->setText(f);
    });
    return caja;
}

std::filesystem::path VentanaImportacionHoja::Ruta(const QLineEdit* caja) {
    // Quotes are removed wherever they are, and then outer spaces are trimmed: ' "a b.xls" ' gives
    // a b.xls. A blank box, or one with only quotes, gives an empty path.
    return std::filesystem::path(caja->text().remove('"').trimmed().toStdString());
}

std::filesystem::path VentanaImportacionHoja::ElegirSiVacia(QLineEdit* caja,
                                                            const QString& filtro) {
    // Only an empty box opens the dialog. A filled box is returned as it is, whether or not the
    // file exists.
    if (Ruta(caja).empty()) {
        QString f = QFileDialog::getOpenFileName(this, windowTitle(), QString(), filtro);
        if (!f.isEmpty())
            caja->setText(f);
    }
    // Read back through Ruta, so the result has the same form whichever way the box was filled.
    return Ruta(caja);
}

void VentanaImportacionHoja::AgregarDiario(bool ordenadoPorCodigo) {
    auto* fila = new QHBoxLayout;
    auto* l = new QLabel("Diario", this);
    l->setMinimumWidth(110);
    fila->addWidget(l);
    diario_ = new TkvDBEditLookup(this);
    diario_->setObjectName("kvDBEditLookupDiario");
    diario_->setInteraccion(&ui_);
    // Selects the name, code and ID of every journal type. The ORDER BY line is added only for
    // windows that ask for sorting by code.
    std::vector<std::string> sql = {"SELECT TD.NOMBRE_TDIA,", "  TD.CODIGO_TDIA,",
                                    "  TD.IDTIPODIARIO_TDIA", "FROM TIPODIARIO TD"};
    if (ordenadoPorCodigo)
        sql.push_back("ORDER BY TD.CODIGO_TDIA;");
    diario_->setSQL(sql);
    diario_->OrigenFormatoCampos = {"TD.NOMBRE_TDIA", "TD.CODIGO_TDIA"};
    diario_->FormatoCampos = {"NOMBRE_TDIA@50@Nombre", "CODIGO_TDIA@4@Código"};
    diario_->setMinimumWidth(180);
    nombreDiario_ = new QLabel(this);
    nombreDiario_->setObjectName("LabelNombreDiario");
    fila->addWidget(diario_);
    fila->addWidget(nombreDiario_, 1);
    cuerpo_->addLayout(fila);
    // IdTipoDiario changes only when the look-up confirms a choice; the ID and name are read by
    // column name from its result row.
    diario_->OnConfirmarCambios = [this] {
        auto& r = diario_->DataSetResultado();
        IdTipoDiario = static_cast<int>(r.fieldByName("IDTIPODIARIO_TDIA").asInteger());
        nombreDiario_->setText(QString::fromStdString(r.fieldByName("NOMBRE_TDIA").asString()));
    };
}

void VentanaImportacionHoja::AgregarAsientos() {
    auto* fila = new QHBoxLayout;
    auto numero = [&](const QString& etiqueta, const QString& nombre, const QString& ayuda) {
        auto* col = new QVBoxLayout;
        col->addWidget(new QLabel(etiqueta, this));
        auto* caja = new QLineEdit(this);
        caja->setObjectName(nombre);
        caja->setToolTip(ayuda);
        // Only digits (the backspace key stays).
        caja->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,9}"), caja));
        caja->setMaximumWidth(150);
        col->addWidget(caja);
        fila->addLayout(col);
        return caja;
    };
    apertura_ =
        numero("Asiento de Apertura", "kvDBEditAsientoApertura", "Indicar el Asiento de Apertura");
    cierre_ = numero("Asiento de Cierre", "kvDBEditAsientoCierre", "Indicar el Asiento de Cierre");
    regularizacion_ = numero("Asiento de Regularización", "kvDBEditAsientoRegularizacion",
                             "Indicar el Asiento de Regularización");
    auto* nota = new QLabel(
        "En el caso de no indicar\r\nalgún tipo de asiento, \r\néste no será creado.", this);
    nota->setStyleSheet("color: #a03000;");
    fila->addWidget(nota);
    cuerpo_->addLayout(fila);
}

AsientosEspeciales VentanaImportacionHoja::LeerAsientos() const {
    // Boxes that were never added and empty boxes both read as 0, since toInt gives 0 for an empty
    // text.
    auto n = [](const QLineEdit* c) { return c ? c->text().toInt() : 0; };
    return {n(apertura_), n(cierre_), n(regularizacion_)};
}

void VentanaImportacionHoja::AgregarPie() {
    progreso_ = new QProgressBar(this);
    progreso_->setObjectName("ProgressBar");
    progreso_->setFormat("%p%");
    progreso_->setValue(0);
    cuerpo_->addWidget(progreso_);
    labelCuenta_ = new QLabel(this);
    labelCuenta_->setObjectName("LabelCuenta");
    labelCuenta_->hide();
    cuerpo_->addWidget(labelCuenta_);
    botones_ = new QWidget(this);
    auto* l = new QHBoxLayout(botones_);
    l->setContentsMargins(0, 0, 0, 0);
    l->addStretch();
    cuerpo_->addWidget(botones_);
    // Start and Detener come first in the strip; buttons added later, such as help and close,
    // follow them.
    iniciar_ = AgregarBoton("Iniciar Proceso  ", "suitempsuiButtonIniciar");
    detener_ = AgregarBoton("Detener", "BotonDetener");
    // Detener is enabled only while Ejecutar runs a step. Its click sets the flag that the import
    // reads through cancelado().
    detener_->setEnabled(false);
    connect(detener_, &QPushButton::clicked, this, [this] { cancelado_ = true; });
}

QPushButton* VentanaImportacionHoja::AgregarBoton(const QString& texto,
                                                  const QString& nombreObjeto) {
    auto* b = new QPushButton(texto, botones_);
    b->setObjectName(nombreObjeto);
    // The strip's layout is the QHBoxLayout made in AgregarPie, so this cast needs AgregarPie to
    // have run; before that botones_ is null.
    static_cast<QHBoxLayout*>(botones_->layout())->addWidget(b);
    return b;
}

void VentanaImportacionHoja::AgregarCerrar(const QString& texto) {
    auto* b = AgregarBoton(texto, "suitempsuiButton3");
    // reject() ends in done(), so Cerrar during a run only requests a stop.
    connect(b, &QPushButton::clicked, this, &QDialog::reject);
}

void VentanaImportacionHoja::AgregarAyuda(const std::string& fichero) {
    auto* b = AgregarBoton("Documento Ayuda", "suitempsuiButtonAyudaExcel");
    connect(b, &QPushButton::clicked, this, [this, fichero] {
        // The path is built at click time, so a CarpetaPrograma set after construction is used. An
        // empty folder leaves the bare file name, which is looked up relative to the current
        // directory.
        const auto f = CarpetaPrograma / fichero;
        if (std::filesystem::exists(f) && LanzadorDocumentos)
            LanzadorDocumentos->abrirDocumento(f.string());
        else
            ui_.Aviso("Documento Ayuda", "No se encuentra el documento de ayuda " + f.string());
    });
}

void VentanaImportacionHoja::Ejecutar(const std::function<void()>& paso) {
    // A call made while another run is in progress returns without doing anything, for example one
    // re-entered through the processEvents call in paso.
    if (trabajando_)
        return;
    trabajando_ = true;
    // The flags are reset for each run. Otherwise a cancel left over from an earlier Detener would
    // stop this run at once, and iniciado_ would carry over.
    cancelado_ = false;
    iniciado_ = false;
    bool completo = false;
    // Detener becomes the only enabled push button in the strip; the loop after the step reverses
    // this.
    for (auto* b : botones_->findChildren<QPushButton*>())
        b->setEnabled(b == detener_);
    try {
        // The context is opened before the step, so an opening error is reported the same way as
        // an import error.
        Contexto();
        paso();
        completo = true;
    } catch (const std::exception& e) {
        // ConfirmarTrasError receives a callback that commits the open transaction, if there is
        // one. The text it returns is what the error dialog shows.
        const std::string texto = ConfirmarTrasError(e.what(), [&] {
            if (conexion_.Transaccion().active())
                conexion_.Transaccion().commit();
        });
        ui_.AvisoError(windowTitle().toStdString(), "No se ha podido completar la importación",
                       texto, false);
    }
    // Runs after success and after a reported error alike, so the buttons come back and Detener
    // goes dark.
    for (auto* b : botones_->findChildren<QPushButton*>())
        b->setEnabled(b != detener_);
    // A finished run shows 100 %; a stop or an error, where it stopped.
    if (completo && iniciado_ && !cancelado_)
        progreso_->setValue(progreso_->maximum());
    trabajando_ = false;
}

void VentanaImportacionHoja::iniciar(const std::string& t, int total) {
    pasos_ = 0;
    iniciado_ = true;
    // A total of 0 or less becomes a maximum of 1, so the bar never has an empty range. With total
    // 0 the bar shows 0 % until a completed run fills it.
    progreso_->setMaximum(std::max(1, total));
    progreso_->setValue(0);
    texto(t);
}

void VentanaImportacionHoja::paso() {
    ++pasos_;
    // Steps past the announced total leave the bar at its maximum: with total 100, step 120 leaves
    // it at 100.
    if (pasos_ <= progreso_->maximum())
        progreso_->setValue(pasos_);
    // Every 16th step lets Qt handle pending events, so the window repaints and Detener or close
    // clicks are seen during long loops, without paying that cost on every row.
    if (pasos_ % 16 == 0)
        QApplication::processEvents();
}

void VentanaImportacionHoja::texto(const std::string& t) {
    // The label stays hidden until the first text, so windows that never report show no empty
    // line.
    labelCuenta_->show();
    labelCuenta_->setText(QString::fromStdString(t));
}

}  // namespace ledra
