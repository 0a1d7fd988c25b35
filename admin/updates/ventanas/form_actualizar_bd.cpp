/*
 * A modal dialog that runs one update script on one database and reports how it went. The
 * constructor builds the ActualizacionBaseDatos, which reads the script at once. The start button
 * then runs it on the GUI thread. The nested Avance pumps events while the run goes on, so the
 * close button and Escape can set detener_, which the run polls through cancelado. Terminar shows
 * the summary and offers the incident file. ActualizarBaseDatosClick opens the dialog for the
 * selected year and afterwards reopens the administrator database and its lists through
 * RecargarEmpresas.
 */
#include "admin/updates/ventanas/form_actualizar_bd.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "admin/data/datos.h"
#include "admin/data/ubicaciones.h"
#include "admin/maintenance/ventanas/form_copia_seguridad.h"
#include "admin/shell/interaccion/lanzador.h"
#include "admin/updates/incidencias.h"
#include "components/avance_proceso.h"
#include "components/interaccion.h"

namespace ledra {

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// Text after the last "/" or "\\" of the path part: "/datos/emp1/2024.FDB" gives "2024.FDB"; a
// path with neither separator comes back whole.
std::string nombreFichero(const std::string& ubicacion) {
    std::string ruta = DividirUbicacion(ubicacion).ruta;
    auto p = ruta.find_last_of("/\\");
    return p == std::string::npos ? ruta : ruta.substr(p + 1);
}

const char* const kExplicacion =
    "    Este proceso es para actualizar la estructura de su Base de Datos. Para realizar la "
    "actualización necesita un fichero especial que le proporcionará el fabricante. Ejecute "
    "este proceso sólo cuando haya recibido una nueva versión de la aplicación, tanto para "
    "los puestos cliente como para el administrador de la base de datos. Las actualizaciones "
    "se publican en la página web del fabricante.";

}  // namespace

// The window's gauge as the run's progress: repaints now and then, and the
// user closing the window stops the run after the statement in hand.
class TFormActualizarBD::Avance final : public AvanceProceso {
  public:
    explicit Avance(TFormActualizarBD& f) : f_(f) { reloj_.start(); }
    void iniciar(const std::string&, int total) override {
        // At least 1, because a range of 0..0 makes QProgressBar show a busy indicator instead of
        // a bar.
        f_.gauge_->setRange(0, std::max(total, 1));
        f_.gauge_->setValue(0);
        pasos_ = 0;
    }
    void paso() override {
        ++pasos_;
        // Steps are always counted but painted at most every 40 ms: 10,000 lines read in 2 s cause
        // about 50 repaints, and each repaint jumps to the true count.
        if (reloj_.elapsed() < 40)
            return;
        reloj_.restart();
        f_.gauge_->setValue(pasos_);
        if (f_.alAvanzar)
            f_.alAvanzar(pasos_);
        // This is the only point where events run during the synchronous update, so clicks on
        // Salir, Escape and the blink timer are handled here.
        QApplication::processEvents();
    }
    void texto(const std::string& t) override {
        // rfind at position 0 is a prefix test: only lost-connection messages replace the hidden
        // information text; every other text just pumps events.
        if (t.rfind("Se ha perdido", 0) == 0) {
            f_.informacion_->setText(q(t));
            f_.informacion_->show();
        }
        QApplication::processEvents();
    }
    bool cancelado() const override { return f_.detener_; }
    void terminar() override { f_.gauge_->setValue(f_.gauge_->maximum()); }

  private:
    TFormActualizarBD& f_;
    QElapsedTimer reloj_;
    int pasos_ = 0;
};

TFormActualizarBD::TFormActualizarBD(TDatos& datos, const Registro& registro, Lanzador& lanzador,
                                     std::string script, std::string baseDeDatos, QWidget* parent)
    : QDialog(parent),
      Script(std::move(script)),
      BaseDeDatos(std::move(baseDeDatos)),
      datos_(datos),
      registro_(registro),
      lanzador_(lanzador) {
    OpcionesActualizacion opciones;
    opciones.carpetaIncidencias = CarpetaIncidencias(registro_);
    opciones.version = LeerVersionPrograma(datos_.CarpetaPrograma());
    // Guion() is used just below for the gauge and the notes, so the script is read here. An
    // ErrorGuion leaves the constructor and is reported by ActualizarBaseDatosClick.
    actualizacion_ = std::make_unique<ActualizacionBaseDatos>(
        BaseDeDatos, datos_.CredencialesSesion(), Script, opciones);

    setObjectName("FormActualizarBD");
    setWindowTitle(q("Actualización de la Base de Datos: " + nombreFichero(BaseDeDatos)));
    setMinimumWidth(620);
    auto* l = new QVBoxLayout(this);
    auto* explicacion = new QLabel(kExplicacion, this);
    explicacion->setObjectName("LabelExplicacion");
    explicacion->setWordWrap(true);
    explicacion->setStyleSheet("color: #1f3b5a; padding: 6px;");
    l->addWidget(explicacion);

    auto* guion = new QLabel(q("Fichero: " + Script), this);
    guion->setObjectName("LabelFichero");
    guion->setWordWrap(true);
    l->addWidget(guion);

    auto* fila = new QHBoxLayout;
    icono_ = new QLabel(this);
    icono_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    informacion_ = new QLabel(
        "Para mayor seguridad, debe tener hecha\r\npreviamente una copia de seguridad.", this);
    informacion_->setObjectName("LabelInformacion");
    progreso_ = new QLabel("Progreso de la actualización", this);
    progreso_->setObjectName("LabelProgreso");
    // Hidden until the run starts; then it takes the place of informacion_ and the icon in the
    // same row.
    progreso_->hide();
    fila->addWidget(icono_);
    fila->addWidget(informacion_, 1);
    fila->addWidget(progreso_, 1);
    l->addLayout(fila);

    gauge_ = new QProgressBar(this);
    gauge_->setObjectName("Gauge");
    // A provisional maximum from the first pass; Avance::iniciar sets the real one when the run
    // begins.
    gauge_->setRange(0, std::max(actualizacion_->Guion().lineas, 1));
    gauge_->setValue(0);
    l->addWidget(gauge_);

    version_ = new QLabel(this);
    version_->setObjectName("LabelVersion");
    version_->setWordWrap(true);
    const VersionPrograma& v = opciones.version;
    // A non-empty motivo means the program version could not be read, so version 0 will be
    // recorded; the text is shown in orange.
    version_->setText(v.motivo.empty() ? q("Se registrará como aplicada con la versión " +
                                           std::to_string(v.numero) + ".")
                                       : q("Se registrará con la versión 0: " + v.motivo + "."));
    version_->setStyleSheet(v.motivo.empty() ? "color: #1f3b5a;" : "color: #b35900;");
    l->addWidget(version_);

    auto* botones = new QHBoxLayout;
    iniciar_ = new QPushButton("Iniciar actualización", this);
    iniciar_->setObjectName("suitempsuiButtonIniciarActualizacion");
    notas_ = new QPushButton("Ver Notas de esta Actualización", this);
    notas_->setObjectName("kvBotonNotas");
    notas_->setEnabled(!actualizacion_->Guion().notas.empty());
    copia_ = new QPushButton("Copia de Seguridad", this);
    copia_->setObjectName("suitempsuiButtoncopiaSeguridad");
    salir_ = new QPushButton("&Salir", this);
    salir_->setObjectName("BotonSalir");
    for (auto* b : {iniciar_, notas_, copia_})
        botones->addWidget(b);
    botones->addStretch();
    botones->addWidget(salir_);
    l->addLayout(botones);

    // The blink only happens while Avance pumps events, since the run blocks the event loop.
    timer_ = new QTimer(this);
    timer_->setInterval(500);
    connect(timer_, &QTimer::timeout, this, &TFormActualizarBD::TimerTimer);
    connect(iniciar_, &QPushButton::clicked, this,
            &TFormActualizarBD::suitempsuiButtonIniciarActualizacionClick);
    connect(notas_, &QPushButton::clicked, this, &TFormActualizarBD::kvBotonNotasClick);
    connect(copia_, &QPushButton::clicked, this,
            &TFormActualizarBD::suitempsuiButtoncopiaSeguridadClick);
    // Salir goes through close(), so closeEvent can refuse it during a run.
    connect(salir_, &QPushButton::clicked, this, &QWidget::close);
}

TFormActualizarBD::~TFormActualizarBD() = default;

void TFormActualizarBD::TimerTimer() {
    // The button colour makes the text invisible, so the label blinks every 500 ms.
    parpadeo_ = !parpadeo_;
    progreso_->setStyleSheet(parpadeo_ ? "color: palette(button);" : "color: black;");
}

void TFormActualizarBD::suitempsuiButtonIniciarActualizacionClick() {
    Interaccion& ui = datos_.interaccion();
    const std::string fichero = nombreFichero(BaseDeDatos);
    try {
        // Declining closes the whole dialog, not just the question.
        if (!ui.ConfirmarProceso("Confirmación de Actualización de la Base de Datos: " + fichero,
                                 "¿Desea iniciar el proceso de actualización?\r\nRecuerde que "
                                 "debe tener copias de seguridad de su Base de Datos.",
                                 0)) {
            close();
            return;
        }
        // Updating the administrator database itself: its connection goes.
        QString mayusculas = q(fichero).toUpper();
        // This also closes the administrator lists; RecargarEmpresas later finds them inactive and
        // reloads them.
        if (mayusculas == "ADMINISTRACIONN7.GDB" ||
            mayusculas == q(std::string(kFicheroAdministrador)).toUpper())
            datos_.CerrarBDAdministracionN7();

        // The text is set while hidden; it only becomes visible if Avance::texto shows a
        // lost-connection message.
        informacion_->setText("Conectando con la Base de Datos...");
        informacion_->hide();
        icono_->hide();
        progreso_->show();
        timer_->start();
        iniciar_->setEnabled(false);
        copia_->setEnabled(false);
        // True for exactly the length of the synchronous Ejecutar call; closeEvent and
        // keyPressEvent read it to refuse closing.
        ejecutando_ = true;
        Avance avance(*this);
        resultado_ = actualizacion_->Ejecutar(avance, ui);
        ejecutando_ = false;
        Terminar();
    } catch (const std::exception& e) {
        // Cleared on failure as well, or the window could never be closed again.
        ejecutando_ = false;
        datos_.MostrarError(e);
    }
}

void TFormActualizarBD::Terminar() {
    Interaccion& ui = datos_.interaccion();
    timer_->stop();
    QFont f = progreso_->font();
    f.setPointSize(14);
    progreso_->setFont(f);
    progreso_->setStyleSheet("color: black;");
    progreso_->setText(resultado_.completa ? "Proceso Finalizado" : "Proceso Interrumpido");
    gauge_->setValue(gauge_->maximum());
    const ResultadoActualizacion& r = resultado_;
    // For example, 120 applied, 2 failed and version 7 recorded give "120 sentencias aplicadas, 2
    // con errores. Registrada con la versión 7."
    std::string resumen = std::to_string(r.aplicadas) + " sentencias aplicadas, " +
                          std::to_string(r.fallidas) + " con errores.";
    if (r.versionGrabada)
        resumen += " Registrada con la versión " + std::to_string(r.version) +
                   (r.motivoVersion.empty() ? "." : " (" + r.motivoVersion + ").");
    else
        resumen += " No se ha registrado la versión" +
                   (r.motivoVersion.empty() ? std::string(".") : ": " + r.motivoVersion + ".");
    version_->setText(q(resumen));
    if (!r.completa)
        ui.AvisoError("Error", "La actualización no ha terminado", r.motivoInterrupcion, false);
    // A non-empty path means incidents were written; an AvisoError that returns true is taken as a
    // wish to open the file. When no file was written, a write error, if any, is reported instead.
    if (!r.ficheroIncidencias.empty()) {
        if (ui.AvisoError("Error", "Se han producido errores durante la actualización",
                          "¿Desea consultar el fichero de errores?\n\rFichero: " +
                              r.ficheroIncidencias.string(),
                          false) &&
            !lanzador_.abrirDocumento(r.ficheroIncidencias.string()))
            ui.Aviso("Incidencias", "No se pudo abrir el fichero " + r.ficheroIncidencias.string());
    } else if (!r.errorIncidencias.empty()) {
        ui.AvisoError("Error", "No se ha podido guardar el fichero de incidencias",
                      r.errorIncidencias, false);
    }
}

void TFormActualizarBD::kvBotonNotasClick() {
    datos_.interaccion().AyudaRapida("Notas de esta Actualización", actualizacion_->Guion().notas);
}

void TFormActualizarBD::suitempsuiButtoncopiaSeguridadClick() {
    try {
        CrearCopiaSeguridad(datos_, &registro_, this);
        // The backup may leave the administrator connection closed; it is reopened so the lists
        // keep working.
        if (!datos_.BDAdministrador.isOpen())
            datos_.AbrirBDAdministracionN7();
    } catch (const std::exception& e) {
        datos_.MostrarError(e);
    }
}

void TFormActualizarBD::closeEvent(QCloseEvent* e) {
    // During a run closing is always refused; the user is asked once, and once detener_ is set,
    // later attempts are ignored silently.
    if (ejecutando_) {
        // The run stops after the statement in hand; what it committed stays.
        if (!detener_ && datos_.interaccion().preguntarSiNo(
                             "La actualización está en curso.\n¿Desea detenerla después de la "
                             "sentencia que se está ejecutando?"))
            detener_ = true;
        e->ignore();
        return;
    }
    timer_->stop();
    QDialog::closeEvent(e);
}

void TFormActualizarBD::keyPressEvent(QKeyEvent* e) {
    // Escape during a run goes through close() to get the same question; otherwise QDialog handles
    // it and rejects the dialog.
    if (e->key() == Qt::Key_Escape && ejecutando_) {
        close();
        return;
    }
    QDialog::keyPressEvent(e);
}

void ActualizarBaseDatosClick(TDatos& datos, const Registro& registro, Lanzador& lanzador,
                              QWidget* parent) {
    Interaccion& ui = datos.interaccion();
    try {
        if (!datos.tEjercicios.active() || datos.tEjercicios.isEmpty()) {
            ui.Aviso("Aviso", "Seleccione primero el ejercicio que desea actualizar.");
            return;
        }
        const std::string ruta = datos.tEjercicios.fieldByName("RUTA").asString();
        // The ids are read before the run because an update of the administrator database closes
        // these lists.
        const db::Value empresa = datos.tEmpresas.fieldByName("IDEMPRESAS").value();
        const db::Value ejercicio = datos.tEjercicios.fieldByName("IDEJERCICIOS").value();
        QString script = QFileDialog::getOpenFileName(
            parent, "Elija un fichero con extensión SQL",
            QStandardPaths::writableLocation(QStandardPaths::HomeLocation),
            "Ficheros de actualización BD's (*.sql)");
        if (script.isEmpty())
            return;
        try {
            // Only an unusable script is reported here; other exceptions reach the outer handler
            // after the dialog ends.
            TFormActualizarBD f(datos, registro, lanzador, script.toStdString(), ruta, parent);
            f.exec();
        } catch (const ErrorGuion& e) {
            ui.AvisoError("Error", "No se puede usar este fichero de actualización", e.what(),
                          false);
        }
        // Reached even after a failed construction, so a closed administrator connection is always
        // reopened.
        if (!datos.BDAdministrador.isOpen())
            datos.AbrirBDAdministracionN7();
        RecargarEmpresas(datos, empresa, ejercicio);
    } catch (const std::exception& e) {
        datos.MostrarError(e);
    }
}

void RecargarEmpresas(TDatos& datos, const db::Value& empresa, const db::Value& ejercicio) {
    // This only acts after the connection was closed and reopened: with the connection closed, or
    // the lists still active, nothing is done.
    if (!datos.BDAdministrador.isOpen() || datos.tEmpresas.active())
        return;
    // An update of the administrator database closed its connection and
    // every list on it: they are read again, on the company and year the
    // user was on.
    datos.CargandoSN = true;
    try {
        datos.tEmpresas.open();
        // A null id means no company was selected; the list then stays wherever open leaves it.
        if (!empresa.isNull())
            datos.tEmpresas.locate("IDEMPRESAS", {empresa});
        datos.tEjercicios.close();
        // The years are filtered by the id of the company the list is now on, which may differ
        // from empresa if locate did not find it.
        datos.tEjercicios.setParam("ParIdEmpresa",
                                   datos.tEmpresas.fieldByName("IDEMPRESAS").value());
        datos.tEjercicios.open();
    } catch (...) {
        datos.CargandoSN = false;
        throw;
    }
    datos.CargandoSN = false;
    if (!ejercicio.isNull())
        datos.tEjercicios.locate("IDEJERCICIOS", {ejercicio});
}

void VerUltimasIncidenciasClick(TDatos& datos, const Registro& registro, Lanzador& lanzador) {
    Interaccion& ui = datos.interaccion();
    try {
        if (!datos.tEjercicios.active() || datos.tEjercicios.isEmpty()) {
            ui.Aviso("Aviso", "Seleccione primero el ejercicio.");
            return;
        }
        // The same path the run wrote to, built from the configured folder and the year's RUTA.
        const auto fichero = FicheroIncidencias(CarpetaIncidencias(registro),
                                                datos.tEjercicios.fieldByName("RUTA").asString());
        std::error_code ec;
        // The error_code overload means an unreadable folder is reported as "no incidents" rather
        // than throwing.
        if (!std::filesystem::exists(fichero, ec)) {
            ui.AvisoError("No hay Incidencias",
                          "No existen incidencias para esta base de datos ó el fichero de "
                          "incidencias ha sido borrado");
            return;
        }
        if (!lanzador.abrirDocumento(fichero.string()))
            ui.Aviso("Incidencias", "No se pudo abrir el fichero " + fichero.string());
    } catch (const std::exception& e) {
        datos.MostrarError(e);
    }
}

}  // namespace ledra
