/*
 * Builds the administrator's main window: a title band, a left menu of buttons and link labels,
 * and a stacked area holding the companies panel and the users panel, between which the menu
 * switches. The companies panel's optional buttons and an imports menu are wired here to the tools
 * of the other modules. Each handler catches its own errors and shows them through datos_. Start
 * and end are handed to Arranque: Crear runs before the window is shown, Mostrar on the first
 * showEvent, and Cerrar on the first closeEvent. The users module is created here and is destroyed
 * after the panels that use it.
 */
#include "admin/shell/principal/form_principal.h"

#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

#include "admin/companies/form_configuracion.h"
#include "admin/companies/panel_empresas.h"
#include "admin/copies/form_copiar_datos.h"
#include "admin/data/datos.h"
#include "admin/imports/others/hojas/ventanas/form_importacion_excel.h"
#include "admin/imports/others/hojas/ventanas/form_importacion_excel_logic.h"
#include "admin/imports/others/hojas/ventanas/form_importacion_excel_logoconta.h"
#include "admin/imports/others/hojas/ventanas/form_importacion_geyce.h"
#include "admin/imports/others/hojas/ventanas/form_importacion_subcuentas_excel.h"
#include "admin/imports/others/programas/ventanas/form_importacion_contaplus.h"
#include "admin/imports/others/programas/ventanas/form_importacion_eurowin60.h"
#include "admin/imports/others/programas/ventanas/form_importacion_visualconta.h"
#include "admin/imports/predecessor/datos_importacion.h"
#include "admin/imports/predecessor/ventanas/form_traspasos.h"
#include "admin/listings/form_actualizar_mayor_nic.h"
#include "admin/listings/listado_base_datos.h"
#include "admin/maintenance/usuarios_conectados.h"
#include "admin/maintenance/ventanas/form_copia_seguridad.h"
#include "admin/shell/interaccion/ayuda.h"
#include "admin/shell/interaccion/lanzador.h"
#include "admin/updates/ventanas/form_actualizar_bd.h"
#include "admin/updates/ventanas/form_version_bd.h"
#include "admin/users/accesos_usuarios.h"
#include "admin/users/datos_usuarios.h"
#include "admin/users/form_acceso_a_cuentas.h"
#include "admin/users/panel_usuarios.h"
#include "components/interaccion.h"
#include "platform/system/senales_terminacion.h"

namespace ledra {

namespace {

// A label of the left menu that turns maroon under the mouse.
class EtiquetaMenu : public QLabel {
  public:
    using QLabel::QLabel;
    // What a click on the enabled label does.
    std::function<void()> alPulsar;

  protected:
    // Acts on the release, and only while the label is enabled, so disabling the label in
    // restricted mode also stops its action.
    void mouseReleaseEvent(QMouseEvent* e) override {
        QLabel::mouseReleaseEvent(e);
        if (isEnabled() && alPulsar)
            alPulsar();
    }
    void enterEvent(QEnterEvent* e) override {
        // The hover colour. leaveEvent restores the style set in crearMenu, so both strings must
        // stay equal to it.
        setStyleSheet("color: maroon; padding: 4px 10px;");
        QLabel::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override {
        setStyleSheet("color: blue; padding: 4px 10px;");
        QLabel::leaveEvent(e);
    }
};

// A flat, left-aligned button of the left menu; the caller places it in a layout.
QPushButton* botonMenu(const QString& texto, const char* nombre, QWidget* padre) {
    auto* b = new QPushButton(texto, padre);
    b->setObjectName(nombre);
    b->setMinimumHeight(40);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(
        "QPushButton { text-align: left; padding: 6px 14px; border: none; border-radius: 4px;"
        " color: #1f3b5a; font-size: 14px; background: transparent; }"
        "QPushButton:hover { background: #dce7f3; }"
        "QPushButton:pressed { background: #c5d7ea; }");
    return b;
}

}  // namespace

// Arranque takes the start mode. The users module is built from the data module and the registry,
// and the access rules are built from that users module.
TFormPrincipal::TFormPrincipal(TDatos& datos, Interaccion& ui, Lanzador& lanzador,
                               const Registro& registro, ModoArranque modo, QWidget* parent)
    : QMainWindow(parent),
      datos_(datos),
      ui_(ui),
      lanzador_(lanzador),
      registro_(registro),
      arranque_(datos, ui, std::move(modo)),
      datosUsuarios_(std::make_unique<TDatosUsuarios>(datos, registro)),
      accesos_(std::make_unique<TAccesosUsuarios>(*datosUsuarios_)) {
    setObjectName("FormPrincipal");
    // A provisional caption; showEvent sets the full one once Mostrar has run.
    setWindowTitle("  Administrador Ledra7 XE");
    resize(1280, 800);

    auto* central = new QWidget(this);
    auto* raiz = new QVBoxLayout(central);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);

    auto* panelTitulo = new QWidget(central);
    panelTitulo->setObjectName("PanelTitulo");
    panelTitulo->setStyleSheet("#PanelTitulo { background: #1f3b5a; }");
    auto* t = new QHBoxLayout(panelTitulo);
    // The title band's text, which BotonEmpresasClick and BotonUsuariosClick rewrite.
    labelTitulo_ = new QLabel("Empresas", panelTitulo);
    labelTitulo_->setObjectName("LabelTitulo");
    labelTitulo_->setAlignment(Qt::AlignCenter);
    labelTitulo_->setStyleSheet("color: white; font-size: 20px; font-weight: 600; padding: 8px;");
    t->addWidget(labelTitulo_);
    raiz->addWidget(panelTitulo);

    auto* divisor = new QSplitter(Qt::Horizontal, central);
    // crearMenu runs before crearPanelEmpresas; its document-management handler uses
    // panelEmpresas_ only when clicked.
    divisor->addWidget(crearMenu());
    paneles_ = new QStackedWidget(divisor);
    panelCentral_ = crearPanelEmpresas();
    panelUsuarios_ = crearPanelUsuarios();
    // Companies are page 0 and users page 1; the menu switches pages by widget, not by index.
    paneles_->addWidget(panelCentral_);
    paneles_->addWidget(panelUsuarios_);
    divisor->addWidget(paneles_);
    divisor->setStretchFactor(1, 1);
    // 192 matches the menu's minimum width; stretch factor 1 gives the panels the rest and all
    // later growth.
    divisor->setSizes({192, 1088});
    raiz->addWidget(divisor, 1);
    setCentralWidget(central);

    // A child of the window outside every layout, hidden until something shows it.
    panelProgreso_ = new QLabel("Creando Ejercicio...", this);
    panelProgreso_->setObjectName("PanelProgreso");
    panelProgreso_->setStyleSheet(
        "border: 3px solid orange; background: #fff7e6; padding: 16px;"
        " font-size: 15px;");
    panelProgreso_->hide();

    // F1 wherever the focus is.
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    // As an application shortcut, F1 also works while a dialog of this program is active.
    f1->setContext(Qt::ApplicationShortcut);
    connect(f1, &QShortcut::activated, this, &TFormPrincipal::Ayuda);

    // Needs both the menu labels and the imports actions, so it comes after crearMenu and
    // crearPanelEmpresas.
    if (arranque_.Modo().restringido) {
        labelNIFComunes_->setEnabled(false);
        importacionExcel_->setEnabled(false);
        importacionExcelLogic_->setEnabled(false);
    }
}

// takeCentralWidget hands the central widget back, so it is deleted in this body, before the
// member unique_ptrs are destroyed.
TFormPrincipal::~TFormPrincipal() {
    // The panels use the users module: they go first.
    delete takeCentralWidget();
}

QWidget* TFormPrincipal::crearMenu() {
    auto* menu = new QWidget;
    menu->setObjectName("PanelMenu");
    menu->setMinimumWidth(192);
    menu->setMaximumWidth(320);
    menu->setStyleSheet("#PanelMenu { background: #eef3f8; border-right: 1px solid #c9d6e3; }");
    auto* l = new QVBoxLayout(menu);
    l->setContentsMargins(10, 14, 10, 14);
    l->setSpacing(6);

    auto* logo = new QLabel("Ledra7 SQL", menu);
    logo->setObjectName("ImagenLogo");
    logo->setAlignment(Qt::AlignCenter);
    logo->setStyleSheet(
        "color: #1f3b5a; font-size: 22px; font-weight: 700; padding: 12px 0 18px 0;");
    l->addWidget(logo);

    auto* empresas = botonMenu("  Empresas", "BotonEmpresas", menu);
    auto* usuarios = botonMenu(" Usuarios", "BotonUsuarios", menu);
    // Kept as a field so that Crear can hide it when the document-management table is unavailable.
    botonGestionDocumental_ = botonMenu("  G. Documental", "BotonGestionDocumental", menu);
    connect(botonGestionDocumental_, &QPushButton::clicked, this, [this] {
        BotonGestionDocumentalClick(datos_, this);
        // After the document-management dialog, the companies panel's logic runs its
        // company-change step.
        panelEmpresas_->Logica().CambioEmpresa();
    });
    auto* cerrar = botonMenu("   Cerrar", "BotonCerrar", menu);
    connect(empresas, &QPushButton::clicked, this, &TFormPrincipal::BotonEmpresasClick);
    connect(usuarios, &QPushButton::clicked, this, &TFormPrincipal::BotonUsuariosClick);
    // close sends a closeEvent, where Arranque::Cerrar runs.
    connect(cerrar, &QPushButton::clicked, this, &QWidget::close);
    for (auto* b : {empresas, usuarios, botonGestionDocumental_})
        l->addWidget(b);
    l->addSpacing(16);

    labelCarpetaCompartida_ = new EtiquetaMenu("Configurar Ruta \nCarpeta Compartida", menu);
    labelCarpetaCompartida_->setObjectName("LabelCarpetaCompartida");
    labelNIFComunes_ = new EtiquetaMenu("Activar / Desactivar \nMódulo N.I.F. Comunes", menu);
    labelNIFComunes_->setObjectName("LabelNIFComunes");
    // The static_cast holds because both labels were just made as EtiquetaMenu; the fields are
    // typed QLabel.
    static_cast<EtiquetaMenu*>(labelCarpetaCompartida_)->alPulsar = [this] {
        ConfigurarRutaCarpetaCompartidaClick(datos_, this);
    };
    static_cast<EtiquetaMenu*>(labelNIFComunes_)->alPulsar = [this] {
        ConfigurarNIFComunesClick(datos_, this);
    };
    for (QLabel* e : {labelCarpetaCompartida_, labelNIFComunes_}) {
        // The same style that leaveEvent restores.
        e->setStyleSheet("color: blue; padding: 4px 10px;");
        e->setCursor(Qt::PointingHandCursor);
        l->addWidget(e);
    }
    l->addStretch();
    // Added after the stretch, so Cerrar sits at the bottom of the menu.
    l->addWidget(cerrar);
    return menu;
}

QWidget* TFormPrincipal::crearPanelEmpresas() {
    panelEmpresas_ = new TPanelEmpresas(datos_, *accesos_);
    panelEmpresas_->setObjectName("PanelCentral");
    // Parented to the panel, so it is deleted with the panel; the actions appear in the order they
    // are added.
    auto* menuImportar = new QMenu(panelEmpresas_);
    menuImportar->setObjectName("MenuImportaciones");
    // Each action gets an object name, so it can be found with findChild like the buttons.
    importacionLedra7_ = menuImportar->addAction("Importación Ledra7 (MS-DOS)");
    importacionLedra7_->setObjectName("ImportacionLedra7MSDOS");
    connect(importacionLedra7_, &QAction::triggered, this, &TFormPrincipal::ImportacionLedra7Click);
    importacionContaPlus_ = menuImportar->addAction("Importación ContaPlus");
    importacionContaPlus_->setObjectName("ImportacionContaPlus");
    connect(importacionContaPlus_, &QAction::triggered, this,
            &TFormPrincipal::ImportacionContaPlusClick);
    importacionEurowin60_ = menuImportar->addAction("Importación EuroWin 6.0");
    importacionEurowin60_->setObjectName("ImportacionEurowin60");
    connect(importacionEurowin60_, &QAction::triggered, this,
            &TFormPrincipal::ImportacionEurowin60Click);
    importacionEurowin80_ = menuImportar->addAction("Importación EuroWin 8.0");
    importacionEurowin80_->setObjectName("ImportacionEurowin80");
    connect(importacionEurowin80_, &QAction::triggered, this,
            &TFormPrincipal::ImportacionEurowin80Click);
    importacionVisualConta_ = menuImportar->addAction("Importación Visual Conta");
    importacionVisualConta_->setObjectName("ImportacionVisualConta");
    connect(importacionVisualConta_, &QAction::triggered, this,
            &TFormPrincipal::ImportacionVisualContaClick);
    importacionExcel_ = menuImportar->addAction("Importación Excel: DIARIO y CUENTAS");
    importacionExcel_->setObjectName("ImportacinExcel1");
    auto* subCuentas = menuImportar->addAction("Importación Excel: CUENTAS con Datos AUX.");
    subCuentas->setObjectName("ImportacionSubCuentasExcel");
    // Sheet imports pass their caption, which is used in the warning, and a factory that builds
    // the form from the selected year's path.
    connect(subCuentas, &QAction::triggered, this, [this] {
        ImportacionHojaClick("Importación Excel: CUENTAS con Datos AUX.",
                             [this](const std::string& r) {
                                 return std::make_unique<TFormImportacionSubCuentasExcel>(
                                     datos_.CredencialesSesion(), r, ui_, this);
                             });
    });
    importacionExcelLogic_ = menuImportar->addAction("Importación Excel - Logic");
    importacionExcelLogic_->setObjectName("ImportacionExcelLogic");
    connect(importacionExcelLogic_, &QAction::triggered, this, [this] {
        ImportacionHojaClick("Importación Excel - Logic", [this](const std::string& r) {
            return std::make_unique<TFormImportacionExcelLogic>(datos_.CredencialesSesion(), r, ui_,
                                                                this);
        });
    });
    // Connected here, after the other two; the menu order comes from addAction, not from the order
    // of these connections.
    connect(importacionExcel_, &QAction::triggered, this, [this] {
        ImportacionHojaClick("Importación Excel: DIARIO y CUENTAS", [this](const std::string& r) {
            return std::make_unique<TFormImportacionExcel>(datos_.CredencialesSesion(), r, ui_,
                                                           this);
        });
    });
    auto* logoConta = menuImportar->addAction("Importación Excel - LogoConta");
    logoConta->setObjectName("ImportacionExcelLogoConta");
    connect(logoConta, &QAction::triggered, this, [this] {
        ImportacionHojaClick("Importación Excel - LogoConta", [this](const std::string& r) {
            return std::make_unique<TFormImportacionExcelLogoConta>(datos_.CredencialesSesion(), r,
                                                                    ui_, this);
        });
    });
    auto* geyce = menuImportar->addAction("Importación GEYCE AGP");
    geyce->setObjectName("ImportacionGEYCE");
    connect(geyce, &QAction::triggered, this, [this] {
        ImportacionHojaClick("Importación GEYCE AGP", [this](const std::string& r) {
            return std::make_unique<TFormImportacionGEYCE>(datos_.CredencialesSesion(), r, ui_,
                                                           this);
        });
    });
    // Each panel button is optional. When the panel has no button of that name, nothing is wired;
    // a button that exists is enabled only here, once it has a handler.
    if (QPushButton* importar = panelEmpresas_->BotonSiExiste("kvBotonImportaciones")) {
        // The menu opens where the mouse is, over the year's buttons.
        importar->setEnabled(true);
        connect(importar, &QPushButton::clicked, this,
                [menuImportar] { menuImportar->popup(QCursor::pos()); });
    }
    if (QPushButton* consola = panelEmpresas_->BotonSiExiste("BotonConsolaServicios"))
        connect(consola, &QPushButton::clicked, this, &TFormPrincipal::BotonConsolaServiciosClick);
    if (QPushButton* backup = panelEmpresas_->BotonSiExiste("kvBotonBackup")) {
        backup->setEnabled(true);
        connect(backup, &QPushButton::clicked, this, [this] {
            // No error may leave a handler: it is told and the window stays.
            try {
                // The backup tool gets the registry and this window as its parent.
                CrearCopiaSeguridad(datos_, &registro_, this);
            } catch (const std::exception& e) {
                datos_.MostrarError(e);
            }
        });
    }
    if (QPushButton* actualizacion = panelEmpresas_->BotonSiExiste("kvBotonActualizacion")) {
        actualizacion->setEnabled(true);
        // Parented to the button, so the menu lives as long as the button.
        auto* menu = new QMenu(actualizacion);
        menu->setObjectName("MenuActualizacion");
        QAction* actualizar = menu->addAction("Actualizar la Base de Datos");
        actualizar->setObjectName("ActualizarBaseDatos");
        QAction* incidencias = menu->addAction("Ver las últimas incidencias");
        incidencias->setObjectName("VerUltimasIncidencias");
        connect(actualizar, &QAction::triggered, this,
                [this] { ActualizarBaseDatosClick(datos_, registro_, lanzador_, this); });
        connect(incidencias, &QAction::triggered, this,
                [this] { VerUltimasIncidenciasClick(datos_, registro_, lanzador_); });
        connect(actualizacion, &QPushButton::clicked, this,
                [menu] { menu->popup(QCursor::pos()); });
    }
    if (QPushButton* version = panelEmpresas_->BotonSiExiste("kvBotonVersion")) {
        version->setEnabled(true);
        connect(version, &QPushButton::clicked, this, [this] { VersionBDClick(datos_, this); });
    }
    // The panel gets the registry before any of its handlers can run.
    panelEmpresas_->setRegistro(&registro_);
    // The panel's own transfer action and the kvBotonTraspaso button open the same dialog.
    panelEmpresas_->setTraspasar([this] { TraspasoEntreEmpresasClick(datos_, this); });
    if (QPushButton* traspaso = panelEmpresas_->BotonSiExiste("kvBotonTraspaso")) {
        traspaso->setEnabled(true);
        connect(traspaso, &QPushButton::clicked, this,
                [this] { TraspasoEntreEmpresasClick(datos_, this); });
    }
    // The panel's NIC conversion action goes to Actualizar_A_Las_NIC with this window as its
    // parent.
    panelEmpresas_->setConversionNIC([this] { Actualizar_A_Las_NIC(datos_, this); });
    if (QPushButton* listado = panelEmpresas_->BotonSiExiste("kvBotonListado")) {
        listado->setEnabled(true);
        connect(listado, &QPushButton::clicked, this, [this] {
            // The listing receives the panel logic's OrdenarPorColumna setting.
            ListadoBaseDatos(datos_, panelEmpresas_->Logica().OrdenarPorColumna, this);
        });
    }
    if (QPushButton* conectados = panelEmpresas_->BotonSiExiste("kvBotonConectados")) {
        conectados->setEnabled(true);
        connect(conectados, &QPushButton::clicked, this,
                [this] { BotonVerUsuariosConectadosClick(datos_); });
    }
    return panelEmpresas_;
}

QWidget* TFormPrincipal::crearPanelUsuarios() {
    panelDeUsuarios_ = new TPanelUsuarios(*datosUsuarios_, *accesos_);
    panelDeUsuarios_->setObjectName("PanelUsuarios");
    // The button may be absent; when present, it is enabled and its hint is cleared.
    if (QPushButton* cuentas = panelDeUsuarios_->BotonAccesoCuentas()) {
        cuentas->setEnabled(true);
        cuentas->setToolTip({});
        connect(cuentas, &QPushButton::clicked, this,
                [this] { kvBotonAccesosACuentasClick(datos_, this); });
    }
    return panelDeUsuarios_;
}

// Runs before the window is shown. False means the administrator database could not be opened and
// the program must end.
bool TFormPrincipal::Crear() {
    if (!arranque_.Crear())
        return false;
    if (!arranque_.GestionDocumentalDisponible())
        botonGestionDocumental_->hide();
    return true;
}

void TFormPrincipal::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // showEvent comes again after the window is hidden or minimized and restored; mostrado_ limits
    // the start to the first one.
    if (mostrado_)
        return;
    mostrado_ = true;
    // seguir is false only in the unattended run, which Mostrar ends in every case.
    bool seguir = arranque_.Mostrar();
    // The companies page is selected even in the unattended run, before terminar is emitted.
    BotonEmpresasClick();
    if (!seguir) {
        // In the unattended run the program ends here, so the title, the folder label and the
        // restore notice are never set.
        emit terminar();
        return;
    }
    setWindowTitle(QString::fromStdString(arranque_.Titulo()));
    panelEmpresas_->LabelGDRutaEmpresa()->setText(
        QString::fromStdString(arranque_.RutaGDEmpresa()));
    // Runs only after the window has its title and the company's document-folder label.
    AvisarRestosDeRestauracion(datos_);
}

void TFormPrincipal::closeEvent(QCloseEvent* e) {
    // cerrado_ limits Arranque::Cerrar to one run, however many close events come.
    if (!cerrado_) {
        cerrado_ = true;
        arranque_.Cerrar();
    }
    QMainWindow::closeEvent(e);
}

void TFormPrincipal::BotonEmpresasClick() {
    labelTitulo_->setText("Empresas");
    // Switches by widget; the title band follows the page shown.
    paneles_->setCurrentWidget(panelCentral_);
    try {
        // Leaving the users page drops any unconfirmed user edit.
        datos_.tusuarios.cancel();
    } catch (const std::exception& e) {
        datos_.MostrarError(e);
    }
}

void TFormPrincipal::BotonUsuariosClick() {
    labelTitulo_->setText("Usuarios");
    paneles_->setCurrentWidget(panelUsuarios_);
    try {
        // Reopened on each visit so the list shows the current users.
        datos_.tusuarios.close();
        datos_.tusuarios.open();
    } catch (const std::exception& e) {
        datos_.MostrarError(e);
    }
    // A separate try, so a failure to reopen the users does not keep the company and year edits
    // from being cancelled.
    try {
        datos_.tEmpresas.cancel();
        datos_.tEjercicios.cancel();
    } catch (const std::exception& e) {
        datos_.MostrarError(e);
    }
}

void TFormPrincipal::BotonConsolaServiciosClick() {
    // The console takes the login from its environment: the password never
    // goes on a command line, where any user of the machine could read it.
    QString carpeta = QString::fromStdString(datos_.CarpetaPrograma().string());
    // Both names are tried, and the first executable one is started. The search ends there whether
    // or not it started.
    for (const char* nombre : {"Nexa7_Consola_Cloud", "Nexa7_Consola_Cloud.exe"}) {
        QString programa = carpeta + "/" + nombre;
        if (!QFileInfo(programa).isExecutable())
            continue;
        QProcess p;
        p.setProgram(programa);
        const Credenciales& sesion = datos_.CredencialesSesion();
        p.setArguments({QString::fromStdString(sesion.Usuario)});
        // The program folder is also the console's working directory.
        p.setWorkingDirectory(carpeta);
        // The child gets the whole system environment plus the two login variables.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ISC_USER", QString::fromStdString(sesion.Usuario));
        env.insert("ISC_PASSWORD", QString::fromStdString(sesion.Clave));
        p.setProcessEnvironment(env);
        SenalesTerminacion::Desbloqueo desbloqueo;
        // startDetached leaves the console running on its own after this handler returns.
        if (!p.startDetached())
            ui_.Aviso("Consola Servicios", "No se pudo iniciar la consola de servicios " +
                                               programa.toStdString() + ":\n" +
                                               p.errorString().toStdString());
        // A console that could not start is reported; returning here keeps the not-installed
        // warning for the case where no candidate is executable.
        return;
    }
    ui_.Aviso("Consola Servicios",
              "La consola de servicios no está instalada: no se encuentra el programa "
              "\"Nexa7_Consola_Cloud\" en la carpeta del programa\n" +
                  carpeta.toStdString());
}

void TFormPrincipal::ImportacionLedra7Click() {
    // No error may leave a handler: it is told and the window stays.
    try {
        // An import needs a year to write into, so an inactive or empty years table stops here
        // with a warning.
        if (!datos_.tEjercicios.active() || datos_.tEjercicios.isEmpty()) {
            ui_.Aviso("Importación Ledra7 (MS-DOS)", "Seleccione antes el ejercicio de destino.");
            return;
        }
        TDatosImportacion importacion(datos_.CredencialesSesion(), ui_);
        // The destination database is the RUTA of the current year record.
        importacion.RutaBaseDatosSeleccionada = datos_.tEjercicios.fieldByName("RUTA").asString();
        TFormTraspasos f(importacion, ui_, lanzador_,
                         datos_.tEjercicios.fieldByName("NOMBRE").asString(),
                         datos_.tEjercicios.fieldByName("EJERCICIO").asString(), this);
        // Modal: the handler waits until the transfer dialog closes.
        f.exec();
    } catch (const std::exception& e) {
        datos_.MostrarError(e);
    }
}

void TFormPrincipal::ImportacionContaPlusClick() {
    // No error may leave a handler: it is told and the window stays.
    try {
        if (!datos_.tEjercicios.active() || datos_.tEjercicios.isEmpty()) {
            ui_.Aviso("Importación ContaPlus", "Seleccione antes el ejercicio de destino.");
            return;
        }
        // The form gets the session login and the year's database path.
        TFormImportacionContaPlus f(datos_.CredencialesSesion(),
                                    datos_.tEjercicios.fieldByName("RUTA").asString(), ui_, this);
        f.exec();
    } catch (const std::exception& e) {
        datos_.MostrarError(e);
    }
}

void TFormPrincipal::ImportacionEurowin60Click() {
    // No error may leave a handler: it is told and the window stays.
    try {
        if (!datos_.tEjercicios.active() || datos_.tEjercicios.isEmpty()) {
            ui_.Aviso("Importación EuroWin 6.0", "Seleccione antes el ejercicio de destino.");
            return;
        }
        TFormImportacionEurowin60 f(datos_.CredencialesSesion(),
                                    datos_.tEjercicios.fieldByName("RUTA").asString(), ui_, this);
        f.exec();
    } catch (const std::exception& e) {
        datos_.MostrarError(e);
    }
}

void TFormPrincipal::ImportacionEurowin80Click() {
    // No error may leave a handler: it is told and the window stays.
    try {
        if (!datos_.tEjercicios.active() || datos_.tEjercicios.isEmpty()) {
            ui_.Aviso("Importación EuroWin 8.0", "Seleccione antes el ejercicio de destino.");
            return;
        }
        TFormImportacionEurowin80 f(datos_.CredencialesSesion(),
                                    datos_.tEjercicios.fieldByName("RUTA").asString(), ui_, this);
        f.exec();
    } catch (const std::exception& e) {
        datos_.MostrarError(e);
    }
}

void TFormPrincipal::ImportacionVisualContaClick() {
    // No error may leave a handler: it is told and the window stays.
    try {
        if (!datos_.tEjercicios.active() || datos_.tEjercicios.isEmpty()) {
            ui_.Aviso("Importación Visual Conta", "Seleccione antes el ejercicio de destino.");
            return;
        }
        // This import also needs the year's EJERCICIO field.
        TFormImportacionVisualConta f(
            datos_.CredencialesSesion(), datos_.tEjercicios.fieldByName("RUTA").asString(),
            datos_.tEjercicios.fieldByName("EJERCICIO").asString(), ui_, this);
        f.exec();
    } catch (const std::exception& e) {
        datos_.MostrarError(e);
    }
}

void TFormPrincipal::ImportacionHojaClick(
    const std::string& item,
    const std::function<std::unique_ptr<VentanaImportacionHoja>(const std::string& ruta)>& crear) {
    // No error may leave a handler: it is told and the window stays.
    try {
        if (!datos_.tEjercicios.active() || datos_.tEjercicios.isEmpty()) {
            ui_.Aviso(item, "Seleccione antes el ejercicio de destino.");
            return;
        }
        // The factory receives the year's RUTA. The program folder and the document opener are set
        // after construction and before exec.
        auto f = crear(datos_.tEjercicios.fieldByName("RUTA").asString());
        f->CarpetaPrograma = datos_.CarpetaPrograma();
        f->LanzadorDocumentos = &lanzador_;
        f->exec();
    } catch (const std::exception& e) {
        datos_.MostrarError(e);
    }
}

void TFormPrincipal::Ayuda() {
    const std::string falta =
        AyudaPDF("279", "Manuales\\MANUAL_LEDRA7SQL.pdf", datos_.CarpetaPrograma(), lanzador_);
    // A non-empty result is a message for the user; an empty one means nothing is shown.
    if (!falta.empty())
        ui_.Aviso("Ayuda", falta);
}

}  // namespace ledra
