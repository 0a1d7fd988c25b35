#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include "platform/db/value.h"

namespace ledra {

// What the query window of the companies and years listing chose.
struct OpcionesListado {
    // 0: each company with its active year; 1: the years equal to Anyo;
    // 2: every year of every company.
    int TipoListado = 0;
    int Anyo = 2009;
    // The code and name ranges apply only while their "Todos" box is off;
    // an empty bound is no bound.
    bool TodosCodigos = true;
    std::string CodigoDesde, CodigoHasta;
    bool TodosNombres = true;
    std::string NombreDesde, NombreHasta;
};

// A statement with the values of its :NAME parameters.
struct ConsultaParametrizada {
    std::string Sql;
    std::vector<std::pair<std::string, db::Value>> Parametros;
};

// The sort column of the listing from the main window's: empty or the
// company code (with or without the name) becomes "EMPRESAS.CODIGO,
// EMPRESAS.NOMBRE"; otherwise each column is upper-cased and qualified,
// EJERCICIO and RUTA by EJERCICIOS, the rest by EMPRESAS. A text that is
// not a list of column names (each with ASC or DESC at most) is not put in
// a statement: the default order is used instead.
std::string NormalizarOrden(std::string_view OrdenarPorColumna);

// The query of the two company-name lookups: code, name, id, year and path
// of the chosen years (kind 1) or of the active years (kinds 0 and 2).
ConsultaParametrizada SelectNombresEmpresa(const OpcionesListado& opciones,
                                           const std::string& orden);

// The listing query for the options, ordered by orden (and by year for
// kind 2). Bounds and year go as parameters.
ConsultaParametrizada SelectListado(const OpcionesListado& opciones, const std::string& orden);

// One line of the listing.
struct FilaListado {
    int IdEjercicio = 0;
    int IdEmpresa = 0;
    std::string Codigo, NombreEmpresa, NombreEjercicio, Ejercicio, Ruta;
};

// Runs the listing query on the administrator database.
std::vector<FilaListado> LeerListado(db::Database& bd, db::Transaction& tr,
                                     const ConsultaParametrizada& consulta);

}  // namespace ledra
