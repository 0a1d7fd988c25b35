/*
 * Builds the statements of the companies-and-years listing and reads its rows. NormalizarOrden
 * reduces the requested sort text to qualified column names, since it is spliced into ORDER BY
 * rather than bound. SelectNombresEmpresa and SelectListado build the WHERE clause from
 * OpcionesListado, passing the year and the code and name bounds as :parameters, and end with the
 * normalized order. LeerListado binds those parameters and maps each row of a SelectListado
 * statement to a FilaListado.
 */
#include "admin/listings/consulta_listado.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "platform/db/statement.h"

namespace ledra {

namespace {

const char* const kOrdenInicial = "EMPRESAS.CODIGO, EMPRESAS.NOMBRE";

std::string mayusculas(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

std::string recortar(std::string_view s) {
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos)
        return {};
    auto e = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(b, e - b + 1));
}

// Requires a leading letter, then only letters, digits, '_' or '$'. This rejects spaces, quotes,
// parentheses and operators.
bool esNombreColumna(const std::string& s) {
    return !s.empty() && std::isalpha(static_cast<unsigned char>(s[0])) &&
           std::all_of(s.begin(), s.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
           });
}

std::string quitarTodo(std::string s, const std::string& quitar) {
    for (auto p = s.find(quitar); p != std::string::npos; p = s.find(quitar))
        s.erase(p, quitar.size());
    return s;
}

// Aliases keep apart the company's and the year's NOMBRE, FECHAALTA and FECHAMODIFICACION columns;
// LeerListado reads these aliases.
const char* const kColumnas =
    "SELECT DISTINCT EJERCICIOS.IDEJERCICIOS, EJERCICIOS.ID_EMPRESAS,\n"
    "  EJERCICIOS.NOMBRE AS NOMBREEJERCICIO, EJERCICIOS.RUTA, EJERCICIOS.EJERCICIO,\n"
    "  EJERCICIOS.FECHAALTA AS FECHAALTAEJERCICIO,\n"
    "  EJERCICIOS.FECHAMODIFICACION AS FECHAMODIFICACIONEJERCICIO,\n"
    "  EJERCICIOS.FECHAINICIO, EJERCICIOS.FECHAFINAL, EJERCICIOS.MESAPERTURA,\n"
    "  EMPRESAS.CODIGO, EMPRESAS.NOMBRE AS NOMBREEMPRESA, EMPRESAS.OBSERVACIONES,\n"
    "  EMPRESAS.FECHAALTA AS FECHAALTAEMPRESA,\n"
    "  EMPRESAS.FECHAMODIFICACION AS FECHAMODIFICACIONEMPRESA\n"
    "FROM EMPRESAS\n"
    "JOIN EJERCICIOS ON EMPRESAS.IDEMPRESAS = EJERCICIOS.ID_EMPRESAS\n";

// The year is bound as text.
std::string anyoTexto(int anyo) {
    std::ostringstream s;
    s << anyo;
    return s.str();
}

}  // namespace

std::string NormalizarOrden(std::string_view OrdenarPorColumna) {
    std::string o = mayusculas(recortar(OrdenarPorColumna));
    // The text is trimmed and upper-cased first, so " empresas.codigo " also gets the default
    // order.
    if (o.empty() || o == "EMPRESAS.CODIGO" || o == "EMPRESAS.CODIGO, EMPRESAS.NOMBRE")
        return kOrdenInicial;
    o = quitarTodo(quitarTodo(o, "EMPRESAS."), "EJERCICIOS.");
    std::string resultado;
    std::istringstream partes(o);
    std::string parte;
    // Each comma-separated part must be a column name and at most one direction. For example,
    // "nombre desc, ejercicio" gives "EMPRESAS.NOMBRE DESC, EJERCICIOS.EJERCICIO". A third word,
    // an empty part (as in "CODIGO,,NOMBRE") or an invalid name makes the whole result the
    // default.
    while (std::getline(partes, parte, ',')) {
        std::istringstream palabras(parte);
        std::string columna, sentido, sobra;
        palabras >> columna >> sentido >> sobra;
        if (!esNombreColumna(columna) || !sobra.empty() ||
            !(sentido.empty() || sentido == "ASC" || sentido == "DESC"))
            return kOrdenInicial;
        if (!resultado.empty())
            resultado += ", ";
        resultado += (columna == "EJERCICIO" || columna == "RUTA" ? "EJERCICIOS." : "EMPRESAS.") +
                     columna + (sentido.empty() ? "" : " " + sentido);
    }
    // The result is empty when nothing is left after the prefixes are removed, as with
    // "EMPRESAS.", because getline then yields no part.
    return resultado.empty() ? kOrdenInicial : resultado;
}

ConsultaParametrizada SelectNombresEmpresa(const OpcionesListado& opciones,
                                           const std::string& orden) {
    ConsultaParametrizada c;
    c.Sql =
        "SELECT EMPRESAS.CODIGO, EMPRESAS.NOMBRE, EMPRESAS.IDEMPRESAS,\n"
        "  EJERCICIOS.EJERCICIO, EJERCICIOS.RUTA\n"
        "FROM EMPRESAS\n"
        "JOIN EJERCICIOS ON EMPRESAS.IDEMPRESAS = EJERCICIOS.ID_EMPRESAS\n";
    // Only kind 1 filters by year; every other value uses each company's active year.
    if (opciones.TipoListado == 1) {
        c.Sql += "WHERE EJERCICIOS.EJERCICIO = :ParEjercicio\n";
        c.Parametros.emplace_back("ParEjercicio", db::Value(anyoTexto(opciones.Anyo)));
    } else {
        c.Sql += "WHERE EMPRESAS.EJERCICIOACTIVO = EJERCICIOS.IDEJERCICIOS\n";
    }
    c.Sql += "ORDER BY " + orden;
    return c;
}

ConsultaParametrizada SelectListado(const OpcionesListado& opciones, const std::string& orden) {
    ConsultaParametrizada c;
    c.Sql = kColumnas;
    std::vector<std::string> condiciones;
    // Kind 2, and any value other than 0 or 1, adds no year condition.
    if (opciones.TipoListado == 0) {
        condiciones.push_back("EMPRESAS.EJERCICIOACTIVO = EJERCICIOS.IDEJERCICIOS");
    } else if (opciones.TipoListado == 1) {
        condiciones.push_back("EJERCICIOS.EJERCICIO = :ParEjercicio");
        c.Parametros.emplace_back("ParEjercicio", db::Value(anyoTexto(opciones.Anyo)));
    }
    auto rango = [&](bool todos, const std::string& desde, const std::string& hasta,
                     const char* columna, const char* parDesde, const char* parHasta) {
        if (todos)
            return;
        if (!desde.empty()) {
            condiciones.push_back(std::string(columna) + " >= :" + parDesde);
            c.Parametros.emplace_back(parDesde, db::Value(desde));
        }
        if (!hasta.empty()) {
            condiciones.push_back(std::string(columna) + " <= :" + parHasta);
            c.Parametros.emplace_back(parHasta, db::Value(hasta));
        }
    };
    rango(opciones.TodosCodigos, opciones.CodigoDesde, opciones.CodigoHasta, "EMPRESAS.CODIGO",
          "ParCodigoDesde", "ParCodigoHasta");
    rango(opciones.TodosNombres, opciones.NombreDesde, opciones.NombreHasta, "EMPRESAS.NOMBRE",
          "ParNombreDesde", "ParNombreHasta");
    // The first condition opens with WHERE and the rest are joined with AND; with no conditions,
    // no WHERE is written.
    for (std::size_t i = 0; i < condiciones.size(); ++i)
        c.Sql += (i == 0 ? "WHERE " : "  AND ") + condiciones[i] + "\n";
    c.Sql += "ORDER BY " + orden;
    // Appended after the normalized order, so for kind 2 the years of each company come out in
    // order.
    if (opciones.TipoListado == 2)
        c.Sql += ", EJERCICIOS.EJERCICIO";
    return c;
}

std::vector<FilaListado> LeerListado(db::Database& bd, db::Transaction& tr,
                                     const ConsultaParametrizada& consulta) {
    // The row fields are read through kColumnas' aliases (NOMBREEMPRESA, NOMBREEJERCICIO), so the
    // query must be one built by SelectListado.
    db::Statement s(bd, tr, consulta.Sql);
    for (const auto& [nombre, valor] : consulta.Parametros)
        s.setParam(nombre, valor);
    std::vector<FilaListado> filas;
    s.openCursor();
    while (s.fetch()) {
        FilaListado f;
        f.IdEjercicio = static_cast<int>(s.value("IDEJERCICIOS").asInt());
        f.IdEmpresa = static_cast<int>(s.value("ID_EMPRESAS").asInt());
        f.Codigo = s.value("CODIGO").asString();
        f.NombreEmpresa = s.value("NOMBREEMPRESA").asString();
        f.NombreEjercicio = s.value("NOMBREEJERCICIO").asString();
        f.Ejercicio = s.value("EJERCICIO").asString();
        f.Ruta = s.value("RUTA").asString();
        filas.push_back(std::move(f));
    }
    return filas;
}

}  // namespace ledra
