/*
 * The widget-independent part of the lookup edit: it owns the query named "Q_" plus its name, the
 * SQL lines with their named parameter values, and DataSetResultado, a one-row copy of the row
 * found. buscar runs a search with no window and copies a hit through CargarResultado, which sets
 * encontrada_; ConfirmarCambios writes the text into the linked field and raises
 * OnConfirmarCambios when a row was found. The derived widget supplies Texto and MostrarTexto and
 * calls Entrar, Salir, TextoEditado and Autocompletar from its events. encontrada_ records that
 * the current text is already resolved, so leaving the field does not search again.
 */
#include "components/lookup/logica_edit_lookup.h"

#include <QString>
#include <iostream>

#include "components/controls/modelo_dataset.h"
#include "components/interaccion.h"
#include "components/lookup/texto_busqueda.h"
#include "platform/db/error.h"
#include "platform/db/named_params.h"

namespace ledra {

namespace {

// Closes a search that ended in an error; the text of a failure to close,
// to show with that error, or empty.
template <class Q>
std::string CerrarTrasError(Q& q) {
    // Closing may throw too; its message is then returned to be added to the first error.
    try {
        q.close();
        return {};
    } catch (const std::exception& e) {
        return std::string("\r\nAdemás, la búsqueda no se pudo cerrar: ") + e.what();
    }
}

// Every line, the last included, ends in a newline.
std::string unir(const std::vector<std::string>& lineas) {
    std::string r;
    for (const auto& l : lineas)
        r += l + "\n";
    return r;
}

// Text longer than kLargoMaximoResultado characters, counted in QString units, is cut to that
// length; non-text values pass unchanged.
db::Value recortarTexto(const db::Value& v) {
    if (const std::string* t = v.text()) {
        const QString q = QString::fromStdString(*t);
        if (q.size() > static_cast<qsizetype>(kLargoMaximoResultado))
            return db::Value(q.left(kLargoMaximoResultado).toStdString());
    }
    return v;
}

}  // namespace

LogicaEditLookup::LogicaEditLookup(std::string nombre) : nombre_(std::move(nombre)) {
    resultado_.setName("DataSetResultado");
}

LogicaEditLookup::~LogicaEditLookup() = default;

void LogicaEditLookup::setNombre(std::string nombre) {
    nombre_ = std::move(nombre);
    if (query_)
        query_->setName("Q_" + nombre_);
}

void LogicaEditLookup::setDataBase(db::Database* DataBase, db::Transaction* Transaccion) {
    // Any existing query is discarded on every call; a new one is made only when both a database
    // and a transaction are given, and a transaction without a database is dropped.
    query_.reset();
    db_ = DataBase;
    tr_ = DataBase ? Transaccion : nullptr;
    if (db_ && tr_) {
        query_ = std::make_unique<TkvIBQuery>(*db_, *tr_, "Q_" + nombre_);
        query_->setInteraccion(interaccion_);
    }
}

bool LogicaEditLookup::Conectado() const {
    return db_ && tr_ && db_->isOpen();
}

void LogicaEditLookup::setSQL(std::vector<std::string> lineas) {
    // Names come from the joined SQL; empty and repeated names are skipped, and a name already
    // present keeps its old value while new ones start NULL: with A = 5 before, a query using A
    // and B gives A = 5, B = NULL. On a parse error the old SQL and parameters remain.
    try {
        ParametrosConsulta nuevos;
        for (const auto& n : db::parseNamedParams(unir(lineas)).names) {
            if (n.empty())
                continue;
            bool repetido = false;
            for (const auto& p : nuevos)
                repetido = repetido || p.first == n;
            if (repetido)
                continue;
            db::Value v;
            for (const auto& p : parametros_)
                if (p.first == n)
                    v = p.second;
            nuevos.emplace_back(n, v);
        }
        sql_ = std::move(lineas);
        parametros_ = std::move(nuevos);
    } catch (const std::exception& e) {
        avisar(std::string("Error en SetSQL\r\n") + e.what());
    }
}

db::Value* LogicaEditLookup::ParamByName(const std::string& Valor) {
    // The requested name is uppercased and then compared exactly; the returned pointer stays valid
    // until the next setSQL.
    const std::string buscado = mayusculas(Valor);
    for (auto& p : parametros_)
        if (p.first == buscado)
            return &p.second;
    avisar("Error en ParamByName\r\nEl parámetro \"" + Valor + "\" no existe en la consulta de " +
           nombre_);
    return nullptr;
}

void LogicaEditLookup::setEnlace(data::DataSet* DataSource, std::string DataField) {
    enlace_ = DataSource;
    campo_ = std::move(DataField);
}

void LogicaEditLookup::setInteraccion(Interaccion* i) {
    interaccion_ = i;
    resultado_.setInteraccion(i);
    if (query_)
        query_->setInteraccion(i);
}

void LogicaEditLookup::avisar(const std::string& texto) const {
    if (interaccion_)
        interaccion_->mensaje(texto);
    else
        std::cerr << texto << '\n';
}

data::Field* LogicaEditLookup::campoEnlazado() const {
    // Null when there is no link, no field name or the dataset is closed.
    if (!enlace_ || campo_.empty() || !enlace_->active())
        return nullptr;
    return enlace_->findField(campo_);
}

// With primero or ultimo the first or last row of the statement's result is taken; otherwise the
// first column is located against the text, as a prefix when parcial.
bool LogicaEditLookup::buscar(const std::string& texto, bool parcial, bool primero, bool ultimo) {
    if (!BusquedaPosible() || !query_)
        return false;
    auto& q = *query_;
    bool hallado = false;
    // Text that Windows-1252 cannot hold gives false without a query.
    if (FueraDeWindows1252(texto))
        return false;  // no code holds it
    try {
        q.close();
        const SqlLookup s = SqlLookup::analizar(sql_);
        const ConsultaLookup c = sentenciaLookup(s, texto, !(primero || ultimo), filtroEmpresas());
        q.setSelectSql(c.sql);
        // Preparing first lets hasParam report which names the generated statement uses; the
        // user's values are set only for those, then the statement's own values, which win on the
        // same name.
        q.prepare();  // a faulty query is reported here, once
        for (const auto& [nombre, valor] : parametros_)
            if (q.hasParam(nombre))
                q.setParam(nombre, valor);
        for (const auto& [nombre, valor] : c.parametros)
            q.setParam(nombre, valor);
        q.open();
        if (primero || ultimo) {
            if (ultimo)
                q.last();
            hallado = !q.isEmpty();
        } else if (!q.isEmpty()) {
            // The first column is taken as the code; the match ignores case.
            hallado = q.locate(q.field(0).name(), {db::Value(texto)},
                               data::LocateOptions{.caseInsensitive = true, .partialKey = parcial});
        }
        // The row is copied before the query is closed.
        if (hallado)
            CargarResultado(q, false);
        q.close();
    } catch (const db::Error& e) {
        const std::string cierre = CerrarTrasError(q);
        // Text too long for the code column, with a clean close, counts as not found and shows no
        // message.
        if (TextoSinCabida(e) && cierre.empty())
            return false;  // longer than the code column: no code holds it
        avisar("Error al Cargar el DataSet Resultado \"Sin Ventana\":\r\n" + nombre_ + "\r\n" +
               e.what() + cierre);
        return false;
    } catch (const std::exception& e) {
        const std::string cierre = CerrarTrasError(q);
        avisar("Error al Cargar el DataSet Resultado \"Sin Ventana\":\r\n" + nombre_ + "\r\n" +
               e.what() + cierre);
        return false;
    }
    return hallado;
}

bool LogicaEditLookup::CargarDataSetResultadoSinVentana(const std::string& TextoBusqueda,
                                                        bool Ejecutar_ConfirmarCambios,
                                                        bool Primero, bool Ultimo) {
    const bool hallado = buscar(TextoBusqueda, false, Primero, Ultimo);
    if (hallado && Ejecutar_ConfirmarCambios) {
        if (OnConfirmarCambios)
            OnConfirmarCambios();
        // Reset after the handler runs, so a later leave searches again.
        encontrada_ = false;
    }
    return hallado;
}

void LogicaEditLookup::Entrar() {
    encontrada_ = false;
}

void LogicaEditLookup::Salir() {
    // Leaving with empty text writes nothing and raises nothing.
    if (!encontrada_ && !Texto().empty())
        ConfirmarCambios();
}

void LogicaEditLookup::ConfirmarCambios() {
    try {
        // The text is searched again only when it is not already resolved.
        if (!encontrada_)
            buscar(Texto(), false, false, false);
        if (enlace_ && !campo_.empty()) {
            data::Field* f = campoEnlazado();
            const bool escribible = f && !f->def().readOnly;
            if (escribible && enlace_->editing()) {
                const QString t = QString::fromStdString(Texto());
                // Text fields get NULL for empty text and the text otherwise; other kinds are
                // converted from the text. The typed text is written even when nothing was found.
                f->setValue(f->def().isText() ? (t.isEmpty() ? db::Value() : db::Value(Texto()))
                                              : valorDeTexto(t, f->kind()));
            }
            // The handler runs only for a found row, and with a link only when the field is
            // writable.
            if (encontrada_ && escribible && OnConfirmarCambios)
                OnConfirmarCambios();
        } else if (encontrada_ && OnConfirmarCambios) {
            OnConfirmarCambios();
        }
        // Both are closed afterwards, so DataSetResultado holds its row only during
        // OnConfirmarCambios.
        resultado_.close();
        if (query_)
            query_->close();
    } catch (const std::exception& e) {
        avisar(std::string("Error en ConfirmarCambios\r\n") + e.what());
    }
}

void LogicaEditLookup::CargarResultado(data::DataSet& origen, bool desdeScan) {
    if (!origen.active() || origen.isEmpty())
        return;
    resultado_.close();
    resultado_.clearFields();
    // The fields are rebuilt from the source each time, text sizes capped at
    // kLargoMaximoResultado; only the source's current row is copied.
    for (const auto& d : origen.fieldDefs())
        resultado_.addField(d.name, d.kind,
                            d.isText() ? std::min(d.size, kLargoMaximoResultado) : d.size);
    resultado_.open();
    resultado_.append();
    for (unsigned i = 0; i < origen.fieldCount(); ++i)
        resultado_.field(i).setValue(recortarTexto(origen.value(i)));
    resultado_.post();
    encontrada_ = true;

    // Puts the linked dataset into edit so that ConfirmarCambios can write the field.
    if (enlace_ && enlace_->active() && !enlace_->editing() && !enlace_->isEmpty())
        enlace_->edit();
    const auto& primero = resultado_.field(0);
    MostrarTexto(textoValor(primero.value(), primero.kind()).toStdString());
    // A row from the search window is confirmed at once; a silent search leaves confirming to its
    // caller.
    if (desdeScan)
        ConfirmarCambios();
}

void LogicaEditLookup::TextoEditado() {
    encontrada_ = false;
    if (data::Field* f = campoEnlazado();
        f && !f->def().readOnly && !enlace_->editing() && !enlace_->isEmpty()) {
        try {
            enlace_->edit();
        } catch (const std::exception& e) {
            avisar(e.what());
        }
    }
}

std::optional<std::string> LogicaEditLookup::Autocompletar(const std::string& prefijo) {
    if (prefijo.empty() || !buscar(prefijo, true, false, false))
        return std::nullopt;
    // The completion is only a proposal: found is reset, so leaving the field still searches the
    // full text.
    std::string valor = resultado_.field(0).asString();
    encontrada_ = false;
    return valor;
}

}  // namespace ledra
