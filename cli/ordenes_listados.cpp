// listing: the companies and years listing of the main window, as a PDF
// (the printed listing) or an .xlsx workbook.
#include <unistd.h>

#include <QDateTime>
#include <QString>
#include <filesystem>

#include "admin/listings/consulta_listado.h"
#include "admin/listings/exportacion_xlsx.h"
#include "admin/listings/listado_ejercicios.h"
#include "cli/ordenes.h"

namespace fs = std::filesystem;

namespace ledra::cli {

namespace {

// Every option is checked before the administrator database is opened, so a usage error costs no
// connection. The output's extension alone picks the format.
int Listado(Contexto& c) {
    const std::string fichero = c.args().valor("--output");
    if (fichero.empty())
        throw ErrorUso("falta --output FICHERO.pdf o FICHERO.xlsx");
    const std::string ext = fs::path(fichero).extension().string();
    // Only these exact spellings count, so a name such as "out.Pdf" matches neither format and is
    // rejected below.
    const bool pdf = ext == ".pdf" || ext == ".PDF";
    if (!pdf && ext != ".xlsx" && ext != ".XLSX")
        throw ErrorUso("--output termina en .pdf o .xlsx");
    OpcionesListado o;
    const std::string tipo = c.args().valor("--kind", "active");
    if (tipo == "active")
        o.TipoListado = 0;
    else if (tipo == "year")
        o.TipoListado = 1;
    else if (tipo == "all")
        o.TipoListado = 2;
    else
        throw ErrorUso("--kind admite active, year o all");
    // Only the year kind demands --year. For active and all it is still parsed below, and o.Anyo
    // keeps its default when it is absent.
    if (o.TipoListado == 1 && !c.args().hay("--year"))
        throw ErrorUso("--kind year necesita --year AÑO");
    o.Anyo = c.args().entero("--year", o.Anyo, 1900);

    db::Database bd(c.ubicacionAdministrador(), c.credenciales().ParametrosConexion());
    bd.open();
    // The rows are read in one read-only transaction, which is committed as soon as they are in
    // memory and before any file is written.
    db::Transaction tr(bd, {"read_committed", "rec_version", "nowait", "read"});
    const auto filas = LeerListado(bd, tr, SelectListado(o, NormalizarOrden("")));
    tr.commit();

    // Only the fourth field is set, to the output path, so the result is labelled by the file
    // rather than by a company or year.
    const EjercicioInstalacion e{"", "", "", fichero};
    if (pdf) {
        // Written beside the file and renamed over it when complete.
        const fs::path temporal = fichero + ".tmp-" + std::to_string(::getpid()) + ".pdf";
        const bool ok = TFormListadoEjercicios(filas, QDateTime::currentDateTime())
                            .GuardarPdf(QString::fromStdString(temporal.string()));
        std::error_code ec;
        if (ok)
            fs::rename(temporal, fichero, ec);
        // A failed write and a failed rename both end here. The temporary file is removed, so
        // nothing half-written stays beside the target, and ec only collects that removal's error.
        if (!ok || ec) {
            fs::remove(temporal, ec);
            c.Resultado(e, false, "no se ha podido escribir el PDF");
            return c.Estado();
        }
    } else {
        TablaExportacion t;
        t.Titulos = {"CODIGO", "EMPRESA", "EJERCICIO", "NOMBRE EJERCICIO", "RUTA"};
        for (const auto& f : filas)
            t.Filas.push_back({db::Value(f.Codigo), db::Value(f.NombreEmpresa),
                               db::Value(f.Ejercicio), db::Value(f.NombreEjercicio),
                               db::Value(f.Ruta)});
        // Each row becomes five cells in the order of Titulos. A false return is reported as an
        // interruption.
        if (!ExportarXlsx(fichero, t, c.avance())) {
            c.Resultado(e, false, "interrumpido; no se ha escrito nada");
            return c.Estado();
        }
    }
    // The count is of the rows read, for either format; for example, 12 rows give "12 ejercicios".
    c.Resultado(e, true, std::to_string(filas.size()) + " ejercicios");
    return c.Estado();
}

}  // namespace

void OrdenesListados(std::vector<Orden>& v) {
    Orden o{
        "listing",
        "",
        "el listado de empresas y ejercicios de la ventana principal, en PDF o en .xlsx",
        {{"--output", "FICHERO", "el fichero que se escribe: .pdf (el listado impreso) o .xlsx"},
         {"--kind", "CLASE",
          "active (cada empresa con su ejercicio activo, por defecto), year (los ejercicios de "
          "--year) o all (todos)"},
         {"--year", "AÑO", "el año de --kind year"}},
        Listado};
    o.graficos = true;
    v.push_back(std::move(o));
}

}  // namespace ledra::cli
