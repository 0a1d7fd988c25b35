/*
 * Runs the conversion to the NIC chart through two dialogs. Actualizar_A_Las_NIC gathers the
 * company, year, database paths, credentials and a backup offer from TDatos, then shows
 * TFormActualizarMayorsegunNIC as a modal window. That window opens the destination and template
 * connections when it is built and fills two grids: the conversion rows and the template's ledger
 * accounts. On Iniciar Proceso it offers the backup, asks through TFormTraspasoBalancesNIC whether
 * to copy the report layouts, and runs ConversionPlanNIC with that window's progress bar. Flags on
 * the form keep a finished conversion from running again in the same window, and a failed
 * connection blocks the run altogether.
 */
#include "admin/listings/form_actualizar_mayor_nic.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "admin/data/datos.h"
#include "admin/listings/conversion_nic.h"
#include "admin/maintenance/ventanas/form_copia_seguridad.h"
#include "components/avance_proceso.h"
#include "components/interaccion.h"
#include "platform/db/statement.h"

namespace ledra {

namespace {

const char* const kTituloMayor = "Actualización Cuentas del Mayor al Nuevo P.G.C. según las N.I.C.";
const char* const kTituloAuxiliares =
    "Actualización Cuentas Auxiliares al Nuevo P.G.C. según las N.I.C.";

// The progress bar of the balances window as the conversion's progress.
class AvanceBarra final : public AvanceProceso {
  public:
    // A null bar turns every call into a no-op; this is used when the balances choice is passed in
    // and no window is shown.
    explicit AvanceBarra(QProgressBar* barra) : barra_(barra) {}
    void iniciar(const std::string& texto, int total) override {
        if (!barra_)
            return;
        barra_->setFormat(QString::fromStdString(texto) + "  %p%");
        // A total of 0 gives the range 0..0, which QProgressBar shows as a busy indicator instead
        // of a percentage.
        barra_->setRange(0, total > 0 ? total : 0);
        barra_->setValue(0);
        QApplication::processEvents();
    }
    void paso() override {
        if (!barra_)
            return;
        if (barra_->maximum() > 0)
            barra_->setValue(barra_->value() + 1);
        // Events are processed only every 20 steps, so the window keeps repainting without slowing
        // down each row.
        if (++pasos_ % 20 == 0)
            QApplication::processEvents();
    }
    void texto(const std::string&) override {}
    // This progress never reports a cancel, so Ejecutar cannot return none through it.
    bool cancelado() const override { return false; }

  private:
    QProgressBar* barra_;
    int pasos_ = 0;
};

// Columns are read by position, so the statement must yield at least as many columns as the grid
// has. Rows are appended in fetch order, replacing the previous contents.
void llenar(QTableWidget* t, db::Statement& s) {
    t->setRowCount(0);
    s.openCursor();
    int fila = 0;
    while (s.fetch()) {
        t->insertRow(fila);
        for (int c = 0; c < t->columnCount(); ++c)
            t->setItem(fila, c,
                       new QTableWidgetItem(
                           QString::fromStdString(s.value(static_cast<unsigned>(c)).asString())));
        ++fila;
    }
}

QTableWidget* rejilla(QWidget* padre, const char* nombre, QStringList titulos) {
    auto* t = new QTableWidget(0, static_cast<int>(titulos.size()), padre);
    t->setObjectName(nombre);
    t->setHorizontalHeaderLabels(titulos);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->verticalHeader()->setVisible(false);
    t->horizontalHeader()->setStretchLastSection(true);
    // The two code columns get fixed widths, and the description column takes the rest of the
    // width through the stretched last section.
    t->setColumnWidth(0, 110);
    t->setColumnWidth(1, 110);
    return t;
}

}  // namespace

TFormTraspasoBalancesNIC::TFormTraspasoBalancesNIC(QWidget* parent) : QDialog(parent) {
    setObjectName("FormTraspasoBalancesNIC");
    setWindowTitle("  Actualizando ");
    auto* l = new QVBoxLayout(this);
    auto* texto = new QLabel(
        "Este proceso actualiza los Balances de Situación y las cuentas de Pérdidas y "
        "Ganancias configurados para las Cuentas Anuales según el nuevo P.G.C. basado en las "
        "N.I.C. / N.I.I.F.",
        this);
    texto->setWordWrap(true);
    l->addWidget(texto);
    barra_ = new QProgressBar(this);
    barra_->setObjectName("BarraProgreso");
    barra_->setValue(0);
    l->addWidget(barra_);
    auto* b = new QHBoxLayout;
    b->addStretch();
    auto* iniciar = new QPushButton("Iniciar Proceso", this);
    iniciar->setObjectName("BotonIniciarProceso");
    auto* cancelar = new QPushButton(" &Cancelar", this);
    cancelar->setObjectName("BotonCancelar");
    b->addWidget(iniciar);
    b->addWidget(cancelar);
    l->addLayout(b);
    // Iniciar only accepts the dialog; the conversion runs in the caller once exec returns.
    connect(iniciar, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    resize(460, 170);
}

TFormActualizarMayorsegunNIC::TFormActualizarMayorsegunNIC(Parametros p, Interaccion& ui,
                                                           QWidget* parent)
    : QDialog(parent), p_(std::move(p)), ui_(ui) {
    setObjectName("FormActualizarMayorsegunNIC");
    setWindowTitle("   Actualizar Mayor según NIC");
    auto* l = new QVBoxLayout(this);
    titulo_ = new QLabel(kTituloMayor, this);
    titulo_->setObjectName("LabelTitulo");
    titulo_->setAlignment(Qt::AlignCenter);
    titulo_->setStyleSheet("background: #d7d7d7; padding: 6px; font-weight: bold;");
    l->addWidget(titulo_);
    auto* cab = new QGridLayout;
    auto dato = [&](int fila, const char* etiqueta, const std::string& valor) {
        cab->addWidget(new QLabel(etiqueta, this), fila, 0);
        auto* v = new QLabel(QString::fromStdString(valor), this);
        v->setStyleSheet("font-weight: bold;");
        cab->addWidget(v, fila, 1);
    };
    dato(0, "Empresa Activa:", p_.Empresa);
    dato(1, "Ejercicio:", p_.Ejercicio);
    dato(2, "Base de Datos:", p_.RutaEjercicio_Destino);
    cab->setColumnStretch(1, 1);
    l->addLayout(cab);
    paginas_ = new QTabWidget(this);
    auxiliares_ =
        rejilla(paginas_, "RejillaAuxiliares", {"  Cuenta PGC", "  Cta. Conver.", "  Descripción"});
    mayor_ = rejilla(paginas_, "RejillaMayor", {"Cuenta", "Cta. Conver.", "Descripción"});
    paginas_->addTab(auxiliares_, " Cuentas Auxiliares ");
    paginas_->addTab(mayor_, " Cuentas Mayor ");
    l->addWidget(paginas_, 1);
    auto* b = new QHBoxLayout;
    b->addStretch();
    auto* iniciar = new QPushButton("Iniciar Proceso", this);
    iniciar->setObjectName("BotonIniciarProceso");
    auto* cancelar = new QPushButton(" &Cancelar", this);
    cancelar->setObjectName("BotonCancelar");
    b->addWidget(iniciar);
    b->addWidget(cancelar);
    l->addLayout(b);
    connect(iniciar, &QPushButton::clicked, this, [this] { BotonIniciarProcesoClick(); });
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    resize(720, 520);

    // Each failed opening is reported on its own and clears Continuas_SN, which makes the start
    // button do nothing. refrescar still fills the grid of whichever connection did open.
    try {
        destino_.Abrir(p_.RutaEjercicio_Destino, p_.credenciales);
    } catch (const std::exception& e) {
        ui_.AvisoError(
            "Error en: " + p_.RutaEjercicio_Destino + " Asegurese de que el enlace es correcto",
            e.what());
        Continuas_SN = false;
    }
    try {
        plantilla_.Abrir(p_.RutaEjercicio_A_Copiar, p_.credenciales);
    } catch (const std::exception& e) {
        ui_.AvisoError(
            "Error en: " + p_.RutaEjercicio_A_Copiar + ", asegurese de que el enlace es correcto",
            e.what());
        Continuas_SN = false;
    }
    refrescar();
}

// Errors on closing are reported rather than thrown, because an exception must not leave a
// destructor.
TFormActualizarMayorsegunNIC::~TFormActualizarMayorsegunNIC() {
    // Only reading is left uncommitted here: closing rolls it back.
    for (ConexionContabilidad* c : {&destino_, &plantilla_})
        if (c->Abierta()) {
            try {
                c->Cerrar();
            } catch (const std::exception& e) {
                ui_.AvisoError("Error al cerrar la base de datos " + c->Ubicacion(), e.what());
            }
        }
}

void TFormActualizarMayorsegunNIC::refrescar() {
    try {
        if (destino_.Abierta()) {
            // Reads inside the destination's open transaction, so after a run it shows the
            // converted codes.
            db::Statement s(destino_.BD(), destino_.Transaccion(),
                            "SELECT A.CODIGO_CTA, C.CODIGO_CONV, C.NOMBRE_CONV "
                            "FROM CONVERSIONCTASAUX C JOIN CUENTASAUXILIARES A "
                            "ON A.IDCUENTASAUXILIARES_CTA = C.ID_CUENTASAUXILIARES_CONV "
                            "ORDER BY C.IDCONVERSIONCTASAUX_CONV");
            llenar(auxiliares_, s);
        }
        if (plantilla_.Abierta()) {
            db::Statement s(plantilla_.BD(), plantilla_.Transaccion(),
                            "SELECT CODIGO_MAY, CODIGOCONVERSION_MAY, NOMBRE_MAY "
                            "FROM CUENTASMAYOR ORDER BY CODIGO_MAY");
            llenar(mayor_, s);
        }
    } catch (const std::exception& e) {
        ui_.AvisoError("Error al leer las cuentas", e.what());
    }
}

// Passing a value for balances skips the balances window and runs without a progress bar; passing
// none asks the user.
void TFormActualizarMayorsegunNIC::BotonIniciarProcesoClick(std::optional<bool> balances) {
    if (!Continuas_SN)
        return;
    // After a successful run, the button only reports what has already been done.
    if (MayorActualizadoSN) {
        ui_.mensaje("El Mayor ya ha sido Actualizado.");
        ui_.mensaje("Las Cuentas Auxiliares ya han sido Actualizadas.");
        if (BalancesActualizadoSN)
            ui_.mensaje("Los Balances de Situación y P. y G. ya han sido Actualizados.");
        return;
    }
    try {
        if (p_.OfrecerCopia)
            p_.OfrecerCopia();
        TFormTraspasoBalancesNIC ventana(this);
        // Cancelling the balances window does not stop the conversion; it only leaves the report
        // layouts out.
        bool conBalances = balances ? *balances : ventana.exec() == QDialog::Accepted;
        if (!balances)
            ventana.show();
        AvanceBarra avance(balances ? nullptr : ventana.Barra());
        ConversionPlanNIC conversion(destino_, plantilla_, avance, ui_);
        conversion.TraspasarBalances = conBalances;
        ui_.cursorEspera(true);
        auto r = conversion.Ejecutar();
        ui_.cursorEspera(false);
        ventana.hide();
        if (!r)
            return;
        // The flags are set only once Ejecutar has returned a result, that is, after the commit.
        MayorActualizadoSN = AuxActualizadoSN = InmovActualizandoSN = true;
        BalancesActualizadoSN = conBalances;
        ui_.mensaje("Proceso de Actualización del Mayor finalizado.");
        titulo_->setText(kTituloAuxiliares);
        ui_.mensaje("Proceso de Actualización de las Cuentas Auxiliares finalizado.");
        if (conBalances)
            ui_.mensaje("¡ Proceso de Ajuste finalizado !");
        refrescar();
        paginas_->setCurrentIndex(0);
    } catch (const std::exception& e) {
        ui_.cursorEspera(false);
        ui_.AvisoError(
            "La conversión al nuevo P.G.C. no se ha realizado: la base de datos queda "
            "como estaba.",
            e.what());
    }
}

void Actualizar_A_Las_NIC(TDatos& datos, QWidget* parent) {
    try {
        auto& ui = datos.interaccion();
        ui.mensaje("Se va a realizar el proceso de Conversión al nuevo PGC (NIC).");
        TFormActualizarMayorsegunNIC::Parametros p;
        p.Empresa = datos.tEmpresas.fieldByName("CODIGO").asString() + "  " +
                    datos.tEmpresas.fieldByName("NOMBRE").asString();
        p.Ejercicio = datos.tEjercicios.fieldByName("EJERCICIO").asString();
        p.RutaEjercicio_Destino = datos.tEjercicios.fieldByName("RUTA").asString();
        // The template database is always taken from the program's folder.
        p.RutaEjercicio_A_Copiar = (datos.CarpetaPrograma() / "PLANTILLALEDRA7SQL.FDB").string();
        p.credenciales = datos.CredencialesSesion();
        // The lambda holds datos and ui by reference, which is valid because the window that calls
        // it lives only within this function.
        p.OfrecerCopia = [&datos, &ui, parent] {
            if (ui.ConfirmarProceso("Copia de Seguridad",
                                    "Se recomienda realizar una copia de seguridad del ejercicio "
                                    "antes de la conversión.\n¿Desea realizarla ahora?",
                                    1))
                CrearCopiaSeguridad(datos, nullptr, parent);
        };
        TFormActualizarMayorsegunNIC w(std::move(p), ui, parent);
        // The conversion runs inside this modal loop, started from the window's Iniciar button.
        w.exec();
    } catch (const std::exception& e) {
        datos.MostrarError(e);
    }
}

}  // namespace ledra
