// copy-data: the master data of another company's year copied into the
// chosen one (the window "Traspaso entre empresas"), every record of the
// kinds asked for; what to do with a record already there is an option or
// a question at the terminal, never a guess.
#include <fcntl.h>
#include <unistd.h>

#include <iostream>
#include <map>
#include <sstream>

#include "admin/copies/datos_copiar.h"
#include "cli/ordenes.h"
#include "components/avance_proceso.h"

namespace ledra::cli {

namespace {

// Maps each --kinds word to its table constant, building the function-local static on the first
// call. As a std::map it iterates in alphabetical order of the words, which is the order
// NombresClases prints.
const std::map<std::string, int>& Clases() {
    static const std::map<std::string, int> m{
        {"ledger-accounts", kCuentasMayor},
        {"accounts", kCuentasAuxiliares},
        {"concepts", kConceptos},
        {"journal-types", kTiposDiario},
        {"portfolio-types", kTiposCartera},
        {"input-vat", kIvaSoportado},
        {"output-vat", kIvaRepercutido},
        {"balance-sheet", kBalancesSituacion},
        {"profit-and-loss", kBalancesPerdidasGanancias},
        {"payment-methods", kFormasDePago},
    };
    return m;
}

std::string NombresClases() {
    std::string s;
    for (const auto& [nombre, tabla] : Clases())
        s += (s.empty() ? "" : ", ") + nombre;
    return s;
}

// Splits the list on commas with no trimming, so "accounts, concepts" fails on " concepts".
// Repeated pieces, or pieces that overlap with all, collapse in the set. A trailing comma adds no
// piece, but an empty piece at the start or in the middle is unknown and rejected.
std::set<int> LeerClases(const std::string& lista) {
    std::set<int> r;
    std::istringstream in(lista);
    for (std::string p; std::getline(in, p, ',');) {
        if (p == "all") {
            for (const auto& [nombre, tabla] : Clases())
                r.insert(tabla);
        } else if (auto it = Clases().find(p); it != Clases().end()) {
            r.insert(it->second);
        } else {
            throw ErrorUso("--kinds: clase desconocida \"" + p + "\"; las que hay: all, " +
                           NombresClases());
        }
    }
    // An empty --kinds value yields no piece at all and ends here.
    if (r.empty())
        throw ErrorUso("--kinds necesita al menos una clase: all, " + NombresClases());
    return r;
}

// What to do with a record that already exists in the destination.
enum class Existentes { Preguntar, Conservar, Sustituir };

// The buttons of "El Registro ya existe".
constexpr int kSi = 1, kNo = 2, kSiATodo = 3, kNoATodo = 4;

// The record question asked at the terminal: s, n, st (yes to all), nt (no
// to all). None when there is nobody to ask.
std::optional<int> PreguntarExistente(const std::string& texto) {
    // The terminal device is opened directly rather than standard input, so the answer comes from
    // the user's terminal. O_NOCTTY keeps it from becoming the controlling terminal, and O_CLOEXEC
    // keeps it out of child processes.
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    // With no terminal to open there is no answer, and the caller treats that as no.
    if (fd < 0)
        return std::nullopt;
    std::optional<int> r;
    const std::string pregunta = texto + "\n  [s] sí, [n] no, [st] sí a todo, [nt] no a todo: ";
    while (!r) {
        (void)!::write(fd, pregunta.data(), pregunta.size());
        std::string linea;
        char ch;
        ssize_t n;
        // Reads one byte at a time up to the newline, so nothing past the answer is consumed.
        while ((n = ::read(fd, &ch, 1)) == 1 && ch != '\n')
            linea.push_back(ch);
        // Trailing carriage returns and spaces are dropped, but leading spaces are kept, so " s"
        // is not an answer.
        while (!linea.empty() && (linea.back() == '\r' || linea.back() == ' '))
            linea.pop_back();
        // Only these exact words count, in all lower or all upper case. An unrecognised line that
        // ended in a newline repeats the question. End of input or a read error leaves with no
        // answer, though a recognised word read before end of input still counts.
        if (linea == "s" || linea == "S")
            r = kSi;
        else if (linea == "n" || linea == "N")
            r = kNo;
        else if (linea == "st" || linea == "ST")
            r = kSiATodo;
        else if (linea == "nt" || linea == "NT")
            r = kNoATodo;
        else if (n != 1)
            break;  // the terminal closed
    }
    ::close(fd);
    return r;
}

// The questions of the copy on the command line: the existing records by
// the policy chosen (or at the terminal), the balances by --zero-balances,
// a record that fails is told and the copy goes on with the next; the rest
// as every subcommand asks.
class InteraccionCopia final : public Interaccion {
  public:
    // Holds a reference to the terminal interaction, which must outlive this object. Every call
    // not handled here is passed on to it.
    InteraccionCopia(InteraccionTerminal& base, Existentes existentes, bool saldosACero)
        : base_(base), existentes_(existentes), saldosACero_(saldosACero) {}

    bool preguntarSiNo(const std::string& texto) override {
        // rfind at position 0 is a prefix test. Only the opening-balances question is answered by
        // the flag, without reaching the terminal.
        if (texto.rfind("¿ Poner Saldos Iniciales", 0) == 0)
            return saldosACero_;
        return base_.preguntarSiNo(texto);
    }
    void mensaje(const std::string& texto) override {
        // Keeps the latest message so that a failed copy can give it as its result.
        ultimo_ = texto;
        base_.mensaje(texto);
    }
    int MensajeAviso(const MensajeAvisoDatos& d) override {
        if (d.Titulo == "El Registro ya existe") {
            // Keep answers no to all and replace answers yes to all, so neither policy ever
            // reaches the terminal.
            if (existentes_ == Existentes::Conservar)
                return kNoATodo;
            if (existentes_ == Existentes::Sustituir)
                return kSiATodo;
            // No answer is no: nothing is overwritten that was not meant.
            return PreguntarExistente(d.Texto).value_or(kNo);
        }
        // "Error al Copiar": the record was undone; the copy goes on and
        // its kind ends as an error.
        base_.mensaje(d.Titulo + ": " + d.Texto);
        // The message is shown and 1 is returned, which is the same value as kSi.
        return 1;
    }
    const std::string& Ultimo() const { return ultimo_; }

  private:
    InteraccionTerminal& base_;
    Existentes existentes_;
    bool saldosACero_;
    std::string ultimo_;
};

// Checks every option before a database is opened, then asks once for confirmation, runs the copy
// through InteraccionCopia, and reports one result per kind.
int CopiarDatosMaestros(Contexto& c) {
    if (!c.args().posicionales.empty())
        throw ErrorUso("copy-data no lleva más palabras: " + c.args().posicionales.front());
    if (!c.args().hay("--kinds"))
        throw ErrorUso("falta --kinds CLASES: all o una lista de " + NombresClases());
    const std::set<int> marcados = LeerClases(c.args().valor("--kinds"));
    Existentes existentes = Existentes::Preguntar;
    if (c.args().hay("--existing")) {
        const std::string v = c.args().valor("--existing");
        if (v == "keep")
            existentes = Existentes::Conservar;
        else if (v == "replace")
            existentes = Existentes::Sustituir;
        else if (v != "ask")
            throw ErrorUso("--existing admite keep, replace o ask, no \"" + v + "\"");
    }
    // Ask is refused when standard input is not a terminal, before anything is opened.
    if (existentes == Existentes::Preguntar && !isatty(STDIN_FILENO))
        throw ErrorUso(
            "sin terminal no hay a quién preguntar por los registros que ya existen: "
            "--existing keep (se conservan) o --existing replace (se sobreescriben)");

    // The source: a year of the installation or a database.
    const bool deBase = c.args().hay("--from-database");
    const bool deEmpresa = c.args().hay("--from-company");
    // Exactly one source is allowed, so giving both --from-database and --from-company, or
    // neither, is an error.
    if (deBase == deEmpresa)
        throw ErrorUso(
            "elija el origen con --from-company CÓDIGO --from-year AÑO o --from-database "
            "UBICACIÓN");
    // --from-year without --from-company is rejected too, even when --from-database is given.
    if (deEmpresa != c.args().hay("--from-year"))
        throw ErrorUso("--from-company y --from-year van juntos");
    const auto e = c.Seleccion(true).front();
    // Starts as the --from-database location. For a company source it is replaced by the matching
    // installation year below, and since the loop does not stop early, the last match wins.
    EjercicioInstalacion origen{"", "", "", c.args().valor("--from-database")};
    if (deEmpresa) {
        bool hay = false;
        for (const auto& o : c.Todos())
            if (o.codigoEmpresa == c.args().valor("--from-company") &&
                o.ejercicio == c.args().valor("--from-year")) {
                origen = o;
                hay = true;
            }
        if (!hay)
            throw ErrorUso("no hay ejercicio " + c.args().valor("--from-year") + " de la empresa " +
                           c.args().valor("--from-company") + " en la instalación");
    }
    // Compares the location texts of the source and the destination.
    if (origen.ruta == e.ruta)
        throw ErrorUso("el ejercicio de destino y el de origen no pueden ser el mismo");
    c.avance().base(Contexto::NombreCorto(e));
    std::string clases;
    // The confirmation lists the kinds in TDatosCopiar's sequence, not in the order typed. For
    // example, two marked kinds give their two titles joined by ", ".
    for (int t : TDatosCopiar::Secuencia())
        if (marcados.count(t))
            clases += (clases.empty() ? "" : ", ") + TDatosCopiar::Titulo(t);
    if (!c.ui().preguntarSiNo("Se copiarán " + clases + " de " + Contexto::Nombre(origen) + " en " +
                              Contexto::Nombre(e) + ". ¿Continuar?")) {
        c.Resultado(e, false, "no confirmado; no se copia");
        return c.Estado();
    }

    // The wrapper must live as long as copia, which is built on it.
    InteraccionCopia ui(c.ui(), existentes, c.args().tiene("--zero-balances"));
    TDatosCopiar copia(ui);
    ConexionContabilidad destino;
    const auto r = copia.ImportarDatos(
        destino, e.ruta, origen.ruta, c.credenciales(), marcados,
        [](TDatosCopiar&) { return TDatosCopiar::Rejilla::Iniciar; }, c.avance());
    // The source database is closed whether or not the import succeeded.
    copia.CerrarBDEjercicioACopiar();
    // No lines at all means the import failed as a whole, and the last message shown, if any,
    // becomes the reason.
    if (!r) {
        c.Resultado(e, false, ui.Ultimo().empty() ? "no se ha podido copiar" : ui.Ultimo());
        return c.Estado();
    }
    std::set<int> hechas;
    for (const auto& linea : *r) {
        hechas.insert(linea.Tabla);
        // Each kind gets its own result line under the destination's company and year. Its
        // location text carries the kind and the source after the path.
        const EjercicioInstalacion l{
            e.codigoEmpresa, "", e.ejercicio,
            e.ruta + ") " + TDatosCopiar::Titulo(linea.Tabla) + " (de " + Contexto::Nombre(origen)};
        // A cancellation turns each line into a failure marked "interrumpido", even for a kind
        // whose own outcome was good.
        const bool parado = c.avance().cancelado();
        c.Resultado(l, linea.Ok && !parado,
                    std::to_string(linea.Registros) + " registros copiados" +
                        (parado ? "; interrumpido" : ""));
    }
    // A kind that was asked for but is absent from the results is reported as not copied, so every
    // marked kind ends with a result.
    for (int t : TDatosCopiar::Secuencia())
        if (marcados.count(t) && !hechas.count(t))
            c.Resultado(e, false, TDatosCopiar::Titulo(t) + ": no se ha copiado");
    return c.Estado();
}

}  // namespace

void OrdenesTraspaso(std::vector<Orden>& v) {
    // Adds the source, kind, existing-record and balance options to the single-year selection
    // options.
    auto o = OpcionesSeleccion(true);
    o.push_back({"--from-company", "CÓDIGO", "la empresa de origen"});
    o.push_back({"--from-year", "AÑO", "el ejercicio de origen de esa empresa"});
    o.push_back({"--from-database", "UBICACIÓN", "o la base de datos de origen"});
    o.push_back(
        {"--kinds", "CLASES", "lo que se copia, separado por comas: all, " + NombresClases()});
    o.push_back({"--existing", "QUÉ",
                 "un registro que ya existe en el destino: keep (se conserva), replace (se "
                 "sobreescribe) o ask (se pregunta en el terminal; sin terminal hace falta keep "
                 "o replace)"});
    o.push_back({"--zero-balances", "",
                 "las cuentas auxiliares se copian con los saldos iniciales, N-1 y de cierre a "
                 "cero (sin él, con los del origen)"});
    v.push_back({"copy-data", "",
                 "copia datos maestros (cuentas, conceptos, tipos de diario y de cartera, "
                 "formas de pago, tipos de IVA, balances) de un ejercicio de otra empresa al "
                 "elegido; un registro que falla se deshace solo y la clase acaba en error",
                 o, CopiarDatosMaestros});
}

}  // namespace ledra::cli
