/*
 * Imports the predecessor's export files into the selected accounting database, one file or a list
 * of them. The constructor fills fabricas_ with one factory per file kind. ImportarFichero finds
 * that factory, opens a fresh ConexionContabilidad, and copies the public settings into a
 * ContextoImportacion. It runs the importer on the file found in the link folder and closes the
 * connection, which commits. ImportacionSelectiva and ImportacionTotalFicheros call
 * ImportarFichero for each file after clearing resultados_ and setting ImportacionTotal, which
 * sends rejections to each file's log or to the shared ErroresTotal.log. IDSYSDBA is copied as it
 * stands, so LeerIDSYSDBA must run first for the contexts to carry the user id.
 */
#include "admin/imports/predecessor/datos_importacion.h"

#include <algorithm>
#include <cctype>

#include "admin/data/conexion_contabilidad.h"
#include "admin/imports/predecessor/importador_cartera.h"
#include "admin/imports/predecessor/importador_diario.h"
#include "admin/imports/predecessor/importador_libro_iva.h"
#include "admin/imports/predecessor/importadores_inmovilizado.h"
#include "admin/imports/predecessor/importadores_maestros.h"
#include "admin/imports/registro_errores.h"
#include "components/avance_proceso.h"
#include "components/interaccion.h"
#include "platform/db/statement.h"

namespace ledra {

namespace fs = std::filesystem;

namespace {

// Wraps an importer type in a factory that builds a new T over each run's context, so every
// ImportarFichero call works with a fresh importer and no state is carried between files.
template <class T>
FabricaImportador fabrica() {
    return [](ContextoImportacion& c) { return std::make_unique<T>(c); };
}

// Uppercases byte by byte; the cast to unsigned char keeps std::toupper defined for bytes above
// 127, such as those of UTF-8 accented letters.
std::string mayusculas(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The shared log of a total import: every file's rejections go into it, and it is deleted once at
// the start of ImportacionTotalFicheros rather than before each file.
constexpr const char* kErroresTotal = "ErroresTotal.log";

}  // namespace

// The order of registration has no effect: fabricas_ is a map keyed by file kind, and the import
// order comes from FicherosLedra7 or PasosTotal.
TDatosImportacion::TDatosImportacion(Credenciales credenciales, Interaccion& ui)
    : credenciales_(std::move(credenciales)), ui_(ui) {
    Registrar(FicheroLedra7::CtasMayor, fabrica<TImportadorCtasMayor>());
    Registrar(FicheroLedra7::CtasAux, fabrica<TImportadorCtasAux>());
    Registrar(FicheroLedra7::Conceptos, fabrica<TImportadorConceptos>());
    Registrar(FicheroLedra7::TiposDiario, fabrica<TImportadorTiposDiario>());
    Registrar(FicheroLedra7::TiposCartera, fabrica<TImportadorTiposCartera>());
    Registrar(FicheroLedra7::TiposIva, fabrica<TImportadorTiposIva>());
    Registrar(FicheroLedra7::Diario, fabrica<TImportadorDiario>());
    Registrar(FicheroLedra7::LibroIva, fabrica<TImportadorLibroIva>());
    Registrar(FicheroLedra7::Cartera, fabrica<TImportadorCartera>());
    Registrar(FicheroLedra7::CuentasExplotacion, fabrica<TImportadorCuentasExplotacion>());
    Registrar(FicheroLedra7::TablaAmortizacion, fabrica<TImportadorTablaAmortizacion>());
    Registrar(FicheroLedra7::Inmovilizado, fabrica<TImportadorInmovilizado>());
    Registrar(FicheroLedra7::LineasInmovilizado, fabrica<TImportadorLineasInmovilizado>());
}

// A later registration for the same file replaces the earlier one, so a caller or test can swap an
// importer after construction.
void TDatosImportacion::Registrar(FicheroLedra7 fichero, FabricaImportador f) {
    fabricas_[fichero] = std::move(f);
}

// Opens a connection only to read the id and closes it again; the value is then copied into each
// later ContextoImportacion.
void TDatosImportacion::LeerIDSYSDBA() {
    ConexionContabilidad con(RutaBaseDatosSeleccionada, credenciales_);
    IDSYSDBA = ledra::LeerIDSYSDBA(con.BD(), con.Transaccion());
    con.Cerrar();
}

// A plain join with no existence check, used for logs that may not exist yet.
fs::path TDatosImportacion::FicheroEnlace(const char* nombre) const {
    return RutaEnlaceN7 / nombre;
}

// The exact name is tried first, which avoids a directory scan. Otherwise names are compared
// uppercased, so "xdiario.txt" matches "XDIARIO.TXT". A folder that cannot be listed sets ec and
// ends the loop. With no match the exact path comes back, so the importer meets and reports the
// missing file itself.
fs::path TDatosImportacion::BuscarEnEnlace(const char* nombre) const {
    fs::path exacto = RutaEnlaceN7 / nombre;
    std::error_code ec;
    if (fs::exists(exacto, ec))
        return exacto;
    const std::string buscado = mayusculas(nombre);
    for (fs::directory_iterator it(RutaEnlaceN7, ec), fin; !ec && it != fin; it.increment(ec))
        if (mayusculas(it->path().filename().string()) == buscado)
            return it->path();
    return exacto;
}

// With no registered factory this throws before any connection or log is touched. In a selective
// import the file's own log is removed first, so it holds only this run's rejections. In a total
// import the shared log is left in place and RegistroErrores is told the import is total.
ResultadoFichero TDatosImportacion::ImportarFichero(FicheroLedra7 fichero, AvanceProceso& avance) {
    const DescripcionFichero& d = Descripcion(fichero);
    auto f = fabricas_.find(fichero);
    if (f == fabricas_.end())
        throw std::runtime_error("La importación de " + std::string(d.nombre) +
                                 " no está disponible en esta versión");
    const fs::path log = ImportacionTotal ? FicheroEnlace(kErroresTotal) : FicheroEnlace(d.log);
    if (!ImportacionTotal) {
        std::error_code ec;
        fs::remove(log, ec);
    }
    RegistroErrores registro(log, ImportacionTotal);

    // The context gets copies of the run's settings, so the importer reads them without reaching
    // back into this object.
    ConexionContabilidad con(RutaBaseDatosSeleccionada, credenciales_);
    ContextoImportacion ctx(con, ui_, avance);
    ctx.IDSYSDBA = IDSYSDBA;
    ctx.ImportacionTotal = ImportacionTotal;
    ctx.Regional = Regional;
    ctx.Politica = Politica;
    ctx.PreguntarRechazos = PreguntarRechazos;
    ResultadoFichero r;
    try {
        auto importador = f->second(ctx);
        r = importador->ImportarFichero(BuscarEnEnlace(d.nombre), registro);
        // The importer is destroyed while the connection is still open, before Cerrar commits.
        importador.reset();
        con.Cerrar();
    } catch (const std::exception& e) {
        // What was written before the error stays: commit it, and tell of
        // both errors when that fails too.
        try {
            con.Cerrar();
        } catch (const std::exception& e2) {
            throw std::runtime_error(std::string(e.what()) +
                                     "\nAdemás, no se pudo confirmar lo importado: " + e2.what());
        }
        // Rethrows the original exception once the commit has worked, keeping its type, for
        // example the journal's refusal.
        throw;
    }
    // Only a file that finished gets an entry, so after a thrown file Resultados() shows which
    // files completed.
    resultados_[fichero] = r;
    if (AlTerminarFichero)
        AlTerminarFichero(fichero, r);
    // In a total import the balances are recalculated after each of these three files, on a
    // connection opened after this file's commit. A failure there propagates as this file's error.
    if (ImportacionTotal &&
        (fichero == FicheroLedra7::Diario || fichero == FicheroLedra7::LibroIva ||
         fichero == FicheroLedra7::Cartera))
        RecalcularSaldos();
    return r;
}

// The stored procedure runs in its own transaction, which Cerrar commits.
void TDatosImportacion::RecalcularSaldos() {
    ConexionContabilidad con(RutaBaseDatosSeleccionada, credenciales_);
    db::Statement p(con.BD(), con.Transaccion(), "EXECUTE PROCEDURE PRRECALCULARSALDOSCTAS");
    p.execute();
    con.Cerrar();
}

// The order comes from FicherosLedra7, not from marcadas, and unticked or unregistered files are
// skipped. Each file restarts avance at 100. A file that throws does not stop the others.
// Cancellation is checked only after a file, and after its recalculation for the journal.
std::vector<fs::path> TDatosImportacion::ImportacionSelectiva(
    const std::set<FicheroLedra7>& marcadas, AvanceProceso& avance) {
    ImportacionTotal = false;
    resultados_.clear();
    for (const DescripcionFichero& d : FicherosLedra7()) {
        if (!marcadas.count(d.fichero) || !Disponible(d.fichero))
            continue;
        avance.iniciar(d.textoPaso, 100);
        try {
            ImportarFichero(d.fichero, avance);
        } catch (const std::exception&) {
            // A missing file, the journal's refusal, a database that cannot
            // be opened: the step is left, as its records' errors are in its
            // log already.
        }
        // Unlike the total import, only the journal triggers a recalculation here, and a failure
        // of it is only a warning.
        if (d.fichero == FicheroLedra7::Diario) {
            avance.texto("Recalculando saldos de las cuentas");
            try {
                RecalcularSaldos();
            } catch (const std::exception& e) {
                ui_.Aviso(
                    "Error al recalcular los saldos de las cuentas. Probablementes los \r\n"
                    "sados no sean correctos. Ejecute la utilidad recalcular saldos \r\n"
                    "despues de terminar el traspaso",
                    e.what());
            }
        }
        if (avance.cancelado())
            break;
    }
    // Called exactly once, whether the loop ran to the end or stopped on cancellation.
    avance.terminar();

    // The logs, in the order they are offered.
    static const FicheroLedra7 orden[] = {
        FicheroLedra7::CtasAux, FicheroLedra7::CtasMayor, FicheroLedra7::Conceptos,
        FicheroLedra7::TiposDiario, FicheroLedra7::TiposCartera, FicheroLedra7::TiposIva,
        FicheroLedra7::Diario, FicheroLedra7::LibroIva, FicheroLedra7::Cartera,
        // The operating-account and fixed-asset logs are offered too: their
        // rejected records are as much the user's business.
        FicheroLedra7::CuentasExplotacion, FicheroLedra7::TablaAmortizacion,
        FicheroLedra7::Inmovilizado, FicheroLedra7::LineasInmovilizado};
    // Only logs of ticked files that exist are offered; a log left by an earlier run of an
    // unticked file is not.
    std::vector<fs::path> logs;
    for (FicheroLedra7 f : orden) {
        fs::path log = FicheroEnlace(Descripcion(f).log);
        std::error_code ec;
        if (marcadas.count(f) && fs::exists(log, ec))
            logs.push_back(log);
    }
    // With no logs, or in unattended mode, the list goes back without asking.
    if (logs.empty() || !PreguntarRechazos)
        return logs;
    // A "no" returns an empty list, so the caller opens no log.
    if (!ui_.AvisoError("Visualizar errores",
                        "Se produjeros errrores durante la importación de alguna tabla\r\n"
                        "¿Desea ver los ficheros \".txt\" de errores?"))
        return {};
    return logs;
}

// The steps of the total import, in the order they run: Cartera comes before LibroIva here, unlike
// the selective order. The operating-account and fixed-asset files are not among them.
const std::vector<TDatosImportacion::PasoTotal>& TDatosImportacion::PasosTotal() {
    using F = FicheroLedra7;
    static const std::vector<PasoTotal> pasos{
        {F::CtasMayor, "Cuentas de Mayor",
         "Ocurrió un error en el traspaso de cuentas de mayor.\r\n", 10},
        {F::CtasAux, "Cuentas Auxiliares",
         "Ocurrió un error en el traspaso de cuentas auxiliares.\r\n", 10},
        {F::Conceptos, "Conceptos", "Ocurrió un error en el traspaso de conceptos.\r\n", 10},
        {F::TiposDiario, "Tipos de Diario",
         "Ocurrió un error en el traspaso de Tipos de Diario.\r\n", 10},
        {F::TiposCartera, "Tipos de Carteras",
         "Ocurrió un error en el traspaso de Tipos de Cartera.\r\n", 10},
        {F::TiposIva, "Tipos de Iva", "Ocurrió un error en el traspaso de Tipos de Iva.\r\n", 10},
        {F::Diario, "Diario", "Ocurrió un error en el traspaso del Diario.\r\n", 10},
        {F::Cartera, "Cartera", "Ocurrió un error en el traspaso de la Cartera.\r\n", 20},
        {F::LibroIva, "Libro del Iva", "Ocurrió un error en el traspaso del Libro del Iva.\r\n",
         10},
    };
    return pasos;
}

// Sets ImportacionTotal, which ImportarFichero reads, and it stays true until ImportacionSelectiva
// resets it. The shared log is removed once here. alTerminarPaso is also called for steps skipped
// as unavailable and for failed steps the user chose to continue past. Cancellation is checked
// after it.
bool TDatosImportacion::ImportacionTotalFicheros(
    AvanceProceso& avance, const std::function<void(const PasoTotal&)>& alPaso,
    const std::function<void(const PasoTotal&)>& alTerminarPaso) {
    ImportacionTotal = true;
    resultados_.clear();
    {
        std::error_code ec;
        fs::remove(FicheroEnlace(kErroresTotal), ec);
    }
    bool completo = true;
    for (const PasoTotal& p : PasosTotal()) {
        if (alPaso)
            alPaso(p);
        // Files whose importer this version lacks are passed over.
        if (Disponible(p.fichero)) {
            try {
                ImportarFichero(p.fichero, avance);
            } catch (const std::exception& e) {
                if (!ui_.AvisoError("Error en el Traspaso", std::string(p.textoError) + e.what() +
                                                                "\r\n" + "¿Desea continuar?")) {
                    completo = false;
                    break;
                }
            }
        }
        if (alTerminarPaso)
            alTerminarPaso(p);
        if (avance.cancelado()) {
            completo = false;
            break;
        }
    }
    return completo;
}

// Unlike ImportacionSelectiva, this asks regardless of PreguntarRechazos.
std::vector<fs::path> TDatosImportacion::ErroresTotalAVer() {
    fs::path log = FicheroEnlace(kErroresTotal);
    std::error_code ec;
    if (!fs::exists(log, ec))
        return {};
    if (!ui_.AvisoError("Visualizar errores",
                        "Se producieron errores durante la Importación Total\r\n"
                        "¿Desea ver los ficheros \".txt\" de errores?"))
        return {};
    return {log};
}

}  // namespace ledra
