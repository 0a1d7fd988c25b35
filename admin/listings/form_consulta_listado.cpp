#include "admin/listings/form_consulta_listado.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "components/lookup/kv_db_edit_lookup.h"

namespace ledra {

namespace {

// Splits on '\n' and keeps empty pieces, so text without a newline gives one element, "" gives
// {""}, and "a\nb\n" gives {"a", "b", ""} because the text after the last newline is always
// pushed.
std::vector<std::string> lineas(const std::string& sql) {
    std::vector<std::string> r;
    std::size_t desde = 0;
    for (auto p = sql.find('\n'); p != std::string::npos; p = sql.find('\n', desde)) {
        r.push_back(sql.substr(desde, p - desde));
        desde = p + 1;
    }
    r.push_back(sql.substr(desde));
    return r;
}

// An empty string comes back when the lookup's result dataset is closed, has no rows or lacks the
// field, so confirming without a chosen row clears the value it feeds.
std::string campo(TkvDBEditLookup* e, const char* nombre) {
    auto& ds = e->DataSetResultado();
    if (!ds.active() || ds.isEmpty())
        return {};
    data::Field* f = ds.findField(nombre);
    return f ? f->asString() : std::string();
}

}  // namespace

// orden_ is bound to the caller's string, so the normalisation in ConstruirConsultas is written
// back into the main window's sort column; that string must outlive the window.
TFormConsultaListado::TFormConsultaListado(db::Database& bd, db::Transaction& tr, Interaccion* ui,
                                           std::string& OrdenarPorColumna, QWidget* parent)
    : QDialog(parent), orden_(OrdenarPorColumna) {
    setObjectName("FormConsultaListado");
    setWindowTitle("  Realizar consulta");
    auto* l = new QVBoxLayout(this);
    auto* cabecera = new QLabel("REALIZAR CONSULTA PARA LISTADO", this);
    cabecera->setAlignment(Qt::AlignCenter);
    QFont f = cabecera->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    cabecera->setFont(f);
    cabecera->setStyleSheet("background: #d7d7d7; padding: 6px;");
    l->addWidget(cabecera);

    auto* tipo = new QGroupBox(" Tipo Listado ", this);
    tipo->setObjectName("TipoListado");
    auto* t = new QHBoxLayout(tipo);
    // A button's index is the TipoListado that Opciones reports, and kind 1 is the only one that
    // uses the year.
    const char* textos[3] = {"Sólo Lista Empresas", "Ejercicio", "Todo"};
    for (int i = 0; i < 3; ++i) {
        tipos_[i] = new QRadioButton(textos[i], tipo);
        t->addWidget(tipos_[i]);
        // The year box is laid out right after "Ejercicio", the kind it belongs to.
        if (i == 1) {
            anyo_ = new QSpinBox(tipo);
            anyo_->setObjectName("RxSpinEditAnyo");
            anyo_->setRange(1900, 2999);
            anyo_->setValue(2009);
            t->addWidget(anyo_);
        }
        // Only the button that becomes checked rebuilds; the one being unchecked also emits
        // toggled(false), which is ignored, so switching kind builds once.
        connect(tipos_[i], &QRadioButton::toggled, this, [this](bool activo) {
            if (activo)
                ConstruirConsultas();
        });
    }
    t->addStretch();
    l->addWidget(tipo);

    // Each lookup shows the code and name of EMPRESAS from the window's database and transaction.
    // Only the code lookups get their query here; the name lookups get theirs from
    // ConstruirConsultas.
    auto nuevoLookup = [&](QWidget* padre, const char* nombre) {
        auto* e = new TkvDBEditLookup(padre);
        e->setObjectName(nombre);
        e->setDataBase(&bd, &tr);
        e->setInteraccion(ui);
        e->FormatoCampos = {"CODIGO@6@Código", "NOMBRE@40@Nombre"};
        e->OrigenFormatoCampos = {"EMPRESAS.CODIGO", "EMPRESAS.NOMBRE"};
        e->Ventana_Scan_Grande = false;
        return e;
    };
    auto grupo = [&](const char* titulo, TkvDBEditLookup*& desde, TkvDBEditLookup*& hasta,
                     QCheckBox*& todos, const char* nDesde, const char* nHasta) {
        auto* g = new QGroupBox(titulo, this);
        auto* gl = new QGridLayout(g);
        desde = nuevoLookup(g, nDesde);
        hasta = nuevoLookup(g, nHasta);
        todos = new QCheckBox(" Todos", g);
        todos->setChecked(true);
        gl->addWidget(new QLabel("Desde", g), 0, 0);
        gl->addWidget(desde, 0, 1);
        gl->addWidget(todos, 0, 2);
        gl->addWidget(new QLabel("Hasta", g), 1, 0);
        gl->addWidget(hasta, 1, 1);
        gl->setColumnStretch(1, 1);
        connect(todos, &QCheckBox::toggled, this, [this] { habilitarRangos(); });
        l->addWidget(g);
    };
    grupo(" Nombre Empresa ", empresaDesde_, empresaHasta_, todosNombres_, "EmpresaDesde",
          "EmpresaHasta");
    grupo(" Cód. Empresa ", codDesde_, codHasta_, todosCodigos_, "CodDesde", "CodHasta");
    // The code lookups list every company by code whatever the kind of listing, unlike the name
    // lookups, whose query follows the options.
    for (auto* e : {codDesde_, codHasta_})
        e->setSQL({"SELECT EMPRESAS.CODIGO, EMPRESAS.NOMBRE, EMPRESAS.IDEMPRESAS", "FROM EMPRESAS",
                   "ORDER BY EMPRESAS.CODIGO"});

    // Confirming a "from" code also sets "to" to it, so one choice selects a single company. For
    // example, picking 0005 gives 0005..0005, and then picking 0010 in "to" widens the range to
    // 0005..0010.
    codDesde_->OnConfirmarCambios = [this] {
        CodigoDesde = CodigoHasta = campo(codDesde_, "CODIGO");
        codDesde_->setText(QString::fromStdString(CodigoDesde));
        codHasta_->setText(QString::fromStdString(CodigoHasta));
    };
    codHasta_->OnConfirmarCambios = [this] {
        CodigoHasta = campo(codHasta_, "CODIGO");
        codHasta_->setText(QString::fromStdString(CodigoHasta));
    };
    empresaDesde_->OnConfirmarCambios = [this] {
        NombreDesde = NombreHasta = campo(empresaDesde_, "NOMBRE");
        empresaDesde_->setText(QString::fromStdString(NombreDesde));
        empresaHasta_->setText(QString::fromStdString(NombreHasta));
    };
    // Only the upper end changes here, leaving the lower end as chosen.
    empresaHasta_->OnConfirmarCambios = [this] {
        NombreHasta = campo(empresaHasta_, "NOMBRE");
        empresaHasta_->setText(QString::fromStdString(NombreHasta));
    };

    auto* botones = new QHBoxLayout;
    botones->addStretch();
    auto* aceptar = new QPushButton("&Aceptar", this);
    aceptar->setObjectName("BotonAceptar");
    auto* cancelar = new QPushButton("&Cancelar", this);
    cancelar->setObjectName("BotonCancelar");
    botones->addWidget(aceptar);
    botones->addWidget(cancelar);
    l->addLayout(botones);
    connect(aceptar, &QPushButton::clicked, this, [this] {
        ConstruirConsultas();
        accept();
    });
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);

    // Checking kind 0 already fires toggled and builds the queries before the ranges are disabled;
    // the call below builds them again once everything is set.
    tipos_[0]->setChecked(true);
    habilitarRangos();
    ConstruirConsultas();
}

TFormConsultaListado::~TFormConsultaListado() = default;

// TipoListado takes the last checked index, and the three buttons share one parent, so only one is
// checked at a time. The year is read whatever the kind.
OpcionesListado TFormConsultaListado::Opciones() const {
    OpcionesListado o;
    for (int i = 0; i < 3; ++i)
        if (tipos_[i]->isChecked())
            o.TipoListado = i;
    o.Anyo = anyo_->value();
    o.TodosCodigos = todosCodigos_->isChecked();
    o.CodigoDesde = CodigoDesde;
    o.CodigoHasta = CodigoHasta;
    o.TodosNombres = todosNombres_->isChecked();
    o.NombreDesde = NombreDesde;
    o.NombreHasta = NombreHasta;
    return o;
}

// The sort is normalised first so that both queries built from it use the same column.
void TFormConsultaListado::ConstruirConsultas() {
    orden_ = NormalizarOrden(orden_);
    OpcionesListado o = Opciones();
    ConsultaParametrizada nombres = SelectNombresEmpresa(o, orden_);
    for (auto* e : {empresaDesde_, empresaHasta_}) {
        e->setSQL(lineas(nombres.Sql));
        // Each parameter is set by name on both lookups; names a lookup does not have are skipped.
        for (const auto& [nombre, valor] : nombres.Parametros)
            if (db::Value* p = e->ParamByName(nombre))
                *p = valor;
    }
    Select = SelectListado(o, orden_);
    // The year can be edited only while kind 1 ("Ejercicio") is checked.
    anyo_->setEnabled(o.TipoListado == 1);
}

void TFormConsultaListado::habilitarRangos() {
    for (auto [todos, a, b] : {std::tuple{todosNombres_, empresaDesde_, empresaHasta_},
                               std::tuple{todosCodigos_, codDesde_, codHasta_}}) {
        bool libre = !todos->isChecked();
        a->setEnabled(libre);
        b->setEnabled(libre);
    }
}

}  // namespace ledra
