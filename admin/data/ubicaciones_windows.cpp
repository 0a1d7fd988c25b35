/*
 * Rewrites Windows network paths into server form as plain text edits, with one rule for the
 * administrator database and a looser one for document management.
 */
#include "admin/data/ubicaciones_windows.h"

#include <algorithm>

namespace ledra {

namespace {

constexpr std::string_view kDosBarras = "\\\\";

}  // namespace

std::optional<std::string> RutaServidorAdministrador(std::string_view ruta) {
    if (!ruta.starts_with(kDosBarras)) {
        return std::string(ruta);
    }
    std::string r(ruta.substr(kDosBarras.size()));
    const auto barra = r.find('\\');
    if (barra == std::string::npos) {
        return std::nullopt;
    }
    // The backslash after the server becomes a colon and a second colon goes two characters later,
    // after the one-letter share; min keeps that insert inside the string when fewer characters
    // follow.
    r[barra] = ':';
    r.insert(std::min(barra + 2, r.size()), 1, ':');
    return r;
}

std::optional<std::string> RutaServidorGestionDocumental(std::string_view ruta) {
    if (ruta.starts_with(kDosBarras)) {
        ruta.remove_prefix(kDosBarras.size());
    }
    std::string r(ruta);
    const auto barra = r.find('\\');
    if (barra == std::string::npos) {
        return std::nullopt;
    }
    r[barra] = ':';
    // The search starts at the new colon, so it finds the backslash ending the share name whatever
    // that name's length.
    const auto siguiente = r.find('\\', barra);
    if (siguiente == std::string::npos) {
        return std::nullopt;
    }
    r.insert(siguiente, 1, ':');
    return r;
}

}  // namespace ledra
