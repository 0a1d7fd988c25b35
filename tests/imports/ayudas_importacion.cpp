/*
 * Test helpers for the import tests, built around EmpresaPrueba, which gives a test a copy of the
 * delivered template database and a link folder. A test writes export files into the folder, runs
 * the importer that Importacion prepares, and checks the result with Filas, Valor or Doble;
 * Ejecutar runs setup SQL. Each database helper opens its own connection and transaction and
 * commits before returning, so no connection stays open between calls. Apunte::Linea builds one
 * journal line, Huella turns the imported tables into comparable rows, and GenerarExportacion
 * writes a whole reproducible export set and returns the totals it wrote.
 */
#include "ayudas_importacion.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "entregadas.h"
#include "platform/db/statement.h"

namespace ledra::test {

namespace fs = std::filesystem;

namespace {

// Connection parameters passed to every database the helpers open: user, password and character
// set.
const std::vector<std::string> kSysdba = {"USER_NAME=SYSDBA", "PASSWORD=masterkey",
                                          "lc_ctype=ISO8859_1"};

}  // namespace

// copy_file with default options throws if the target exists, so the template is copied once per
// object into its own directory.
EmpresaPrueba::EmpresaPrueba() {
    bd = dir.file("EMPRESA.FDB");
    fs::copy_file(BasesEntregadas() / "PLANTILLALEDRA7SQL.FDB", bd);
    // The link folder: Escribir writes here and LeerLog and ExisteLog look here, which is also the
    // folder Importacion hands the importer.
    enlace = dir.path() / "enlace";
    fs::create_directory(enlace);
}

void EmpresaPrueba::Escribir(const std::string& nombre, const std::vector<std::string>& lineas,
                             const std::string& fin) const {
    // Binary mode writes fin exactly as given, so the default "\r\n" stays two bytes and a test
    // can pass "\n" or "" to build other line endings.
    std::ofstream f(enlace / nombre, std::ios::binary);
    for (const auto& l : lineas)
        f << l << fin;
}

std::string EmpresaPrueba::LeerLog(const std::string& nombre) const {
    // A missing file yields an empty string.
    std::ifstream f(enlace / nombre, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

bool EmpresaPrueba::ExisteLog(const std::string& nombre) const {
    return fs::exists(enlace / nombre);
}

// Every value becomes text and NULL becomes "<null>", so tests can compare whole result sets as
// string vectors; the column count comes from the statement's outputs.
std::vector<std::vector<std::string>> EmpresaPrueba::Filas(const std::string& sql) const {
    db::Database base(bd, kSysdba);
    base.open();
    db::Transaction tr(base);
    db::Statement q(base, tr, sql);
    q.openCursor();
    std::vector<std::vector<std::string>> filas;
    while (q.fetch()) {
        std::vector<std::string> fila;
        for (unsigned i = 0; i < q.outputs().size(); ++i) {
            db::Value v = q.value(i);
            fila.push_back(v.isNull() ? "<null>" : v.asString());
        }
        filas.push_back(std::move(fila));
    }
    tr.commit();
    return filas;
}

// Only the first row is read; a query with no row or a NULL first column gives -1, which no
// COUNT(*) can return.
std::int64_t EmpresaPrueba::Valor(const std::string& sql) const {
    db::Database base(bd, kSysdba);
    base.open();
    db::Transaction tr(base);
    db::Statement q(base, tr, sql);
    q.openCursor();
    std::int64_t v = -1;
    if (q.fetch() && !q.value(0u).isNull())
        v = q.value(0u).asInt();
    q.closeCursor();
    tr.commit();
    return v;
}

// A query with no row gives 0.
double EmpresaPrueba::Doble(const std::string& sql) const {
    db::Database base(bd, kSysdba);
    base.open();
    db::Transaction tr(base);
    db::Statement q(base, tr, sql);
    q.openCursor();
    double v = 0;
    if (q.fetch())
        v = q.value(0u).asDouble();
    q.closeCursor();
    tr.commit();
    return v;
}

// Committed before returning, so setup rows are visible to the importer's own connection.
void EmpresaPrueba::Ejecutar(const std::string& sql) const {
    db::Database base(bd, kSysdba);
    base.open();
    db::Transaction tr(base);
    db::executeSql(base, tr, sql);
    tr.commit();
}

// The importer gets this company's database path and link folder, with fixed credentials, before
// LeerIDSYSDBA is called.
std::unique_ptr<TDatosImportacion> EmpresaPrueba::Importacion(InteraccionGuion& ui) const {
    Credenciales c;
    c.Usuario = "SYSDBA";
    c.Clave = "masterkey";
    auto d = std::make_unique<TDatosImportacion>(c, ui);
    d->RutaBaseDatosSeleccionada = bd;
    d->RutaEnlaceN7 = enlace;
    d->LeerIDSYSDBA();
    return d;
}

// Fields are joined in file order with tabs; only the first field gets no separator, so an empty
// serie still yields a line starting with a tab-free empty field and 17 tabs in all.
std::string Apunte::Linea() const {
    std::string l;
    for (const std::string* c :
         {&serie, &numero, &linea, &fecha, &cuenta, &tipo, &contra, &concepto, &texto1, &texto2,
          &documento, &lado, &importe, &punteo, &sr, &claveIva, &tipoCartera, &claveCartera})
        l += (l.empty() && c == &serie ? "" : "\t") + *c;
    return l;
}

// Rows of all queries are appended in query order; each ORDER BY or aggregate makes the result
// independent of insertion order, so two imports of the same files give equal vectors.
std::vector<std::vector<std::string>> Huella(const EmpresaPrueba& e) {
    std::vector<std::vector<std::string>> h;
    for (const char* sql : {
             "SELECT CODIGO_MAY, NOMBRE_MAY FROM CUENTASMAYOR ORDER BY 1, 2",
             "SELECT CODIGO_CTA, NOMBRE_CTA, INICIALDEBE_CTA, INICIALHABER_CTA, "
             "SALDONMENOS1DEBE_CTA, SALDONMENOS1HABER_CTA FROM CUENTASAUXILIARES ORDER BY 1",
             "SELECT NIF_DAT, NOMBRE_DAT, DOMICILIO_NUMERO_DAT FROM DATOSAUXILIARES ORDER BY 1, 2",
             "SELECT CODIGO_CON, NOMBRE_CON FROM CONCEPTOS ORDER BY 1, 2",
             "SELECT CODIGO_TDIA, NOMBRE_TDIA, TIPODIARIO_TDIA FROM TIPODIARIO ORDER BY 1, 2",
             "SELECT CODIGO_TCAR, NOMBRE_TCAR FROM TIPOCARTERA ORDER BY 1, 2",
             "SELECT SOPOR_REPER_IVA, CODIGO_IVA, NOMBRE_IVA, DEDUCIBLESN_IVA FROM TABLAIVA "
             "ORDER BY 1, 2",
             "SELECT COUNT(*), SUM(IMPORTEDEBE_DIA), SUM(IMPORTEHABER_DIA), "
             "SUM(NUMASIENTOORIGINAL_DIA), COUNT(DISTINCT TIPOX_DIA || '/' || "
             "NUMASIENTOREORDENADO_DIA || '/' || LINEA_DIA) FROM DIARIO",
             "SELECT COUNT(*), COUNT(DISTINCT IDDIARIO_CON) FROM CONVERSIONL7",
             "SELECT NUMAPUNTE0_EMP, NUMAPUNTE1_EMP FROM EMPRESAS",
             "SELECT COUNT(*), SUM(SUMBASEIMPONIBLE_LIVA), SUM(SUMIMPORTEIVA_LIVA), "
             "SUM(CONTADOR_LIVA), COUNT(DISTINCT ID_DIARIO_LIVA) FROM LIBROIVA",
             "SELECT COUNT(*), SUM(BASEIMPONIBLE_BIVA), SUM(LINEA_BIVA), SUM(ID_TABLAIVA_BIVA) "
             "FROM BASESLIBROIVA",
             "SELECT COUNT(*), SUM(IMPORTEFACTURA_CAR), COUNT(DISTINCT ID_DIARIO_CAR) FROM CARTERA",
             "SELECT COUNT(*), SUM(IMPORTEVTO_VTO), COUNT(DISTINCT ID_CARTERA_VTO) FROM "
             "VTOSCARTERA",
             "SELECT NUMHOJA0_S_EMP, NUMHOJA1_S_EMP, NUMHOJA0_R_EMP, NUMHOJA1_R_EMP FROM EMPRESAS",
         })
        for (auto& f : e.Filas(sql))
            h.push_back(f);
    return h;
}

}  // namespace ledra::test

namespace ledra::test {

// The same seed gives the same files and the same returned totals, since every random choice comes
// from azar in a fixed order.
ExportacionGenerada GenerarExportacion(const fs::path& enlace, int cuentas, int asientos,
                                       unsigned semilla) {
    ExportacionGenerada g;
    std::mt19937 azar(semilla);
    auto escribir = [&](const char* nombre, const std::vector<std::string>& lineas) {
        std::ofstream f(enlace / nombre, std::ios::binary);
        for (const auto& l : lineas)
            f << l << "\r\n";
    };
    // Account i takes ledger mayores[i % 5] followed by i + 1 in five digits, for example i = 7
    // gives "579100008".
    const std::vector<std::string> mayores = {"4391", "4392", "5791", "7091", "6091"};
    std::vector<std::string> lm;
    for (const auto& m : mayores)
        lm.push_back(m + "\tMAYOR " + m);
    escribir("XCTASMAY.TXT", lm);

    std::vector<std::string> codigos;
    std::vector<std::string> la;
    for (int i = 0; i < cuentas; ++i) {
        const std::string& m = mayores[static_cast<std::size_t>(i) % mayores.size()];
        char codigo[64];
        std::snprintf(codigo, sizeof codigo, "%s%05d", m.c_str(), i + 1);
        codigos.push_back(codigo);
        la.push_back(std::string(codigo) + "\tCuenta n\xBA " + std::to_string(i + 1) + "\tB" +
                     std::to_string(10000000 + i) + "\t0\t0\t0\t0\t0\t\t\t\t\t\t\tTitular " +
                     std::to_string(i + 1) + "\tCL\tMAYOR\t" + std::to_string(i % 50) +
                     "\t28001\tMADRID\tMADRID");
    }
    escribir("XSUBCTAS.TXT", la);
    escribir("XCONCEPT.TXT", {"01\tFACTURA", "02\tCOBRO", "03\tPAGO"});
    escribir("XTIPODIA.TXT", {"1\tGENERAL", "2\tBANCOS", "99\tREGULARIZACION"});
    escribir("XTIPOCAR.TXT", {"L\tLETRAS", "P\tPAGARES"});
    escribir("XTIPOIVA.TXT",
             {"IVA 21\tR\t21\t5,2\t477\t477001\t1\tS", "IVA 21\tS\t21\t0\t472\t\t1\tS"});

    std::ofstream diario(enlace / "XDIARIO.TXT", std::ios::binary);
    std::ofstream iva(enlace / "XIVA.TXT", std::ios::binary);
    std::ofstream cartera(enlace / "XCARTERA.TXT", std::ios::binary);
    // cuentas must be at least 1: these draws index codigos, and invoice VAT lines always use
    // codigos[0].
    std::uniform_int_distribution<int> cuenta(0, cuentas - 1);
    std::uniform_int_distribution<int> centimos(1, 500000);
    std::uniform_int_distribution<int> lineasAsiento(2, 5);
    std::uniform_int_distribution<int> plazos(1, 3);
    // Formats cents with a decimal comma, for example 12345 gives "123,45" and -5 gives "-0,05".
    auto euros = [](long long c) {
        char b[32];
        std::snprintf(b, sizeof b, "%s%lld,%02lld", c < 0 ? "-" : "", std::llabs(c) / 100,
                      std::llabs(c) % 100);
        return std::string(b);
    };
    // Entry numbers and VAT keys count separately per series; claves is also split by kind.
    int numero[2] = {0, 0};
    int claves[2][2] = {{0, 0}, {0, 0}};  // series, kind (S, R)
    for (int a = 0; a < asientos; ++a) {
        // Every tenth entry (a = 9, 19, ...) goes to series 1, the rest to series 0.
        const int serie = a % 10 == 9 ? 1 : 0;
        const int n = ++numero[serie];
        // dia runs from 1 up to 360; the day is kept at most 28 so every date is valid, for
        // example a = 1000 of 2000 gives dia 181 and "13/07/2024".
        const int dia = 1 + a * 360 / std::max(1, asientos);
        char fecha[32];
        std::snprintf(fecha, sizeof fecha, "%02d/%02d/2024", 1 + (dia - 1) % 28,
                      1 + (dia - 1) / 30);
        // Writes one journal line and adds its amount in euros to the account's debit or credit in
        // saldos; every seventh entry gets journal type 2 and the concept cycles 01 to 04.
        auto linea = [&](int l, const std::string& cta, bool haber, long long c,
                         const std::string& sr, int v, const std::string& tc,
                         const std::string& cc) {
            auto& s = g.saldos[cta];
            (haber ? s.second : s.first) += static_cast<double>(c) / 100.0;
            diario << serie << '\t' << n << '\t' << l << '\t' << fecha << '\t' << cta << '\t'
                   << (a % 7 == 0 ? "2" : "1") << "\t\t0" << (1 + a % 4) << "\tAsiento " << n
                   << "\t\tD" << a << '\t' << (haber ? "H" : "D") << '\t' << euros(c) << "\t0\t"
                   << sr << '\t' << v << '\t' << tc << '\t' << cc << "\r\n";
            ++g.lineasDiario;
        };
        if (a % 3 == 0) {
            // An invoice: the holder's line carries the VAT record and, for
            // most, the portfolio document; one or two bases.
            const bool venta = (a / 3 + a / 30) % 2 == 0;
            const std::string sr = venta ? "R" : "S";
            // Input VAT keys apart from output ones, so that two documents
            // never share a key.
            const int clave = ++claves[serie][venta ? 1 : 0] + (venta ? 0 : 20000);
            const std::string titular = codigos[static_cast<std::size_t>(cuenta(azar))];
            const std::string contra = codigos[static_cast<std::size_t>(cuenta(azar))];
            const int nBases = a % 4 == 0 ? 2 : 1;
            long long base[2] = {centimos(azar), nBases == 2 ? centimos(azar) : 0};
            // 21% on the first base and 10% on the second, rounded half up in cents: a base of
            // 12345 gives (259245 + 50) / 100 = 2592, so 25,92.
            long long cuota[2] = {(base[0] * 21 + 50) / 100, (base[1] * 10 + 50) / 100};
            const long long total = base[0] + base[1] + cuota[0] + cuota[1];
            // Invoices at a = 6, 15, 24, ... stay out of the portfolio and carry key 999999 with
            // no type.
            const bool enCartera = a % 9 != 6;
            const std::string cc = enCartera ? std::to_string(clave) : "999999";
            const std::string tc = enCartera ? (venta ? "C" : "P") : "";
            // The holder's line takes the total on one side and the base and quota lines take the
            // same total on the other, so the entry balances.
            linea(1, titular, !venta, total, sr, clave, tc, cc);
            linea(2, contra, venta, base[0] + base[1], "", clave, "", "0");
            linea(3, codigos[0], venta, cuota[0] + cuota[1], "", clave, "", "0");

            auto& f = g.facturas[std::to_string(serie) + "/" + sr + "/" + std::to_string(clave)];
            f.serie = serie;
            f.tipo = sr;
            f.asiento = n;
            f.bases = static_cast<double>(base[0] + base[1]) / 100.0;
            f.cuotas = static_cast<double>(cuota[0] + cuota[1]) / 100.0;
            // Keys only rise within a series and kind, so the last write leaves the highest.
            g.contadores[std::to_string(serie) + "/" + sr] = clave;
            iva << serie << '\t' << sr << '\t' << clave << '\t' << clave << "\tA\t" << clave << '\t'
                << fecha << "\t0\t0\t1\t\t" << titular;
            // Three base slots are always written; unused ones are filled with empty and zero
            // fields.
            for (int k = 0; k < 3; ++k) {
                if (k < nBases)
                    iva << '\t' << 1 << "\tN\t1\t" << (k == 0 ? "21" : "10") << "\t0\t"
                        << euros(base[k]) << '\t' << euros(cuota[k]) << "\t0";
                else
                    iva << "\t\t\t\t0\t0\t0\t0\t0";
            }
            iva << "\t0\r\n";

            if (enCartera) {
                g.documentos[std::to_string(serie) + "/" + tc + "/" + std::to_string(clave) + "/" +
                             titular] = static_cast<double>(total) / 100.0;
                // All due dates but the last take total / p and the last takes the rest, so they
                // add up: total 1000 with p = 3 gives 333, 333, 334.
                const int p = plazos(azar);
                long long resto = total;
                for (int k = 1; k <= p; ++k) {
                    const long long importe = k < p ? total / p : resto;
                    resto -= importe;
                    cartera << serie << '\t' << tc << '\t' << clave << "\tL\t" << k << '\t' << fecha
                            << '\t' << euros(total) << '\t' << titular << "\t"
                            << "28/" << (k < 10 ? "0" : "") << k << "/2025\t" << euros(importe)
                            << '\t' << (k == 1 ? "P" : "") << "\t0\t02\t FRA " << clave
                            << "\tCOBRO\t\t0\t0\t0\r\n";
                    ++g.vencimientos;
                }
            }
        } else {
            // resto holds credit minus debit so far; for example debit 500 then credit 200 leaves
            // -300, and the last line becomes a credit of 300. A last line of 0 is possible when
            // the earlier lines already balance.
            const int total = lineasAsiento(azar);
            long long resto = 0;
            for (int l = 1; l <= total; ++l) {
                long long c;
                bool haber;
                if (l < total) {
                    c = centimos(azar);
                    haber = l % 2 == 0;
                    resto += haber ? c : -c;
                } else {
                    // The last line balances the entry.
                    haber = resto < 0;
                    c = resto < 0 ? -resto : resto;
                }
                linea(l, codigos[static_cast<std::size_t>(cuenta(azar))], haber, c, "", 0, "", "0");
            }
        }
        // Counts every entry, invoices included.
        ++g.asientos;
    }
    return g;
}

}  // namespace ledra::test
