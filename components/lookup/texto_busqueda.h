#pragma once

#include <string>
#include <string_view>

#include "platform/dataset/dataset.h"
#include "platform/db/error.h"

namespace ledra {

// Upper and lower case of a UTF-8 text (every letter Qt knows).
std::string mayusculas(std::string_view s);
std::string minusculas(std::string_view s);

// True when valor matches the LIKE pattern patron ("%" any run of
// characters, "_" one character), ignoring case and trailing blanks.
bool coincideLike(std::string_view valor, std::string_view patron);

// Makes current the first record, from the first one, whose field col
// matches the LIKE pattern; false (the position kept) when none does.
bool localizarLike(data::DataSet& ds, unsigned col, std::string_view patron);

// A search text no row can hold: a character the databases' Windows-1252
// lacks ("→", emoji).
bool FueraDeWindows1252(std::string_view texto);

// The server's errors for a search text longer than its column or not
// representable in it: such a text matches no row.
bool TextoSinCabida(const db::Error& e);

}  // namespace ledra
