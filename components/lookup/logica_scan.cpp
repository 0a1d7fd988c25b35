/*
 * Drives the search window's list. Inicializar parses the edit's query with SqlLookup::analizar,
 * turns FormatoCampos into grid columns, a width and the "other searches" titles, and fills a
 * fresh PeticionScan. The actions that change the search (CambiarTipo, Ordenar, OtraBusqueda, the
 * discontinued and tariff switches, and Escribir when it rebuilds) edit peticion_ and reopen
 * through abrirCon. abrirCon builds the statement with sentenciaScan, binds the parameters, opens
 * query_ and has contar refresh contador_. Abrir relies on what Inicializar stored. Failures go to
 * the Interaccion when one is set, otherwise to standard error.
 */
#include "components/lookup/logica_scan.h"

#include <QString>
#include <algorithm>
#include <cctype>
#include <iostream>

#include "components/interaccion.h"
#include "components/lookup/texto_busqueda.h"
#include "platform/db/error.h"
#include "platform/db/statement.h"

namespace ledra {

namespace {

// A parameter a query may name to receive the tariff code. It is bound only when TarifaVisible
// holds and the statement declares it.
constexpr const char* kParTarifa = "PARCODIGOTARIFA";

// A column named in the settings may only be a (qualified) identifier.
bool esIdentificador(const std::string& s) {
    // An empty name is rejected. Any character other than letters, digits, '_', '.' and '$'
    // rejects the name, because it is spliced into the SQL text.
    if (s.empty())
        return false;
    for (unsigned char c : s)
        if (!(std::isalnum(c) || c == '_' || c == '.' || c == '$'))
            return false;
    return true;
}

// Cuts by QString characters, not bytes, so a UTF-8 title is never split inside a letter; e.g. 7
// on "Descripción" gives "Descrip".
std::string primeros(const std::string& s, int n) {
    return QString::fromStdString(s).left(n).toStdString();
}

}  // namespace

// query_ shares the connection and transaction that contar uses for its count statement.
LogicaScan::LogicaScan(db::Database& db, db::Transaction& tr)
    : db_(db), tr_(tr), query_(db, tr, "QScan") {}

void LogicaScan::setInteraccion(Interaccion* i) {
    interaccion_ = i;
    // The query gets the same interaction, so its own messages reach the same place.
    query_.setInteraccion(i);
}

bool LogicaScan::Inicializar(const PropiedadesLookup& p, const std::vector<std::string>& sql,
                             const ParametrosConsulta& parametros, TipoBusqueda tipo,
                             const std::string& texto) {
    props_ = p;
    // The parsed query gives the code and name columns, the table and the alias that the statement
    // builders and the captions use.
    sql_ = SqlLookup::analizar(sql);
    parametros_ = parametros;
    formatos_ = leerFormatoCampos(p.FormatoCampos);
    // Columns 0 and 1 back the F2 (code) and F4 (name) searches. With fewer than two lines the
    // call fails before columns_ is rebuilt.
    if (formatos_.size() < 2) {
        const std::string t =
            "Error formateando Campos\r\nHacen falta al menos dos columnas en FormatoCampos";
        if (interaccion_)
            interaccion_->mensaje(t);
        else
            std::cerr << t << '\n';
        return false;
    }
    columnas_.clear();
    otras_.clear();
    for (const auto& f : formatos_) {
        columnas_.push_back(f.columna());
        otras_.push_back(f.titulo);
    }
    ancho_ = anchoVentanaScan(formatos_, TarifaVisible());
    // A negative setting counts as zero. The ignored characters become '_', the one-character LIKE
    // wildcard, and the selection starts after them; e.g. 2 and "ABC" give "__ABC" with the
    // selection from 2.
    const int ignorar = std::max(0, p.Caracteres_Ignorar_Busqueda_F2);
    textoInicial_ = std::string(static_cast<std::size_t>(ignorar), '_') + texto;
    inicioSeleccion_ = ignorar;

    // Reset so that a previous scan column or user sort does not carry into the new search.
    peticion_ = PeticionScan{};
    peticion_.tipo = tipo;
    peticion_.incluirRepetidos = p.Opciones.tiene(TOpciones::Incluir_Valores_Repetidos);
    peticion_.esCompras = p.Opciones.tiene(TOpciones::Es_Compras);
    peticion_.esArticulos = p.Opciones.tiene(TOpciones::Es_Tabla_Articulos);
    peticion_.filtro = p.filtroEmpresas();
    caption_ = props_.Caption_Ventana + tituloTabla();
    return true;
}

std::string LogicaScan::tituloTabla() const {
    switch (peticion_.tipo) {
        case TipoBusqueda::Codigo:
            return " Búsqueda por Código de " + sql_.tabla;
        case TipoBusqueda::Nombre:
            return " Búsqueda por Nombre de " + sql_.tabla;
        case TipoBusqueda::Scan:
            break;
    }
    // Scan, like any value the switch does not return for, gets the scan caption.
    return " Scan por Nombre de " + sql_.tabla;
}

std::string LogicaScan::EtiquetaF2() const {
    // The F2 and F4 labels take at most 7 characters of the first and second titles, and are empty
    // when that column is missing.
    return "   F2\n" + (formatos_.empty() ? std::string() : primeros(formatos_[0].titulo, 7));
}

std::string LogicaScan::EtiquetaF4() const {
    return "   F4\n" + (formatos_.size() < 2 ? std::string() : primeros(formatos_[1].titulo, 7));
}

bool LogicaScan::VerDescatalogadosVisible() const {
    return props_.Opciones.tiene(TOpciones::Es_Tabla_Articulos);
}

bool LogicaScan::TarifaVisible() const {
    return props_.Opciones.tiene(TOpciones::Usar_Datos_Auxiliares);
}

std::string LogicaScan::TextoBotonF6() const {
    // Articles come first: purchases get quick add and sales the stock view. Customers get quick
    // add. Any other table gets an empty caption, which hides the button.
    if (props_.Opciones.tiene(TOpciones::Es_Tabla_Articulos))
        return props_.Opciones.tiene(TOpciones::Es_Compras) ? "F6   Alta Rápida"
                                                            : "F6   Ver Stocks";
    if (props_.Opciones.tiene(TOpciones::Es_Tabla_Clientes))
        return "F6   Alta Rápida";
    return {};
}

std::string LogicaScan::cerrarConsulta() {
    // A failure to close is turned into text, so callers can append it to the message they already
    // show.
    try {
        query_.close();
        return {};
    } catch (const std::exception& e) {
        return std::string("\r\nAdemás, la búsqueda no se pudo cerrar: ") + e.what();
    }
}

void LogicaScan::error(const std::string& texto) {
    // A search that cannot close is told with the error that ended it.
    const std::string cierre = cerrarConsulta();
    contador_ = "Nº Reg: ";  // no count of a search that failed
    const std::string t = "Error en el Scan, detalles:\r\n" + texto + cierre;
    // Without an interaction the message goes to standard error.
    if (interaccion_)
        interaccion_->AvisoError("Error", t, "", false);
    else
        std::cerr << t << '\n';
}

void LogicaScan::sinResultado() {
    // When closing also fails, the case becomes an error, so the count stays blank instead of
    // showing 0.
    if (const std::string cierre = cerrarConsulta(); !cierre.empty()) {
        error("Sin resultado." + cierre);
        return;
    }
    contador_ = "Nº Reg: 0";
}

bool LogicaScan::abrirCon(const std::string& texto) {
    // The text is stored in the request first, so Ordenar and the two switches can reopen with it.
    // The statement is kept in sentencia_ even when it is not run.
    peticion_.texto = texto;
    const ConsultaLookup c = sentenciaScan(sql_, peticion_);
    sentencia_ = c.sql;
    // When FueraDeWindows1252 holds for the text, no query runs: the list is shown empty with
    // count 0, and the call reports success.
    if (FueraDeWindows1252(texto)) {
        sinResultado();
        return true;
    }
    try {
        query_.close();
        query_.setSelectSql(c.sql);
        query_.prepare();  // a faulty query is reported here, once
        // The edit's parameters are bound only where the statement names them. The request's own
        // parameters follow; the builder always writes them into the SQL, and they overwrite any
        // edit value with the same name.
        for (const auto& [nombre, valor] : parametros_)
            if (query_.hasParam(nombre))
                query_.setParam(nombre, valor);
        for (const auto& [nombre, valor] : c.parametros)
            query_.setParam(nombre, valor);
        // tarifaCliente_ picks the customer's tariff code over the sales one.
        if (TarifaVisible() && query_.hasParam(kParTarifa))
            query_.setParam(kParTarifa,
                            db::Value(tarifaCliente_ ? props_.Datos_Auxiliares.CodigoTarifaCliente
                                                     : props_.Datos_Auxiliares.CodigoTarifaVentas));
        query_.open();
    } catch (const db::Error& e) {
        // A database error that TextoSinCabida accepts is handled like an unmatched text: empty
        // list, count 0, and success.
        if (TextoSinCabida(e)) {
            sinResultado();
            return true;
        }
        // Other failures close the query and report it; false tells the caller that no list was
        // opened.
        error(std::string("Error en SCAN: ") + e.what());
        return false;
    } catch (const std::exception& e) {
        error(std::string("Error NO base datos: ") + e.what());
        return false;
    }
    // Counting happens only after a successful open.
    contar();
    return true;
}

void LogicaScan::contar() {
    // With counting turned off in the settings, the label shows "¿?" and no count statement runs.
    if (!props_.Contar_Registros_Seleccion) {
        contador_ = "Nº Reg: ¿?";
        return;
    }
    try {
        // The count runs as its own statement over the same filter and bindings, including the
        // tariff value already set on query_, so its number matches the list.
        const ConsultaLookup c = sentenciaContador(sql_, peticion_, query_.fieldCount());
        db::Statement st(db_, tr_, c.sql);
        for (const auto& [nombre, valor] : parametros_)
            if (st.hasParam(nombre))
                st.setParam(nombre, valor);
        for (const auto& [nombre, valor] : c.parametros)
            st.setParam(nombre, valor);
        if (TarifaVisible() && st.hasParam(kParTarifa))
            st.setParam(kParTarifa, query_.param(kParTarifa));
        st.openCursor();
        // When no row is fetched, the count stays 0.
        std::int64_t n = 0;
        if (st.fetch()) {
            n = st.value(0u).asInt();
            st.closeCursor();
        }
        contador_ = "Nº Reg: " + std::to_string(n);
    } catch (const std::exception& e) {
        contador_ = "Nº Reg: ¿?";
        error(std::string("Error en SCAN: ") + e.what());
    }
}

void LogicaScan::posicionar(const std::string& texto) {
    if (!query_.active() || query_.isEmpty())
        return;
    // This only moves the cursor and never refilters. Code searches and single-column lists use
    // column 0, the rest column 1. Scan matches anywhere and the others by prefix; e.g. "MES"
    // becomes "%MES%" in a scan and "MES%" otherwise.
    const unsigned col = peticion_.tipo == TipoBusqueda::Codigo || query_.fieldCount() < 2 ? 0 : 1;
    const std::string patron =
        peticion_.tipo == TipoBusqueda::Scan ? "%" + texto + "%" : texto + "%";
    try {
        localizarLike(query_, col, patron);
    } catch (const std::exception& e) {
        error(std::string("Error NO base datos: ") + e.what());
    }
}

bool LogicaScan::Abrir() {
    // Both paths use textoInicial_, including its leading '_' characters.
    if (props_.Ventana_Scan_Grande || props_.Funcionamiento_Grande)
        return abrirCon(textoInicial_);
    if (!abrirCon(""))
        return false;
    posicionar(textoInicial_);
    return true;
}

bool LogicaScan::CambiarTipo(TipoBusqueda tipo, const std::string& texto) {
    peticion_.tipo = tipo;
    // Clearing these drops an earlier "other search" column and any user sort, so the new kind
    // sorts by the query's ORDER BY or by its code or name column.
    peticion_.columnaScan.clear();
    peticion_.orden.clear();
    caption_ = props_.Caption_Ventana + tituloTabla();
    return abrirCon(texto);
}

void LogicaScan::Escribir(const std::string& texto) {
    // The list is rebuilt only when AutoBusqueda is on and the text has more than 4 characters,
    // counted as QString characters ("Peñas" counts 5). If that reopen fails, positioning is
    // skipped.
    if (AutoBusqueda && QString::fromStdString(texto).size() > 4 && !abrirCon(texto))
        return;
    posicionar(texto);
}

bool LogicaScan::Ordenar(const std::string& campo, bool ascendente) {
    std::string orden;
    // A closed query or an empty name fails at once. Each comma-separated name must be a field of
    // the open query. The sort is written by column position; e.g. "NOMBRE, CODIGO", with NOMBRE
    // at index 1 and CODIGO at 0, descending gives "ORDER BY 2 DESC, 1 DESC".
    bool valido = query_.active() && !campo.empty();
    for (std::size_t ini = 0; valido && ini <= campo.size();) {
        std::size_t fin = campo.find(',', ini);
        if (fin == std::string::npos)
            fin = campo.size();
        // Only the list's own fields, by position: nothing typed reaches
        // the statement.
        const data::Field* f = query_.findField(recortar(campo.substr(ini, fin - ini)));
        valido = f != nullptr;
        if (valido)
            orden += (orden.empty() ? "" : ", ") + std::to_string(f->index() + 1) +
                     (ascendente ? " ASC" : " DESC");
        // Steps past the comma. At the string's end, ini becomes size + 1, which ends the loop.
        ini = fin + 1;
    }
    if (!valido) {
        if (interaccion_)
            interaccion_->mensaje("Error, Imposible Ordenar por este Campo");
        else
            std::cerr << "Error, Imposible Ordenar por este Campo\n";
        return false;
    }
    // The sort stays in peticion_ across reopenings until CambiarTipo or OtraBusqueda clears it.
    peticion_.orden = "ORDER BY " + orden;
    return abrirCon(peticion_.texto);
}

std::optional<std::string> LogicaScan::OtraBusqueda(int indice, const std::string& texto) {
    if (indice < 0 || indice >= static_cast<int>(formatos_.size()))
        return std::nullopt;
    const std::string& titulo = formatos_[static_cast<std::size_t>(indice)].titulo;
    // Entries 0 and 1 reuse CambiarTipo, then the caption is replaced with the column's title.
    if (indice < 2) {
        CambiarTipo(indice == 0 ? TipoBusqueda::Codigo : TipoBusqueda::Nombre, texto);
        caption_ = props_.Caption_Ventana + " Búsqueda por " + titulo;
        return texto;
    }
    // Without an interaction no text can be asked for, so nothing is searched.
    if (!interaccion_)
        return std::nullopt;
    auto buscado =
        interaccion_->PedirTexto("Scan por " + mayusculas(titulo), "Cadena a Buscar", "");
    // A cancelled prompt leaves the list as it was.
    if (!buscado)
        return std::nullopt;
    std::string columna = static_cast<std::size_t>(indice) < props_.OrigenFormatoCampos.size()
                              ? recortar(props_.OrigenFormatoCampos[indice])
                              : formatos_[indice].campo;
    // A blank OrigenFormatoCampos entry, like a missing one, falls back to the format's field.
    if (columna.empty())
        columna = formatos_[indice].campo;
    if (!esIdentificador(columna)) {
        error("Error NO base datos: la columna \"" + columna + "\" no es un nombre de campo");
        return std::nullopt;
    }
    // An unqualified name gets the query's alias; e.g. "PROVINCIA" with alias "C" becomes
    // "C.PROVINCIA".
    if (columna.find('.') == std::string::npos && !sql_.alias.empty())
        columna = sql_.alias + "." + columna;
    peticion_.tipo = TipoBusqueda::Scan;
    peticion_.columnaScan = columna;
    peticion_.orden.clear();
    caption_ = props_.Caption_Ventana + " Scan por " + titulo;
    abrirCon(*buscado);
    return buscado;
}

void LogicaScan::setVerDescatalogados(bool ver) {
    peticion_.verDescatalogados = ver;
    // The list reopens only when it is showing; otherwise the setting waits for the next abrirCon.
    if (query_.active())
        abrirCon(peticion_.texto);
}

void LogicaScan::setTarifaCliente(bool cliente) {
    tarifaCliente_ = cliente;
    if (query_.active())
        abrirCon(peticion_.texto);
}

std::string LogicaScan::CodigoActual() const {
    if (!query_.active() || query_.isEmpty())
        return {};
    // Position 0 is the column that analizar takes as the code.
    return query_.value(0).asString();
}

void LogicaScan::BotonF6() {
    // Nothing happens without a handler; an empty list passes an empty code.
    if (OnBotonF6Click)
        OnBotonF6Click(CodigoActual());
}

}  // namespace ledra
