#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace ledra::cli {

enum class Formato { Tabla, Json, Csv };

// "table", "json" or "csv"; nothing for any other text.
std::optional<Formato> LeerFormato(const std::string& texto);

// Rows of a listing with named columns.
struct Tabla {
    std::vector<std::string> columnas;
    std::vector<std::vector<std::string>> filas;
};

// Writes the listing: aligned columns under a header (Tabla), an array of
// objects keyed by column name (Json, UTF-8 escaped as JSON requires), or
// a header line and one line per row (Csv, RFC 4180 quoting).
void Escribir(const Tabla& tabla, Formato formato, std::ostream& salida);

// A text as a JSON string literal, quotes included.
std::string TextoJson(const std::string& texto);

}  // namespace ledra::cli
