// ledra7-actualizar-bd: runs an update script without a window, on one
// accounting database or on every fiscal year of every company of an
// installation, and says per database what failed.
//
//   ledra7-actualizar-bd [--installation FOLDER] [--database LOCATION] SCRIPT
//
// Without --database every year listed by the installation's administrator
// database is updated. The SYSDBA password comes from LEDRA7_SYSDBA_PASSWORD
// or, when that is not set, from one line of standard input: never from the
// command line. Status 0 when every database was updated without a failure
// and recorded, 1 when anything failed, 2 for wrong arguments.
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "admin/data/instalacion_servidor.h"
#include "admin/data/ubicaciones.h"
#include "admin/shell/interaccion/interaccion_guion.h"
#include "admin/updates/actualizar_instalacion.h"
#include "admin/updates/incidencias.h"
#include "components/avance_proceso.h"
#include "platform/db/error.h"
#include "platform/system/registro.h"

using namespace ledra;

namespace {

int uso(const std::string& error) {
    if (!error.empty())
        std::cerr << "ledra7-actualizar-bd: " << error << "\n";
    std::cerr << "Uso: ledra7-actualizar-bd [--installation CARPETA] [--database UBICACION] "
                 "FICHERO.sql\n"
                 "  --installation CARPETA  carpeta del programa de la instalación (por "
                 "defecto LEDRA7_INSTALLATION o la carpeta del programa)\n"
                 "  --database UBICACION    sólo esa base de datos; sin ella, todos los "
                 "ejercicios de todas las empresas\n"
                 "La clave de SYSDBA se toma de LEDRA7_SYSDBA_PASSWORD o de una línea de la "
                 "entrada estándar.\n";
    return 2;
}

std::filesystem::path carpetaEjecutable() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : p.parent_path();
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path instalacion;
    std::string base;
    std::filesystem::path script;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            uso("");
            return 0;
        }
        if (a == "--installation" && i + 1 < argc) {
            instalacion = argv[++i];
        } else if (a == "--database" && i + 1 < argc) {
            base = argv[++i];
        } else if (!a.empty() && a[0] == '-') {
            return uso("opción desconocida " + a);
        } else if (script.empty()) {
            script = a;
        } else {
            return uso("sobra el argumento " + a);
        }
    }
    if (script.empty())
        return uso("falta el fichero de actualización");
    if (instalacion.empty()) {
        const char* e = std::getenv("LEDRA7_INSTALLATION");
        instalacion = e && *e ? std::filesystem::path(e) : carpetaEjecutable();
    }

    Credenciales credenciales;
    if (const char* c = std::getenv("LEDRA7_SYSDBA_PASSWORD"); c && *c) {
        credenciales.Clave = c;
    } else {
        if (isatty(STDIN_FILENO))
            std::cerr << "Clave de SYSDBA: " << std::flush;
        std::getline(std::cin, credenciales.Clave);
    }
    if (credenciales.Clave.empty())
        return uso("falta la clave de SYSDBA");

    Registro registro;
    OpcionesActualizacion opciones;
    opciones.carpetaIncidencias = CarpetaIncidencias(registro);
    opciones.version = LeerVersionPrograma(instalacion);
    if (!opciones.version.motivo.empty())
        std::cerr << "Aviso: se registrará la versión 0: " << opciones.version.motivo << "\n";

    InteraccionGuion ui;
    ui.setEco(&std::cerr);
    try {
        std::vector<EjercicioInstalacion> ejercicios;
        if (!base.empty()) {
            ejercicios.push_back({"", "", "", base});
        } else {
            const auto montajes = MontajesInstalacion(registro, instalacion);
            ejercicios = EjerciciosInstalacion(RutaBDAdministrador(instalacion.string(), montajes),
                                               credenciales);
            std::cout << ejercicios.size() << " ejercicios en la instalación "
                      << instalacion.string() << std::endl;
        }
        AvanceNulo avance;
        ResultadoInstalacion r = ActualizarInstalacion(ejercicios, credenciales, script, opciones,
                                                       avance, ui, std::cout);
        int mal = 0;
        for (const auto& b : r.bases)
            mal += b.resultado.Correcta() ? 0 : 1;
        std::cout << r.bases.size() << " bases de datos, " << mal << " con problemas." << std::endl;
        return r.Correcta() ? 0 : 1;
    } catch (const ErrorGuion& e) {
        std::cerr << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "Error: " << e.what() << "\n";
        return 1;
    }
}
