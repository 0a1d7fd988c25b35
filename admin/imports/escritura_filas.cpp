/*
 * Builds parameterised INSERT and UPDATE texts from a list of column values and runs them, getting
 * each prepared statement for its text through the caller's SentenciaPorTexto.
 */
#include "admin/imports/escritura_filas.h"

namespace ledra {

std::int64_t InsertarFilaTabla(const SentenciaPorTexto& sentencia, const std::string& tabla,
                               const std::string& clave, const std::string& generador,
                               const FilaColumnas& fila) {
    // The key comes first, filled by the generator inside the statement; each other column is
    // bound by a parameter of its own name: columns A, B give (KEY, A, B) VALUES (GEN_ID(G, 1),
    // :A, :B).
    std::string columnas = clave;
    std::string valores = "GEN_ID(" + generador + ", 1)";
    for (const auto& [columna, valor] : fila) {
        columnas += ", " + columna;
        valores += ", :" + columna;
    }
    db::Statement& s = sentencia("INSERT INTO " + tabla + " (" + columnas + ") VALUES (" + valores +
                                 ") RETURNING " + clave);
    for (const auto& [columna, valor] : fila)
        s.setParam(columna, valor);
    s.execute();
    return s.output(clave).asInt();
}

void ActualizarFilaTabla(const SentenciaPorTexto& sentencia, const std::string& tabla,
                         const std::string& clave, std::int64_t id, const FilaColumnas& fila) {
    if (fila.empty())
        return;
    std::string sql = "UPDATE " + tabla + " SET ";
    for (std::size_t i = 0; i < fila.size(); ++i)
        sql += (i ? ", " : "") + fila[i].first + " = :" + fila[i].first;
    // The key is bound as OLD_ plus its name so it cannot clash with a SET parameter of the same
    // column.
    sql += " WHERE " + clave + " = :OLD_" + clave;
    db::Statement& s = sentencia(sql);
    for (const auto& [columna, valor] : fila)
        s.setParam(columna, valor);
    s.setParam("OLD_" + clave, db::Value(static_cast<long long>(id)));
    s.execute();
}

}  // namespace ledra
