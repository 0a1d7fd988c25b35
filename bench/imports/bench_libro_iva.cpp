// The VAT-book import against plain inserts.
//
// An export of N invoices (default 200,000; first argument), each a
// two-line journal entry whose first line carries the VAT record, and a
// VAT book of N records of one base over 500 customer accounts. The
// journal is imported once; the database is then copied, so both runs
// start from the same journal and conversion table. The importer loads the
// VAT book into one copy (a savepoint per record, a commit every 2,000);
// the baseline inserts the same LIBROIVA and BASESLIBROIVA rows, journal
// lines included, with two prepared INSERTs in one transaction, triggers
// active, into the other. Each prints records per second; the ratio is
// against the baseline (target: at most 3).
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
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

// Every invoice's customer is one of these 500 accounts, the same set written to the accounts
// export.
constexpr int kCuentas = 500;

// Writes "4300" followed by i % 500 + 1 in five digits. For example, i = 0 gives 430000001, and i
// = 500 wraps back to it.
std::string cuenta(long i) {
    char c[32];
    std::snprintf(c, sizeof c, "4300%05ld", i % kCuentas + 1);
    return c;
}

// Bases cycle from 100 cents to 100,099 cents every 100,000 invoices, so no base is ever zero.
long long base(long i) {
    return i % 100000 + 100;  // cents
}

// Computes 21 % VAT in cents, rounded half up by adding 50 before the division. For example, base
// 100 gives 21, and base 107 gives (2247 + 50) / 100 = 22.
long long cuota(long i) {
    return (base(i) * 21 + 50) / 100;
}

// Converts cents to the export's comma-decimal text: 2297 becomes "22,97". Every caller passes a
// positive amount.
std::string euros(long long c) {
    char b[32];
    std::snprintf(b, sizeof b, "%lld,%02lld", c / 100, c % 100);
    return b;
}

// Writes four CR LF files into the link folder: the customer accounts, one 21 % VAT type, two
// journal lines per invoice and one VAT record per invoice.
void escribirExportacion(const fs::path& enlace, long facturas) {
    std::ofstream a(enlace / "XSUBCTAS.TXT", std::ios::binary);
    for (int i = 0; i < kCuentas; ++i)
        a << cuenta(i) << "\tCLIENTE " << i << "\tB" << 10000000 + i
          << "\t0\t0\t0\t0\t0\t\t\t\t\t\t\tCLIENTE " << i << "\tCL\tMAYOR\t1\t28001\tMADRID"
          << "\tMADRID\r\n";
    std::ofstream t(enlace / "XTIPOIVA.TXT", std::ios::binary);
    t << "IVA 21\tR\t21\t0\t477\t\t1\tS\r\n";
    std::ofstream d(enlace / "XDIARIO.TXT", std::ios::binary);
    std::ofstream v(enlace / "XIVA.TXT", std::ios::binary);
    for (long i = 0; i < facturas; ++i) {
        const long n = i + 1;
        // Days 1 to 28 are valid in any month. The month formula spreads the invoices evenly over
        // the year: the first twelfth gets month 1 and the last twelfth month 12.
        const int dia = static_cast<int>(i % 28 + 1), mes = static_cast<int>(i * 12 / facturas + 1);
        char fecha[16];
        std::snprintf(fecha, sizeof fecha, "%02d/%02d/2024", dia, mes);
        // The journal lines carry base plus VAT, while the VAT record carries the two parts
        // separately, so both sides agree to the cent.
        const long long total = base(i) + cuota(i);
        // The first line puts the customer on the debit side. Its fields after the amount differ
        // from the second line's and carry invoice number n.
        d << "0\t" << n << "\t1\t" << fecha << '\t' << cuenta(i) << "\t1\t\t01\tFRA " << n
          << "\t\tF" << n << "\tD\t" << euros(total) << "\t0\tR\t" << n << "\t\t999999\r\n";
        // The second line credits the same total to account 700000000, closing the entry.
        d << "0\t" << n << "\t2\t" << fecha << "\t700000000\t1\t\t01\tFRA " << n << "\t\tF" << n
          << "\tH\t" << euros(total) << "\t0\t\t" << n << "\t\t0\r\n";
        // The VAT record refers to entry n by number and carries one base with its rate, base
        // amount and VAT.
        v << "0\tR\t" << n << '\t' << n << "\tA\t" << n << '\t' << fecha << "\t0\t0\t1\t\t"
          << cuenta(i) << "\t1\tN\t1\t21\t0\t" << euros(base(i)) << '\t' << euros(cuota(i))
          << "\t0";
        // Fills two further groups of fields with empties and zeros, so every record has the same
        // field count.
        for (int k = 0; k < 2; ++k)
            v << "\t\t\t\t0\t0\t0\t0\t0";
        v << "\t0\r\n";
    }
}

const std::vector<std::string> kSysdba = {"USER_NAME=SYSDBA", "PASSWORD=masterkey",
                                          "lc_ctype=ISO8859_1"};

// Configures an importer on one database and link folder that does not prompt on rejections. The
// ui belongs to the caller and is shared by every importer made here.
std::unique_ptr<TDatosImportacion> importacion(InteraccionGuion& ui, const fs::path& bd,
                                               const fs::path& enlace) {
    Credenciales c;
    c.Clave = "masterkey";
    auto d = std::make_unique<TDatosImportacion>(c, ui);
    d->RutaBaseDatosSeleccionada = bd.string();
    d->RutaEnlaceN7 = enlace;
    d->PreguntarRechazos = false;
    d->LeerIDSYSDBA();
    return d;
}

// The same rows the importer writes, from what the first copy holds.
double insertarDirecto(const fs::path& bd, long facturas) {
    db::Database base_(bd.string(), kSysdba);
    base_.open();
    db::Transaction tr(base_);
    // Maps each account code to its id and NIF. This read happens before the clock starts, so the
    // timed loop only inserts.
    std::map<std::string, std::pair<long long, std::string>> cuentas;
    {
        db::Statement q(base_, tr,
                        "SELECT C.CODIGO_CTA, C.IDCUENTASAUXILIARES_CTA, D.NIF_DAT FROM "
                        "CUENTASAUXILIARES C LEFT JOIN DATOSAUXILIARES D ON "
                        "D.ID_CUENTASAUXILIARES_DAT = C.IDCUENTASAUXILIARES_CTA");
        q.openCursor();
        while (q.fetch())
            cuentas[q.value(0u).asString()] = {q.value(1u).asInt(), q.value(2u).asString()};
    }
    // Maps each VAT key to the lowest journal row id holding it, as the journal import left them.
    // Because the database is copied after that import, both runs see these same rows.
    std::map<long, long long> lineas;
    {
        db::Statement q(base_, tr,
                        "SELECT CLAVEIVA_CON, MIN(IDDIARIO_CON) FROM CONVERSIONL7 WHERE "
                        "CLAVEIVA_CON > 0 GROUP BY 1");
        q.openCursor();
        while (q.fetch())
            lineas[static_cast<long>(q.value(0u).asInt())] = q.value(1u).asInt();
    }
    // Every base row uses the lowest VAT table id.
    long long tipo = 0;
    {
        db::Statement q(base_, tr, "SELECT MIN(IDTABLAIVA_IVA) FROM TABLAIVA");
        q.openCursor();
        q.fetch();
        tipo = q.value(0u).asInt();
    }
    // RETURNING hands the new book id back through output(0), and the base row uses it as its
    // parent.
    db::Statement libro(
        base_, tr,
        "INSERT INTO LIBROIVA (IDLIBROIVA_LIVA, CONTADOR_LIVA, TIPOX_LIVA, SOPOR_REPER_LIVA, "
        "DEFINITIVO_LIVA, SERIE_LIVA, NUMERO_LIVA, FECHAFACTURA_LIVA, PERIODOLIQUIDACION_LIVA, "
        "MODELO347SN_LIVA, ID_CUENTAAUXILIAR_LIVA, NOMBRECUENTA_LIVA, RECARGOSN_LIVA, "
        "ID_DIARIO_LIVA, NOMBRE_LIVA, NIF_LIVA, FECHAALTA_LIVA, ID_USUARIOALTA_LIVA) VALUES "
        "(GEN_ID(GENIDLIBROIVA, 1), :N, 0, 'R', :N, 'A', :N, :F, 0, 1, :CTA, :NOMBRE, 0, :D, "
        ":NOMBRE, :NIF, 'NOW', 1) RETURNING IDLIBROIVA_LIVA");
    db::Statement bases(
        base_, tr,
        "INSERT INTO BASESLIBROIVA (IDBASESLIBROIVA_BIVA, LINEA_BIVA, ID_LIBROIVA_BIVA, "
        "ID_TABLAIVA_BIVA, BASEIMPONIBLE_BIVA, IMPORTEIVA_BIVA, IMPORTERECARGO_BIVA, "
        "PORCENTAJEIVA_BIVA, PORCENTAJERECARGO_BIVA, CLASEIVA_BIVA, DEDUCIBLESN_BIVA, "
        "CUENTAIVABASE_BIVA, INVERSIONSN_BIVA, RECARGOSN_BIVA, FECHAALTA_BIVA, "
        "BLOQUEADOSN_BIVA) VALUES (GEN_ID(GENIDBASESLIBROIVA, 1), 1, :L, :T, :B, :I, 0, 21, 0, "
        "1, 1, '477', 0, 0, 'NOW', 0)");
    auto t0 = Reloj::now();
    for (long i = 0; i < facturas; ++i) {
        const long n = i + 1;
        // map::operator[] inserts an empty pair for a code that was not read above. Every code
        // cuenta(i) yields is among those imported, provided the accounts import took them all.
        const auto& c = cuentas[cuenta(i)];
        db::DateTime f;
        f.year = 2024;
        f.month = static_cast<int>(i * 12 / facturas + 1);
        f.day = static_cast<int>(i % 28 + 1);
        libro.setParam("N", db::Value(static_cast<long long>(n)));
        libro.setParam("F", db::Value(f));
        libro.setParam("CTA", db::Value(c.first));
        // "CLIENTE " plus i % 500 is the name the export gave account cuenta(i), so name and
        // account match.
        libro.setParam("NOMBRE", db::Value("CLIENTE " + std::to_string(i % kCuentas)));
        libro.setParam("NIF", db::Value(c.second));
        // A VAT key missing from the map yields journal id 0 through operator[].
        libro.setParam("D", db::Value(lineas[n]));
        libro.execute();
        bases.setParam("L", libro.output(0u));
        bases.setParam("T", db::Value(tipo));
        bases.setParam("B", db::Value(static_cast<double>(base(i)) / 100.0));
        bases.setParam("I", db::Value(static_cast<double>(cuota(i)) / 100.0));
        bases.execute();
    }
    // A single commit covers all 2N rows.
    tr.commit();
    return std::chrono::duration<double>(Reloj::now() - t0).count();
}

long pico() {
    struct rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;  // MiB
}

}  // namespace

int main(int argc, char** argv) {
    ledra::bench::Argumentos args(argc, argv, "uso: bench_libro_iva [FACTURAS]  (200000)\n");
    const long facturas = args.posicional("FACTURAS", 200000);
    args.fin();
    fs::path raiz = fs::temp_directory_path() / ("bench-libro-iva-" + std::to_string(getpid()));
    fs::create_directories(raiz / "entregadas");
    std::string orden = std::string(LEDRA_SOURCE_DIR) + "/scripts/build-databases.sh '" +
                        (raiz / "entregadas").string() + "' > /dev/null";
    if (std::system(orden.c_str()) != 0) {
        std::cerr << "build-databases.sh failed\n";
        return 1;
    }
    const fs::path enlace = raiz / "enlace";
    fs::create_directories(enlace);
    escribirExportacion(enlace, facturas);

    // bd0 receives the journal import and later the importer run. bd1 is copied from bd0 and
    // receives the plain inserts.
    const fs::path bd0 = raiz / "EMPRESA0.FDB", bd1 = raiz / "EMPRESA1.FDB";
    fs::copy_file(raiz / "entregadas" / "PLANTILLALEDRA7SQL.FDB", bd0);
    InteraccionGuion ui;
    AvanceNulo avance;
    {
        auto d = importacion(ui, bd0, enlace);
        d->ImportarCtasAux(avance);
        d->ImportarTiposIva(avance);
        auto r = d->ImportarDiario(avance);
        if (r.Rechazados != 0)
            std::cerr << r.Rechazados << " journal lines rejected\n";
    }
    fs::copy_file(bd0, bd1);
    // Taken after the untimed journal import, this reading is the reference for the peak printed
    // after both timed runs.
    const long antes = pico();

    const double tDirecto = insertarDirecto(bd1, facturas);
    // Unlike the baseline, the importer's time includes building the importer on bd0 and its
    // setup.
    auto t0 = Reloj::now();
    auto d = importacion(ui, bd0, enlace);
    auto r = d->ImportarLibroIva(avance);
    const double tImportador = std::chrono::duration<double>(Reloj::now() - t0).count();
    if (r.Rechazados != 0)
        std::cerr << r.Rechazados << " VAT records rejected\n";

    const double vDirecto = facturas / tDirecto;
    const double vImportador = facturas / tImportador;
    // The journal holds two lines per invoice.
    std::printf("VAT book: %ld records after a journal of %ld lines\n", facturas, 2 * facturas);
    std::printf("plain prepared INSERTs, one transaction: %.2f s, %.0f records/s\n", tDirecto,
                vDirecto);
    std::printf("importer (savepoint per record, commit every 2000): %.2f s, %.0f records/s\n",
                tImportador, vImportador);
    std::printf("peak memory: %ld MiB before, %ld MiB after\n", antes, pico());
    // vDirecto / vImportador equals tImportador / tDirecto. For example, 9 s against 3 s prints
    // 3.00.
    std::printf("ratio importer / plain inserts: %.2f (target <= 3)\n", vDirecto / vImportador);
    fs::remove_all(raiz);
    return 0;
}
