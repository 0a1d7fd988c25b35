/*
 * Builds the copy window: a header with the destination company, year and database path, a source
 * picker (company, then year, with that year's path shown), one check box and one hidden result
 * label per kind of master data, and the Importar and Cerrar buttons. The companies are read once,
 * in the constructor. Each change of company reloads its years through cargarEjercicios, and each
 * change of year refreshes the shown path from RutaOrigen. BotonImportarDatosClick passes the
 * ticked kinds to TDatosCopiar::ImportarDatos and shows one line for each kind it reports.
 * TraspasoEntreEmpresasClick finds the current company's active year and opens the window over it.
 */
#include "admin/copies/form_copiar_datos.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>
#include <set>

#include "admin/copies/form_rejilla_copiar_datos.h"
#include "admin/data/datos.h"
#include "components/avance_proceso.h"
#include "components/interaccion.h"
#include "platform/db/statement.h"

namespace ledra {

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Pairs a kind with its check box text; the leading spaces are part of the label.
struct CasillaTipo {
    int tabla;
    const char* texto;
};
// The check boxes in the order they are shown.
const CasillaTipo kCasillas[] = {
    {kCuentasMayor, "  Cuentas de Mayor"},
    {kCuentasAuxiliares, "  Cuentas Auxiliares"},
    {kConceptos, "  Conceptos"},
    {kTiposDiario, "  Tipos de Diario"},
    {kTiposCartera, "  Tipos de Cartera"},
    {kIvaSoportado, "  Tipos de Iva Soportado"},
    {kIvaRepercutido, "  Tipos de Iva Repercutido"},
    {kBalancesSituacion, "  Balances Situación"},
    {kBalancesPerdidasGanancias, "  Balances Pérdidas/Ganancias"},
    {kFormasDePago, "  Formas de Pago"},
};

}  // namespace

TFormCopiarDatos::TFormCopiarDatos(TDatos& datos, TDatosCopiar& copiar,
                                   std::string RutaBaseDatosDestino_, std::string Nombre_,
                                   std::string Ejercicio_, QWidget* parent)
    : QDialog(parent),
      datos_(datos),
      copiar_(copiar),
      RutaBaseDatosDestino(std::move(RutaBaseDatosDestino_)),
      Nombre(std::move(Nombre_)),
      Ejercicio(std::move(Ejercicio_)) {
    setObjectName("FormCopiarDatos");
    setWindowTitle("Traspasar Datos Entre Ejercicios");
    // The default shows the grid window as a modal child of this dialog; being public, it can be
    // replaced before Importar is clicked, and the click passes whatever it holds then.
    MostrarRejilla = [this](TDatosCopiar& d) { return TFormRejillaCopiarDatos::Mostrar(d, this); };
    auto* l = new QVBoxLayout(this);

    auto* cabecera = new QGroupBox(this);
    auto* fc = new QFormLayout(cabecera);
    auto* empresaActiva = new QLabel(Q(Nombre + "   (" + Ejercicio + ")"), cabecera);
    empresaActiva->setObjectName("LabelEmpresaActiva");
    QFont negrita = empresaActiva->font();
    negrita.setBold(true);
    empresaActiva->setFont(negrita);
    fc->addRow("Empresa Activa:", empresaActiva);
    auto* destino = new QLabel(Q(RutaBaseDatosDestino), cabecera);
    destino->setObjectName("LabelBaseDatosDestino");
    fc->addRow("Base de Datos:", destino);
    l->addWidget(cabecera);

    auto* origen = new QGroupBox("Importar Desde:", this);
    auto* fo = new QFormLayout(origen);
    empresas_ = new QComboBox(origen);
    empresas_->setObjectName("DBComboBoxEmpresas");
    ejercicios_ = new QComboBox(origen);
    ejercicios_->setObjectName("DBComboBoxEjercicios");
    rutaOrigen_ = new QLabel(origen);
    rutaOrigen_->setObjectName("LabelRutaOrigen");
    fo->addRow("Empresa:", empresas_);
    fo->addRow("Ejercicio:", ejercicios_);
    fo->addRow("Base de Datos:", rutaOrigen_);
    l->addWidget(origen);

    auto* medio = new QHBoxLayout;
    auto* maestros = new QGroupBox(" Datos Maestros ", this);
    auto* gm = new QGridLayout(maestros);
    panelResultados_ = new QGroupBox("Resultados", this);
    panelResultados_->setObjectName("PanelResultados");
    auto* gr = new QVBoxLayout(panelResultados_);
    int fila = 0;
    // Each kind gets its box and its result label in the same pass, keyed by the kind's number, so
    // casillas_ and resultados_ hold the same keys; BotonImportarDatosClick relies on this in
    // resultados_.at. Object names carry the number, e.g. "Casilla12" and "Resultado12" for Formas
    // de Pago.
    for (const CasillaTipo& c : kCasillas) {
        auto* cb = new QCheckBox(c.texto, maestros);
        cb->setObjectName("Casilla" + QString::number(c.tabla));
        gm->addWidget(cb, fila++, 0);
        casillas_[c.tabla] = cb;
        auto* r = new QLabel(panelResultados_);
        r->setObjectName("Resultado" + QString::number(c.tabla));
        gr->addWidget(r);
        resultados_[c.tabla] = r;
    }
    auto* todos = new QPushButton("Seleccionar Todos", maestros);
    todos->setObjectName("BotonSeleccionarTodos");
    auto* ninguno = new QPushButton("Eliminar Selección", maestros);
    ninguno->setObjectName("BotonEliminarSeleccion");
    gm->addWidget(todos, fila, 0);
    gm->addWidget(ninguno, fila + 1, 0);
    connect(todos, &QPushButton::clicked, this, [this] { SeleccionarTodos(true); });
    connect(ninguno, &QPushButton::clicked, this, [this] { SeleccionarTodos(false); });
    medio->addWidget(maestros);
    gr->addStretch();
    medio->addWidget(panelResultados_, 1);
    panelResultados_->hide();
    auto* explicacion = new QPlainTextEdit(this);
    explicacion->setObjectName("MemoExplicacion");
    explicacion->setReadOnly(true);
    explicacion->setPlainText(
        "Este proceso copia los datos maestros seleccionados de un ejercicio a otro (de la "
        "misma o de otra empresa) en el ejercicio activo.\n\n"
        "Si el ejercicio de destino ya contiene datos de interés, se recomienda hacer antes "
        "una copia de seguridad de su base de datos.\n\n"
        "Los datos que enlazan con cuentas necesitan que esas cuentas existan antes en el "
        "destino: cópielas primero o en el mismo proceso.\n"
        "Ejemplo: La Tabla Iva enlaza con Ctas Auxiliares.");
    medio->addWidget(explicacion, 1);
    l->addLayout(medio, 1);

    auto* botones = new QHBoxLayout;
    botones->addStretch();
    importar_ = new QPushButton("  Importar Datos", this);
    importar_->setObjectName("BotonImportarDatos");
    auto* cerrar = new QPushButton("Cerrar", this);
    cerrar->setObjectName("BotonCerrar");
    botones->addWidget(importar_);
    botones->addWidget(cerrar);
    l->addLayout(botones);
    connect(importar_, &QPushButton::clicked, this, &TFormCopiarDatos::BotonImportarDatosClick);
    connect(cerrar, &QPushButton::clicked, this, &QDialog::reject);

    // The source starts as the destination's company, its previous year.
    try {
        // A failed read is shown and leaves the list empty, so the window still opens, with no
        // source to choose.
        empresasOrigen_ = TDatosCopiar::qEmpresas(datos_.BDAdministrador, datos_.BDTAdministrador);
    } catch (const std::exception& e) {
        datos_.MostrarError(e);
    }
    // Preselects a company whose name equals the destination's Nombre; when none matches, index 0
    // (the first company) stays, and an empty list selects nothing (-1).
    int elegida = 0;
    for (std::size_t i = 0; i < empresasOrigen_.size(); ++i) {
        empresas_->addItem(Q(empresasOrigen_[i].Nombre));
        if (empresasOrigen_[i].Nombre == Nombre && elegida == 0)
            elegida = static_cast<int>(i);
    }
    empresas_->setCurrentIndex(empresasOrigen_.empty() ? -1 : elegida);
    // The index-change signals are connected only further down, so the starting company's years
    // must be loaded by hand here.
    cargarEjercicios();
    try {
        // Example: Ejercicio "2024" looks for an entry reading exactly "2023"; when the company
        // has none, the first year loaded stays selected.
        const int anterior = std::stoi(Ejercicio) - 1;
        const int k = ejercicios_->findText(QString::number(anterior));
        if (k >= 0)
            ejercicios_->setCurrentIndex(k);
    } catch (const std::exception&) {
        // A year that is not a number has no previous year: the first stays.
    }
    connect(empresas_, &QComboBox::currentIndexChanged, this, [this] { cargarEjercicios(); });
    connect(ejercicios_, &QComboBox::currentIndexChanged, this,
            [this] { rutaOrigen_->setText(Q(RutaOrigen())); });
    // The year chosen just above changed the index before the signal was connected, so the path is
    // refreshed once more here.
    rutaOrigen_->setText(Q(RutaOrigen()));
    resize(820, 560);
}

TFormCopiarDatos::~TFormCopiarDatos() {
    // The source year that an import opens stays open in copiar_ until the window is destroyed.
    copiar_.CerrarBDEjercicioACopiar();
}

// Signals are blocked while the years are cleared and refilled, so the intermediate index changes
// do not each rewrite the path. The first year (or -1 when there are none) is then selected, and
// the path is set explicitly, because that selection may emit no signal.
void TFormCopiarDatos::cargarEjercicios() {
    const int i = empresas_->currentIndex();
    ejerciciosOrigen_.clear();
    ejercicios_->blockSignals(true);
    ejercicios_->clear();
    // IdEmpresas changes only when a company is selected; with none, it keeps its earlier value.
    if (i >= 0 && i < static_cast<int>(empresasOrigen_.size())) {
        IdEmpresas = empresasOrigen_[static_cast<std::size_t>(i)].IdEmpresas;
        try {
            ejerciciosOrigen_ = TDatosCopiar::qEjercicios(datos_.BDAdministrador,
                                                          datos_.BDTAdministrador, IdEmpresas);
        } catch (const std::exception& e) {
            datos_.MostrarError(e);
        }
        for (const auto& e : ejerciciosOrigen_)
            ejercicios_->addItem(Q(e.Ejercicio));
    }
    ejercicios_->blockSignals(false);
    ejercicios_->setCurrentIndex(ejerciciosOrigen_.empty() ? -1 : 0);
    rutaOrigen_->setText(Q(RutaOrigen()));
}

// Empty when no year is selected, for instance when the company has no years or the read failed;
// ImportarDatos receives that empty path as the source.
std::string TFormCopiarDatos::RutaOrigen() const {
    const int i = ejercicios_->currentIndex();
    if (i < 0 || i >= static_cast<int>(ejerciciosOrigen_.size()))
        return {};
    return ejerciciosOrigen_[static_cast<std::size_t>(i)].Ruta;
}

void TFormCopiarDatos::SeleccionarTodos(bool marcar) {
    for (auto& [tabla, cb] : casillas_)
        cb->setChecked(marcar);
}

// The set only says which kinds are ticked; ImportarDatos visits them in its own fixed order.
void TFormCopiarDatos::BotonImportarDatosClick() {
    try {
        std::set<int> marcados;
        for (auto& [tabla, cb] : casillas_)
            if (cb->isChecked())
                marcados.insert(tabla);
        AvanceInteraccion avance(datos_.interaccion());
        auto r =
            copiar_.ImportarDatos(datos_.Contabilidad, RutaBaseDatosDestino, RutaOrigen(),
                                  datos_.CredencialesSesion(), marcados, MostrarRejilla, avance);
        // No result means the transfer could not start: the window stays as it was, with Importar
        // still enabled.
        if (!r)
            return;
        // Every line is hidden first, so only the kinds reported by this run are shown.
        for (auto& [tabla, et] : resultados_)
            et->hide();
        for (const auto& linea : *r) {
            QLabel* et = resultados_.at(linea.Tabla);
            et->show();
            // Example: "<Titulo>: 15   Ok", or "... Error" shown in red when a record of that kind
            // failed.
            et->setText(Q(TDatosCopiar::Titulo(linea.Tabla) + ": " +
                          std::to_string(linea.Registros) + "   " + (linea.Ok ? "Ok" : "Error")));
            et->setStyleSheet(linea.Ok ? QString() : QStringLiteral("color: red;"));
        }
        // An empty list, such as when the first grid was cancelled, leaves the panel hidden.
        if (!r->empty())
            panelResultados_->show();
        // Importar is disabled after any run that started, so each window copies once.
        importar_->setEnabled(false);
    } catch (const std::exception& e) {
        datos_.MostrarError(e);
    }
}

// The active year is looked up in EJERCICIOS by the company row's EJERCICIOACTIVO id and its
// IDEMPRESAS; the window's company name comes from that row's NOMBRE. Without an open, non-empty
// company row whose active year is not null, or when no row matches, the user is told and no
// window opens.
void TraspasoEntreEmpresasClick(TDatos& datos, QWidget* parent) {
    try {
        // The destination is the current company's active year.
        auto& e = datos.tEmpresas;
        std::optional<EjercicioOrigen> activo;
        std::string nombre;
        if (e.active() && !e.isEmpty() && !e.fieldByName("EJERCICIOACTIVO").isNull()) {
            db::Statement q(datos.BDAdministrador, datos.BDTAdministrador,
                            "SELECT EJERCICIO, RUTA, NOMBRE FROM EJERCICIOS WHERE IDEJERCICIOS = "
                            ":J AND ID_EMPRESAS = :E");
            q.setParam("J", e.fieldByName("EJERCICIOACTIVO").asInteger());
            q.setParam("E", e.fieldByName("IDEMPRESAS").asInteger());
            q.openCursor();
            if (q.fetch()) {
                activo = EjercicioOrigen{q.value(0u).asString(), q.value(1u).asString()};
                nombre = q.value(2u).asString();
            }
            q.closeCursor();
        }
        if (!activo) {
            datos.interaccion().mensaje("La empresa no tiene ningún ejercicio activo.");
            return;
        }
        // copiar is declared before f, so it outlives the form, and the form's destructor can
        // still close its source year after exec returns.
        TDatosCopiar copiar(datos.interaccion());
        TFormCopiarDatos f(datos, copiar, activo->Ruta, nombre, activo->Ejercicio, parent);
        f.exec();
    } catch (const std::exception& ex) {
        datos.MostrarError(ex);
    }
}

}  // namespace ledra
