#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/statement.h"
#include "platform/db/value.h"

namespace ledra {

// Column values of one row, in the order they are written.
using FilaColumnas = std::vector<std::pair<std::string, db::Value>>;
// The prepared statement of a text, kept by the caller for the whole run.
using SentenciaPorTexto = std::function<db::Statement&(const std::string& sql)>;

// Inserts fila into tabla with its key taken from generador inside the
// statement, and returns that key (RETURNING): never read back afterwards,
// which is wrong as soon as another user inserts.
std::int64_t InsertarFilaTabla(const SentenciaPorTexto& sentencia, const std::string& tabla,
                               const std::string& clave, const std::string& generador,
                               const FilaColumnas& fila);
// Writes fila over the row of tabla whose key is id; nothing when it is empty.
void ActualizarFilaTabla(const SentenciaPorTexto& sentencia, const std::string& tabla,
                         const std::string& clave, std::int64_t id, const FilaColumnas& fila);

}  // namespace ledra
