#include "admin/maintenance/actualizar_archivos.h"

#include "admin/data/ficheros.h"

namespace ledra {

namespace fs = std::filesystem;

namespace {

const char* const kFicheros[] = {"Kestrel.exe",  "Ledra7SQL.exe", "Tesela.exe", "Pliego.exe",
                                 "Varnel.dll",   "Quelva.dll",    "Pavesa.dll", "Emblema.jpg",
                                 "EmblemaB.jpg", "EmblemaC.jpg"};
const char* const kCarpetas[] = {"Formularios_Listados", "Memorias", "Mod_Oficiales"};

}  // namespace

ErrorActualizacionArchivos::ErrorActualizacionArchivos()
    : std::runtime_error(
          "ERROR: Se ha producido un error al intentar copiar o borrar archivos\n"
          "Revise sus derechos de usuario en windows y vuelva a ejecutar la actualización") {}

fs::path CarpetaInstalacion(const fs::path& carpetaPrograma) {
    fs::path p = carpetaPrograma;
    if (!p.has_filename())
        p = p.parent_path();
    return p.parent_path();
}

void ActualizarArchivos(const fs::path& instalacion, const fs::path& RutaActualizacion) {
    try {
        for (const char* f : kFicheros) {
            fs::path origen = instalacion / f, destino = RutaActualizacion / f;
            if (!fs::is_regular_file(origen))
                continue;
            std::error_code ec;
            fs::remove(destino, ec);
            fs::copy_file(origen, destino, fs::copy_options::overwrite_existing, ec);
        }
        for (const char* c : kCarpetas) {
            fs::path origen = instalacion / c, destino = RutaActualizacion / c;
            if (fs::exists(destino)) {
                // To the trash, as a person deleting it would; never lost outright.
                ResultadoBaja b = Baja(destino);
                if (!b.ok)
                    throw ErrorActualizacionArchivos();
            }
            if (fs::is_directory(origen)) {
                std::error_code ec;
                fs::copy(origen, destino, fs::copy_options::recursive, ec);
            }
        }
    } catch (const ErrorActualizacionArchivos&) {
        throw;
    } catch (const std::exception&) {
        throw ErrorActualizacionArchivos();
    }
}

}  // namespace ledra
