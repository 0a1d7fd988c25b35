// The journal import against plain inserts.
//
// A journal export of N lines (default 1,000,000; first argument) in
// balanced two-line entries over 500 auxiliary accounts is imported through
// the journal importer (a savepoint per record, a commit every 2,000). The
// baseline inserts the same rows into DIARIO with one prepared INSERT in one
// transaction, triggers active, on a second copy of the same database.
// The old way (no savepoint, a commit-retaining after every record) runs on
// the first M lines (default 100,000; second argument) of the same file on
// a third copy. Each prints lines per second; the ratios are against the
// baseline (target: the importer at most 3). Peak memory is the process's
// high-water mark after each stage.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "admin/imports/predecessor/datos_importacion.h"
#include "admin/shell/interaccion/interaccion_guion.h"
#include "bench/argumentos.h"
#include "components/avance_proceso.h"
#include "platform/db/database.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"

namespace fs = std::filesystem;
using namespace ledra;
using Reloj = std::chrono::steady_clock;

namespace {

// Every account code the journal uses comes from these 500, and the same 500 are written to the
// accounts export, so each journal line finds its account once the accounts are imported.
constexpr int kCuentas = 500;

// Maps any i to "4300" followed by i % 500 + 1 in five digits. For example, i = 0 gives 430000001,
// i = 499 gives 430000500, and i = 500 wraps back to 430000001.
std::string cuenta(int i) {
    char c[32];
    std::snprintf(c, sizeof c, "4300%05d", i % kCuentas + 1);
    return c;
}

// The line's values, the same for the file and for the baseline.
struct Linea {
    int numero, linea, dia, mes;
    std::string cuenta;
    bool haber;
    long long centimos;
};

// Line i belongs to entry i / 2. Even i is the debit line (linea 1) and odd i the credit line
// (linea 2), both with the same amount, so each entry balances. For example, i = 5 gives entry 2,
// numero 3, linea 2, day 3, credit side, 3 cents and account cuenta(17) = 430000018. Since 6 *
// entry ≡ 497 (mod 500) has no solution, the debit account (from the entry) and the credit account
// (from entry * 7 + 3) never coincide.
Linea linea(long i) {
    const long asiento = i / 2;
    Linea l;
    l.numero = static_cast<int>(asiento + 1);
    l.linea = static_cast<int>(i % 2 + 1);
    // Days 1 to 28 keep every date valid in every month.
    l.dia = static_cast<int>(asiento % 28 + 1);
    // The month steps every 83,334 entries and wraps after 12, whatever N is. With the default
    // 1,000,000 lines the entries reach 499,999, so the months run from 1 to 6.
    l.mes = static_cast<int>(asiento * 12 / 1000000 % 12 + 1);
    l.cuenta = cuenta(static_cast<int>(i % 2 == 0 ? asiento : asiento * 7 + 3));
    l.haber = i % 2 == 1;
    // Amounts cycle from 1 cent to 1,000.00 every 100,000 entries.
    l.centimos = asiento % 100000 + 1;
    return l;
}

// ru_maxrss is in KiB on Linux, so this returns MiB. It is a high-water mark, so each reading also
// covers every stage before it.
long pico() {
    struct rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;  // MiB
}

// Writes the accounts file and then the journal file into the link folder, both with CR LF line
// ends; the streams close when they go out of scope at return.
void escribirExportacion(const fs::path& enlace, long lineas) {
    std::ofstream a(enlace / "XSUBCTAS.TXT", std::ios::binary);
    for (int i = 0; i < kCuentas; ++i)
        a << cuenta(i) << "\tCUENTA " << i << "\t\t0\t0\t0\t0\t0\t\t\t\t\t\t\t\t\t\t\t\t\t.\r\n";
    std::ofstream d(enlace / "XDIARIO.TXT", std::ios::binary);
    char buf[256];
    for (long i = 0; i < lineas; ++i) {
        Linea l = linea(i);
        // Each journal line is tab-separated, with the side written as D or H and the amount with
        // a comma decimal. For example, 12345 cents becomes "123,45".
        std::snprintf(buf, sizeof buf,
                      "0\t%d\t%d\t%02d/%02d/2024\t%s\t1\t\t01\tASIENTO %d\t\tDOC\t%s\t%lld,%02lld"
                      "\t0\t\t0\t\t0\r\n",
                      l.numero, l.linea, l.dia, l.mes, l.cuenta.c_str(), l.numero,
                      l.haber ? "H" : "D", l.centimos / 100, l.centimos % 100);
        d << buf;
    }
}

const std::vector<std::string> kSysdba = {"USER_NAME=SYSDBA", "PASSWORD=masterkey",
                                          "lc_ctype=ISO8859_1"};

// Sets up an importer for one database and link folder that does not prompt on rejections. With
// soloCuentas it imports only the auxiliary accounts and returns 0 untimed; otherwise it returns
// the seconds spent in the journal import alone, with the setup before it excluded.
double importar(const fs::path& bd, const fs::path& enlace, bool soloCuentas,
                PoliticaConfirmacion politica) {
    InteraccionGuion ui;
    Credenciales c;
    c.Clave = "masterkey";
    TDatosImportacion d(c, ui);
    d.RutaBaseDatosSeleccionada = bd.string();
    d.RutaEnlaceN7 = enlace;
    d.PreguntarRechazos = false;
    d.Politica = politica;
    d.LeerIDSYSDBA();
    AvanceNulo avance;
    if (soloCuentas) {
        d.ImportarCtasAux(avance);
        return 0;
    }
    auto t0 = Reloj::now();
    auto r = d.ImportarDiario(avance);
    double s = std::chrono::duration<double>(Reloj::now() - t0).count();
    // Rejected lines are reported but do not stop the run, and their time stays in the result.
    if (r.Rechazados != 0)
        std::cerr << r.Rechazados << " lines rejected\n";
    return s;
}

// The baseline times from the first execute through the single commit; the connection and
// statement setup are excluded.
double insertarDirecto(const fs::path& bd, long lineas) {
    db::Database base(bd.string(), kSysdba);
    base.open();
    db::Transaction tr(base);
    // :N fills both the original and the reordered entry number, and :L fills both the line and
    // the original line. The key comes from the generator for each row.
    db::Statement s(base, tr,
                    "INSERT INTO DIARIO (IDDIARIO_DIA, TIPOX_DIA, NUMASIENTOORIGINAL_DIA, "
                    "NUMASIENTOREORDENADO_DIA, LINEA_DIA, LINEAORIGINAL_DIA, FECHAALTA_DIA, "
                    "ID_USUARIOALTA_DIA, CUENTA_DIA, DEBEHABER_DIA, CONCEPTOCODIGO_DIA, "
                    "CONCEPTONOMBRE_DIA, DOCUMENTO_DIA, PUNTEO_DIA, ID_TIPODIARIO_DIA, "
                    "FECHAASIENTO_DIA, IMPORTEDEBE_DIA, IMPORTEHABER_DIA, TIPOASIENTO_DIA, "
                    "BLOQUEADOSN_DIA) VALUES (GEN_ID(GENIDDIARIO, 1), 0, :N, :N, :L, :L, 'NOW', "
                    "1, :C, :DH, '01', :T, 'DOC', 0, 1, :F, :D, :H, 0, 0)");
    auto t0 = Reloj::now();
    for (long i = 0; i < lineas; ++i) {
        Linea l = linea(i);
        db::DateTime f;
        f.year = 2024;
        f.month = l.mes;
        f.day = l.dia;
        // The amount goes to the debit or the credit column by side, and the other column gets 0,
        // as in the export.
        double importe = static_cast<double>(l.centimos) / 100.0;
        s.setParam("N", db::Value(l.numero));
        s.setParam("L", db::Value(l.linea));
        s.setParam("C", db::Value(l.cuenta));
        s.setParam("DH", db::Value(l.haber ? "H" : "D"));
        s.setParam("T", db::Value("ASIENTO " + std::to_string(l.numero)));
        s.setParam("F", db::Value(f));
        s.setParam("D", db::Value(l.haber ? 0.0 : importe));
        s.setParam("H", db::Value(l.haber ? importe : 0.0));
        s.execute();
    }
    // One commit covers every inserted row.
    tr.commit();
    return std::chrono::duration<double>(Reloj::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    ledra::bench::Argumentos args(argc, argv,
                                  "uso: bench_importacion [LINEAS [ANTIGUAS]]  (1000000 100000)\n");
    const long lineas = args.posicional("LINEAS", 1000000);
    // ANTIGUAS is capped at LINEAS, so the old-way run never asks for more lines than the main
    // export has.
    const long antiguas = std::min(lineas, args.posicional("ANTIGUAS", 100000));
    args.fin();
    // Each process gets its own folder, so concurrent runs do not collide. The folder is removed
    // only when main reaches its end.
    fs::path base = fs::temp_directory_path() / ("bench-importacion-" + std::to_string(getpid()));
    fs::create_directories(base / "entregadas");
    std::string orden = std::string(LEDRA_SOURCE_DIR) + "/scripts/build-databases.sh '" +
                        (base / "entregadas").string() + "' > /dev/null";
    // A non-zero exit of the database script stops the bench before any export is written.
    if (std::system(orden.c_str()) != 0) {
        std::cerr << "build-databases.sh failed\n";
        return 1;
    }
    const fs::path enlace = base / "enlace";
    const fs::path enlaceAntiguo = base / "enlace-antiguo";
    fs::create_directories(enlace);
    fs::create_directories(enlaceAntiguo);
    escribirExportacion(enlace, lineas);
    // The old-way export is a separate, shorter file built from the same linea(i) values, so the
    // old importer reads exactly M lines.
    escribirExportacion(enlaceAntiguo, antiguas);
    const auto tamano = fs::file_size(enlace / "XDIARIO.TXT");

    // Copy 0 is for the importer, copy 1 for the plain inserts and copy 2 for the old way. Each
    // copy receives the accounts untimed, so all three start from the same state.
    fs::path bds[3];
    for (int i = 0; i < 3; ++i) {
        bds[i] = base / ("EMPRESA" + std::to_string(i) + ".FDB");
        fs::copy_file(base / "entregadas" / "PLANTILLALEDRA7SQL.FDB", bds[i]);
        importar(bds[i], enlace, true, {});
    }
    // Taken after the three account imports, this reading is the reference for the peaks below.
    // Because the mark only rises, the importer's peak also includes the plain inserts' peak.
    const long antes = pico();

    const double tDirecto = insertarDirecto(bds[1], lineas);
    const long picoDirecto = pico();
    const double tImportador = importar(bds[0], enlace, false, {});
    const long picoImportador = pico();
    PoliticaConfirmacion antigua;
    antigua.ConfirmarCadaRegistro = true;
    const double tAntiguo = importar(bds[2], enlaceAntiguo, false, antigua);

    // Rates are per line, so the old way on M lines is comparable with the other two runs on N
    // lines.
    const double vDirecto = lineas / tDirecto;
    const double vImportador = lineas / tImportador;
    const double vAntiguo = antiguas / tAntiguo;
    std::printf("journal export: %ld lines, %.1f MiB\n", lineas, tamano / 1048576.0);
    std::printf("plain prepared INSERT, one transaction: %.2f s, %.0f lines/s\n", tDirecto,
                vDirecto);
    std::printf("importer (savepoint per record, commit every 2000): %.2f s, %.0f lines/s\n",
                tImportador, vImportador);
    std::printf("old way (commit-retaining per record, first %ld lines): %.2f s, %.0f lines/s\n",
                antiguas, tAntiguo, vAntiguo);
    std::printf(
        "peak memory: %ld MiB before, %ld MiB after the inserts, %ld MiB after the "
        "importer\n",
        antes, picoDirecto, picoImportador);
    // Because both runs cover N lines, vDirecto / vImportador equals tImportador / tDirecto. For
    // example, 10 s against 4 s prints 2.50.
    std::printf("ratio importer / plain inserts: %.2f (target <= 3)\n", vDirecto / vImportador);
    std::printf("ratio old way / plain inserts:  %.2f\n", vDirecto / vAntiguo);
    fs::remove_all(base);
    return 0;
}
