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
#include "components/controls/navegador_registros.h"
#include "components/interaccion.h"

namespace ledra {

namespace {

// The total-access label: green under the mouse, orange otherwise.
class EtiquetaAccesoTotal : public QLabel {
  public:
    using QLabel::QLabel;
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
    void mouseReleaseEvent(QMouseEvent* e) override {
        QLabel::mouseReleaseEvent(e);
        if (alPulsar)
            alPulsar();
    }
};

}  // namespace

template <class F>
void TPanelUsuarios::proteger(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        datos_.MostrarError(e);
    }
    actualizarEstado();
}

TPanelUsuarios::TPanelUsuarios(TDatosUsuarios& usuarios, TAccesosUsuarios& accesos, QWidget* parent)
    : QWidget(parent),
      usuarios_(usuarios),
      accesos_(accesos),
      datos_(usuarios.Datos()),
      logica_(usuarios, accesos) {
    setObjectName("PanelUsuarios");
    // The row events of tusuarios are already in place (TDatosUsuarios):
    // the link to the controls chains after them.
    fuente_ = std::make_unique<FuenteDatos>(datos_.tusuarios);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(12, 10, 12, 10);

    auto* tira = new QHBoxLayout;
    auto* lista = boton("Lista", "kvBotonLista");
    auto* ficha = boton("Ficha", "kvBotonFicha");
    lista->setCheckable(true);
    ficha->setCheckable(true);
    lista->setAutoExclusive(true);
    ficha->setAutoExclusive(true);
    lista->setChecked(true);
    tira->addWidget(lista);
    tira->addWidget(ficha);
    tira->addSpacing(12);
    AnadirNavegadorRegistros(*tira, [this](const QString& t, const char* n, const QString& p) {
        return boton(t, n, p);
    });
    tira->addStretch();
    accesoCuentas_ = boton("Acceso a Cuentas", "kvBotonAccesoCuentas");
    accesoCuentas_->setEnabled(false);
    accesoCuentas_->setToolTip("Disponible con el editor de accesos a cuentas");
    auto* menu = boton("Accesos al Menú", "kvBotonAccesosAlMenu");
    auto* etiqueta = new EtiquetaAccesoTotal("Usuario de Acceso \r\nTotal al Menú", this);
    etiqueta->setObjectName("LabelAccesoTotal");
    etiqueta->setStyleSheet("color: #FF8000; font-weight: 600;");
    etiqueta->setCursor(Qt::PointingHandCursor);
    etiqueta->alPulsar = [this] { proteger([this] { logica_.LabelAccesoTotalClick(); }); };
    labelAccesoTotal_ = etiqueta;
    auto* actualizar = boton("Actualizar Usuarios", "kvBoton1");
    for (QWidget* w : std::initializer_list<QWidget*>{accesoCuentas_, menu, etiqueta, actualizar})
        tira->addWidget(w);
    l->addLayout(tira);
    // An embedded installation has no server logins to keep in step.
    auto* sinServidor = new QLabel(QString::fromUtf8(kSinLoginsServidor), this);
    sinServidor->setObjectName("LabelSinServidor");
    sinServidor->setWordWrap(true);
    sinServidor->setStyleSheet("color: #1f3b5a; padding: 4px 0;");
    sinServidor->setVisible(!usuarios_.GestionaLoginsServidor());
    l->addWidget(sinServidor);

    vistas_ = new QStackedWidget(this);
    rejilla_ = new TkvDBGrid(vistas_);
    rejilla_->setObjectName("RejillaUsuarios");
    rejilla_->setInteraccion(&datos_.interaccion());
    rejilla_->setArchivoRejillas(datos_.CarpetaPrograma() / "Rejillas.ini");
    rejilla_->setColumnas(
        std::vector<std::string>{"USUARIO_USU\t20\tUsuario\tT", "FECHAALTA_USU\t16\tFecha Alta\tT",
                                 "FECHAMODIFICACION_USU\t18\tFecha Modificación\tT",
                                 "OBSERVACIONES_USU\t50\tObservaciones\tT"});
    rejilla_->setFuente(fuente_.get());
    vistas_->addWidget(rejilla_);

    auto* registro = new QWidget(vistas_);
    registro->setObjectName("FichaUsuario");
    auto* f = new QFormLayout(registro);
    editUsuario_ = new TkvDBEdit(registro);
    editUsuario_->setObjectName("kvDBEditUsuario");
    editUsuario_->setReadOnly(true);
    editUsuario_->installEventFilter(this);
    editClave_ = new TkvDBEdit(registro);
    editClave_->setObjectName("kvDBEditClave");
    editClave_->setEchoMode(QLineEdit::Password);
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
    auto* ui = &datos_.interaccion();
    for (auto [campo, control] : std::initializer_list<std::pair<const char*, QWidget*>>{
             {"USUARIO_USU", editUsuario_},
             {"CLAVE_USU", editClave_},
             {"FECHAALTA_USU", alta},
             {"FECHAMODIFICACION_USU", modificacion},
             {"OBSERVACIONES_USU", observaciones},
             {"ACCESOAUDITORIASN", auditoria}})
        enlaces_.push_back({new EnlaceCampo(*fuente_, campo, control, ui), control});
    // The name of an existing user cannot change: it is his server login.
    enlaces_.front().first->setSoloAlInsertar(true);
    vistas_->addWidget(registro);
    l->addWidget(vistas_, 1);

    connect(lista, &QPushButton::clicked, this, [this] { MostrarVista(1); });
    connect(ficha, &QPushButton::clicked, this, [this] { MostrarVista(2); });
    connect(rejilla_, &QAbstractItemView::doubleClicked, this, [this] { MostrarVista(2); });
    auto& t = datos_.tusuarios;
    connect(Boton("wwNavButtonPrimero"), &QPushButton::clicked, this,
            [this, &t] { proteger([&] { t.first(); }); });
    connect(Boton("wwNavButtonAnterior"), &QPushButton::clicked, this,
            [this, &t] { proteger([&] { t.prior(); }); });
    connect(Boton("wwNavButtonSiguiente"), &QPushButton::clicked, this,
            [this, &t] { proteger([&] { t.next(); }); });
    connect(Boton("wwNavButtonUltimo"), &QPushButton::clicked, this,
            [this, &t] { proteger([&] { t.last(); }); });
    connect(Boton("wwNavButtonRefrescar"), &QPushButton::clicked, this,
            [this, &t] { proteger([&] { t.reopen(); }); });
    connect(Boton("wwNavButtonInsertar"), &QPushButton::clicked, this, [this] {
        proteger([this] {
            if (logica_.wwNavButtonInsertarClick()) {
                MostrarVista(2);
                editUsuario_->setReadOnly(false);
                editUsuario_->setFocus();
            }
        });
    });
    connect(Boton("wwNavButtonModificar"), &QPushButton::clicked, this, [this] {
        proteger([this] {
            if (logica_.wwNavButtonModificarClick()) {
                editUsuario_->setReadOnly(true);
                editUsuario_->setFocus();
            }
        });
    });
    connect(Boton("wwNavButtonConfirmar"), &QPushButton::clicked, this, [this] {
        proteger([this] {
            escribirEnFoco();
            logica_.wwNavButtonConfirmarClick();
        });
    });
    connect(Boton("wwNavButtonCancelar"), &QPushButton::clicked, this,
            [this] { proteger([this] { logica_.wwNavButtonCancelarClick(); }); });
    connect(Boton("wwNavButtonEliminar"), &QPushButton::clicked, this,
            [this] { proteger([this] { logica_.wwNavButtonEliminarClick(); }); });
    connect(menu, &QPushButton::clicked, this, &TPanelUsuarios::kvBotonAccesosAlMenuClick);
    connect(actualizar, &QPushButton::clicked, this, [this] {
        setEnabled(false);
        proteger([this] { logica_.ActualizarUsuariosFB(); });
        setEnabled(true);
    });
    connect(fuente_.get(), &FuenteDatos::estadoCambiado, this, [this] { actualizarEstado(); });
    actualizarEstado();
}

TPanelUsuarios::~TPanelUsuarios() = default;

QPushButton* TPanelUsuarios::boton(const QString& texto, const char* nombre, const QString& pista) {
    auto* b = new QPushButton(texto, this);
    b->setObjectName(nombre);
    if (!pista.isEmpty())
        b->setToolTip(pista);
    return b;
}

QPushButton* TPanelUsuarios::Boton(const char* nombre) const {
    return findChild<QPushButton*>(nombre);
}

void TPanelUsuarios::MostrarVista(int tag) {
    if (tag == 1 && datos_.tusuarios.editing())
        proteger([this] { datos_.tusuarios.cancel(); });
    vistas_->setCurrentIndex(tag == 2 ? 1 : 0);
    Boton(tag == 2 ? "kvBotonFicha" : "kvBotonLista")->setChecked(true);
}

void TPanelUsuarios::escribirEnFoco() {
    for (auto& [enlace, control] : enlaces_)
        if (control->hasFocus())
            enlace->escribir();
}

void TPanelUsuarios::actualizarEstado() {
    const bool editando = datos_.tusuarios.editing();
    if (!editando)
        editUsuario_->setReadOnly(true);
    EstadoNavegadorRegistros(*this, editando);
}

bool TPanelUsuarios::eventFilter(QObject* o, QEvent* e) {
    if (o == editUsuario_) {
        if (e->type() == QEvent::FocusIn) {
            proteger([this] { logica_.kvDBEditUsuarioEnter(); });
        } else if (e->type() == QEvent::FocusOut && datos_.tusuarios.editing()) {
            proteger([this] {
                for (auto& [enlace, control] : enlaces_)
                    if (control == editUsuario_)
                        enlace->escribir();
                logica_.kvDBEditUsuarioExit();
            });
        }
    }
    return QWidget::eventFilter(o, e);
}

void TPanelUsuarios::kvBotonAccesosAlMenuClick() {
    proteger([this] {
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
        w.exec();
    });
}

}  // namespace ledra
