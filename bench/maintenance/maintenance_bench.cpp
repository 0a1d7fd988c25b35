// Backup and restore of a database of at least 200 MB through the backup
// window's work (temporary name and rename, SHA-256 and row counts beside
// the backup, checksum checked, restore into a new file, rows counted, the
// database replaced by rename with its safety copy), against bare gbak on
// the same file in the same run.
//
// usage: maintenance_bench [FOLDER] [MB]
//   FOLDER  where the database and backups go (default: a folder under /tmp)
//   MB      size of the table data to create (default 220)
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "admin/data/datos.h"
#include "admin/maintenance/copia_seguridad.h"
#include "admin/maintenance/ib_manager.h"
#include "bench/argumentos.h"
#include "components/interaccion.h"
#include "platform/db/database.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"

namespace fs = std::filesystem;
using Reloj = std::chrono::steady_clock;

namespace {

struct SinPreguntas : ledra::Interaccion {
    bool preguntarSiNo(const std::string&) override { return true; }
    void mensaje(const std::string& t) override { std::cerr << t << "\n"; }
    using ledra::Interaccion::AvisoError;
    bool AvisoError(const std::string& t, const std::string& c, const std::string& l,
                    bool) override {
        std::cerr << t << ": " << c << "\n" << l << "\n";
        return true;
    }
};

// Runs gbak with args, the login in its environment, output discarded.
int gbak(const std::vector<std::string>& args) {
    std::fflush(stdout);
    std::cout.flush();
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("ISC_USER", "SYSDBA", 1);
        std::FILE* nulo = std::freopen("/dev/null", "w", stdout);
        (void)nulo;
        ::dup2(STDOUT_FILENO, STDERR_FILENO);
        std::vector<char*> argv{const_cast<char*>("gbak")};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp("gbak", argv.data());
        ::_exit(127);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

double segundos(Reloj::time_point desde) {
    return std::chrono::duration<double>(Reloj::now() - desde).count();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ledra::bench::Argumentos args(
        argc, argv,
        "uso: maintenance_bench [CARPETA [MB]]  (una carpeta temporal que se borra; 220 MB)\n");
    const std::string dada = args.ruta();
    const bool temporal = dada.empty();
    fs::path carpeta =
        temporal ? fs::temp_directory_path() / ("ledra-bench-maint-" + std::to_string(::getpid()))
                 : fs::path(dada);
    const int mb = static_cast<int>(args.posicional("MB", 220));
    args.fin();
    fs::create_directories(carpeta);
    const std::string bd = (carpeta / "BENCH.FDB").string();
    const std::vector<std::string> params = {"USER_NAME=SYSDBA", "lc_ctype=ISO8859_1"};

    if (!fs::exists(bd)) {
        std::cout << "creating a database of about " << mb << " MB..." << std::flush;
        ledra::db::Database::create(bd, params);
        ledra::db::Database c(bd, params);
        c.open();
        ledra::db::Transaction tr(c);
        ledra::db::executeSql(c, tr,
                              "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, IMPORTE DOUBLE "
                              "PRECISION, TXT VARCHAR(400))");
        tr.commit();
        const int filas = mb * 1024 * 1024 / 440;
        const int lote = 100000;
        for (int desde = 1; desde <= filas; desde += lote) {
            int hasta = std::min(filas, desde + lote - 1);
            ledra::db::executeSql(
                c, tr,
                "EXECUTE BLOCK AS DECLARE I INTEGER = " + std::to_string(desde) +
                    "; BEGIN WHILE (I <= " + std::to_string(hasta) +
                    ") DO BEGIN INSERT INTO T VALUES (:I, :I * 1.5, LPAD(UUID_TO_CHAR(GEN_UUID()), "
                    "400, UUID_TO_CHAR(GEN_UUID()))); I = I + 1; END END");
            tr.commit();
        }
        c.close();
        std::cout << " done\n";
    }
    std::cout << "database: " << bd << " (" << fs::file_size(bd) / (1024 * 1024) << " MB)\n";

    const std::string gbkBase = (carpeta / "base.gbk").string();
    const std::string gbkMan = (carpeta / "manager.gbk").string();
    const std::string rest = (carpeta / "RESTORED.FDB").string();

    SinPreguntas ui;
    ledra::Registro registro(carpeta / "registro.ini");
    ledra::TDatos datos(ui, registro, carpeta);
    ledra::TCopiaDeSeguridad copia(datos);
    copia.IbManager.ShowProgress = false;

    double base = 0, man = 0;
    const int rondas = 2;
    for (int r = 0; r < rondas; ++r) {
        // Baseline: bare gbak, backup then restore of the backup.
        // Each timed part starts with nothing waiting to be written: what
        // the part before left in memory would otherwise be written inside
        // the next part's time by the first flush on the file system. Both
        // restores make a new file: the bare one's previous result goes
        // untimed, as the window's safety copy does.
        // (the bare restore replaces its previous result: -rep)
        ::sync();
        auto t = Reloj::now();
        if (gbak({"-b", "-g", "-z", "-v", "-l", bd, gbkBase}) != 0) {
            std::cerr << "bare gbak failed\n";
            return 1;
        }
        const double b = segundos(t);
        if (gbak({"-r", "-v", "-rep", "-p", "8192", gbkBase, rest}) != 0) {
            std::cerr << "bare gbak failed\n";
            return 1;
        }
        base += segundos(t);
        std::printf("round %d: bare gbak -b %.2f s, -r %.2f s\n", r + 1, b, segundos(t) - b);

        // The same through the backup window's work: backup, then the
        // restore that replaces the database with it.
        ::sync();
        t = Reloj::now();
        copia.BaseDeDatos = bd;
        copia.GuardarEn = gbkMan;
        const auto tc = Reloj::now();
        if (!copia.BotonCrearCopiaClick()) {
            std::cerr << "backup failed\n";
            return 1;
        }
        const auto tr = Reloj::now();
        if (!copia.BotonRestaurarCopiaClick()) {
            std::cerr << "restore failed\n";
            return 1;
        }
        man += segundos(t);
        std::printf("round %d: backup %.2f s, restore %.2f s\n", r + 1,
                    std::chrono::duration<double>(tr - tc).count(), segundos(tr));
        fs::remove(copia.CopiaSegura);  // the safety copy of this round
    }
    std::printf("bare gbak backup+restore:   %.2f s per round\n", base / rondas);
    std::printf("backup window's round trip: %.2f s per round (checksum and rename included)\n",
                man / rondas);
    std::printf("ratio (round trip / gbak):  %.3f\n", man / base);
    if (temporal)
        fs::remove_all(carpeta);
    return 0;
}
