// import: the export files of another program into one year. The source
// named first; today the predecessor's text exports ("ledra7").
#include <filesystem>
#include <set>

#include "admin/imports/predecessor/datos_importacion.h"
#include "admin/imports/predecessor/ficheros_ledra7.h"
#include "cli/cerrojos.h"
#include "cli/importaciones_otras.h"
#include "cli/ordenes.h"

namespace fs = std::filesystem;

namespace ledra::cli {

namespace {

// Checks --from before anything else, so a bad folder is a usage error and no year has been opened
// yet; c.Seleccion(true).front() takes the first selected year as the only destination.
int ImportarLedra7(Contexto& c) {
    if (!c.args().hay("--from"))
        throw ErrorUso("falta --from CARPETA, la carpeta de los ficheros exportados");
    const fs::path carpeta = c.args().valor("--from");
    std::error_code ec;
    if (!fs::is_directory(carpeta, ec))
        throw ErrorUso("--from no es una carpeta: " + carpeta.string());
    const auto e = c.Seleccion(true).front();
    c.avance().base(Contexto::NombreCorto(e));

    TDatosImportacion imp(c.credenciales(), c.ui());
    imp.RutaBaseDatosSeleccionada = e.ruta;
    imp.RutaEnlaceN7 = carpeta;
    // Rejected records go to each file's log; nobody is asked about them.
    imp.PreguntarRechazos = false;
    // The policy's own batch size is the default, and the last argument of entero is the lower
    // bound, so --batch 0 is refused.
    imp.Politica.RegistrosPorLote = c.args().entero("--batch", imp.Politica.RegistrosPorLote, 1);
    // A file is marked only when the importer reports it as available and a file by its export
    // name exists in the folder; a stat error counts as absent.
    std::set<FicheroLedra7> marcadas;
    for (const auto& d : FicherosLedra7())
        if (imp.Disponible(d.fichero) && fs::exists(imp.BuscarEnEnlace(d.nombre), ec))
            marcadas.insert(d.fichero);
    // With nothing marked, the year gets a failed line and no confirmation is asked.
    if (marcadas.empty()) {
        c.Resultado(e, false, "no hay ficheros que importar en " + carpeta.string());
        return c.Estado();
    }
    if (!c.ui().preguntarSiNo("Se importarán " + std::to_string(marcadas.size()) + " ficheros de " +
                              carpeta.string() + " en " + Contexto::Nombre(e) + ". ¿Continuar?")) {
        c.Resultado(e, false, "no confirmado; no se importa");
        return c.Estado();
    }
    // A line per file as soon as it is finished: a run killed later keeps
    // the lines of the files it finished.
    imp.AlTerminarFichero = [&](FicheroLedra7 fichero, const ResultadoFichero& r) {
        const auto& d = Descripcion(fichero);
        // "0001 2024 (ruta) Diario (carpeta): ..." or, with --database,
        // "ruta Diario (carpeta): ...".
        const bool conAnio = !e.codigoEmpresa.empty() || !e.ejercicio.empty();
        const EjercicioInstalacion linea{
            e.codigoEmpresa, "", e.ejercicio,
            conAnio ? e.ruta + ") " + d.nombre + " (" + carpeta.string()
                    : e.ruta + " " + d.nombre + " (" + carpeta.string() + ")"};
        std::string texto = std::to_string(r.Leidos) + " leídos, " + std::to_string(r.Importados) +
                            " importados, " + std::to_string(r.Rechazados) + " rechazados";
        if (r.Avisos > 0)
            texto += ", " + std::to_string(r.Avisos) + " importados con un aviso";
        if (r.Rechazados > 0 || r.Avisos > 0)
            texto += " (motivos en " + imp.FicheroEnlace(d.log).string() + ")";
        if (r.BytesSinFinDeLinea > 0)
            texto += "; el fichero acaba a media línea: " + std::to_string(r.BytesSinFinDeLinea) +
                     " bytes sin importar";
        if (r.Detenido)
            texto += "; interrumpido";
        // Warnings alone do not fail the line. Example: 100 read, 98 imported, 0 rejected, 2 with
        // a warning, no stop and no partial line gives a successful line that still names the log.
        c.Resultado(linea, r.Rechazados == 0 && !r.Detenido && r.BytesSinFinDeLinea == 0, texto);
    };
    // LeerIDSYSDBA must run before ImportacionSelectiva. If either throws, the year gets one
    // failed line, and the per-file lines already printed by the callback stay.
    try {
        imp.LeerIDSYSDBA();
        imp.ImportacionSelectiva(marcadas, c.avance());
    } catch (const std::exception& ex) {
        c.Resultado(e, false, TextoError(ex));
        return c.Estado();
    }
    // A marked file with no entry in Resultados(), for example one not reached before an
    // exception, gets its own failed line.
    for (const auto& f : marcadas)
        if (!imp.Resultados().count(f))
            c.Resultado(e, false, std::string(Descripcion(f).nombre) + ": no se ha importado");
    return c.Estado();
}

// Exactly one positional argument names the source. The lock is a local, so it is held until the
// chosen importer returns.
int Importar(Contexto& c) {
    const auto& p = c.args().posicionales;
    if (p.size() != 1)
        throw ErrorUso(std::string("import espera el origen: ledra7, ") + kOrigenesOtros);
    // The year is reserved for the whole import (the source's own options
    // are checked by each importer).
    Cerrojo cerrojo;
    // The year is locked only when the selection is explicit: --database alone, or --company
    // together with --year.
    if (c.args().hay("--database") || (c.args().hay("--company") && c.args().hay("--year")))
        cerrojo = BloquearEjercicio(c, c.Seleccion(true).front(), "import " + p.front());
    if (p.front() == "ledra7")
        return ImportarLedra7(c);
    if (p.front() == "contaplus")
        return ImportarContaPlus(c);
    if (p.front() == "eurowin60")
        return ImportarEurowin(c, false);
    if (p.front() == "eurowin80")
        return ImportarEurowin(c, true);
    if (p.front() == "visualconta")
        return ImportarVisualConta(c);
    if (p.front() == "hoja")
        return ImportarHoja(c);
    if (p.front() == "geyce")
        return ImportarGeyce(c);
    // An unknown name is reported after the lock has been taken; the lock is released when the
    // function exits by the throw.
    throw ErrorUso("origen desconocido \"" + p.front() + "\": ledra7, " + kOrigenesOtros);
}

}  // namespace

// Builds the import command: the selection options, --from (shared by ledra7 and eurowin60), then
// the other sources' options, with Importar as the handler.
void OrdenesImportacion(std::vector<Orden>& v) {
    auto o = OpcionesSeleccion(true);
    o.push_back({"--from", "CARPETA",
                 "ledra7: la carpeta de los ficheros exportados (XCTASMAY.TXT...); eurowin60: la "
                 "de gestion.dbc"});
    OpcionesImportacionOtras(o);
    v.push_back(
        {"import", "ledra7|contaplus|eurowin60|eurowin80|visualconta|hoja|geyce",
         "importa en un ejercicio: ledra7, los ficheros exportados por Ledra7 (MS-DOS) "
         "que haya en la carpeta; contaplus, las tablas Diario y SubCta; eurowin60 y "
         "eurowin80, una empresa de EuroWin (su carpeta o su origen ODBC); visualconta, las "
         "cuentas de Visual Conta (su origen de datos o su fichero de ancho fijo); hoja, un "
         "libro de Excel en el formato elegido; geyce, los ficheros de GEYCE AGP. Pide "
         "confirmación salvo con --yes; las filas rechazadas van a un fichero .log",
         o, Importar});
}

}  // namespace ledra::cli
