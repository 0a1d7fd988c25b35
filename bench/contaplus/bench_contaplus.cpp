// The ContaPlus import: the dBASE reader against a bare loop over the same
// bytes, and the whole import against plain inserts of the rows it writes.
//
// A "Diario" of N lines (default 500,000; first argument) in balanced
// two-line entries over 500 subaccounts is written in ContaPlus's layout.
// Reader: every live record of the file with its fourteen columns decoded
// through the calls the import makes (text(), number(), date(), logical():
// text converted from code page 850, numbers and dates parsed), against a
// loop that reads the file in the same blocks and adds up every byte of
// each live record.
//
// Import: the first M lines (default 100,000; second argument) go through
// ImportacionContaPlus (savepoint per row, commit every 2,000) into a copy
// of the delivered template. The baseline inserts the rows it writes (the
// 500 subaccounts, then the DIARIO lines) with prepared INSERTs into
// another copy, in the import's kind of transaction, committed as often as
// the import commits. Both copies keep the template's settings (forced
// writes on). Each side runs R times (third argument, 3 by default).
//
// Targets: reader at most 1.5 times the loop, import at most 3 times the
// inserts.
//
// LEDRA_BENCH_ENTREGADAS=<folder>: use the delivered databases already
// built there by scripts/build-databases.sh instead of building them.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "admin/data/conexion_contabilidad.h"
#include "admin/imports/others/programas/importacion_contaplus.h"
#include "admin/shell/interaccion/interaccion_guion.h"
#include "bench/argumentos.h"
#include "components/avance_proceso.h"
#include "platform/db/statement.h"
#include "platform/readers/dbase/dbase_table.h"
#include "tests/readers/dbf_escritor.h"

namespace fs = std::filesystem;
using namespace ledra;
using Reloj = std::chrono::steady_clock;

namespace {

std::string cuenta(long i) {
    char c[32];
    std::snprintf(c, sizeof c, "4300%04ld", i % 500 + 1);
    return c;
}

std::string num(double v, int longitud, int decimales) {
    char b[64];
    std::snprintf(b, sizeof b, "%*.*f", longitud, decimales, v);
    return b;
}

void escribirDiario(const fs::path& p, long lineas) {
    dbf_prueba::Tabla t;
    t.idioma = 0x02;
    t.campos = {{"ASIEN", 'N', 6},        {"FECHA", 'D', 8},         {"SUBCTA", 'C', 12},
                {"CONTRA", 'C', 12},      {"CONCEPTO", 'C', 25},     {"DOCUMENTO", 'C', 10},
                {"EURODEBE", 'N', 16, 2}, {"EUROHABER", 'N', 16, 2}, {"BASEEURO", 'N', 16, 2},
                {"IVA", 'N', 5, 2},       {"RECEQUIV", 'N', 5, 2},   {"SERIE", 'C', 1},
                {"FACTURA", 'N', 8},      {"NOCONV", 'L', 1}};
    t.registros.reserve(static_cast<std::size_t>(lineas));
    for (long i = 0; i < lineas; ++i) {
        const long asiento = i / 2 + 1;
        const double importe = static_cast<double>(asiento % 99991 + 1) / 100.0;
        char fecha[48];
        std::snprintf(fecha, sizeof fecha, "2026%02ld%02ld", asiento * 12 / (lineas / 2 + 1) + 1,
                      asiento % 28 + 1);
        const bool debe = i % 2 == 0;
        t.registros.push_back(
            {false,
             {num(static_cast<double>(asiento), 6, 0), fecha, cuenta(debe ? asiento : asiento * 7),
              cuenta(debe ? asiento * 7 : asiento), "ASIENTO " + std::to_string(asiento),
              "F" + std::to_string(asiento), num(debe ? importe : 0, 16, 2),
              num(debe ? 0 : importe, 16, 2), num(0, 16, 2), num(0, 5, 2), num(0, 5, 2), "",
              num(static_cast<double>(asiento), 8, 0), "F"}});
    }
    dbf_prueba::escribir(p, dbf_prueba::bytes(t));
}

// The loop the reader is measured against: the same blocks, every byte of
// each live record looked at.
double bucleDesnudo(const fs::path& p, long& suma) {
    auto t0 = Reloj::now();
    const int fd = ::open(p.c_str(), O_RDONLY);
    unsigned char cab[12];
    if (::pread(fd, cab, 12, 0) != 12)
        std::abort();
    const long cabecera = cab[8] | (cab[9] << 8);
    const long registro = cab[10] | (cab[11] << 8);
    std::vector<unsigned char> b(static_cast<std::size_t>(256 * 1024 / registro * registro));
    off_t pos = cabecera;
    suma = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, b.data(), b.size(), pos);
        if (n <= 0)
            break;
        for (ssize_t i = 0; i + registro <= n; i += registro)
            if (b[static_cast<std::size_t>(i)] == ' ')
                for (long j = 1; j < registro; ++j)
                    suma += b[static_cast<std::size_t>(i + j)];
        pos += n;
    }
    ::close(fd);
    return std::chrono::duration<double>(Reloj::now() - t0).count();
}

double lector(const fs::path& p, long& leidos) {
    auto t0 = Reloj::now();
    readers::DbfTable t(p);
    leidos = 0;
    std::size_t bytes = 0;
    double suma = 0;
    int dias = 0;
    while (t.next()) {
        for (int c = 0; c < static_cast<int>(t.fields().size()); ++c) {
            switch (t.fields()[static_cast<std::size_t>(c)].type) {
                case 'C':
                    bytes += t.text(c).size();
                    break;
                case 'N':
                    suma += t.number(c);
                    break;
                case 'D':
                    dias += t.date(c).value_or(readers::DbfDate{}).day;
                    break;
                default:
                    dias += t.logical(c);
                    break;
            }
        }
        ++leidos;
    }
    if (suma == -1 || dias == -1)
        std::abort();
    if (bytes == 0)
        std::abort();
    return std::chrono::duration<double>(Reloj::now() - t0).count();
}

const Credenciales& sysdba() {
    static Credenciales c = [] {
        Credenciales x;
        x.Clave = "masterkey";
        return x;
    }();
    return c;
}

// Times each stage of the import: a stage runs from its iniciar to the
// next one, the last (VAT-book names) to the end of the run, so it holds
// the recalculation of the balances too.
class AvanceEtapas final : public AvanceProceso {
  public:
    void iniciar(const std::string& texto, int) override {
        cerrar();
        etapa_ = texto;
        desde_ = Reloj::now();
    }
    void paso() override {}
    void texto(const std::string&) override {}
    bool cancelado() const override { return false; }
    void cerrar() {
        if (!etapa_.empty())
            std::printf("  %-45s %.2f s\n", etapa_.c_str(),
                        std::chrono::duration<double>(Reloj::now() - desde_).count());
        etapa_.clear();
    }

  private:
    std::string etapa_;
    Reloj::time_point desde_;
};

double importar(const fs::path& bd, const fs::path& diario, const fs::path& subcta) {
    InteraccionGuion ui;
    ConexionContabilidad con(bd.string(), sysdba());
    AvanceEtapas avance;
    ImportacionContaPlus imp(con, ui, avance);
    imp.IDSYSDBA = LeerIDSYSDBA(con.BD(), con.Transaccion());
    OpcionesContaPlus o;
    o.FicheroDiario = diario;
    o.FicheroSubCuentas = subcta;
    o.IdTipoDiario = 1;
    auto t0 = Reloj::now();
    const auto r = imp.Ejecutar(o);
    const double s = std::chrono::duration<double>(Reloj::now() - t0).count();
    avance.cerrar();
    if (!r.Terminado)
        std::cerr << "import failed: " << r.Error << "\n";
    con.Cerrar();
    return s;
}

double insertarDirecto(const fs::path& bd, long lineas) {
    db::Database base(bd.string(), sysdba().ParametrosConexion());
    base.open();
    // The import's kind of transaction, committed as often as it commits.
    db::Transaction tr(base, {"read_committed", "rec_version", "nowait"});
    const long lote = PoliticaConfirmacion{}.RegistrosPorLote;
    db::Statement s(base, tr,
                    "INSERT INTO DIARIO (IDDIARIO_DIA, ID_TIPODIARIO_DIA, NUMASIENTOORIGINAL_DIA, "
                    "NUMASIENTOREORDENADO_DIA, LINEA_DIA, FECHAASIENTO_DIA, CUENTA_DIA, "
                    "CUENTACONTRAPARTIDA_DIA, CONCEPTOCODIGO_DIA, CONCEPTONOMBRE_DIA, "
                    "DOCUMENTO_DIA, IMPORTEDEBE_DIA, IMPORTEHABER_DIA, DEBEHABER_DIA, PUNTEO_DIA, "
                    "SOPOR_REPER_DIA, DOCUMENTOENLAZADO_DIA, ID_USUARIOALTA_DIA, FECHAALTA_DIA, "
                    "TIPOX_DIA, TIPOASIENTO_DIA) VALUES (GEN_ID(GENIDDIARIO, 1), 1, :N, :N, :L, "
                    ":F, :C, :X, '', :T, :DOC, :D, :H, :DH, 0, '', '', 1, 'NOW', 0, 0)");
    auto t0 = Reloj::now();
    // The subaccounts first, as the import writes them: the journal's
    // trigger then moves their balances here too.
    db::Statement c(base, tr,
                    "INSERT INTO CUENTASAUXILIARES (IDCUENTASAUXILIARES_CTA, CODIGO_CTA, "
                    "NOMBRE_CTA, INICIALDEBE_CTA, INICIALHABER_CTA, CIERREDEBE_CTA, "
                    "CIERREHABER_CTA) VALUES (GEN_ID(GENIDCUENTASAUXILIARES, 1), :C, :N, 0, 0, "
                    "0, 0)");
    for (long i = 0; i < 500; ++i) {
        c.setParam("C", db::Value(cuenta(i)));
        c.setParam("N", db::Value("CUENTA " + cuenta(i)));
        c.execute();
    }
    for (long i = 0; i < lineas; ++i) {
        const long asiento = i / 2 + 1;
        const bool debe = i % 2 == 0;
        const double importe = static_cast<double>(asiento % 99991 + 1) / 100.0;
        db::DateTime f;
        f.year = 2026;
        f.month = static_cast<int>(asiento * 12 / (lineas / 2 + 1) + 1);
        f.day = static_cast<int>(asiento % 28 + 1);
        s.setParam("N", db::Value(static_cast<long long>(asiento)));
        s.setParam("L", db::Value(debe ? 1 : 2));
        s.setParam("F", db::Value(f));
        s.setParam("C", db::Value(cuenta(debe ? asiento : asiento * 7)));
        s.setParam("X", db::Value(cuenta(debe ? asiento * 7 : asiento)));
        s.setParam("T", db::Value("ASIENTO " + std::to_string(asiento)));
        s.setParam("DOC", db::Value("F/" + std::to_string(asiento)));
        s.setParam("D", db::Value(debe ? importe : 0.0));
        s.setParam("H", db::Value(debe ? 0.0 : importe));
        s.setParam("DH", db::Value(debe ? "D" : "H"));
        s.execute();
        if ((i + 1) % lote == 0)
            tr.commit();
    }
    if (tr.active())
        tr.commit();
    return std::chrono::duration<double>(Reloj::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    ledra::bench::Argumentos args(
        argc, argv,
        "uso: bench_contaplus [LINEAS [IMPORTADAS [REPETICIONES]]]  (500000 100000 3)\n");
    const long lineas = args.posicional("LINEAS", 500000);
    const long importadas = std::min(lineas, args.posicional("IMPORTADAS", 100000));
    const int repeticiones = static_cast<int>(args.posicional("REPETICIONES", 3));
    args.fin();
    const fs::path base =
        fs::temp_directory_path() / ("bench-contaplus-" + std::to_string(getpid()));
    fs::create_directories(base / "entregadas");
    fs::create_directories(base / "grande");
    fs::create_directories(base / "importada");
    escribirDiario(base / "grande" / "DIARIO.DBF", lineas);

    long suma = 0, leidos = 0;
    // Warm the page cache, then measure each fifteen times, alternating, and
    // keep the best of each (the machine may be busy).
    bucleDesnudo(base / "grande" / "DIARIO.DBF", suma);
    double tBucle = 1e9, tLector = 1e9;
    for (int i = 0; i < 15; ++i) {
        tBucle = std::min(tBucle, bucleDesnudo(base / "grande" / "DIARIO.DBF", suma));
        tLector = std::min(tLector, lector(base / "grande" / "DIARIO.DBF", leidos));
    }
    std::printf("Diario: %ld lines, %.1f MiB\n", lineas,
                fs::file_size(base / "grande" / "DIARIO.DBF") / 1048576.0);
    std::printf("bare loop over the bytes: %.3f s\n", tBucle);
    std::printf("reader, every column decoded: %.3f s (%ld records)\n", tLector, leidos);
    std::printf("reader / bare loop: %.2f (target <= 1.5)\n", tLector / tBucle);

    // LEDRA_BENCH_ENTREGADAS: a folder where build-databases.sh already ran
    // (saves its minute when the bench is run again and again).
    const char* hechas = std::getenv("LEDRA_BENCH_ENTREGADAS");
    const fs::path entregadas = hechas && *hechas ? fs::path(hechas) : base / "entregadas";
    const std::string orden = std::string(LEDRA_SOURCE_DIR) + "/scripts/build-databases.sh '" +
                              entregadas.string() + "' > /dev/null";
    if (!(hechas && *hechas) && std::system(orden.c_str()) != 0) {
        std::cerr << "build-databases.sh failed\n";
        return 1;
    }
    escribirDiario(base / "importada" / "DIARIO.DBF", importadas);
    {
        dbf_prueba::Tabla t;
        t.campos = {{"COD", 'C', 12},       {"TITULO", 'C', 40},    {"NIF", 'C', 15},
                    {"DOMICILIO", 'C', 35}, {"POBLACION", 'C', 25}, {"PROVINCIA", 'C', 20},
                    {"CODPOSTAL", 'C', 5}};
        for (long i = 0; i < 500; ++i)
            t.registros.push_back({false, {cuenta(i), "CUENTA " + cuenta(i), "", "", "", "", ""}});
        dbf_prueba::escribir(base / "importada" / "SUBCTA.DBF", dbf_prueba::bytes(t));
    }
    // Each side on a fresh copy of the template, alternating, the best of
    // each kept: the database work waits on the disk, which other work on
    // the machine shares.
    double tDirecto = 1e9, tImport = 1e9;
    for (int r = 0; r < repeticiones; ++r) {
        const fs::path bdImport = base / ("IMPORT" + std::to_string(r) + ".FDB");
        const fs::path bdDirecta = base / ("DIRECTA" + std::to_string(r) + ".FDB");
        fs::copy_file(entregadas / "PLANTILLALEDRA7SQL.FDB", bdImport);
        fs::copy_file(entregadas / "PLANTILLALEDRA7SQL.FDB", bdDirecta);
        const double d = insertarDirecto(bdDirecta, importadas);
        std::printf("run %d: inserts %.2f s\n", r + 1, d);
        const double i = importar(bdImport, base / "importada" / "DIARIO.DBF",
                                  base / "importada" / "SUBCTA.DBF");
        std::printf("run %d: import %.2f s\n", r + 1, i);
        tDirecto = std::min(tDirecto, d);
        tImport = std::min(tImport, i);
        fs::remove(bdImport);
        fs::remove(bdDirecta);
    }
    std::printf("plain prepared INSERT of %ld lines, commit every %ld: %.2f s\n", importadas,
                static_cast<long>(PoliticaConfirmacion{}.RegistrosPorLote), tDirecto);
    std::printf("whole ContaPlus import of the same lines: %.2f s\n", tImport);
    std::printf("import / inserts: %.2f (target <= 3)\n", tImport / tDirecto);
    fs::remove_all(base);
    return suma == -1;
}
