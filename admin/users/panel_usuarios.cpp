/*
 * Builds the users work area: a stacked list and record view over tusuarios through one
 * FuenteDatos, the navigator, and a second row of rights buttons. Navigator overrides and control
 * events delegate to TLogicaUsuarios. The panel keeps the name field writable only while a row is
 * inserted. An event filter on that field records the name on focus and checks the typed name on
 * leaving.
 */
#include "admin/users/panel_usuarios.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "admin/data/datos.h"
#include "admin/users/accesos_usuarios.h"
#include "admin/users/datos_usuarios.h"
#include "admin/users/form_acceso_al_menu.h"
#include "components/controls/enlace_campo.h"
#include "components/controls/fuente_datos.h"
#include "components/controls/kv_db_controles.h"
#include "components/controls/kv_db_edit.h"
#include "components/controls/kv_db_grid.h"
#include "components/interaccion.h"

namespace ledra {

namespace {

// The total-access label: green under the mouse, orange otherwise.
class EtiquetaAccesoTotal : public QLabel {
  public:
    using QLabel::QLabel;
    // Set by the panel; the label calls it after every mouse release, if it is set.
    std::function<void()> alPulsar;

  protected:
    void enterEvent(QEnterEvent* e) override {
        setStyleSheet("color: green; font-weight: 600;");
        QLabel::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override {
        setStyleSheet("color: #FF8000; font-weight: 600;");
        QLabel::leaveEvent(e);
    }
    // The base handler runs first, then the action, so the label's own handling is done before the
    // total-access work.
    void mouseReleaseEvent(QMouseEvent* e) override {
        QLabel::mouseReleaseEvent(e);
        if (alPulsar)
            alPulsar();
    }
};

}  // namespace

TPanelUsuarios::TPanelUsuarios(TDatosUsuarios& usuarios, TAccesosUsuarios& accesos, QWidget* parent)
    : PanelTrabajo(usuarios.Datos(), parent),
      usuarios_(usuarios),
      accesos_(accesos),
      logica_(usuarios, accesos) {
    // The object names given here and below identify the panel and its controls.
    setObjectName("PanelUsuarios");
    // The row events of tusuarios are already in place (TDatosUsuarios):
    // the link to the controls chains after them.
    fuente_ = std::make_unique<FuenteDatos>(datos_.tusuarios);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(12, 10, 12, 10);

    auto* tira = new QHBoxLayout;
    auto* vistas = AnadirVistas(*tira);
    tira->addSpacing(12);
    AnadirNavegador(*tira, *fuente_);
    tira->addStretch();
    accesoCuentas_ = boton("Acceso a Cuentas", "kvBotonAccesoCuentas");
    // Disabled because the account access editor does not exist; the tooltip says so.
    accesoCuentas_->setEnabled(false);
    accesoCuentas_->setToolTip("Disponible con el editor de accesos a cuentas");
    auto* menu = boton("Accesos al Menú", "kvBotonAccesosAlMenu");
    auto* etiqueta = new EtiquetaAccesoTotal("Usuario de Acceso \r\nTotal al Menú", this);
    etiqueta->setObjectName("LabelAccesoTotal");
    etiqueta->setStyleSheet("color: #FF8000; font-weight: 600;");
    etiqueta->setCursor(Qt::PointingHandCursor);
    // The total-access click goes through proteger, like every other handler of the panel.
    etiqueta->alPulsar = [this] { proteger([this] { logica_.LabelAccesoTotalClick(); }); };
    labelAccesoTotal_ = etiqueta;
    auto* actualizar = boton("Actualizar Usuarios", "kvBoton1");
    // The user's operations on a second row: with the navigator on one they
    // would not fit a 1366-pixel screen.
    auto* operaciones = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{accesoCuentas_, menu, etiqueta, actualizar})
        operaciones->addWidget(w);
    operaciones->addStretch();
    l->addLayout(tira);
    l->addLayout(operaciones);
    // An embedded installation has no server logins to keep in step.
    auto* sinServidor = new QLabel(QString::fromUtf8(kSinLoginsServidor), this);
    sinServidor->setObjectName("LabelSinServidor");
    sinServidor->setWordWrap(true);
    sinServidor->setStyleSheet("color: #1f3b5a; padding: 4px 0;");
    // Shown only when the users object manages no server logins, the case where
    // ActualizarUsuariosFB only gives this notice.
    sinServidor->setVisible(!usuarios_.GestionaLoginsServidor());
    l->addWidget(sinServidor);

    rejilla_ = new TkvDBGrid(vistas);
    rejilla_->setObjectName("RejillaUsuarios");
    rejilla_->setInteraccion(&datos_.interaccion());
    rejilla_->setArchivoRejillas(datos_.CarpetaPrograma() / "Rejillas.ini");
    rejilla_->setColumnas(
        std::vector<std::string>{"USUARIO_USU\t20\tUsuario\tT", "FECHAALTA_USU\t16\tFecha Alta\tT",
                                 "FECHAMODIFICACION_USU\t18\tFecha Modificación\tT",
                                 "OBSERVACIONES_USU\t50\tObservaciones\tT"});
    rejilla_->setFuente(fuente_.get());
    vistas->addWidget(rejilla_);

    auto* registro = new QWidget(vistas);
    registro->setObjectName("FichaUsuario");
    auto* f = new QFormLayout(registro);
    editUsuario_ = new TkvDBEdit(registro);
    editUsuario_->setObjectName("kvDBEditUsuario");
    editUsuario_->setReadOnly(true);
    // Focus changes of the name field reach eventFilter, where the previous name is taken and the
    // typed one checked.
    editUsuario_->installEventFilter(this);
    editClave_ = new TkvDBEdit(registro);
    editClave_->setObjectName("kvDBEditClave");
    editClave_->setEchoMode(QLineEdit::Password);
    // The same limit as kLongitudMaximaClave, which ErrorClave checks, so the field cannot take a
    // longer password. Qt counts this in characters.
    editClave_->setMaxLength(10);
    auto* alta = new TkvDBDateTimePicker(registro);
    alta->setObjectName("FechaAlta");
    alta->setSoloLectura(true);
    auto* modificacion = new TkvDBDateTimePicker(registro);
    modificacion->setObjectName("FechaModificacion");
    modificacion->setSoloLectura(true);
    auto* observaciones = new TkvDBEdit(registro);
    observaciones->setObjectName("kvDBEditObservaciones");
    auto* auditoria = new TkvDBCheckBox("  Acceso a la Auditoría", registro);
    auditoria->setObjectName("CheckAuditoria");
    f->addRow("Usuario", editUsuario_);
    f->addRow("Clave", editClave_);
    f->addRow("Fecha Alta", alta);
    f->addRow("Fecha Modificación", modificacion);
    f->addRow("Observaciones", observaciones);
    f->addRow("", auditoria);
    // Each control shows and writes its field of the current row through fuente_.
    for (auto [campo, control] : std::initializer_list<std::pair<const char*, QWidget*>>{
             {"USUARIO_USU", editUsuario_},
             {"CLAVE_USU", editClave_},
             {"FECHAALTA_USU", alta},
             {"FECHAMODIFICACION_USU", modificacion},
             {"OBSERVACIONES_USU", observaciones},
             {"ACCESOAUDITORIASN", auditoria}})
        Enlazar(*fuente_, campo, control);
    // The name of an existing user cannot change: it is his server login.
    EnlaceDe(editUsuario_)->setSoloAlInsertar(true);
    vistas->addWidget(registro);
    l->addWidget(vistas, 1);

    // View 2 is the record view, as Insertar also uses it.
    connect(rejilla_, &QAbstractItemView::doubleClicked, this, [this] { MostrarVista(2); });
    connect(menu, &QPushButton::clicked, this, &TPanelUsuarios::kvBotonAccesosAlMenuClick);
    connect(actualizar, &QPushButton::clicked, this, [this] {
        // The panel is disabled while every login is remade, so no edit can start in the middle of
        // the run.
        setEnabled(false);
        proteger([this] { logica_.ActualizarUsuariosFB(); });
        setEnabled(true);
    });
    // Sets the name field's read-only state and the base state before the first row change.
    ActualizarEstado();
}

TPanelUsuarios::~TPanelUsuarios() = default;

void TPanelUsuarios::Insertar() {
    // Only an appended row gets a writable name; the focus then fires FocusIn and records the
    // empty previous name.
    if (logica_.wwNavButtonInsertarClick()) {
        MostrarVista(2);
        editUsuario_->setReadOnly(false);
        editUsuario_->setFocus();
    }
}

void TPanelUsuarios::Modificar() {
    if (logica_.wwNavButtonModificarClick()) {
        // Editing keeps the name read-only: it is the user's server login.
        editUsuario_->setReadOnly(true);
        editUsuario_->setFocus();
    }
}

void TPanelUsuarios::Confirmar() {
    // The focused control must write its text before the post, or the last typing could be missed.
    EscribirEnFoco();
    logica_.wwNavButtonConfirmarClick();
}

void TPanelUsuarios::Cancelar() {
    logica_.wwNavButtonCancelarClick();
}

void TPanelUsuarios::Eliminar() {
    logica_.wwNavButtonEliminarClick();
}

void TPanelUsuarios::AlCambiarVista(int tag) {
    // Going back to the list cancels a pending row, so no unsaved row stays hidden.
    if (tag == 1 && datos_.tusuarios.editing())
        datos_.tusuarios.cancel();
}

bool TPanelUsuarios::Editando() const {
    return datos_.tusuarios.editing();
}

void TPanelUsuarios::ActualizarEstado() {
    // Also covers a post or cancel made elsewhere, leaving the name read-only whenever no row is
    // pending.
    if (!Editando())
        editUsuario_->setReadOnly(true);
    PanelTrabajo::ActualizarEstado();
}

bool TPanelUsuarios::eventFilter(QObject* o, QEvent* e) {
    if (o == editUsuario_) {
        if (e->type() == QEvent::FocusIn) {
            proteger([this] { logica_.kvDBEditUsuarioEnter(); });
        } else if (e->type() == QEvent::FocusOut && datos_.tusuarios.editing()) {
            proteger([this] {
                // The text is written to the field first, so kvDBEditUsuarioExit compares the name
                // just typed.
                EnlaceDe(editUsuario_)->escribir();
                logica_.kvDBEditUsuarioExit();
            });
        }
    }
    // Passes every event on, so the field still handles its own focus changes.
    return QWidget::eventFilter(o, e);
}

void TPanelUsuarios::kvBotonAccesosAlMenuClick() {
    proteger([this] {
        // The pending-edit check comes first, then a user row, then at least one company to give
        // access to.
        if (!logica_.PuedeAbrirAccesosMenu())
            return;
        auto& t = datos_.tusuarios;
        if (!t.active() || t.isEmpty())
            return;
        if (!datos_.tEmpresas.active() || datos_.tEmpresas.isEmpty()) {
            datos_.interaccion().Aviso("Aviso", "\t\nNo hay empresas a las que dar acceso.");
            return;
        }
        TFormAccesoAlMenu w(accesos_, datos_,
                            static_cast<int>(t.fieldByName("IDUSUARIOS_USU").asInteger()),
                            t.fieldByName("USUARIO_USU").asString(), this);
        // Modal: the panel waits until the menu access window closes.
        w.exec();
    });
}

}  // namespace ledra
