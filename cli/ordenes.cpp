/*
 * Builds the command-line catalogue: the options every subcommand takes, the options that choose
 * databases, and the full list of subcommands. OpcionesGenerales and Ordenes return references to
 * function-local statics that are built on the first call and shared afterwards. OpcionesSeleccion
 * builds a new vector on each call, so each caller can append its own options.
 */
#include "cli/ordenes.h"

namespace ledra::cli {

const std::vector<Opcion>& OpcionesGenerales() {
    static const std::vector<Opcion> o{
        {"--installation", "CARPETA",
         "carpeta del programa de la instalación (por defecto LEDRA7_INSTALLATION, el valor "
         "CarpetaPrograma de los ajustes o la carpeta del programa)"},
        {"--password-stdin", "", "lee la clave de SYSDBA de una línea de la entrada estándar"},
        {"--yes", "", "responde que sí a las preguntas (sin él, sin terminal, se responde que no)"},
        {"--format", "FORMATO", "table (por defecto), json o csv, para los listados"},
        {"--help", "", "esta ayuda"},
    };
    return o;
}

std::vector<Opcion> OpcionesSeleccion(bool unaSola) {
    std::vector<Opcion> o{
        {"--company", "CÓDIGO", "los ejercicios de la empresa de ese código"},
        {"--year", "AÑO", "sólo ese ejercicio de la empresa"},
        {"--database", "UBICACIÓN", "esa base de datos (ruta o SERVIDOR:/ruta)"},
    };
    // When more than one database may be chosen, --all is put first, so the help lists it before
    // --company, --year and --database.
    if (!unaSola)
        o.insert(o.begin(), {"--all", "", "todos los ejercicios de todas las empresas"});
    return o;
}

const std::vector<Orden>& Ordenes() {
    // The lambda runs once, on the first call. Each group appends its subcommands to v, so
    // reordering these calls reorders the list that is returned.
    static const std::vector<Orden> ordenes = [] {
        std::vector<Orden> v;
        OrdenesConsulta(v);
        OrdenesEjercicios(v);
        OrdenesUsuarios(v);
        OrdenesCopias(v);
        OrdenesMantenimiento(v);
        OrdenesActualizacion(v);
        OrdenesImportacion(v);
        OrdenesTraspaso(v);
        OrdenesListados(v);
        OrdenesMigracion(v);
        return v;
    }();
    return ordenes;
}

}  // namespace ledra::cli
