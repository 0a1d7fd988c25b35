/*
 * Finds template database files by name, accepting a difference only in letter case, and copies
 * the right template to a new company's database path. Alta calls BuscarFichero twice for the
 * older template: once to check that it is present in the current folder, and once to find the
 * copy source in the program folder. The copy goes through a temporary file placed beside the
 * destination.
 */
#include "admin/data/alta.h"

#include <string>

#include "platform/system/texto.h"

namespace fs = std::filesystem;

namespace ledra {

std::optional<fs::path> BuscarFichero(const fs::path& carpeta, std::string_view nombre) {
    std::error_code ec;
    const fs::path exacto = carpeta / nombre;
    if (fs::is_regular_file(exacto, ec)) {
        return exacto;
    }
    std::optional<fs::path> hallado;
    // A folder that cannot be read sets ec, which ends the loop, so the result is nothing rather
    // than an error.
    for (fs::directory_iterator it(carpeta, ec), fin; !ec && it != fin; it.increment(ec)) {
        if (IgualesSinMayusculas(it->path().filename().string(), nombre) &&
            it->is_regular_file(ec)) {
            // Two names that differ only in case, for example plantilla.fdb and PLANTILLA.FDB,
            // give no result.
            if (hallado) {
                return std::nullopt;  // ambiguous
            }
            hallado = it->path();
        }
    }
    return hallado;
}

Resultado Alta(std::string_view Ejercicio, const fs::path& Ruta, const fs::path& carpetaPrograma,
               const fs::path& carpetaActual) {
    // The comparison is between texts: "2010" and "2008" pass, "2007" fails, and so does "200"
    // because it is a prefix of "2008".
    const bool desde2008 = Ejercicio >= std::string_view("2008");
    const std::string_view nombre = desde2008 ? kPlantilla : kPlantilla2007;
    if (!desde2008 && !BuscarFichero(carpetaActual, nombre)) {
        return Resultado::Fallo("No se encuentra la plantilla " + std::string(nombre) +
                                " en la carpeta " + carpetaActual.string());
    }
    const auto origen = BuscarFichero(carpetaPrograma, nombre);
    if (!origen) {
        return Resultado::Fallo("No se encuentra la plantilla " + std::string(nombre) +
                                " en la carpeta " + carpetaPrograma.string());
    }

    // For a Ruta of /datos/EMP.FDB the temporary file is /datos/.EMP.FDB.copia, in the same folder
    // as the final file.
    const fs::path temporal = Ruta.parent_path() / ("." + Ruta.filename().string() + ".copia");
    std::error_code ec;
    fs::copy_file(*origen, temporal, fs::copy_options::overwrite_existing, ec);
    if (!ec) {
        fs::rename(temporal, Ruta, ec);
    }
    // ec holds the error of the copy or of the rename. The leftover temporary file is removed, and
    // any error from that removal is ignored.
    if (ec) {
        std::error_code ignorado;
        fs::remove(temporal, ignorado);
        return Resultado::Fallo("No se ha podido copiar " + origen->string() + " en " +
                                Ruta.string() + ": " + ec.message());
    }
    return Resultado::Correcto();
}

}  // namespace ledra
