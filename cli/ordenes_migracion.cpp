// migrate: an installation copied from a Windows server brought to this
// one. A report first (all that --dry-run does); on confirmation the files
// are copied into the data folder and the stored locations rewritten, with
// a journal that --undo uses to put everything back.
#include <cctype>
#include <iostream>

#include "cli/migracion.h"
#include "cli/ordenes.h"

namespace fs = std::filesystem;

namespace ledra::cli {

namespace {

// Gives the text of each location state for the report table and the error lines. A value outside
// the listed enumerators falls through to an empty string.
std::string TextoEstado(EstadoUbicacion e) {
    switch (e) {
        case EstadoUbicacion::Correcta:
            return "correcta";
        case EstadoUbicacion::NoEncontrada:
            return "no encontrada";
        case EstadoUbicacion::NoEsBaseDatos:
            return "no es una base de datos";
        case EstadoUbicacion::OdsDistinto:
            return "estructura en disco de otro servidor";
        case EstadoUbicacion::NoAbre:
            return "no se abre";
        case EstadoUbicacion::OtraEmpresa:
            return "de otra empresa";
        case EstadoUbicacion::NoContable:
            return "no es de contabilidad";
    }
    return {};
}

// The first .reg file in the copy's top folder, any case.
std::optional<fs::path> ExportacionEnCopia(const fs::path& origen) {
    std::error_code ec;
    std::optional<fs::path> r;
    // A folder that cannot be read, or an error part-way through the listing, ends the loop
    // quietly and keeps whatever was found so far.
    for (fs::directory_iterator it(origen, ec), fin; !ec && it != fin; it.increment(ec)) {
        std::string ext = it->path().extension().string();
        for (auto& ch : ext)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        // Keeping the smallest path makes the choice independent of directory order when several
        // .reg files exist. Subfolders are not searched.
        if (ext == ".reg" && it->is_regular_file() && (!r || it->path() < *r))
            r = it->path();
    }
    return r;
}

int Migrar(Contexto& c) {
    const auto& a = c.args();
    const fs::path programa = c.carpetaPrograma();
    // Undo stands alone: it takes no folder and no --dry-run. It exits 1 when the program folder
    // holds neither a finished nor an unfinished migration.
    if (a.tiene("--undo")) {
        if (!a.posicionales.empty() || a.tiene("--dry-run"))
            throw ErrorUso("--undo no lleva carpeta ni --dry-run");
        if (!HayMigracionHecha(programa) && !HayMigracionSinTerminar(programa)) {
            std::cerr << "ledra7-admin migrate: no hay ninguna migración que deshacer en "
                      << programa.string() << "\n";
            return 1;
        }
        DeshacerMigracion(programa, c.salida());
        c.salida() << "La instalación está como antes de la migración.\n";
        return 0;
    }
    // Exactly one positional word is accepted: the copy's folder.
    if (a.posicionales.size() != 1)
        throw ErrorUso("falta la carpeta con la copia de la instalación de Windows");
    if (!a.hay("--data-dir"))
        throw ErrorUso("falta --data-dir, la carpeta de datos de este servidor");

    DatosMigracion d;
    // Both folders are made absolute and normalised before they are checked, so relative arguments
    // resolve against the current directory.
    d.origen = fs::absolute(a.posicionales.front()).lexically_normal();
    d.carpetaDatos = fs::absolute(a.valor("--data-dir")).lexically_normal();
    if (!fs::is_directory(d.origen))
        throw ErrorUso("no existe la carpeta " + d.origen.string());
    if (!fs::is_directory(d.carpetaDatos))
        throw ErrorUso("no existe la carpeta de datos " + d.carpetaDatos.string());
    d.servidor = a.valor("--server");
    // The server comes from --server, then from the stored setting, and otherwise falls back to
    // "localhost". A stored value that is not a string counts as absent.
    if (d.servidor.empty()) {
        const auto s =
            c.registro().LeerClaveRegistroWindows("Software\\Vantor\\Ledra7 SQL", "Servidor");
        d.servidor = std::holds_alternative<std::string>(s) ? std::get<std::string>(s) : "";
    }
    if (d.servidor.empty())
        d.servidor = "localhost";
    d.carpetaPrograma = programa;
    d.registro = c.registro().fichero();
    // Without --registry-file, the export is looked for in the copy's top folder and may be
    // absent.
    if (a.hay("--registry-file"))
        d.exportacion = fs::absolute(a.valor("--registry-file"));
    else
        d.exportacion = ExportacionEnCopia(d.origen);
    d.credenciales = c.credenciales();

    // A migration left unfinished is undone before the analysis, so the report is made against the
    // installation as it was before that migration.
    if (HayMigracionSinTerminar(programa)) {
        c.salida() << "Se encontró una migración que no terminó: se deshace lo que hizo.\n";
        DeshacerMigracion(programa, c.salida());
    }

    const InformeMigracion inf = AnalizarMigracion(d);
    Tabla t{{"what", "windows", "here", "state", "detail"}, {}};
    for (const auto& u : inf.ubicaciones)
        t.filas.push_back({u.que, u.antes, u.despues, TextoEstado(u.estado), u.detalle});
    c.salida() << "Base de datos del administrador de la copia: " << inf.administrador.string()
               << "\n";
    Escribir(t, c.formato(), c.salida());
    // Every location that is not Correcta is repeated on standard error, as well as appearing as a
    // row in the table.
    for (const auto& u : inf.ubicaciones)
        if (u.estado != EstadoUbicacion::Correcta)
            std::cerr << u.que << " (" << u.antes << "): " << TextoEstado(u.estado) << ": "
                      << u.detalle << "\n";
    // The state is 1 when the report shows problems. Both --dry-run and a finished migration exit
    // with it, so problems stay visible in the exit code.
    const int estado = inf.HayProblemas() ? 1 : 0;
    if (a.tiene("--dry-run"))
        return estado;

    // A refusal changes nothing and exits 1, whatever the report said.
    if (!c.ui().preguntarSiNo("¿Trasladar a este servidor las ubicaciones correctas? Las demás "
                              "se quedan como están.")) {
        c.salida() << "No se ha cambiado nada.\n";
        return 1;
    }
    AplicarMigracion(d, inf, c.salida());
    // Missing logins are only reported, and only after the data have been applied.
    for (const auto& l : LoginsQueFaltan(d))
        std::cerr << "El servidor " << d.servidor << " no tiene el login de " << l
                  << ": créelo con su clave (no se crea con una clave inventada).\n";
    // Sealing comes after AplicarMigracion has returned, so an exception from applying leaves the
    // migration unsealed.
    SellarMigracion(programa);
    c.salida() << "Migración hecha; 'ledra7-admin migrate --undo' la deshace.\n";
    return estado;
}

}  // namespace

void OrdenesMigracion(std::vector<Orden>& v) {
    v.push_back({"migrate",
                 "CARPETA",
                 "trae a este servidor una instalación copiada de un servidor Windows: informe, "
                 "copia de las bases de datos y ubicaciones nuevas, reversible con --undo",
                 {
                     {"--data-dir", "CARPETA", "la carpeta de datos de este servidor"},
                     {"--server", "SERVIDOR",
                      "el servidor que abre las bases de datos (por defecto el de los ajustes)"},
                     {"--registry-file", "FICHERO",
                      "la exportación del registro (por defecto el .reg de la carpeta)"},
                     {"--dry-run", "", "sólo el informe; no cambia nada"},
                     {"--undo", "", "deshace la última migración"},
                 },
                 Migrar});
}

}  // namespace ledra::cli
