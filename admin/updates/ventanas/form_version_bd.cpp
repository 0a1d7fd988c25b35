/*
 * Shows and edits by hand the BDL7 rows of one accounting database. The constructor binds a
 * TkvIBDataSet to the data module's accounting connection with all its SQL, opens it and builds a
 * grid fed through a FuenteDatos, plus buttons that act on the dataset. Every button and the show
 * event run through Proteger, so an exception is reported by MostrarError instead of leaving a Qt
 * slot. VersionBDClick opens the connection on the selected year's RUTA before making the window
 * and closes it afterwards.
 */
#include "admin/updates/ventanas/form_version_bd.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "admin/data/datos.h"
#include "components/controls/fuente_datos.h"
#include "components/controls/kv_db_grid.h"
#include "components/interaccion.h"

namespace ledra {

TFormVersionBD::TFormVersionBD(TDatos& datos, const std::string& Ruta, QWidget* parent)
    : QDialog(parent),
      datos_(datos),
      tVersionBD_(datos.BDContabilidad, datos.BDTContabilidad, "tVersionBD") {
    const std::string columnas =
        "OBJID, VER, NOMBRE, FECHAALTA, FECHAMODIFICACION, KILOBYTES, FECHAFICHERO";
    // Ordering by OBJID puts rows in the order the generator gave their ids, which showEvent
    // relies on to reach the newest one with last().
    tVersionBD_.setSelectSql("SELECT " + columnas + " FROM BDL7 ORDER BY OBJID");
    tVersionBD_.setRefreshSql("SELECT " + columnas + " FROM BDL7 WHERE OBJID = :OBJID");
    tVersionBD_.setInsertSql(
        "INSERT INTO BDL7 (OBJID, VER, NOMBRE, FECHAALTA, FECHAMODIFICACION, KILOBYTES, "
        "FECHAFICHERO) VALUES (:OBJID, :VER, :NOMBRE, :FECHAALTA, :FECHAMODIFICACION, "
        ":KILOBYTES, :FECHAFICHERO)");
    tVersionBD_.setModifySql(
        "UPDATE BDL7 SET VER = :VER, NOMBRE = :NOMBRE, FECHAALTA = :FECHAALTA, "
        "FECHAMODIFICACION = :FECHAMODIFICACION, KILOBYTES = :KILOBYTES, FECHAFICHERO = "
        ":FECHAFICHERO WHERE OBJID = :OLD_OBJID");
    tVersionBD_.setDeleteSql("DELETE FROM BDL7 WHERE OBJID = :OLD_OBJID");
    // An appended row gets its OBJID from the GENIDBDL7 generator, the same one GrabarDatosVersion
    // uses, so rows added here and rows added by an update share one sequence.
    tVersionBD_.setGeneratorField("OBJID", "GENIDBDL7");
    // Each post and each delete is committed at once, so a change made here is written when it is
    // confirmed, not when the window closes.
    tVersionBD_.ControlTransacciones = tVersionBD_.CommitOnPost = tVersionBD_.CommitOnDelete = true;
    tVersionBD_.setInteraccion(&datos.interaccion());
    tVersionBD_.open();

    setObjectName("FormVersionBD");
    setWindowTitle(QString::fromStdString("  Actualizaciones realizadas en:  " + Ruta));
    resize(900, 420);
    auto* l = new QVBoxLayout(this);
    informacion_ = new QLabel(this);
    informacion_->setObjectName("PanelInformacion");
    informacion_->setStyleSheet(
        "background: #eef3f8; color: #1f3b5a; font-weight: 600; padding: 8px;");
    l->addWidget(informacion_);

    fuente_ = std::make_unique<FuenteDatos>(tVersionBD_);
    rejilla_ = new TkvDBGrid(this);
    rejilla_->setObjectName("RejillaVersiones");
    rejilla_->setInteraccion(&datos.interaccion());
    rejilla_->setArchivoRejillas(datos.CarpetaPrograma() / "Rejillas.ini");
    // Each column is tab separated: field, width, title and a trailing flag; OBJID is read but has
    // no column in the grid.
    rejilla_->setColumnas(std::vector<std::string>{
        "VER\t8\tVersión\tF", "NOMBRE\t30\tActualización\tF", "FECHAALTA\t18\tFecha 1ª Act.\tF",
        "FECHAMODIFICACION\t18\tFecha Ult. Act.\tF", "KILOBYTES\t12\tTamaño (bytes)\tF",
        "FECHAFICHERO\t18\tModificado\tF"});
    rejilla_->setFuente(fuente_.get());
    l->addWidget(rejilla_, 1);

    auto* botones = new QHBoxLayout;
    auto boton = [&](const char* texto, const char* nombre, std::function<void()> f) {
        auto* b = new QPushButton(texto, this);
        b->setObjectName(nombre);
        // f is copied into the slot because boton's parameter lives only during this call.
        connect(b, &QPushButton::clicked, this, [this, f] { Proteger(f); });
        botones->addWidget(b);
    };
    boton("Insertar", "BotonInsertar", [this] { tVersionBD_.append(); });
    boton("Eliminar", "BotonEliminar", [this] {
        // On an empty table there is nothing to delete, so no question is asked.
        if (!tVersionBD_.isEmpty() &&
            datos_.interaccion().preguntarSiNo("¿Desea eliminar este registro de actualización?"))
            tVersionBD_.remove();
    });
    boton("Confirmar", "BotonConfirmar", [this] {
        if (tVersionBD_.editing())
            tVersionBD_.post();
    });
    boton("Cancelar", "BotonCancelar", [this] { tVersionBD_.cancel(); });
    botones->addStretch();
    auto* cerrar = new QPushButton(" &Cerrar", this);
    cerrar->setObjectName("BotonCerrar");
    connect(cerrar, &QPushButton::clicked, this, &QWidget::close);
    botones->addWidget(cerrar);
    l->addLayout(botones);
}

TFormVersionBD::~TFormVersionBD() {
    // The grid lets go of its source before the source is freed, and the source is freed before
    // the dataset is closed, so nothing is left pointing at a destroyed object.
    rejilla_->setFuente(nullptr);
    fuente_.reset();
    // A failure while cancelling or closing is only shown as a message, since an exception leaving
    // a destructor would end the program.
    try {
        if (tVersionBD_.editing())
            tVersionBD_.cancel();
        tVersionBD_.close();
    } catch (const std::exception& e) {
        datos_.interaccion().mensaje(e.what());
    }
}

void TFormVersionBD::Proteger(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        datos_.MostrarError(e);
    }
}

void TFormVersionBD::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    Proteger([this] {
        if (tVersionBD_.isEmpty()) {
            informacion_->setText("   No se ha registrado ninguna actualización");
            return;
        }
        // Moves to the row with the highest OBJID, the last one recorded.
        tVersionBD_.last();
        informacion_->setText(QString::fromStdString("   Ultima actualización realizada: " +
                                                     tVersionBD_.fieldByName("NOMBRE").asString()));
    });
}

void VersionBDClick(TDatos& datos, QWidget* parent) {
    try {
        // Without an active, non-empty year table there is no RUTA to open.
        if (!datos.tEjercicios.active() || datos.tEjercicios.isEmpty()) {
            datos.interaccion().Aviso("Aviso", "Seleccione primero el ejercicio.");
            return;
        }
        const std::string ruta = datos.tEjercicios.fieldByName("RUTA").asString();
        if (!datos.AbrirBDContabilidad(ruta))
            return;
        // Errors from building or running the window are shown here; those from reading RUTA or
        // opening the connection are shown by the outer handler. Either way control goes on to
        // CerrarBDContabilidad.
        try {
            TFormVersionBD f(datos, ruta, parent);
            f.exec();
        } catch (const std::exception& e) {
            datos.MostrarError(e);
        }
    } catch (const std::exception& e) {
        datos.MostrarError(e);
    }
    // Reached after the window closes or after a shown error; the two early returns skip it,
    // including the one taken when AbrirBDContabilidad returns false.
    datos.CerrarBDContabilidad();
}

}  // namespace ledra
