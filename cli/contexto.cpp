/*
 * Holds the parsed command line and the state every subcommand shares. The program folder and its
 * mounts are found at construction. The SYSDBA credentials and the list of every year are read on
 * first use and then cached, and a count of failed results decides the exit status. Seleccion
 * turns the --all, --company/--year and --database options into the year databases to work on.
 * Resultado prints one line per database and tallies the failures, with each error text flattened
 * to one line so every result stays on its own line.
 */
#include "cli/contexto.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "admin/data/error_base_datos.h"
#include "admin/data/instalacion_servidor.h"
#include "cli/clave.h"
#include "platform/db/error.h"
#include "platform/db/login.h"
#include "platform/system/senales_terminacion.h"

namespace fs = std::filesystem;

namespace ledra::cli {

namespace {

fs::path CarpetaEjecutable() {
    std::error_code ec;
    auto p = fs::read_symlink("/proc/self/exe", ec);
    // Falls back to the current directory when /proc/self/exe cannot be read.
    return ec ? fs::current_path() : p.parent_path();
}

// Turns newlines into spaces, collapses runs of spaces and drops trailing ones: "a\n\n b " becomes
// "a b". A single leading space is kept.
std::string EnUnaLinea(std::string s) {
    for (char& c : s)
        if (c == '\n' || c == '\r')
            c = ' ';
    std::string r;
    for (char c : s)
        if (!(c == ' ' && !r.empty() && r.back() == ' '))
            r += c;
    while (!r.empty() && r.back() == ' ')
        r.pop_back();
    return r;
}

}  // namespace

std::string Argumentos::valor(const std::string& opcion, const std::string& defecto) const {
    auto it = valores.find(opcion);
    return it == valores.end() ? defecto : it->second;
}

int Argumentos::entero(const std::string& opcion, int defecto, int minimo) const {
    if (!hay(opcion))
        return defecto;
    const std::string v = valor(opcion);
    std::size_t usados = 0;
    int n = 0;
    try {
        // std::stoi accepts a numeric prefix and skips leading blanks. It throws on text with no
        // number or a value out of range, and that case is turned into usados 0.
        n = std::stoi(v, &usados);
    } catch (const std::exception&) {
        usados = 0;
    }
    // The digits must cover the whole value: "12x" parses 12 with usados 2 and is rejected, and so
    // are "" and any number below minimo.
    if (usados == 0 || usados != v.size() || n < minimo)
        throw ErrorUso(opcion + " espera un número entero de " + std::to_string(minimo) +
                       " en adelante, no \"" + v + "\"");
    return n;
}

std::string TextoError(const std::exception& e) {
    // Only server errors are translated, through their codes and text, into the short message plus
    // details. Any other exception keeps its own what().
    if (const auto* d = dynamic_cast<const db::Error*>(&e); d && d->isServerError()) {
        const MensajeErrorBaseDatos m = ErrorBaseDatos(d->codes(), d->what());
        return EnUnaLinea(m.corto + (m.detalles.empty() ? "" : ": " + m.detalles));
    }
    return EnUnaLinea(e.what());
}

Contexto::Contexto(Argumentos args, std::ostream& salida)
    : args_(std::move(args)), salida_(salida), ui_(args_.tiene("--yes")) {
    // CarpetaProgramaArranque chooses among --installation, LEDRA7_INSTALLATION, the registry and
    // the executable's folder. The mounts are derived afterwards because they depend on the folder
    // it returns.
    carpeta_ =
        CarpetaProgramaArranque(args_.valor("--installation"), std::getenv("LEDRA7_INSTALLATION"),
                                registro_, CarpetaEjecutable());
    montajes_ = MontajesInstalacion(registro_, carpeta_);
    // An unknown --format is a usage error raised here, before any database work starts.
    if (args_.hay("--format")) {
        auto f = LeerFormato(args_.valor("--format"));
        if (!f)
            throw ErrorUso("--format admite table, json o csv, no \"" + args_.valor("--format") +
                           "\"");
        formato_ = *f;
    }
}

const Credenciales& Contexto::credenciales() {
    // The password is read and checked only on the first call, and later calls return the cached
    // credentials. A rejected password caches nothing and throws.
    if (!credenciales_) {
        Credenciales c;
        c.Clave = LeerClaveSysdba(args_.tiene("--password-stdin"));
        if (auto porque = db::invalidLogin(c.Usuario, c.Clave)) {
            // Lowercases the first letter of the rejection reason so that it reads as part of the
            // sentence.
            porque->front() = static_cast<char>(std::tolower(porque->front()));
            throw std::runtime_error("la clave de SYSDBA no sirve: " + *porque + ".");
        }
        credenciales_ = std::move(c);
    }
    return *credenciales_;
}

std::string Contexto::ubicacionAdministrador() const {
    return RutaBDAdministrador(carpeta_.string(), montajes_);
}

std::vector<EjercicioInstalacion> Contexto::Todos() {
    // The first call reads the credentials, which may prompt, and loads the list from the
    // administrator database. Later calls return a copy of the cache.
    if (!todos_)
        todos_ = EjerciciosInstalacion(ubicacionAdministrador(), credenciales());
    return *todos_;
}

std::vector<EjercicioInstalacion> Contexto::Seleccion(bool unaSola) {
    const bool todas = args_.tiene("--all");
    const bool base = args_.hay("--database");
    const bool empresa = args_.hay("--company");
    if (args_.hay("--year") && !empresa)
        throw ErrorUso("--year va con --company");
    // The flags are summed as booleans, so exactly one source must be given: --all with --company
    // gives 2 and is rejected.
    if (todas + base + empresa != 1)
        throw ErrorUso(
            "elija las bases de datos con una de --all, --company CÓDIGO [--year "
            "AÑO] o --database UBICACIÓN");
    // --all, or --company without --year, is refused here even when the company has only one year.
    if (unaSola && (todas || (empresa && !args_.hay("--year"))))
        throw ErrorUso(
            "esta orden trabaja sobre un solo ejercicio: --company CÓDIGO --year "
            "AÑO o --database UBICACIÓN");
    if (base) {
        const std::string u = args_.valor("--database");
        if (u.empty())
            throw ErrorUso("--database necesita una ubicación");
        // A database given directly is not looked up in the installation. Its empty code and year
        // make Nombre show only the location.
        return {EjercicioInstalacion{"", "", "", u}};
    }
    std::vector<EjercicioInstalacion> r;
    const std::string codigo = args_.valor("--company");
    const std::string anio = args_.valor("--year");
    // The company code must match exactly. An empty --year matches every year of the company.
    for (const auto& e : Todos())
        if (todas || (e.codigoEmpresa == codigo && (anio.empty() || e.ejercicio == anio)))
            r.push_back(e);
    if (r.empty())
        throw ErrorUso(todas ? std::string("la instalación no tiene ningún ejercicio")
                             : "no hay ejercicio " + (anio.empty() ? "" : anio + " ") +
                                   "de la empresa " + codigo + " en la instalación");
    return r;
}

std::string Contexto::Nombre(const EjercicioInstalacion& e) {
    if (e.codigoEmpresa.empty() && e.ejercicio.empty())
        return e.ruta;
    return e.codigoEmpresa + " " + e.ejercicio + " (" + e.ruta + ")";
}

std::string Contexto::NombreCorto(const EjercicioInstalacion& e) {
    if (e.codigoEmpresa.empty() && e.ejercicio.empty())
        return e.ruta;
    return e.codigoEmpresa + " " + e.ejercicio;
}

void Contexto::Resultado(const EjercicioInstalacion& e, bool correcto, const std::string& texto) {
    // Ends any progress line first, so the result line is not printed over it.
    avance_.terminar();
    if (!correcto)
        ++fallos_;
    // After a termination signal a failure is the interruption's: said first.
    const char* causa = !correcto && SenalesTerminacion::Pedida() ? "interrumpida; " : "";
    salida_ << Nombre(e) << ": " << (correcto ? "" : "ERROR: ") << causa << EnUnaLinea(texto)
            << std::endl;
}

int Contexto::Estado() const {
    // An interruption takes precedence over the failure count.
    if (SenalesTerminacion::Pedida())
        return SenalesTerminacion::EstadoInterrumpido();
    return fallos_ == 0 ? 0 : 1;
}

}  // namespace ledra::cli
