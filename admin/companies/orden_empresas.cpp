/*
 * Maps the companies list's field names to the qualified columns its select statement uses, and
 * replaces the tail of a select from its ORDER BY; both return nullopt instead of throwing.
 */
#include "admin/companies/orden_empresas.h"

#include <array>
#include <cctype>
#include <utility>

namespace ledra {

std::optional<std::string> ColumnaOrdenEmpresas(std::string_view campo) {
    // Six sortable fields; only EJERCICIO comes from the EJERCICIOS table. Matching is exact and
    // case-sensitive.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kColumnas{{
        {"CODIGO", "EMPRESAS.CODIGO"},
        {"NOMBRE", "EMPRESAS.NOMBRE"},
        {"EJERCICIO", "EJERCICIOS.EJERCICIO"},
        {"FECHAALTA", "EMPRESAS.FECHAALTA"},
        {"FECHAMODIFICACION", "EMPRESAS.FECHAMODIFICACION"},
        {"OBSERVACIONES", "EMPRESAS.OBSERVACIONES"},
    }};
    for (const auto& [c, columna] : kColumnas)
        if (c == campo)
            return std::string(columna);
    return std::nullopt;
}

std::optional<std::string> ReescribirOrden(std::string_view sql, std::string_view orden) {
    constexpr std::string_view kOrder = "ORDER BY";
    for (std::size_t p = sql.find(kOrder); p != std::string_view::npos;
         p = sql.find(kOrder, p + 1)) {
        // A match counts only at the start of the text or right after whitespace; lower-case
        // "order by" is never found.
        if (p == 0 || std::isspace(static_cast<unsigned char>(sql[p - 1]))) {
            std::string_view cabeza = sql.substr(0, p);
            while (!cabeza.empty() && std::isspace(static_cast<unsigned char>(cabeza.back())))
                cabeza.remove_suffix(1);
            // Everything from ORDER BY on is dropped; example: "SELECT ... FROM EMPRESAS  ORDER BY
            // X" becomes "SELECT ... FROM EMPRESAS" plus a new line with "ORDER BY EMPRESAS.NOMBRE
            // ASC".
            return std::string(cabeza) + "\nORDER BY " + std::string(orden);
        }
    }
    return std::nullopt;
}

}  // namespace ledra
