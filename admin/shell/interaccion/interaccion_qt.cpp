/*
 * Implements Interaccion with Qt dialogs. Most calls build their dialog on the stack, parented to
 * principal_, fill it in, run it modally with exec() and turn the result into the answer the
 * interface expects. The wait and progress windows are made on the heap and held through QPointer.
 * Their QPointer reads null once they are deleted, so the show, text and hide calls can run in any
 * order. The destructor deletes whichever windows remain and undoes every wait cursor that
 * cursorEspera still has pushed.
 */
#include "admin/shell/interaccion/interaccion_qt.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include "admin/shell/dialogs/apariencia.h"
#include "admin/shell/dialogs/aviso_cuenta.h"
#include "admin/shell/dialogs/aviso_usuario.h"
#include "admin/shell/dialogs/ayuda_rapida.h"
#include "admin/shell/dialogs/confirmar_proceso.h"
#include "admin/shell/dialogs/dialogo_aviso.h"
#include "admin/shell/dialogs/espera.h"
#include "admin/shell/dialogs/mensage_aviso.h"
#include "admin/shell/dialogs/progreso.h"
#include "admin/shell/dialogs/seleccionar_directorio.h"

namespace ledra {

namespace {

// QString::fromStdString reads the bytes as UTF-8.
QString q(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

InteraccionQt::InteraccionQt(QWidget* principal, TiemposDialogos tiempos)
    : principal_(principal), tiempos_(tiempos) {}

InteraccionQt::~InteraccionQt() {
    // Deleting a null QPointer's data does nothing, so windows already hidden are harmless here.
    delete espera_.data();
    delete progreso_.data();
    // Qt's override cursors stack, so each pending setOverrideCursor needs its own restore.
    while (cursores_-- > 0)
        QApplication::restoreOverrideCursor();
}

bool InteraccionQt::preguntarSiNo(const std::string& texto) {
    QMessageBox caja(QMessageBox::Question, QString(), q(texto), QMessageBox::NoButton, principal_);
    // The buttons are added with Spanish labels and roles of their own, and Sí is the default. Any
    // way of closing other than clicking Sí returns false.
    auto* si = caja.addButton(QStringLiteral("&Sí"), QMessageBox::YesRole);
    caja.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    caja.setDefaultButton(si);
    caja.exec();
    return caja.clickedButton() == si;
}

void InteraccionQt::mensaje(const std::string& texto) {
    QMessageBox caja(QMessageBox::Information, QString(), q(texto), QMessageBox::Ok, principal_);
    // Plain text, so characters that look like markup are shown as written.
    caja.setTextFormat(Qt::PlainText);
    caja.exec();
}

void InteraccionQt::cursorEspera(bool activo) {
    if (activo) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++cursores_;
    } else if (cursores_ > 0) {
        QApplication::restoreOverrideCursor();
        --cursores_;
    }
}

bool InteraccionQt::Aviso(const std::string& corto, const std::string& largo) {
    TFormDialogoAviso d(principal_);
    d.setMensajeCorto(q(corto));
    d.setMensajeLargo(q(largo));
    return d.exec() == QDialog::Accepted;
}

bool InteraccionQt::AvisoError(const std::string& titulo, const std::string& corto,
                               const std::string& largo, bool Tiempo) {
    TFormDialogoAvisoError d(principal_, tiempos_.avisoError);
    d.setWindowTitle(q(titulo));
    d.setMensajeCorto(q(corto));
    d.setMensajeLargo(q(largo));
    d.setTemporizador(Tiempo);
    // A question shows the question picture and keeps its "Cancelar"; a
    // plain error has nothing to cancel.
    const bool pregunta = (corto + largo).find_first_of("?") != std::string::npos ||
                          (corto + largo).find("¿") != std::string::npos;
    if (pregunta) {
        // The picture is found by object name; when there is no "Imagen" child, the picture is
        // left unchanged.
        if (auto* imagen = d.findChild<QLabel*>("Imagen"))
            imagen->setPixmap(dialogos::pixmapDe(dialogos::Imagen::Pregunta));
    } else if (d.BotonCancelar()) {
        d.BotonCancelar()->hide();
    }
    return d.exec() == QDialog::Accepted;
}

RespuestaRechazo InteraccionQt::AvisoRegistroRechazado(const std::string& titulo,
                                                       const std::string& corto,
                                                       const std::string& largo) {
    TFormDialogoAvisoError d(principal_, tiempos_.avisoError);
    d.setObjectName("FormAvisoRegistroRechazado");
    d.setWindowTitle(q(titulo));
    d.setMensajeCorto(q(corto));
    d.setMensajeLargo(q(largo));
    // This notice always runs its timer, whatever the caller wants.
    d.setTemporizador(true);
    auto* resto = new QCheckBox(
        QStringLiteral("Anotar en el registro los demás errores de este fichero sin preguntar"),
        &d);
    resto->setObjectName("CheckBoxAnotarSinPreguntar");
    if (auto* l = qobject_cast<QBoxLayout*>(d.layout()))
        l->insertWidget(l->count() - 1, resto);
    bool aceptado = d.exec() == QDialog::Accepted;
    if (!aceptado)
        return RespuestaRechazo::Cancelar;
    // The check box only counts when the dialog was accepted.
    return resto->isChecked() ? RespuestaRechazo::AnotarSinPreguntar : RespuestaRechazo::Aceptar;
}

bool InteraccionQt::ConfirmarProceso(const std::string& titulo, const std::string& Mensaje,
                                     int PosicionTexto) {
    TFormConfirmarProceso d(principal_);
    d.setWindowTitle(q(titulo));
    d.LabelMensaje()->setText(q(Mensaje));
    d.setPosicionTexto(PosicionTexto);
    return d.exec() == QDialog::Accepted;
}

int InteraccionQt::MensajeAviso(const MensajeAvisoDatos& datos) {
    TFormMensageAviso d(principal_, tiempos_.mensajeAviso);
    d.Titulo = q(datos.Titulo);
    d.Texto = q(datos.Texto);
    d.NumeroBotones = datos.NumeroBotones;
    d.Imagen = datos.Imagen;
    // All four button texts are always copied from datos, whatever NumeroBotones says.
    for (int i = 0; i < 4; ++i)
        d.Boton(i + 1)->setText(q(datos.Botones[i]));
    d.exec();
    // The answer is the dialog's Resultado field, not the value of exec().
    return d.Resultado;
}

RespuestaAvisoUsuario InteraccionQt::AvisoUsuario(const std::string& Mensaje) {
    TFormAvisoUsuario d(principal_);
    d.Mensaje()->setPlainText(q(Mensaje));
    if (d.exec() != QDialog::Accepted)
        return RespuestaAvisoUsuario::Cancelar;
    // The UsuarioL7 flag of the dialog chooses between the two products.
    return d.UsuarioL7 ? RespuestaAvisoUsuario::Ledra7 : RespuestaAvisoUsuario::Nexa7;
}

std::optional<std::string> InteraccionQt::AvisoCuenta(const std::string& CuentaAnterior) {
    TFormAvisoCuenta d(principal_);
    d.setCuentaAnterior(q(CuentaAnterior));
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    return d.CuentaNueva().toStdString();
}

std::optional<std::string> InteraccionQt::PedirTexto(const std::string& titulo,
                                                     const std::string& etiqueta,
                                                     const std::string& valorInicial) {
    bool ok = false;
    const QString r = QInputDialog::getText(principal_, q(titulo), q(etiqueta), QLineEdit::Normal,
                                            q(valorInicial), &ok);
    // ok stays false when the box is cancelled, and that is reported as none.
    if (!ok)
        return std::nullopt;
    return r.toStdString();
}

void InteraccionQt::AyudaRapida(const std::string& titulo, const std::vector<std::string>& lineas) {
    TFormAyudaRapida d(principal_);
    d.setTitulo(q(titulo));
    for (const auto& l : lineas)
        d.AnadirLinea(q(l));
    d.exec();
}

std::string InteraccionQt::SeleccionarDirectorio() {
    TFormSeleccionarDirectorio d(principal_);
    // Cancelling gives an empty text, the same value the interface uses when no folder was chosen.
    if (d.exec() != QDialog::Accepted)
        return {};
    return d.DireccionSeleccionada().toStdString();
}

void InteraccionQt::EsperaMostrar(const std::string& texto) {
    // An existing wait window is reused, and only its text changes.
    if (!espera_)
        espera_ = new TFormEspera(principal_, tiempos_.animacionEspera);
    espera_->LabelTabla()->setText(q(texto));
    espera_->show();
    espera_->Animar(true);
    // Lets the window paint before the caller's long task keeps the event loop busy.
    QApplication::processEvents();
}

void InteraccionQt::EsperaTexto(const std::string& texto) {
    // Without a wait window, the text is dropped.
    if (!espera_)
        return;
    espera_->LabelTabla()->setText(q(texto));
    QApplication::processEvents();
}

void InteraccionQt::EsperaOcultar() {
    if (espera_) {
        espera_->Animar(false);
        // Deleting clears espera_, so the next EsperaMostrar makes a new window.
        delete espera_.data();
    }
}

void InteraccionQt::ProgresoIniciar(const std::string& mensaje, int maximo,
                                    std::function<void()> alCerrar) {
    // Only one progress window exists at a time; an earlier one is deleted before the new one is
    // made.
    delete progreso_.data();
    progreso_ = new TFormProgreso(principal_, std::move(alCerrar));
    progreso_->setMensaje(q(mensaje));
    progreso_->setMaximo(maximo);
    progreso_->show();
}

void InteraccionQt::ProgresoTexto(const std::string& mensaje) {
    if (progreso_)
        progreso_->setMensaje(q(mensaje));
}

void InteraccionQt::ProgresoPaso() {
    if (progreso_ && progreso_->isVisible())
        progreso_->Paso();
    else
        QApplication::processEvents();
}

void InteraccionQt::ProgresoCerrar() {
    if (progreso_) {
        progreso_->Cerrar();
        delete progreso_.data();
    }
}

}  // namespace ledra
