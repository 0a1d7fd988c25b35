// import contaplus / eurowin60 / eurowin80 / visualconta / hoja / geyce: the choices of
// each import window as options, one year as destination, and one result
// line that says what was written and where the rejected rows went.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "admin/data/conexion_contabilidad.h"
#include "admin/imports/others/hojas/importacion_excel.h"
#include "admin/imports/others/hojas/importacion_excel_logic.h"
#include "admin/imports/others/hojas/importacion_excel_logoconta.h"
#include "admin/imports/others/hojas/importacion_geyce.h"
#include "admin/imports/others/hojas/importacion_subcuentas_excel.h"
#include "admin/imports/others/programas/importacion_contaplus.h"
#include "admin/imports/others/programas/importacion_eurowin.h"
#include "admin/imports/others/programas/importacion_visualconta.h"
#include "cli/clave.h"
#include "cli/importaciones_otras.h"
#include "platform/db/statement.h"
#include "platform/db/value.h"
#include "platform/readers/odbc/fuente_odbc.h"

namespace fs = std::filesystem;

namespace ledra::cli {

namespace {

// A file an option names; it must be there (a window's box with a typo
// would otherwise import nothing and say it finished).
fs::path Fichero(Contexto& c, const std::string& opcion) {
    // An empty value or anything that is not a regular file is a usage error. Using the error_code
    // overload turns a stat failure into the same error instead of a filesystem exception.
    const fs::path f = c.args().valor(opcion);
    std::error_code ec;
    if (f.empty() || !fs::is_regular_file(f, ec))
        throw ErrorUso(opcion + " no es un fichero: " + f.string());
    return f;
}

// Absent option gives nullopt; present but not a regular file still throws through Fichero, never
// nullopt.
std::optional<fs::path> FicheroSiHay(Contexto& c, const std::string& opcion) {
    if (!c.args().hay(opcion))
        return std::nullopt;
    return Fichero(c, opcion);
}

// The number of an entry option (--opening...), none when not given.
std::optional<int> Asiento(Contexto& c, const std::string& opcion) {
    if (!c.args().hay(opcion))
        return std::nullopt;
    // Default 0 with lower bound 1, so a given entry number must be at least 1.
    return c.args().entero(opcion, 0, 1);
}

// Unlike ContaPlus, which keeps the optionals, these importers get 0 for any entry option not
// given.
AsientosEspeciales LeerAsientos(Contexto& c) {
    return {Asiento(c, "--opening").value_or(0), Asiento(c, "--closing").value_or(0),
            Asiento(c, "--regularization").value_or(0)};
}

// A NULL column reads as an empty string, so a type with a NULL code or name still shows in the
// list.
std::string Texto(const db::Value& v) {
    return v.isNull() ? std::string() : v.asString();
}

// The journal type chosen by its code (CODIGO_TDIA) in the year; a missing
// or unknown one is wrong use, with the types the year has.
int TipoDiario(Contexto& c, ConexionContabilidad& cx) {
    // Every row is read even after a match, so that the error can list all types. The code is
    // trimmed and cast to text, so "1" matches a numeric code 1. With duplicate codes, the last
    // row wins. Example: types 1 (General) and 2 (IVA) with --journal-type 3 give: no hay tipo de
    // diario de código "3"; los del ejercicio: 1 (General), 2 (IVA).
    const std::string codigo = c.args().valor("--journal-type");
    db::Statement s(cx.BD(), cx.Transaccion(),
                    "SELECT IDTIPODIARIO_TDIA, TRIM(CAST(CODIGO_TDIA AS VARCHAR(20))), "
                    "NOMBRE_TDIA FROM TIPODIARIO ORDER BY CODIGO_TDIA");
    s.openCursor();
    int id = 0;
    std::string tipos;
    while (s.fetch()) {
        const std::string cod = Texto(s.value(1u));
        if (!codigo.empty() && cod == codigo)
            id = static_cast<int>(s.value(0u).asInt());
        tipos += (tipos.empty() ? "" : ", ") + cod + " (" + Texto(s.value(2u)) + ")";
    }
    s.closeCursor();
    // The read is committed before the import starts, so the importer does not run inside this
    // query's transaction.
    cx.Transaccion().commit();
    // Only a positive id counts as found; a matched row with id 0 is reported as not existing.
    if (id > 0)
        return id;
    throw ErrorUso((codigo.empty() ? std::string("falta --journal-type CÓDIGO")
                                   : "no hay tipo de diario de código \"" + codigo + "\"") +
                   "; los del ejercicio: " + (tipos.empty() ? std::string("ninguno") : tipos));
}

// The year chosen, opened, with SYSDBA's key read.
struct Destino {
    EjercicioInstalacion e;
    // The open connection to the year; the importers receive it by reference, so Destino must
    // outlive them.
    ConexionContabilidad cx;
    int idSysdba = 0;
};

// Order: select the year, label the progress, open the database, read SYSDBA's key. Any failure
// throws before confirmation is asked.
std::unique_ptr<Destino> AbrirDestino(Contexto& c) {
    auto d = std::make_unique<Destino>();
    d->e = c.Seleccion(true).front();
    c.avance().base(Contexto::NombreCorto(d->e));
    d->cx.Abrir(d->e.ruta, c.credenciales());
    d->idSysdba = LeerIDSYSDBA(d->cx.BD(), d->cx.Transaccion());
    return d;
}

// --batch: the rows written between two commits (at most one batch is lost
// when the process dies; entries are never cut).
int Lote(Contexto& c, int defecto) {
    // Default from the importer's policy, lower bound 1.
    return c.args().entero("--batch", defecto, 1);
}

// On a no, it writes the failed result line itself, so callers only return c.Estado().
bool Confirmado(Contexto& c, const Destino& d, const std::string& que) {
    if (c.ui().preguntarSiNo("Se importará " + que + " en " + Contexto::Nombre(d.e) +
                             ". ¿Continuar?"))
        return true;
    c.Resultado(d.e, false, "no confirmado; no se importa");
    return false;
}

// The optional parts appear only when non-zero. Example: 10 read, 8 imported, 1 rejected, 1
// skipped gives "cuentas: 10 leídas, 8 importadas, 1 rechazadas, 1 sin nada que importar".
std::string Pase(const char* que, const ResultadoPase& r) {
    std::string t = std::string(que) + ": " + std::to_string(r.Leidas) + " leídas, " +
                    std::to_string(r.Importadas) + " importadas, " + std::to_string(r.Rechazadas) +
                    " rechazadas";
    if (r.Omitidas > 0)
        t += ", " + std::to_string(r.Omitidas) + " sin nada que importar";
    if (r.YaImportadas > 0)
        t += ", " + std::to_string(r.YaImportadas) + " ya importadas antes";
    return t;
}

// A journal the user would not have added to the year's own lines.
const char* const kRehusado =
    "no confirmado: el ejercicio ya tiene apuntes de otro origen; no se ha importado nada "
    "(--yes los añade)";

// A log of rejected rows written during this run.
bool LogNuevo(const fs::path& log, fs::file_time_type desde) {
    // The log must exist, be non-empty and have been written at or after desde. A log left by an
    // earlier run is older than desde and is ignored.
    std::error_code ec;
    return fs::exists(log, ec) && fs::file_size(log, ec) > 0 &&
           fs::last_write_time(log, ec) >= desde;
}

// The end of a spreadsheet or text import: its error (the row in hand
// undone, the rows before kept, as the window does) or its line.
template <class F>
int Hoja(Contexto& c, Destino& d, F&& importar) {
    // importar fills texto and returns whether the import fully succeeded. On an exception, the
    // still-active transaction is committed only through the ConfirmarTrasError callback, and the
    // error becomes the year's failed line.
    std::string texto;
    bool ok = true;
    try {
        ok = importar(texto);
    } catch (const std::exception& ex) {
        c.Resultado(d.e, false, ConfirmarTrasError(TextoError(ex), [&] {
                        if (d.cx.Transaccion().active())
                            d.cx.Transaccion().commit();
                    }));
        return c.Estado();
    }
    c.Resultado(d.e, ok, texto);
    return c.Estado();
}

// The summary line of an import: what it wrote, and how it ended.
std::string TextoFinal(std::string texto, bool detenido, const std::string& error) {
    // An interruption is checked first, so a stopped import never shows its error. Example: texto
    // "5 cuentas" with error E gives "E (5 cuentas antes del error)".
    if (detenido)
        return texto + "; interrumpido: se ha guardado lo importado hasta ese momento";
    if (!error.empty())
        return error + " (" + texto + " antes del error)";
    return texto;
}

}  // namespace

// At least one of the two DBF files is needed. The entry numbers stay optional here, so an absent
// one is passed as none, not 0.
int ImportarContaPlus(Contexto& c) {
    OpcionesContaPlus o;
    if (auto f = FicheroSiHay(c, "--journal-file"))
        o.FicheroDiario = *f;
    if (auto f = FicheroSiHay(c, "--accounts-file"))
        o.FicheroSubCuentas = *f;
    if (o.FicheroDiario.empty() && o.FicheroSubCuentas.empty())
        throw ErrorUso("falta --journal-file DIARIO.DBF o --accounts-file SUBCTA.DBF");
    o.AsientoApertura = Asiento(c, "--opening");
    o.AsientoCierre = Asiento(c, "--closing");
    o.AsientoRegularizacion = Asiento(c, "--regularization");
    auto d = AbrirDestino(c);
    // The journal type is resolved even with only --accounts-file. Both checks come before the
    // confirmation that warns of the deletion, so a bad code deletes nothing.
    o.IdTipoDiario = TipoDiario(c, d->cx);
    if (!Confirmado(c, *d,
                    "la empresa de ContaPlus (se borran antes las cuentas auxiliares y los "
                    "asientos predefinidos del ejercicio)"))
        return c.Estado();
    ImportacionContaPlus imp(d->cx, c.ui(), c.avance());
    imp.IDSYSDBA = d->idSysdba;
    imp.Politica.RegistrosPorLote = Lote(c, imp.Politica.RegistrosPorLote);
    const auto r = imp.Ejecutar(o);
    std::string texto = std::to_string(r.Cuentas) + " cuentas, " + std::to_string(r.Apuntes) +
                        " apuntes, " + std::to_string(r.RegistrosIva) + " registros de IVA, " +
                        std::to_string(r.Omitidos) + " líneas a cero omitidas";
    if (r.AsientosYaImportados > 0)
        texto += ", " + std::to_string(r.AsientosYaImportados) + " asientos (" +
                 std::to_string(r.LineasYaImportadas) + " líneas) ya importados antes";
    // Success is r.Terminado.
    c.Resultado(d->e, r.Terminado, TextoFinal(texto, r.Detenido, r.Error));
    return c.Estado();
}

namespace {

// The password of the EuroWin 8.0 database: from the file or the variable
// an option names, or typed at the terminal without echo; never an
// argument.
std::string ClaveOrigen(Contexto& c) {
    // Sources are tried in order: file, then variable, then terminal. From the file only the first
    // line is used, with trailing CR and LF removed so CRLF files work; an empty first line is
    // returned as is.
    if (c.args().hay("--source-password-file")) {
        std::ifstream f(c.args().valor("--source-password-file"));
        std::string linea;
        if (!f || !std::getline(f, linea))
            throw ErrorUso("no se puede leer la clave de --source-password-file " +
                           c.args().valor("--source-password-file"));
        while (!linea.empty() && (linea.back() == '\r' || linea.back() == '\n'))
            linea.pop_back();
        return linea;
    }
    if (c.args().hay("--source-password-env")) {
        const std::string var = c.args().valor("--source-password-env");
        const char* v = std::getenv(var.c_str());
        // An unset or empty variable is a usage error, not an empty password.
        if (!v || !*v)
            throw ErrorUso("la variable " + var + " de --source-password-env no tiene clave");
        std::string clave = v;
        ::unsetenv(var.c_str());
        return clave;
    }
    std::string clave;
    // A failed prompt or an empty answer falls through to the usage error.
    if (PedirSecretoTerminal("Clave de " + c.args().valor("--source-user") + " en EuroWin: ",
                             clave) &&
        !clave.empty())
        return clave;
    throw ErrorUso(
        "falta la clave de la base de datos de EuroWin: --source-password-file FICHERO, "
        "--source-password-env VARIABLE, o escríbala en un terminal");
}

}  // namespace

// The source is opened and the company checked before the year is opened. Only then are the
// destination, journal type and confirmation handled, so a wrong source or company leaves the year
// untouched.
int ImportarEurowin(Contexto& c, bool version80) {
    std::unique_ptr<FuenteEurowin> fuente;
    std::string origen;
    if (version80) {
        if (!c.args().hay("--source-user"))
            throw ErrorUso("falta --source-user USUARIO de la base de datos de EuroWin 8.0");
        const std::string dsn = c.args().valor("--dsn", "Importacion_EuroWin");
        const std::string clave = ClaveOrigen(c);
        origen = "el origen de datos " + dsn;
        try {
            fuente =
                std::make_unique<FuenteEurowinOdbc>(dsn, c.args().valor("--source-user"), clave);
        } catch (const ErrorOrigenImportacion& e) {
            // A failure to open the ODBC source is rethrown as a runtime error, while a bad 6.0
            // folder below is a usage error about --from.
            throw std::runtime_error(e.what());
        }
    } else {
        if (!c.args().hay("--from"))
            throw ErrorUso("falta --from CARPETA, la carpeta de gestion.dbc de EuroWin 6.0");
        const fs::path carpeta = c.args().valor("--from");
        origen = carpeta.string();
        try {
            fuente = std::make_unique<FuenteEurowinDbc>(carpeta);
        } catch (const ErrorOrigenImportacion& e) {
            throw ErrorUso(std::string("--from: ") + e.what());
        }
    }
    OpcionesEurowin o;
    o.Version80 = version80;
    o.TraspasarCuentas = !c.args().tiene("--no-accounts");
    o.TraspasarDiario = !c.args().tiene("--no-journal");
    // At least one of accounts or journal must remain.
    if (!o.TraspasarCuentas && !o.TraspasarDiario)
        throw ErrorUso("con --no-accounts y --no-journal no queda nada que importar");
    // The list of companies is built only for the error message. The company code must equal
    // --source-company exactly.
    const auto empresas = ImportacionEurowin::Empresas(*fuente);
    std::string lista;
    for (const auto& [codigo, nombre] : empresas) {
        lista += (lista.empty() ? "" : ", ") + codigo + " (" + nombre + ")";
        if (codigo == c.args().valor("--source-company"))
            o.CodigoEmpresa = codigo;
    }
    if (o.CodigoEmpresa.empty())
        throw ErrorUso((c.args().hay("--source-company")
                            ? "no hay empresa \"" + c.args().valor("--source-company") + "\""
                            : std::string("falta --source-company CÓDIGO")) +
                       " en " + origen +
                       "; las que hay: " + (lista.empty() ? std::string("ninguna") : lista));
    auto d = AbrirDestino(c);
    o.IdTipoDiario = TipoDiario(c, d->cx);
    if (!Confirmado(c, *d, "la empresa " + o.CodigoEmpresa + " de EuroWin de " + origen))
        return c.Estado();
    ImportacionEurowin imp(d->cx, c.ui(), c.avance());
    imp.IDSYSDBA = d->idSysdba;
    imp.Politica.RegistrosPorLote = Lote(c, imp.Politica.RegistrosPorLote);
    const auto r = imp.Ejecutar(*fuente, o);
    const std::string texto = std::to_string(r.Cuentas) + " cuentas, " + std::to_string(r.Apuntes) +
                              " apuntes, " + std::to_string(r.FacturasRepercutido) +
                              " facturas de IVA repercutido, " +
                              std::to_string(r.FacturasSoportado) + " de IVA soportado";
    c.Resultado(d->e, r.Terminado, TextoFinal(texto, r.Detenido, r.Error));
    return c.Estado();
}

int ImportarVisualConta(Contexto& c) {
    // The accounts of the file data source, or those of the fixed-width
    // account file (the window's hidden process) with --accounts-file.
    const std::optional<fs::path> fichero = FicheroSiHay(c, "--accounts-file");
    OpcionesVisualConta o;
    // Default 8, lower bound 0 from entero, upper bound 12 checked here.
    o.Digitos = c.args().entero("--digits", 8, 0);
    if (o.Digitos > 12)
        throw ErrorUso("--digits admite de 0 a 12");
    if (fichero && c.args().hay("--dsn-file"))
        throw ErrorUso("--accounts-file y --dsn-file son dos importaciones distintas: una u otra");
    // The DSN path is resolved in both modes but opened only without --accounts-file, where it
    // names the source in the confirmation.
    const fs::path dsn =
        c.args().hay("--dsn-file") ? Fichero(c, "--dsn-file") : RutaDsnVisualConta();
    std::unique_ptr<readers::FuenteOdbc> fuente;
    if (!fichero) {
        try {
            fuente = ImportacionVisualConta::AbrirOrigen(dsn);
        } catch (const ErrorOrigenImportacion& e) {
            throw std::runtime_error(e.what());
        }
    }
    auto d = AbrirDestino(c);
    // The year's text is converted with atoll; text with no leading digits gives 0.
    o.Ejercicio = std::atoll(d->e.ejercicio.c_str());
    if (!Confirmado(
            c, *d,
            "las cuentas de Visual Conta de " + (fichero ? fichero->string() : dsn.string())))
        return c.Estado();
    ImportacionVisualConta imp(d->cx, c.ui(), c.avance());
    // The fixed-width branch takes only the path, so --digits and the year in o apply only to the
    // data-source import.
    const auto r = fichero ? imp.TraspasoVizorivi(*fichero) : imp.Ejecutar(*fuente, o);
    const std::string texto = std::to_string(r.CuentasMayor) + " cuentas de mayor, " +
                              std::to_string(r.CuentasAuxiliares) + " cuentas auxiliares, " +
                              std::to_string(r.Omitidas) + " omitidas sin cuenta de mayor";
    c.Resultado(d->e, r.Terminado, TextoFinal(texto, r.Detenido, r.Error));
    return c.Estado();
}

// --layout defaults to diario. Only logic may omit --file, and it then needs --invoices; the other
// layouts require --file through Fichero.
int ImportarHoja(Contexto& c) {
    const std::string formato = c.args().valor("--layout", "diario");
    if (formato != "diario" && formato != "cuentas" && formato != "logic" && formato != "logoconta")
        throw ErrorUso("--layout admite diario, cuentas, logic o logoconta, no \"" + formato +
                       "\"");
    const bool conDiario = formato != "cuentas";
    const std::optional<fs::path> libro =
        formato == "logic" ? FicheroSiHay(c, "--file") : std::optional(Fichero(c, "--file"));
    const std::optional<fs::path> facturas =
        formato == "logic" ? FicheroSiHay(c, "--invoices") : std::nullopt;
    if (formato == "logic" && !libro && !facturas)
        throw ErrorUso("falta --file DIARIO.xlsx o --invoices FACTURAS.xlsx");
    if (formato != "logic" && c.args().hay("--invoices"))
        throw ErrorUso("--invoices es del formato logic");
    if (formato != "diario" && c.args().tiene("--accounts-only"))
        throw ErrorUso("--accounts-only es del formato diario");
    auto d = AbrirDestino(c);
    ContextoImportacion ctx(d->cx, c.ui(), c.avance());
    ctx.IDSYSDBA = d->idSysdba;
    ctx.Politica.RegistrosPorLote = Lote(c, ctx.Politica.RegistrosPorLote);
    // Rejected rows go to the log; nobody is asked about each one.
    ctx.PreguntarRechazos = false;
    // A journal type is required except for the cuentas layout or --accounts-only; otherwise 0 is
    // passed.
    const int tipo = conDiario && !c.args().tiene("--accounts-only") ? TipoDiario(c, d->cx) : 0;
    // Example: with both books, "diario.xlsx y facturas.xlsx"; with only invoices, just that name.
    const std::string nombres =
        (libro ? libro->string() : std::string()) +
        (facturas ? (libro ? " y " : "") + facturas->string() : std::string());
    if (!Confirmado(c, *d, "el libro " + nombres))
        return c.Estado();
    // Taken after the confirmation, so only logs written by this import count as new.
    const auto inicio = fs::file_time_type::clock::now();
    // Returns true when there is no new log; otherwise it appends the log's name to texto and
    // returns false.
    auto rechazos = [&](const fs::path& log, std::string& texto) {
        if (!LogNuevo(log, inicio))
            return true;
        texto += "; filas rechazadas (motivos en " + log.string() + ")";
        return false;
    };
    return Hoja(c, *d, [&](std::string& texto) {
        if (formato == "diario") {
            ImportacionExcel imp(ctx);
            imp.IdTipoDiario = tipo;
            imp.Asientos = LeerAsientos(c);
            if (c.args().tiene("--accounts-only"))
                imp.SoloCuentas(*libro);
            else
                imp.IniciarProceso(*libro);
            // Rehusado means the year already had lines from another source and nothing was
            // written.
            if (imp.Rehusado) {
                texto = kRehusado;
                return false;
            }
            const auto& rc = imp.ResultadoCuentas();
            const auto& rd = imp.ResultadoDiario();
            texto = Pase("cuentas", rc);
            if (!c.args().tiene("--accounts-only"))
                texto += "; " + Pase("diario", rd);
            const bool parado = rc.Detenido || rd.Detenido;
            if (parado)
                texto += "; interrumpido";
            // rechazos is evaluated first, so the log note is added even when the import was also
            // stopped.
            return rechazos(imp.LogUsado(), texto) && !parado && rc.Rechazadas + rd.Rechazadas == 0;
        }
        if (formato == "cuentas") {
            ImportacionSubCuentasExcel imp(ctx);
            const auto r = imp.CargarXLSCuentasContables(*libro);
            texto = Pase("cuentas", r) + (r.Detenido ? "; interrumpido" : "");
            return rechazos(imp.LogUsado(), texto) && !r.Detenido && r.Rechazadas == 0;
        }
        // LogoConta gives no counts; its success rests only on the absence of a new log.
        if (formato == "logoconta") {
            ImportacionExcelLogoConta imp(ctx);
            imp.IdTipoDiario = tipo;
            imp.IniciarProceso(*libro);
            texto = "facturas importadas";
            return rechazos(imp.LogUsado(), texto);
        }
        // The remaining layout is logic. Each book's log is its own path plus ".log", e.g.
        // facturas.xlsx.log.
        ImportacionExcelLogic imp(ctx);
        imp.IdTipoDiario = tipo;
        imp.Asientos = LeerAsientos(c);
        imp.IniciarProceso(libro.value_or(fs::path()), facturas.value_or(fs::path()));
        if (imp.Rehusado) {
            texto = kRehusado;
            return false;
        }
        texto = libro && facturas ? "diario y facturas importados"
                : libro           ? "diario importado"
                                  : "facturas importadas";
        bool ok = true;
        for (const auto& f : {libro, facturas})
            if (f)
                ok = rechazos(fs::path(f->string() + ".log"), texto) && ok;
        return ok;
    });
}

// At least one of the two files is needed. --digits runs from 1 to 12, default 8, and a journal
// type is required even for accounts only.
int ImportarGeyce(Contexto& c) {
    const auto cuentas = FicheroSiHay(c, "--accounts-file");
    const auto diario = FicheroSiHay(c, "--journal-file");
    if (!cuentas && !diario)
        throw ErrorUso("falta --accounts-file CUENTAS.TXT o --journal-file DIARIO.TXT");
    const int digitos = c.args().entero("--digits", 8, 1);
    if (digitos > 12)
        throw ErrorUso("--digits admite de 1 a 12");
    auto d = AbrirDestino(c);
    ContextoImportacion ctx(d->cx, c.ui(), c.avance());
    ctx.IDSYSDBA = d->idSysdba;
    ctx.Politica.RegistrosPorLote = Lote(c, ctx.Politica.RegistrosPorLote);
    ctx.PreguntarRechazos = false;
    const int tipo = TipoDiario(c, d->cx);
    // The replacement warning is added only when an accounts file is given.
    if (!Confirmado(c, *d,
                    std::string("GEYCE AGP") +
                        (cuentas ? " (las cuentas auxiliares y los asientos predefinidos del "
                                   "ejercicio se sustituyen por las del fichero)"
                                 : "")))
        return c.Estado();
    return Hoja(c, *d, [&](std::string& texto) {
        ImportacionGEYCE imp(ctx);
        imp.IdTipoDiario = tipo;
        imp.DigitosCuentas = digitos;
        imp.IniciarProceso(cuentas.value_or(fs::path()), diario.value_or(fs::path()));
        if (imp.Rehusado) {
            texto = kRehusado;
            return false;
        }
        const auto& rc = imp.ResultadoCuentas();
        const auto& rd = imp.ResultadoDiario();
        // Only the parts for the files given are joined, separated by "; ".
        std::vector<std::string> partes;
        if (cuentas)
            partes.push_back(Pase("cuentas", rc));
        if (diario)
            partes.push_back(Pase("diario", rd));
        texto.clear();
        for (const auto& p : partes)
            texto += (texto.empty() ? "" : "; ") + p;
        const bool parado = rc.Detenido || rd.Detenido;
        if (parado)
            texto += "; interrumpido";
        const bool ok = !parado && rc.Rechazadas + rd.Rechazadas == 0;
        // The log note is added for rejected rows, not for an interruption alone.
        if (!ok && (rc.Rechazadas + rd.Rechazadas) > 0)
            texto += " (motivos en los .log junto a los ficheros)";
        return ok;
    });
}

// Appends these options after those already in o; --from is added separately by the import
// command.
void OpcionesImportacionOtras(std::vector<Opcion>& o) {
    const std::vector<Opcion> mas{
        {"--journal-file", "FICHERO",
         "contaplus: la tabla Diario (.dbf); geyce: el fichero de diario"},
        {"--accounts-file", "FICHERO",
         "contaplus: la tabla SubCta (.dbf); geyce: el fichero de cuentas; visualconta: el "
         "fichero de cuentas de ancho fijo (en lugar del origen de datos)"},
        {"--dsn-file", "FICHERO",
         "visualconta: el origen de datos de fichero (por defecto VisualConta.dsn en la carpeta "
         "de orígenes de fichero de unixODBC)"},
        {"--journal-type", "CÓDIGO",
         "el tipo de diario del ejercicio donde van los asientos (sin él se dicen los que hay)"},
        {"--opening", "NÚMERO", "el asiento de apertura del origen (sin él no se crea)"},
        {"--closing", "NÚMERO", "el asiento de cierre del origen (sin él no se crea)"},
        {"--regularization", "NÚMERO",
         "el asiento de regularización del origen (sin él no se crea)"},
        {"--source-company", "CÓDIGO", "eurowin: la empresa de EuroWin que se importa"},
        {"--no-accounts", "", "eurowin: no traspasa las cuentas"},
        {"--no-journal", "", "eurowin: no traspasa el diario"},
        {"--dsn", "NOMBRE", "eurowin80: el origen de datos ODBC (por defecto Importacion_EuroWin)"},
        {"--source-user", "USUARIO", "eurowin80: el usuario de la base de datos de EuroWin"},
        {"--source-password-file", "FICHERO",
         "eurowin80: lee la clave de ese usuario de la primera línea del fichero (sin él, de "
         "--source-password-env o del terminal sin eco; nunca en la línea de órdenes)"},
        {"--source-password-env", "VARIABLE",
         "eurowin80: lee la clave de esa variable de entorno (que se borra al leerla)"},
        {"--layout", "FORMATO",
         "hoja: diario (DIARIO y CUENTAS, por defecto), cuentas (CUENTAS con Datos AUX.), logic "
         "o logoconta"},
        {"--file", "LIBRO", "hoja: el libro de Excel (.xlsx o .xls); logic: el del diario"},
        {"--invoices", "LIBRO", "hoja logic: el libro de facturas emitidas"},
        {"--accounts-only", "", "hoja diario: sólo las cuentas (Solo Cuentas)"},
        {"--batch", "N",
         "filas escritas entre dos confirmaciones (por defecto 2000); si el proceso muere se "
         "pierde como mucho un lote, nunca medio asiento"},
        {"--digits", "N",
         "geyce: los dígitos de las cuentas, de 1 a 12; visualconta: los de las cuentas "
         "auxiliares, de 0 a 12 (por defecto 8)"},
    };
    o.insert(o.end(), mas.begin(), mas.end());
}

}  // namespace ledra::cli
