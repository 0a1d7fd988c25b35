// The update runner against isql-fb on the same work: a script of 20,000
// one-line INSERTs into a scratch table of an embedded database, each
// statement committed at once (the runner commits every statement; isql
// gets a COMMIT after each). Each side runs on a database of its own, made
// the same way; the ratio is runner / isql, best of two. (The scratch database has no
// BDL7: the version is not recorded, which costs nothing here.)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "admin/shell/interaccion/interaccion_guion.h"
#include "admin/updates/actualizacion_bd.h"
#include "bench/argumentos.h"
#include "components/avance_proceso.h"
#include "platform/db/database.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"

using namespace ledra;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Times the update runner and isql-fb on the same committed inserts. crearBase rebuilds a
// database, insercion writes the text of one statement, and medir times one side. medir calls its
// preparar step before each of two timed runs and keeps the faster run. main writes two scripts
// into a folder named with the process id and builds each side's database inside the untimed
// preparar step. It then prints both times and their ratio and deletes the folder.
constexpr int kSentencias = 20000;
const Credenciales kSysdba{"SYSDBA", "masterkey", ""};

// std::filesystem::remove returns false when the file is absent, so the first run and later runs
// both start from a fresh file.
void crearBase(const std::string& ruta) {
    fs::remove(ruta);
    db::Database::create(ruta, kSysdba.ParametrosConexion());
    db::Database bd(ruta, kSysdba.ParametrosConexion());
    bd.open();
    db::Transaction tr(bd);
    db::executeSql(bd, tr,
                   "CREATE TABLE SCRATCH (ID INTEGER NOT NULL, NOMBRE VARCHAR(40), "
                   "IMPORTE DOUBLE PRECISION)");
    // The table is committed here, before the timed step, so creating it is never counted.
    tr.commit();
}

// For i = 3 this gives "INSERT INTO SCRATCH (ID, NOMBRE, IMPORTE) VALUES (3, 'Fila de prueba 3',
// 3.25);", so each row differs in all three columns.
std::string insercion(int i) {
    return "INSERT INTO SCRATCH (ID, NOMBRE, IMPORTE) VALUES (" + std::to_string(i) +
           ", 'Fila de prueba " + std::to_string(i) + "', " + std::to_string(i) + ".25);";
}

double medir(const std::function<void()>& preparar, const std::function<void()>& f) {
    // The start value is larger than any real duration, so the first run always replaces it.
    double mejor = 1e100;
    for (int r = 0; r < 2; ++r) {
        // preparar runs before t0 is taken, so recreating the database stays outside the
        // measurement.
        preparar();
        auto t0 = Clock::now();
        f();
        mejor = std::min(mejor, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return mejor;
}

}  // namespace

int main(int argc, char** argv) {
    ledra::bench::Argumentos args(argc, argv, "uso: updates_bench  (no lleva argumentos)\n");
    args.fin();
    // The process id in the name keeps two benchmarks running at once from sharing files.
    const fs::path dir =
        fs::temp_directory_path() / ("ledra-updates-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string baseRunner = (dir / "runner.fdb").string();
    const std::string baseIsql = (dir / "isql.fdb").string();
    const fs::path guion = dir / "inserciones.sql";
    const fs::path guionIsql = dir / "inserciones_isql.sql";
    {
        // The inner block closes both streams, so the scripts are flushed to disk before either
        // side reads them.
        std::ofstream a(guion), b(guionIsql);
        for (int i = 1; i <= kSentencias; ++i) {
            a << insercion(i) << "\n";
            // The COMMIT after every insert gives isql the same one-commit-per-statement work as
            // the runner.
            b << insercion(i) << "\nCOMMIT;\n";
        }
    }
    OpcionesActualizacion opciones;
    opciones.carpetaIncidencias = dir / "incidencias";
    opciones.version = NumeroVersion("7.0.0.1");

    const double runner =
        medir([&] { crearBase(baseRunner); },
              [&] {
                  // The updater is built inside the timed lambda, so its setup is counted, and
                  // each run starts against the freshly recreated database.
                  ActualizacionBaseDatos a(baseRunner, kSysdba, guion, opciones);
                  AvanceNulo avance;
                  InteraccionGuion ui;
                  ResultadoActualizacion r = a.Ejecutar(avance, ui);
                  // Any run that applies fewer than every statement or reports a failure ends the
                  // program with status 1, so a partial run never yields a time.
                  if (r.aplicadas != kSentencias || !r.completa || r.fallidas != 0) {
                      std::fprintf(stderr, "runner: %d aplicadas\n", r.aplicadas);
                      std::exit(1);
                  }
              });
    // Both paths are single-quoted for the shell, and output goes to /dev/null so printing does
    // not add to isql's time.
    const std::string orden = "isql-fb -q -user SYSDBA -password masterkey -i '" +
                              guionIsql.string() + "' '" + baseIsql + "' > /dev/null";
    const double isql = medir([&] { crearBase(baseIsql); },
                              [&] {
                                  if (std::system(orden.c_str()) != 0) {
                                      std::fprintf(stderr, "isql-fb falló\n");
                                      std::exit(1);
                                  }
                              });
    std::printf("%d statements, each committed\n", kSentencias);
    std::printf("  runner   %8.3f s\n", runner);
    std::printf("  isql-fb  %8.3f s\n", isql);
    // A value above 1 means the runner was slower than isql-fb.
    std::printf("ratio runner/isql-fb: %.2f (target <= 1.5)\n", runner / isql);
    fs::remove_all(dir);
    return 0;
}
