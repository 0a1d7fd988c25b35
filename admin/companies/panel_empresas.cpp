/*
 * Builds the companies panel: a strip with the view switch, the record navigator and extra buttons
 * above a stack holding the companies list and the company record. The record page shows the
 * company's fields, an active-year lookup, the years grid over tEjercicios with its action
 * buttons, and the document-management path. Data work goes to TLogicaEmpresas, whose callbacks
 * the panel fills to show the consolidation button, refresh the path and active year, and reopen
 * user accesses. Company creation goes through crearEmpresa_, which runs TFormCrearEmpresa unless
 * setCrearEmpresa replaces it. The active-year lookup is editable only while the company row is
 * being edited.
 */
#include "admin/companies/panel_empresas.h"

#include <QCursor>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "admin/companies/configuracion_instalacion.h"
#include "admin/companies/ejercicios_empresa.h"
#include "admin/companies/form_crear_empresa.h"
#include "admin/companies/form_crear_nuevo_ejercicio.h"
#include "admin/companies/form_ejercicios.h"
#include "admin/companies/proceso_crear_ejercicio.h"
#include "admin/data/datos.h"
#include "admin/users/accesos_usuarios.h"
#include "admin/users/form_accesos_usuarios.h"
#include "components/avance_proceso.h"
#include "components/controls/enlace_campo.h"
#include "components/controls/fuente_datos.h"
#include "components/controls/kv_db_controles.h"
#include "components/controls/kv_db_edit.h"
#include "components/controls/kv_db_grid.h"
#include "components/controls/modelo_dataset.h"
#include "components/interaccion.h"
#include "components/lookup/kv_db_edit_lookup.h"

namespace ledra {

TPanelEmpresas::TPanelEmpresas(TDatos& datos, TAccesosUsuarios& accesos, QWidget* parent)
    : PanelTrabajo(datos, parent), accesos_(accesos), logica_(datos) {
    setObjectName("PanelCentral");
    // The default creator runs the creation dialog modally and returns its IdEmpresa, 0 when
    // nothing was created.
    crearEmpresa_ = [this] {
        TFormCrearEmpresa w(datos_, accesos_, this);
        w.exec();
        return w.IdEmpresa;
    };
    // The handlers go on the datasets before the links to the controls.
    logica_.InstalarEventos();
    // The sources are made after InstalarEventos, as TLogicaEmpresas requires.
    fuenteEmpresas_ = std::make_unique<FuenteDatos>(datos_.tEmpresas);
    fuenteEjercicios_ = std::make_unique<FuenteDatos>(datos_.tEjercicios);
    auto* ui = &datos_.interaccion();

    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(12, 10, 12, 10);
    auto* tira = new QHBoxLayout;
    auto* vistas = AnadirVistas(*tira);
    tira->addSpacing(12);
    AnadirNavegador(*tira, *fuenteEmpresas_);
    // Disabled here; ActualizarEstado at the end of the constructor enables it when allowed.
    Boton("wwNavButtonInsertar").setEnabled(false);
    tira->addStretch();
    auto* listado = boton("Listado B. Datos", "kvBotonListado");
    // Shown disabled, with no handler connected here.
    listado->setEnabled(false);
    tira->addWidget(listado);
    // Connected by the main window, which starts the console.
    tira->addWidget(boton("Consola Servicios", "BotonConsolaServicios"));
    l->addLayout(tira);

    rejillaEmpresas_ = new TkvDBGrid(vistas);
    rejillaEmpresas_->setObjectName("RejillaEmpresas");
    rejillaEmpresas_->setInteraccion(ui);
    rejillaEmpresas_->setArchivoRejillas(datos_.CarpetaPrograma() / "Rejillas.ini");
    // Each column is tab-separated: field, width, title and a last part.
    rejillaEmpresas_->setColumnas(std::vector<std::string>{
        "CODIGO\t6\tCódigo\tT", "NOMBRE\t40\tEmpresa\tT", "EJERCICIO\t10\tEjercicio Activo\tT",
        "FECHAALTA\t22\tFecha Alta\tT", "FECHAMODIFICACION\t22\tFecha Modificación\tT",
        "OBSERVACIONES\t50\tObservaciones\tT"});
    rejillaEmpresas_->setFuente(fuenteEmpresas_.get());
    // The list is read-only; editing happens in the record view.
    rejillaEmpresas_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    rejillaEmpresas_->horizontalHeader()->setSectionsClickable(true);
    vistas->addWidget(rejillaEmpresas_);

    auto* registro = new QWidget(vistas);
    registro->setObjectName("FichaEmpresa");
    auto* r = new QVBoxLayout(registro);
    auto* f = new QGridLayout;
    auto* codigo = new TkvDBEdit(registro);
    codigo->setObjectName("kvDBEditCodigo");
    auto* nombre = new TkvDBEdit(registro);
    nombre->setObjectName("kvDBEditNombre");
    auto* alta = new TkvDBDateTimePicker(registro);
    alta->setObjectName("FechaAlta");
    // Both dates are read-only.
    alta->setSoloLectura(true);
    auto* modificacion = new TkvDBDateTimePicker(registro);
    modificacion->setObjectName("FechaModificacion");
    modificacion->setSoloLectura(true);
    auto* observaciones = new TkvDBEdit(registro);
    observaciones->setObjectName("kvDBEditObservaciones");
    ejercicioActivo_ = new TkvDBEditLookup(registro);
    ejercicioActivo_->setObjectName("kvDBEditLookupEjercicio");
    ejercicioActivo_->setInteraccion(ui);
    // Lists the current company's years; ParEmpresa is set by mostrarEjercicioActivo.
    ejercicioActivo_->setSQL({"SELECT J.EJERCICIO,", "  J.NOMBRE, J.IDEJERCICIOS, J.RUTA",
                              "FROM EJERCICIOS J", "WHERE J.ID_EMPRESAS = :ParEmpresa",
                              "ORDER BY J.EJERCICIO"});
    ejercicioActivo_->OrigenFormatoCampos = {"J.EJERCICIO", "J.NOMBRE"};
    ejercicioActivo_->FormatoCampos = {"EJERCICIO@6@Ejercicio", "NOMBRE@40@Nombre"};
    ejercicioActivo_->Ventana_Scan_Grande = false;
    ejercicioActivo_->setMaximumWidth(110);
    nombreEjercicio_ = new QLabel(registro);
    nombreEjercicio_->setObjectName("LabelNombreEjercicio");
    auto* activo = new QHBoxLayout;
    activo->addWidget(ejercicioActivo_);
    activo->addWidget(nombreEjercicio_, 1);
    auto* consolidada = new TkvDBCheckBox("  Marcar si es Empresa Consolidada.", registro);
    consolidada->setObjectName("CheckConsolidada");
    f->addWidget(new QLabel("Código", registro), 0, 0);
    f->addWidget(codigo, 0, 1);
    f->addWidget(new QLabel("Empresa", registro), 0, 2);
    f->addWidget(nombre, 0, 3);
    f->addWidget(new QLabel("F. Alta", registro), 1, 0);
    f->addWidget(alta, 1, 1);
    f->addWidget(new QLabel("F. Modificación", registro), 1, 2);
    f->addWidget(modificacion, 1, 3);
    f->addWidget(new QLabel("Ejercicio Activo", registro), 2, 0);
    f->addLayout(activo, 2, 1);
    f->addWidget(consolidada, 2, 3);
    f->addWidget(new QLabel("Observaciones", registro), 3, 0);
    f->addWidget(observaciones, 3, 1, 1, 3);
    f->setColumnStretch(3, 1);
    r->addLayout(f);
    // EJERCICIOACTIVO is not linked: the lookup is shown by mostrarEjercicioActivo and written
    // only through ElegirEjercicioActivo.
    for (auto [campo, control] : std::initializer_list<std::pair<const char*, QWidget*>>{
             {"CODIGO", codigo},
             {"NOMBRE", nombre},
             {"FECHAALTA", alta},
             {"FECHAMODIFICACION", modificacion},
             {"OBSERVACIONES", observaciones},
             {"CONSOLIDADA_SN", consolidada}})
        Enlazar(*fuenteEmpresas_, campo, control);

    auto* grupo = new QGroupBox("Datos de Ejercicios", registro);
    auto* g = new QHBoxLayout(grupo);
    rejillaEjercicios_ = new TkvDBGrid(grupo);
    rejillaEjercicios_->setObjectName("RejillaEjercicios");
    rejillaEjercicios_->setInteraccion(ui);
    rejillaEjercicios_->setArchivoRejillas(datos_.CarpetaPrograma() / "Rejillas.ini");
    rejillaEjercicios_->setColumnas(
        std::vector<std::string>{"EJERCICIO\t7\tEjercicio\tT", "NOMBRE\t35\tNombre\tT",
                                 "RUTA\t60\tRuta\tT", "FECHAALTA\t14\tFecha Alta\tT"});
    rejillaEjercicios_->setFuente(fuenteEjercicios_.get());
    rejillaEjercicios_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->addWidget(rejillaEjercicios_, 1);
    auto* botones = new QGridLayout;
    struct Op {
        const char* texto;
        const char* nombre;
        bool activo;
    };
    int k = 0;
    // Thirteen buttons in two columns, row k / 2 and column k % 2: the fifth (k = 4) goes to row
    // 2, column 0. Those with activo false start disabled.
    for (const Op& o : {Op{"Crear Ejercicio", "kvBotonCrearEjercicio", true},
                        Op{"Eliminar Ejercicio", "kvBotonEliminarEjercicio", true},
                        Op{"Enlazar Ejercicio", "kvBotonEnlazarEjercicio", true},
                        Op{"Ficha de Ejercicio", "kvBotonFichaEjercicio", true},
                        Op{"Indicar/Ver Empresas a Consolidar", "kvBotonConsolidar", true},
                        Op{"Accesos de Usuarios", "kvBotonAccesos", true},
                        Op{"Ver Usuarios Conectados", "kvBotonConectados", false},
                        Op{"Importaciones Varias", "kvBotonImportaciones", true},
                        Op{"Backup B.D.", "kvBotonBackup", false},
                        Op{"Actualización B.D.", "kvBotonActualizacion", false},
                        Op{"Versión B.Datos y Actualizaciones", "kvBotonVersion", false},
                        Op{"Traspaso entre Empresas o Ejercicios", "kvBotonTraspaso", false},
                        Op{"Definir Carpeta Contenedora", "kvBotonCarpeta", true}}) {
        auto* b = boton(o.texto, o.nombre);
        b->setEnabled(o.activo);
        botones->addWidget(b, k / 2, k % 2);
        ++k;
    }
    g->addLayout(botones);
    r->addWidget(grupo, 1);
    labelGD_ = new QLabel(registro);
    labelGD_->setObjectName("LabelGDRutaEmpresa");
    r->addWidget(new QLabel("Gestión Documental", registro));
    r->addWidget(labelGD_);
    vistas->addWidget(registro);
    l->addWidget(vistas, 1);

    // One menu for both directions; TituloPulsado rewrites the actions' texts with the clicked
    // column's title.
    menuOrden_ = new QMenu(this);
    menuOrden_->setObjectName("MenuOrden");
    auto* ascendente = menuOrden_->addAction("Ordenar Ascendente por el Campo:   ");
    ascendente->setObjectName("OrdenAscendente");
    auto* descendente = menuOrden_->addAction("Ordenar Descendente por el Campo:   ");
    descendente->setObjectName("OrdenDescendente");
    // Ordenar's result is not used; a failure already shows its own notice.
    connect(ascendente, &QAction::triggered, this,
            [this] { proteger([this] { logica_.Ordenar(true); }); });
    connect(descendente, &QAction::triggered, this,
            [this] { proteger([this] { logica_.Ordenar(false); }); });
    connect(rejillaEmpresas_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TPanelEmpresas::TituloPulsado);

    // The consolidation button is visible only for a consolidated company.
    logica_.MostrarConsolidar = [this](bool v) { Boton("kvBotonConsolidar").setVisible(v); };
    // Every company change ends here, so the active-year edit is refreshed along with the path.
    logica_.MostrarRutaGD = [this](const std::string& ruta) {
        labelGD_->setText(QString::fromStdString(ruta));
        mostrarEjercicioActivo();
    };
    logica_.EjercicioCambiado = [this] {
        // Accesses are reopened only on the record page, the stack's second page, and only when
        // qAccesoUsuarios is open.
        if (Vistas()->currentIndex() == 1 && datos_.qAccesoUsuarios.active())
            proteger([this] { accesos_.ReabrirAccesoUsuarios(); });
    };

    connect(rejillaEmpresas_, &QAbstractItemView::doubleClicked, this, [this] { MostrarVista(2); });
    connect(&Boton("kvBotonAccesos"), &QPushButton::clicked, this,
            &TPanelEmpresas::kvBotonAccesosClick);
    connect(&Boton("kvBotonCrearEjercicio"), &QPushButton::clicked, this,
            &TPanelEmpresas::kvBotonCrearEjercicioClick);
    connect(&Boton("kvBotonEnlazarEjercicio"), &QPushButton::clicked, this,
            &TPanelEmpresas::kvBotonEnlazarEjercicioClick);
    connect(&Boton("kvBotonEliminarEjercicio"), &QPushButton::clicked, this,
            &TPanelEmpresas::kvBotonEliminarEjercicioClick);
    connect(&Boton("kvBotonFichaEjercicio"), &QPushButton::clicked, this,
            &TPanelEmpresas::kvBotonFichaEjercicioClick);
    connect(&Boton("kvBotonConsolidar"), &QPushButton::clicked, this,
            &TPanelEmpresas::kvBotonConsolidarClick);
    connect(&Boton("kvBotonCarpeta"), &QPushButton::clicked, this,
            &TPanelEmpresas::kvBotonCarpetaClick);
    ejercicioActivo_->OnConfirmarCambios = [this] {
        proteger([this] {
            // The year is taken from the IDEJERCICIOS of the row the lookup returned.
            auto& r = ejercicioActivo_->DataSetResultado();
            elegirEjercicioActivo(static_cast<int>(r.fieldByName("IDEJERCICIOS").asInteger()));
        });
    };
    connect(ejercicioActivo_, &QLineEdit::editingFinished, this, [this] {
        // An emptied edit clears the active year (id 0).
        if (ejercicioActivo_->text().isEmpty()) {
            proteger([this] { elegirEjercicioActivo(0); });
            return;
        }
        // The edit looks the code up after this signal; once it has, a code
        // no year has gives way to the stored year again.
        QTimer::singleShot(0, this, [this] {
            // Skipped when the user has gone back into the edit, so text being typed is not
            // overwritten.
            if (!ejercicioActivo_->hasFocus())
                proteger([this] { mostrarEjercicioActivo(); });
        });
    });
    // Changes in the years dataset's state refresh the buttons and the lookup.
    connect(fuenteEjercicios_.get(), &FuenteDatos::estadoCambiado, this,
            [this] { ActualizarEstado(); });
    ActualizarEstado();
}

bool TPanelEmpresas::Editando() const {
    // True while either the company row or the year row is being edited.
    return datos_.tEmpresas.editing() || datos_.tEjercicios.editing();
}

void TPanelEmpresas::ActualizarEstado() {
    PanelTrabajo::ActualizarEstado();
    habilitarEjercicioActivo(datos_.tEmpresas.editing());
    // Insert is allowed only outside editing and with a creator set; an empty function from
    // setCrearEmpresa disables it.
    Boton("wwNavButtonInsertar").setEnabled(!Editando() && static_cast<bool>(crearEmpresa_));
}

TPanelEmpresas::~TPanelEmpresas() = default;

void TPanelEmpresas::Insertar() {
    // The creator's id (0 when nothing was created) goes on to DespuesDeCrearEmpresa, with the
    // consolidation dialog as one follow-up and traspasar_ as the other.
    if (crearEmpresa_)
        logica_.DespuesDeCrearEmpresa(
            crearEmpresa_(), [this] { kvBotonConsolidarClick(); }, traspasar_);
}

void TPanelEmpresas::Modificar() {
    logica_.wwNavButtonModificarClick();
}

void TPanelEmpresas::Confirmar() {
    // The focused control's text, and a pending active-year code, reach the row before it is
    // posted.
    escribirEnFoco();
    logica_.wwNavButtonConfirmarClick();
}

void TPanelEmpresas::Cancelar() {
    logica_.wwNavButtonCancelarClick();
}

void TPanelEmpresas::Eliminar() {
    logica_.wwNavButtonEliminarClick();
}

void TPanelEmpresas::setCrearEmpresa(std::function<int()> crear) {
    crearEmpresa_ = std::move(crear);
    ActualizarEstado();
}

void TPanelEmpresas::mostrarEjercicioActivo() {
    auto& e = datos_.tEmpresas;
    const bool hay = e.active() && !e.isEmpty();
    // The lookup's company parameter follows the current company and is null when there is none.
    if (db::Value* p = ejercicioActivo_->ParamByName("ParEmpresa"))
        *p = hay ? e.fieldByName("IDEMPRESAS").value() : db::Value();
    std::string codigo, nombre;
    // The code comes from the company row's EJERCICIO; the name is read from EJERCICIOS by the
    // stored year id.
    if (hay && !e.fieldByName("EJERCICIOACTIVO").isNull()) {
        codigo = e.fieldByName("EJERCICIO").asString();
        db::Statement q(datos_.BDAdministrador, datos_.BDTAdministrador,
                        "SELECT NOMBRE FROM EJERCICIOS WHERE IDEJERCICIOS = :ParEjercicio");
        q.setParam("ParEjercicio", e.fieldByName("EJERCICIOACTIVO").value());
        q.openCursor();
        if (q.fetch())
            nombre = q.value(0u).asString();
        q.closeCursor();
    }
    ejercicioActivo_->MostrarTexto(codigo);
    nombreEjercicio_->setText(QString::fromStdString(nombre));
}

void TPanelEmpresas::elegirEjercicioActivo(int IdEjercicio) {
    const bool elegido = logica_.ElegirEjercicioActivo(IdEjercicio);
    // Redrawn whether or not the year was taken, so a refused choice shows the stored year again.
    mostrarEjercicioActivo();
    // Only a taken year changes the row, so only then are the linked controls told.
    if (elegido)
        fuenteEmpresas_->notificar();
}

void TPanelEmpresas::confirmarEjercicioActivo() {
    // An empty edit clears the year; a code different from the stored one goes through the
    // lookup's confirmation, which ends in OnConfirmarCambios; the same code needs nothing.
    if (ejercicioActivo_->text().isEmpty())
        elegirEjercicioActivo(0);
    else if (ejercicioActivo_->text().toStdString() !=
             datos_.tEmpresas.fieldByName("EJERCICIO").asString())
        ejercicioActivo_->ConfirmarCambios();
    mostrarEjercicioActivo();
}

void TPanelEmpresas::habilitarEjercicioActivo(bool editando) {
    // Acts only on a change, so repeated ActualizarEstado calls do not reset the edit.
    if (editando == ejercicioEditable_)
        return;
    ejercicioEditable_ = editando;
    // Without its database the edit opens no search and looks nothing up.
    ejercicioActivo_->setDataBase(editando ? &datos_.BDAdministrador : nullptr,
                                  &datos_.BDTAdministrador);
    ejercicioActivo_->setReadOnly(!editando);
    ejercicioActivo_->Boton()->setEnabled(editando);
    // Leaving edit mode puts the stored year back, dropping any code not confirmed.
    if (!editando)
        mostrarEjercicioActivo();
}

void TPanelEmpresas::escribirEnFoco() {
    EscribirEnFoco();
    // The lookup's text is confirmed only when it has the focus and the company row is being
    // edited.
    if (ejercicioActivo_->hasFocus() && datos_.tEmpresas.editing())
        confirmarEjercicioActivo();
}

void TPanelEmpresas::AlCambiarVista(int) {
    // Every view switch cancels pending edits.
    logica_.CambiarVista();
}

void TPanelEmpresas::TituloPulsado(int columna) {
    auto columnas = rejillaEmpresas_->Columnas();
    // A header section outside the configured columns is ignored.
    if (columna < 0 || columna >= static_cast<int>(columnas.size()))
        return;
    rejillaEmpresas_->selectColumn(columna);
    // Remembered for whichever direction the menu then triggers.
    logica_.OrdenarPorColumna = columnas[static_cast<std::size_t>(columna)].campo;
    const QString titulo =
        QString::fromStdString(columnas[static_cast<std::size_t>(columna)].titulo);
    auto acciones = menuOrden_->actions();
    // Actions 0 and 1 are the ascending and descending ones added in the constructor.
    acciones[0]->setText("Ordenar Ascendente por el Campo:   " + titulo);
    acciones[1]->setText("Ordenar Descendente por el Campo:   " + titulo);
    if (isVisible())
        menuOrden_->popup(QCursor::pos());
}

void TPanelEmpresas::kvBotonAccesosClick() {
    auto& b = Boton("kvBotonAccesos");
    // The button stays pressed while the work runs and is released after it.
    b.setDown(true);
    proteger([this] {
        if (!datos_.tEmpresas.active() || datos_.tEmpresas.isEmpty())
            return;
        // Accesses are prepared for the company even when it has no years, but the form opens only
        // when there are years.
        accesos_.PrepararAccesos();
        if (datos_.tEjercicios.isEmpty())
            return;
        TFormAccesosUsuarios w(accesos_, datos_, this);
        w.exec();
    });
    b.setDown(false);
}

}  // namespace ledra

namespace ledra {

void TPanelEmpresas::kvBotonCrearEjercicioClick() {
    auto& b = Boton("kvBotonCrearEjercicio");
    // Disabled and repainted at once so it shows as disabled during the long creation, and enabled
    // again afterwards.
    b.setEnabled(false);
    b.repaint();
    proteger([this] {
        AvanceEsperaInteraccion avance(datos_.interaccion());
        kvBotonCrearEjercicio(
            datos_, accesos_,
            [this](const std::string& empresa, const PropuestaEjercicio& propuesta) {
                // false selects create mode; the returned Peticion is empty when the dialog was
                // cancelled.
                TFormCrearNuevoEjercicio w(datos_.interaccion(), empresa, propuesta, false, this);
                w.exec();
                return w.Peticion();
            },
            avance, registro_, nullptr, convertirNIC_);
    });
    b.setEnabled(true);
}

}  // namespace ledra

namespace ledra {

void TPanelEmpresas::kvBotonEnlazarEjercicioClick() {
    proteger([this] {
        AvanceEsperaInteraccion avance(datos_.interaccion());
        kvBotonEnlazarEjercicio(
            datos_, accesos_,
            [this](const std::string& empresa, const PropuestaEjercicio& propuesta) {
                // true selects link mode: the file name is editable and the year does not rename
                // it.
                TFormCrearNuevoEjercicio w(datos_.interaccion(), empresa, propuesta, true, this);
                w.exec();
                return w.Peticion();
            },
            avance, registro_, convertirNIC_);
    });
}

void TPanelEmpresas::kvBotonEliminarEjercicioClick() {
    proteger([this] { kvBotonEliminarEjercicio(datos_); });
}

void TPanelEmpresas::kvBotonFichaEjercicioClick() {
    auto& b = Boton("kvBotonFichaEjercicio");
    proteger([this] {
        auto& j = datos_.tEjercicios;
        // Nothing to show when there is no year row or its id is null.
        if (!j.active() || j.isEmpty() || j.fieldByName("IDEJERCICIOS").isNull())
            return;
        TFormFichaEjercicio w(j.fieldByName("EJERCICIO").asString(),
                              j.fieldByName("NOMBRE").asString(), j.fieldByName("RUTA").asString(),
                              this);
        if (w.exec() != QDialog::Accepted)
            return;
        // Edits the year row only when it is not already being edited.
        if (!j.editing())
            j.edit();
        j.fieldByName("NOMBRE") = w.Nombre();
        j.fieldByName("RUTA") = w.Ruta();
        try {
            j.post();
        } catch (...) {
            // A failed post leaves the row not being edited, and the error is rethrown.
            j.cancel();
            throw;
        }
    });
    b.setDown(false);
}

void TPanelEmpresas::kvBotonConsolidarClick() {
    proteger([this] {
        auto& e = datos_.tEmpresas;
        // Refused while editing, because the dataset is closed and reopened afterwards.
        if (!e.active() || e.isEmpty() || e.editing())
            return;
        const int id = static_cast<int>(e.fieldByName("IDEMPRESAS").asInteger());
        EjerciciosEmpresa op(datos_.BDAdministrador, datos_.BDTAdministrador);
        TFormEmpresasAConsolidar w(e.fieldByName("NOMBRE").asString(), op.Consolidables(id), this);
        if (w.exec() != QDialog::Accepted)
            return;
        // Saved, then the list is reopened on the same company so its changed data shows.
        op.GuardarConsolidacion(id, w.Lista());
        e.close();
        e.open();
        e.locate("IDEMPRESAS", {id});
    });
}

}  // namespace ledra

namespace ledra {

void TPanelEmpresas::kvBotonCarpetaClick() {
    proteger([this] {
        auto& e = datos_.tEmpresas;
        if (!e.active() || e.isEmpty() || e.editing())
            return;
        const int id = static_cast<int>(e.fieldByName("IDEMPRESAS").asInteger());
        const std::string carpeta = e.fieldByName("GDOCUMENTAL_NOMBRECARPETA").asString();
        // The shared folder is what the label shows without the company's part.
        std::string general = labelGD_->text().toStdString();
        // Example: label "/srv/gd/ACME" (12 characters) with folder "ACME" keeps the first 12 − 4
        // − 1 = 7 characters, "/srv/gd"; an empty label stays empty.
        if (!carpeta.empty() && general.size() > carpeta.size() + 1)
            general.resize(general.size() - carpeta.size() - 1);
        TFormGDDefinirCarpetaEmpresa w(general, e.fieldByName("NOMBRE").asString(), carpeta, this);
        if (w.exec() != QDialog::Accepted)
            return;
        // Stored through ConfiguracionInstalacion in the administrator database, then the list is
        // reopened on the same company.
        ConfiguracionInstalacion(datos_.BDAdministrador, datos_.BDTAdministrador)
            .GuardarCarpetaEmpresa(id, w.Carpeta());
        e.close();
        e.open();
        e.locate("IDEMPRESAS", {id});
    });
}

}  // namespace ledra
