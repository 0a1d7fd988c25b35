/*
 * Two dialogs control which users may use the current year. TFormAccesosUsuarios lists the users
 * already granted, from the data module's qAccesoUsuarios, with buttons to add and remove them.
 * Adding opens TFormAccesoUsuarios, a multi-select list of TAccesosUsuarios' candidates;
 * afterwards the access query is reopened so the grid shows the result. The picker passes the
 * selected ids and names to OtorgarAcceso and reloads its list if that fails.
 */
#include "admin/users/form_accesos_usuarios.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "admin/data/datos.h"
#include "admin/users/accesos_usuarios.h"
#include "components/controls/fuente_datos.h"
#include "components/controls/kv_db_grid.h"
#include "components/interaccion.h"

namespace ledra {

TFormAccesosUsuarios::TFormAccesosUsuarios(TAccesosUsuarios& accesos, TDatos& datos,
                                           QWidget* parent)
    : QDialog(parent), accesos_(accesos), datos_(datos) {
    setObjectName("FormAccesosUsuarios");
    setWindowTitle("  Accesos de Usuarios por Ejercicio");
    resize(760, 420);
    auto* l = new QVBoxLayout(this);
    // The title names the year of the data module's current row, or no year when that table is
    // closed or empty.
    std::string ejercicio = datos.tEjercicios.active() && !datos.tEjercicios.isEmpty()
                                ? datos.tEjercicios.fieldByName("EJERCICIO").asString()
                                : std::string();
    auto* titulo =
        new QLabel(QString::fromStdString("Usuarios del Ejercicio:  " + ejercicio), this);
    titulo->setObjectName("LabelTitulo");
    titulo->setStyleSheet("font-size: 15px; font-weight: 600; color: #1f3b5a;");
    l->addWidget(titulo);
    rejilla_ = new TkvDBGrid(this);
    rejilla_->setObjectName("RejillaAccesos");
    rejilla_->setInteraccion(&datos.interaccion());
    rejilla_->setArchivoRejillas(datos.CarpetaPrograma() / "Rejillas.ini");
    // Each column is one tab-separated string: field, width, title and a final flag.
    rejilla_->setColumnas(std::vector<std::string>{
        "USUARIO_USU\t20\tUsuario\tT", "FECHAALTA_USUA\t16\tFecha Alta\tT",
        "FECHAULTIMOACCESO_USUA\t18\tFecha Último Acceso\tT",
        "RECORDARCLAVE_USU\t8\tRecordar Clave\tT", "OBSERVACIONES_USU\t40\tObservaciones\tT"});
    // The grid gets a raw pointer, and the form owns the data source through fuente_.
    fuente_ = std::make_unique<FuenteDatos>(datos.qAccesoUsuarios);
    rejilla_->setFuente(fuente_.get());
    l->addWidget(rejilla_, 1);
    auto* botones = new QHBoxLayout;
    anadir_ = new QPushButton("Añadir", this);
    anadir_->setObjectName("BotonAnadir");
    eliminar_ = new QPushButton("Eliminar", this);
    eliminar_->setObjectName("BotonEliminar");
    auto* cerrar = new QPushButton("&Cerrar", this);
    cerrar->setObjectName("BotonCerrar");
    botones->addWidget(anadir_);
    botones->addWidget(eliminar_);
    botones->addStretch();
    botones->addWidget(cerrar);
    l->addLayout(botones);
    connect(anadir_, &QPushButton::clicked, this,
            &TFormAccesosUsuarios::suitempsuiButtonAnadirClick);
    connect(eliminar_, &QPushButton::clicked, this,
            &TFormAccesosUsuarios::suitempsuiButtonEliminarClick);
    // Cerrar only accepts, because this window holds no pending edits.
    connect(cerrar, &QPushButton::clicked, this, &QDialog::accept);
}

TFormAccesosUsuarios::~TFormAccesosUsuarios() = default;

// The picker runs modally. The access query is reopened afterwards in its own try, so it runs even
// when the picker failed or was cancelled, and both errors can be shown.
void TFormAccesosUsuarios::suitempsuiButtonAnadirClick() {
    try {
        TFormAccesoUsuarios seleccion(accesos_, this);
        seleccion.exec();
    } catch (const std::exception& e) {
        datos_.MostrarError(e);
    }
    try {
        accesos_.ReabrirAccesoUsuarios();
    } catch (const std::exception& e) {
        datos_.MostrarError(e);
    }
}

// Errors are shown, and the form stays open.
void TFormAccesosUsuarios::suitempsuiButtonEliminarClick() {
    try {
        accesos_.EliminarAcceso();
    } catch (const std::exception& e) {
        datos_.MostrarError(e);
    }
}

// Each item keeps the candidate's user id in Qt::UserRole, which suitempkvBotonConfirmarClick
// reads back.
TFormAccesoUsuarios::TFormAccesoUsuarios(TAccesosUsuarios& accesos, QWidget* parent)
    : QDialog(parent), accesos_(accesos) {
    setObjectName("FormAccesoUsuarios");
    setWindowTitle(" Otorgar Acceso a Usuarios");
    resize(360, 420);
    auto* l = new QVBoxLayout(this);
    auto* titulo = new QLabel("Usuario", this);
    titulo->setStyleSheet("font-weight: 600;");
    l->addWidget(titulo);
    lista_ = new QListWidget(this);
    lista_->setObjectName("ListaUsuarios");
    lista_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (const CandidatoAcceso& c : accesos_.Candidatos()) {
        auto* item = new QListWidgetItem(QString::fromStdString(c.Usuario), lista_);
        item->setData(Qt::UserRole, c.IdUsuario);
    }
    l->addWidget(lista_, 1);
    auto* fila = new QHBoxLayout;
    auto* todos = new QPushButton("Todos", this);
    todos->setObjectName("BotonTodos");
    auto* ninguno = new QPushButton("Ninguno", this);
    ninguno->setObjectName("BotonNinguno");
    fila->addWidget(todos);
    fila->addWidget(ninguno);
    fila->addStretch();
    l->addLayout(fila);
    auto* fin = new QHBoxLayout;
    auto* aceptar = new QPushButton("&Aceptar", this);
    aceptar->setObjectName("BotonAceptar");
    auto* cancelar = new QPushButton("&Cancelar", this);
    cancelar->setObjectName("BotonCancelar");
    fin->addStretch();
    fin->addWidget(aceptar);
    fin->addWidget(cancelar);
    l->addLayout(fin);
    connect(todos, &QPushButton::clicked, this, &TFormAccesoUsuarios::kvBotonAccesosClick);
    connect(ninguno, &QPushButton::clicked, this, &TFormAccesoUsuarios::kvBoton1Click);
    connect(aceptar, &QPushButton::clicked, this,
            &TFormAccesoUsuarios::suitempkvBotonConfirmarClick);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
}

// Selects every candidate, so Aceptar then grants all of them.
void TFormAccesoUsuarios::kvBotonAccesosClick() {
    lista_->selectAll();
}

// Clears the selection, so Aceptar grants nobody.
void TFormAccesoUsuarios::kvBoton1Click() {
    lista_->clearSelection();
}

// Collects the selected items in list order as id and name pairs; an empty selection still calls
// OtorgarAcceso. The window is disabled during the call so it cannot be used twice. On success the
// dialog closes.
void TFormAccesoUsuarios::suitempkvBotonConfirmarClick() {
    std::vector<CandidatoAcceso> elegidos;
    for (int i = 0; i < lista_->count(); ++i) {
        auto* item = lista_->item(i);
        if (item->isSelected())
            elegidos.push_back({item->data(Qt::UserRole).toInt(), item->text().toStdString()});
    }
    try {
        setEnabled(false);
        accesos_.OtorgarAcceso(elegidos);
    } catch (const std::exception& e) {
        // The users granted before the failure keep their access; the
        // window stays, showing who still lacks it.
        setEnabled(true);
        accesos_.Datos().MostrarError(e);
        recargar();
        return;
    }
    setEnabled(true);
    lista_->clearSelection();
    accept();
}

// The list is cleared before reloading, so a failed reopen leaves it empty. The candidates are
// read only after ReabrirAccesoUsuarios.
void TFormAccesoUsuarios::recargar() {
    lista_->clear();
    try {
        accesos_.ReabrirAccesoUsuarios();
        for (const CandidatoAcceso& c : accesos_.Candidatos()) {
            auto* item = new QListWidgetItem(QString::fromStdString(c.Usuario), lista_);
            item->setData(Qt::UserRole, c.IdUsuario);
        }
    } catch (const std::exception& e) {
        accesos_.Datos().MostrarError(e);
    }
}

}  // namespace ledra
