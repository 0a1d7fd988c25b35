// Imports killed (SIGKILL) or stopped (SIGTERM) midway, as a user's
// ledra7-admin meets a crash or a shutdown: a child process on a year served
// by the Firebird server, which lets the test watch the journal grow and
// pick the moment. Whatever the moment, the year holds whole, balanced
// entries only, and running the same import again ends with exactly what a
// run that was never interrupted leaves.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "admin/data/credenciales.h"
#include "ayudas_importacion.h"
#include "entregadas.h"
#include "fuente_contaplus.h"
#include "hijo_prueba.h"
#include "libros_prueba.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "test_env.h"

namespace fs = std::filesystem;
using namespace ledra;

namespace {

using Filas = std::vector<std::vector<std::string>>;

// Builds the connection parameters from the SYSDBA user and the password in the test environment,
// with an empty third field. Every connection the test opens, watcher included, uses them.
std::vector<std::string> Parametros() {
    return Credenciales{"SYSDBA", test::serverEnv().password, ""}.ParametrosConexion();
}

// Runs one query in a transaction of its own, reads every row, closes the cursor and commits. Each
// call starts a new transaction, so a later call can see lines the child process committed in the
// meantime. The watcher relies on this to follow the journal's growth.
Filas Consultar(db::Database& bd, const std::string& sql) {
    db::Transaction tr(bd);
    db::Statement q(bd, tr, sql);
    q.openCursor();
    Filas r;
    while (q.fetch()) {
        // Each column is turned into text, and a null becomes "<null>" so it never compares equal
        // to an empty string.
        std::vector<std::string> f;
        for (unsigned i = 0; i < q.outputs().size(); ++i)
            f.push_back(q.value(i).isNull() ? "<null>" : q.value(i).asString());
        r.push_back(std::move(f));
    }
    q.closeCursor();
    tr.commit();
    return r;
}

// What an import leaves in a year: every entry with its lines and sums,
// the VAT book, the portfolio, the accounts with their balances and the
// company's entry counter.
struct Figuras {
    // Keyed by the query's first column, where a null series counts as 0 (series null, number 7
    // gives "0/7"). A map makes the comparison ignore the order in which the server returns the
    // groups.
    std::map<std::string, std::string> asientos;  // "series/number" -> "lines/debit/credit"
    // Rows from the queries after the journal, appended in query order. Comparing the whole vector
    // requires each table's count and sums, each account's balances and the company counter to
    // match at once.
    Filas resto;
};

// Groups the journal by entry and casts both sums to two decimals, so one entry gives the same
// text in any year where it holds the same lines.
const char* const kAsientos =
    "SELECT COALESCE(TIPOX_DIA, 0) || '/' || NUMASIENTOREORDENADO_DIA, COUNT(*) || '/' || "
    "CAST(SUM(IMPORTEDEBE_DIA) AS NUMERIC(18, 2)) || '/' || CAST(SUM(IMPORTEHABER_DIA) AS "
    "NUMERIC(18, 2)) FROM DIARIO GROUP BY 1";

// Opens its own connection, which closes when it goes out of scope. The per-account query has
// ORDER BY, so its rows line up between two years holding the same accounts.
Figuras LeerFiguras(const std::string& ubicacion) {
    db::Database bd(ubicacion, Parametros());
    bd.open();
    Figuras f;
    for (const auto& a : Consultar(bd, kAsientos))
        f.asientos[a[0]] = a[1];
    // The account query adds up the twelve monthly debit columns and the twelve monthly credit
    // columns, so two years compare on their totals, whatever the month a line was posted in.
    for (const char* sql :
         {"SELECT COUNT(*), SUM(SUMBASEIMPONIBLE_LIVA), SUM(SUMIMPORTEIVA_LIVA) FROM LIBROIVA",
          "SELECT COUNT(*), SUM(BASEIMPONIBLE_BIVA) FROM BASESLIBROIVA",
          "SELECT COUNT(*), SUM(IMPORTEFACTURA_CAR) FROM CARTERA",
          "SELECT COUNT(*), SUM(IMPORTEVTO_VTO) FROM VTOSCARTERA",
          "SELECT COUNT(*) FROM DATOSAUXILIARES",
          "SELECT CODIGO_CTA, INICIALDEBE_CTA, INICIALHABER_CTA, CIERREDEBE_CTA, CIERREHABER_CTA, "
          "MES01DEBE_CTA + MES02DEBE_CTA + MES03DEBE_CTA + MES04DEBE_CTA + MES05DEBE_CTA + "
          "MES06DEBE_CTA + MES07DEBE_CTA + MES08DEBE_CTA + MES09DEBE_CTA + MES10DEBE_CTA + "
          "MES11DEBE_CTA + MES12DEBE_CTA, MES01HABER_CTA + MES02HABER_CTA + MES03HABER_CTA + "
          "MES04HABER_CTA + MES05HABER_CTA + MES06HABER_CTA + MES07HABER_CTA + MES08HABER_CTA + "
          "MES09HABER_CTA + MES10HABER_CTA + MES11HABER_CTA + MES12HABER_CTA FROM "
          "CUENTASAUXILIARES ORDER BY 1",
          "SELECT NUMAPUNTE0_EMP FROM EMPRESAS"})
        for (auto& r : Consultar(bd, sql))
            f.resto.push_back(std::move(r));
    return f;
}

// COUNT(*) always returns exactly one row, so [0][0] exists even on an empty journal. This one
// count serves both as the clean total and as the watcher's progress measure.
std::int64_t Lineas(db::Database& bd) {
    return std::stoll(Consultar(bd, "SELECT COUNT(*) FROM DIARIO")[0][0]);
}

// Reads the whole file in binary mode, so the CR LF ends of the child's output come through
// unchanged.
std::string Leer(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// One importer: the files it reads, written once for the whole program, and
// its ledra7-admin arguments (the year's --database added by the test).
struct Importador {
    // Both the key of every per-importer cache and the name of its sources folder. It must equal
    // one of the values the suite is instantiated with, or the test body skips every importer.
    std::string nombre;
    // Writes the source files into the folder and returns the arguments without the program path
    // and without --database.
    std::function<std::vector<std::string>(const fs::path& carpeta, const std::string& tipo)>
        preparar;
};

// Fixed-width field: cuts the text to the width, or pads it with blanks. Campo("43", 4) gives "43"
// followed by two blanks, and a 40-character name cut to 30 keeps its first 30.
std::string Campo(const std::string& s, std::size_t ancho) {
    std::string r = s.substr(0, ancho);
    r.resize(ancho, ' ');
    return r;
}

// The vector is built once, on first call. The lambdas only write files when Argumentos runs them.
const std::vector<Importador>& Importadores() {
    static const std::vector<Importador> v{
        {"ledra7",
         [](const fs::path& carpeta, const std::string&) {
             const fs::path enlace = carpeta / "enlace";
             fs::create_directories(enlace);
             test::GenerarExportacion(enlace, 12, 60, 11);
             return std::vector<std::string>{"import", "ledra7", "--from", enlace.string()};
         }},
        {"contaplus",
         [](const fs::path& carpeta, const std::string& tipo) {
             const auto c = test::GenerarCompania(50, 5);
             test::EscribirSubCta(carpeta / "SubCta.dbf", c.cuentas);
             test::EscribirDiario(carpeta / "Diario.dbf", c.lineas);
             return std::vector<std::string>{"import",          "contaplus",
                                             "--journal-file",  (carpeta / "Diario.dbf").string(),
                                             "--accounts-file", (carpeta / "SubCta.dbf").string(),
                                             "--journal-type",  tipo};
         }},
        {"hoja diario",
         [](const fs::path& carpeta, const std::string& tipo) {
             using test::ValorPrueba;
             // The first row is the header that names the columns of the sheet.
             std::vector<std::vector<ValorPrueba>> filas{
                 {std::string("ASIENTO"), std::string("FECHA"), std::string("SUBCUENTA"),
                  std::string("CONCEPTO"), std::string("IMPORTE_DEBE"),
                  std::string("IMPORTE_HABER"), std::string("NOMBRE_CUENTA")}};
             // Sixty entries of three lines each, 180 lines in all, each entry balanced: debit
             // 10+a against credits (10+a-2) and 2. For a = 5 that is 15 against 13 and 2, on
             // customer 43.000.105, dated 3 June 2015 (month 1 + 5 % 12).
             for (int a = 1; a <= 60; ++a) {
                 const double importe = 10.0 + a;
                 const std::string cliente = "43.000." + std::to_string(100 + a % 17);
                 // An entry of three lines; the later ones carry its number.
                 filas.push_back({static_cast<double>(a), test::FechaPrueba{2015, 1 + a % 12, 3},
                                  cliente, std::string("FRA ") + std::to_string(a), importe, 0.0,
                                  std::string("CLIENTE")});
                 // An empty first cell (std::monostate) leaves the number and date blank, so this
                 // line belongs to the entry started above.
                 filas.push_back({std::monostate{}, std::monostate{}, std::string("70.000.001"),
                                  std::string("VENTA"), 0.0, importe - 2, std::string("VENTAS")});
                 filas.push_back({std::monostate{}, std::monostate{}, std::string("47.700.001"),
                                  std::string("IVA"), 0.0, 2.0, std::string("IVA")});
             }
             const fs::path libro = carpeta / "diario.xlsx";
             test::EscribirXlsx(libro, {test::HojaPrueba{"DIARIO", filas}});
             return std::vector<std::string>{"import", "hoja",         "--layout",       "diario",
                                             "--file", libro.string(), "--journal-type", tipo};
         }},
        {"geyce",
         [](const fs::path& carpeta, const std::string& tipo) {
             // Accounts records: 6 blanks, a 4-wide prefix, a 10-wide code and a 30-wide name,
             // ending in CR LF. This writes three customer accounts, 43/1 to 43/3.
             std::ofstream cuentas(carpeta / "CUENTAS.TXT", std::ios::binary);
             for (const char* c : {"1", "2", "3"})
                 cuentas << Campo("", 6) << Campo("43", 4) << Campo(c, 10)
                         << Campo(std::string("CLIENTE ") + c, 30) << "\r\n";
             std::ofstream diario(carpeta / "DIARIO.TXT", std::ios::binary);
             // A journal record: 6 blanks, the date, the entry and line numbers, 9 blanks, a
             // 30-wide concept, D or H for the side, then a 4-wide prefix, a 10-wide suffix and a
             // 12-wide amount.
             auto apunte = [&](int asiento, int linea, char lado, const std::string& prefijo,
                               const std::string& sufijo, const std::string& importe) {
                 char num[16];
                 std::snprintf(num, sizeof num, "%6d%4d", asiento, linea);
                 diario << Campo("", 6) << "20150115" << num << Campo("", 9)
                        << Campo("FRA " + std::to_string(asiento), 30) << lado << Campo(prefijo, 4)
                        << Campo(sufijo, 10) << Campo(importe, 12) << "\r\n";
             };
             // Debit 20+a on customer 1 + a % 3, credits 18+a and 2, so each entry balances. For a
             // = 1, 21 goes to 43/2 against 19 and 2.
             for (int a = 1; a <= 60; ++a) {
                 apunte(a, 1, 'D', "43", std::to_string(1 + a % 3), std::to_string(20 + a));
                 apunte(a, 2, 'H', "70", "1", std::to_string(18 + a));
                 apunte(a, 3, 'H', "477", "1", "2");
             }
             return std::vector<std::string>{"import",          "geyce",
                                             "--accounts-file", (carpeta / "CUENTAS.TXT").string(),
                                             "--journal-file",  (carpeta / "DIARIO.TXT").string(),
                                             "--journal-type",  tipo,
                                             "--digits",        "8"};
         }},
    };
    return v;
}

// The parameter is the name of one importer in Importadores().
class ImportacionInterrumpida : public ::testing::TestWithParam<std::string> {
  protected:
    // State kept across every test of the suite: the folder of written sources, plus the clean
    // figures and line counts per importer name. Everything here is freed in TearDownTestSuite.
    static void SetUpTestSuite() {
        fuentes_ = new test::TempDir;
        limpias_ = new std::map<std::string, Figuras>;
        lineas_ = new std::map<std::string, std::int64_t>;
    }
    static void TearDownTestSuite() {
        delete fuentes_;
        delete limpias_;
        delete lineas_;
    }

    void SetUp() override { LEDRA_REQUIRE_SERVER(); }

    // A fresh copy of the delivered template the server can open.
    std::string NuevoEjercicio(const std::string& nombre) {
        // The counter makes each copy's file name unique within one test, because servidor_
        // belongs to that test. Group read and write are added on top of the copy's own
        // permissions. The returned location has the form host:path.
        const fs::path f = servidor_.path() / (nombre + std::to_string(++ejercicios_) + ".FDB");
        fs::copy_file(test::BasesEntregadas() / "PLANTILLALEDRA7SQL.FDB", f);
        fs::permissions(f, fs::perms::group_read | fs::perms::group_write, fs::perm_options::add);
        return test::serverEnv().host + ":" + f.string();
    }

    // The importer's arguments, its sources written on first use.
    std::vector<std::string> Argumentos(const Importador& imp, const std::string& ubicacion) {
        // Reads the lowest journal type code from the year itself. The connection lives in its own
        // block, so it is closed before the import starts.
        std::string tipo;
        {
            db::Database bd(ubicacion, Parametros());
            bd.open();
            tipo = Consultar(bd, "SELECT MIN(CODIGO_TDIA) FROM TIPODIARIO")[0][0];
        }
        const fs::path carpeta = fuentes_->path() / imp.nombre;
        // Sources are written and arguments stored only the first time an importer is asked for.
        // Later calls reuse them, including the type read on that first call.
        if (!argumentos_.count(imp.nombre)) {
            fs::create_directories(carpeta);
            argumentos_[imp.nombre] = imp.preparar(carpeta, tipo);
        }
        auto a = argumentos_[imp.nombre];
        // The program path goes first. Six records per batch make the journal grow in many
        // commits, which leaves the watcher room to pick its moment.
        a.insert(a.begin(), LEDRA7_ADMIN);
        for (const char* x : {"--database", ubicacion.c_str(), "--yes", "--batch", "6"})
            a.emplace_back(x);
        return a;
    }

    // Runs the program with the password, a state folder inside the test directory, and the
    // registry set to /dev/null. Output and errors go to two files. While the child runs, durante
    // is called with its pid. The return is the raw wait status, read with the W macros.
    int Ejecutar(const std::vector<std::string>& args,
                 const std::function<void(pid_t)>& durante = {}) {
        return test::EjecutarPrograma(
            args,
            {"LEDRA7_SYSDBA_PASSWORD=" + test::serverEnv().password,
             "XDG_STATE_HOME=" + servidor_.path().string(), "LEDRA7_REGISTRY=/dev/null"},
            servidor_.path() / "salida.txt", servidor_.path() / "error.txt", durante);
    }

    // Standard output, then standard error, shown as the message of failed checks.
    std::string Salida() const {
        return Leer(servidor_.path() / "salida.txt") + Leer(servidor_.path() / "error.txt");
    }

    // The figures of a run never interrupted, once per importer.
    const Figuras& Limpia(const Importador& imp) {
        // The first call for an importer imports into a fresh year, then stores its figures and
        // its journal line count. Later calls return the stored figures. EXPECT rather than ASSERT
        // lets the figures be stored even when the exit status is wrong.
        if (!limpias_->count(imp.nombre)) {
            const std::string u = NuevoEjercicio("limpia");
            const int estado = Ejecutar(Argumentos(imp, u));
            EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << Salida();
            (*limpias_)[imp.nombre] = LeerFiguras(u);
            db::Database bd(u, Parametros());
            bd.open();
            (*lineas_)[imp.nombre] = Lineas(bd);
        }
        return limpias_->at(imp.nombre);
    }

    // Per-test directory holding the year copies, the child's output files and its state folder.
    test::TempDir servidor_{true};
    int ejercicios_ = 0;
    static inline test::TempDir* fuentes_ = nullptr;
    static inline std::map<std::string, Figuras>* limpias_ = nullptr;
    static inline std::map<std::string, std::int64_t>* lineas_ = nullptr;
    static inline std::map<std::string, std::vector<std::string>> argumentos_;
};

// When the signal is sent: once the journal holds this share of the lines
// of a whole run (the first batch for 0).
struct PuntoDeMuerte {
    // The signal to send.
    int senal;
    // Share of the clean run's line total that the journal must reach before the signal goes.
    double parte;
};

TEST_P(ImportacionInterrumpida, LeavesWholeEntriesAndARunAgainCompletesItExactly) {
    // A kill as soon as the first batch is in, a kill halfway through, and a stop at 30%.
    const std::vector<PuntoDeMuerte> puntos{{SIGKILL, 0.0}, {SIGKILL, 0.5}, {SIGTERM, 0.3}};
    for (const auto& imp : Importadores()) {
        if (imp.nombre != GetParam())
            continue;
        const Figuras& limpia = Limpia(imp);
        const std::int64_t total = lineas_->at(imp.nombre);
        // A clean run must leave more than 60 journal lines. Otherwise the thresholds below could
        // fall on the total, and no moment would be left to interrupt.
        ASSERT_GT(total, 60) << imp.nombre;
        for (const auto& p : puntos) {
            const std::string caso = imp.nombre + ", " +
                                     (p.senal == SIGKILL ? "SIGKILL" : "SIGTERM") + " at " +
                                     std::to_string(p.parte);
            SCOPED_TRACE(caso);
            const std::string u = NuevoEjercicio("muerta");
            const auto args = Argumentos(imp, u);
            // A second connection that watches the journal while the child writes. It is closed
            // before the year is read.
            db::Database vigia(u, Parametros());
            vigia.open();
            // The threshold never drops below one line. With 180 lines in all, share 0.5 gives 90,
            // share 0.3 gives 54, and share 0 gives 0, raised to 1.
            const std::int64_t umbral =
                std::max<std::int64_t>(1, static_cast<std::int64_t>(p.parte * total));
            bool enviada = false;
            std::int64_t vistas = 0;
            const int estado = Ejecutar(args, [&](pid_t hijo) {
                if (enviada)
                    return;
                vistas = Lineas(vigia);
                // The signal is sent once, and only while the journal is past the threshold but
                // not yet complete, so a run that has already finished is never counted as
                // interrupted.
                if (vistas >= umbral && vistas < total) {
                    ::kill(hijo, p.senal);
                    enviada = true;
                }
            });
            vigia.close();
            // If the child ends first, enviada stays false and the case fails with the child's
            // output.
            ASSERT_TRUE(enviada) << "the run ended before the journal reached " << umbral
                                 << " lines\n"
                                 << Salida();
            if (p.senal == SIGKILL) {
                // A killed process must report death by that very signal. A stopped one must exit
                // with 128 + SIGTERM (143), and print text containing "interrump".
                EXPECT_TRUE(WIFSIGNALED(estado) && WTERMSIG(estado) == SIGKILL) << Salida();
            } else {
                // Stopped at the end of the entry in hand, with the
                // signal's status and a line that says so.
                EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 128 + SIGTERM)
                    << estado << "\n"
                    << Salida();
                EXPECT_NE(Salida().find("interrump"), std::string::npos) << Salida();
            }

            // Whole entries only: each one there has the lines and sums of
            // the same entry after a clean run.
            const Figuras muerta = LeerFiguras(u);
            // Fewer entries than the clean run, which proves the import really stopped short.
            EXPECT_LT(muerta.asientos.size(), limpia.asientos.size());
            for (const auto& [asiento, lineas] : muerta.asientos) {
                auto it = limpia.asientos.find(asiento);
                // Each entry left must exist in the clean run. ASSERT ends the case at the first
                // one that does not.
                ASSERT_NE(it, limpia.asientos.end()) << asiento;
                EXPECT_EQ(lineas, it->second) << "entry " << asiento;
            }

            // Run again: exactly the clean run's figures, nothing twice.
            const int otra = Ejecutar(args);
            // Runs again with the same arguments, on the same interrupted year.
            EXPECT_TRUE(WIFEXITED(otra) && WEXITSTATUS(otra) == 0) << Salida();
            const Figuras completa = LeerFiguras(u);
            EXPECT_EQ(completa.asientos, limpia.asientos);
            EXPECT_EQ(completa.resto, limpia.resto);
        }
    }
}

// Parameter names may hold only letters, digits and underscores, so a blank becomes '_': "hoja
// diario" gives "hoja_diario". The values must match the importer names.
INSTANTIATE_TEST_SUITE_P(Importadores, ImportacionInterrumpida,
                         ::testing::Values("ledra7", "contaplus", "hoja diario", "geyce"),
                         [](const ::testing::TestParamInfo<std::string>& i) {
                             std::string n = i.param;
                             for (char& c : n)
                                 if (c == ' ')
                                     c = '_';
                             return n;
                         });

}  // namespace
