// Granting one new year to 500 users, each with the full menu set, against
// a baseline that writes the same rows with one INSERT ... SELECT per table.
//
// usage: bench_usuarios [USERS]   (embedded databases in a temporary folder)
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "admin/data/datos.h"
#include "admin/shell/interaccion/interaccion_guion.h"
#include "admin/users/accesos_usuarios.h"
#include "admin/users/arbol_menu.h"
#include "admin/users/datos_usuarios.h"
#include "bench/argumentos.h"

using namespace ledra;
namespace fs = std::filesystem;
using Reloj = std::chrono::steady_clock;

namespace {

// Compares TAccesosUsuarios::GenerarAccesoAUsuarios with plain set-based SQL that writes the same
// rows. Instalacion copies the databases built by scripts/build-databases.sh into a folder of its
// own, then adds one company, its year and n users. main builds two such installations from one
// delivered set. It times the grant on the first and the hand-written INSERT ... SELECT statements
// on the second. It then counts the rows in both against fixed totals before printing times. Every
// direct connection uses kParams.
const std::vector<std::string> kParams{"USER_NAME=SYSDBA", "PASSWORD=masterkey",
                                       "lc_ctype=ISO8859_1"};

// Runs the query in its own transaction and returns the first column of the first row as an
// integer. It suits single-row queries such as COUNT(*).
long long contar(db::Database& bd, const std::string& sql) {
    db::Transaction tr(bd);
    db::Statement q(bd, tr, sql);
    q.openCursor();
    q.fetch();
    return q.value(0u).asInt();
}

// An installation with n users and one company whose year is ready.
struct Instalacion {
    fs::path dir;
    std::string conta;
    // std::filesystem::copy_file fails when the target already exists, so d must be a folder that
    // does not hold the delivered files yet.
    Instalacion(const fs::path& entregadas, const fs::path& d, int n) : dir(d) {
        fs::create_directories(dir);
        for (const auto& f : fs::directory_iterator(entregadas))
            fs::copy_file(f.path(), dir / f.path().filename());
        conta = (dir / "E_2025.FDB").string();
        // The year's accounting database is a copy of the template, and its path goes into RUTA
        // below so the year points at it.
        fs::copy_file(dir / "PLANTILLALEDRA7SQL.FDB", conta);
        db::Database bd((dir / "AdministradorLedra7SQL.GDB").string(), kParams);
        bd.open();
        db::Transaction tr(bd);
        db::executeSql(bd, tr,
                       "INSERT INTO EMPRESAS (IDEMPRESAS, CODIGO, NOMBRE, FECHAALTA, "
                       "EJERCICIOACTIVO) VALUES (1, '0001', 'Banco de pruebas', 'NOW', 1)");
        db::Statement j(bd, tr,
                        "INSERT INTO EJERCICIOS (IDEJERCICIOS, ID_EMPRESAS, NOMBRE, RUTA, "
                        "EJERCICIO, FECHAALTA, MESAPERTURA, FECHAINICIO, FECHAFINAL) VALUES (1, "
                        "1, '2025', :R, '2025', 'NOW', 1, '2025-01-01', '2025-12-31 23:59:59')");
        j.setParam("R", conta);
        j.execute();
        db::Statement u(bd, tr,
                        "INSERT INTO USUARIOS (IDUSUARIOS_USU, USUARIO_USU, FECHAALTA_USU, "
                        "CLAVE_USU, RECORDARCLAVE_USU) VALUES (GEN_ID(GENIDUSUARIOS, 1), :N, "
                        "'NOW', 'clave', 0)");
        // With n = 500 this adds USUARIO1 to USUARIO499, giving 500 users with SYSDBA. With n of 1
        // or less it adds none.
        for (int k = 1; k < n; ++k) {  // SYSDBA is the first
            u.setParam("N", "USUARIO" + std::to_string(k));
            u.execute();
        }
        // All rows go in one transaction, so the installation is committed whole.
        tr.commit();
    }
};

}  // namespace

int main(int argc, char** argv) {
    ledra::bench::Argumentos args(argc, argv,
                                  "uso: bench_usuarios [USUARIOS]  (por defecto 500)\n");
    const int usuarios = static_cast<int>(args.posicional("USUARIOS", 500));
    args.fin();
    fs::path base = fs::temp_directory_path() / ("bench-usuarios-" + std::to_string(getpid()));
    fs::create_directories(base / "entregadas");
    // The build script writes the delivered databases into entregadas. Its output is discarded,
    // and only its exit status is checked.
    std::string orden = std::string(LEDRA_SOURCE_DIR) + "/scripts/build-databases.sh '" +
                        (base / "entregadas").string() + "' > /dev/null";
    if (std::system(orden.c_str()) != 0) {
        std::cerr << "build-databases.sh failed\n";
        return 1;
    }

    // The grant, as the program does it.
    Instalacion a(base / "entregadas", base / "grant", usuarios);
    InteraccionGuion ui;
    Registro registro(a.dir / "registro.ini");
    double tGrant = 0;
    {
        TDatos datos(ui, registro, a.dir);
        // The login prompt is replaced by a fixed answer, so opening the administration database
        // needs no terminal.
        datos.MostrarLogin = [] { return std::optional<std::string>("masterkey"); };
        if (!datos.AbrirBDAdministracionN7())
            return 1;
        TDatosUsuarios du(datos, registro);
        TAccesosUsuarios accesos(du);
        // The company and year datasets are opened, with the year filtered to company 1, before t0
        // is taken, so only the grant itself is timed.
        datos.tEmpresas.open();
        datos.tEjercicios.setParam("ParIdEmpresa", 1);
        datos.tEjercicios.open();
        auto t0 = Reloj::now();
        accesos.GenerarAccesoAUsuarios(false);
        tGrant = std::chrono::duration<double>(Reloj::now() - t0).count();
        // Closing the accounting database happens after the time is read, so it is not counted.
        datos.CerrarBDContabilidad();
    }

    // The baseline: the same rows, one INSERT ... SELECT per table. The
    // menu identifiers and the users' names are put where the statements
    // can select them before the clock starts.
    Instalacion b(base / "entregadas", base / "baseline", usuarios);
    double tBase = 0;
    {
        db::Database adm((b.dir / "AdministradorLedra7SQL.GDB").string(), kParams);
        db::Database con(b.conta, kParams);
        adm.open();
        con.open();
        {
            db::Transaction tr(adm);
            // The table is committed in its own transaction before the next one inserts into it.
            db::executeSql(adm, tr, "CREATE TABLE MENUS_BENCH (ID INTEGER NOT NULL)");
            tr.commit();
            db::Transaction tr2(adm);
            db::Statement m(adm, tr2, "INSERT INTO MENUS_BENCH (ID) VALUES (:ID)");
            // Each menu node id becomes one row, and the cross join below pairs these rows with
            // every user.
            for (const auto& n : ArbolMenu()) {
                m.setParam("ID", n.id);
                m.execute();
            }
            tr2.commit();
            db::Transaction tc(con);
            db::executeSql(con, tc,
                           "CREATE TABLE USUARIOS_ORIGEN (IDUSUARIOS_USU INTEGER, USUARIO_USU "
                           "VARCHAR(50))");
            tc.commit();
            db::Transaction tc2(con);
            // Users are copied from the administration database to the accounting one row by row,
            // through a cursor and a parameterised insert. This is done before t0 so the timed
            // statements can select them with a single query.
            db::Transaction tr3(adm);
            db::Statement q(adm, tr3, "SELECT IDUSUARIOS_USU, USUARIO_USU FROM USUARIOS");
            db::Statement i(con, tc2, "INSERT INTO USUARIOS_ORIGEN VALUES (:I, :N)");
            q.openCursor();
            while (q.fetch()) {
                i.setParam("I", q.value(0u));
                i.setParam("N", q.value(1u));
                i.execute();
            }
            tc2.commit();
            tr3.commit();
        }
        // The timed part covers three statements and both commits, one on each database.
        auto t0 = Reloj::now();
        db::Transaction tc(con);
        // NOT EXISTS skips ids already in the accounting USUARIOS, so no user is inserted twice.
        db::executeSql(
            con, tc,
            "INSERT INTO USUARIOS (IDUSUARIOS_USU, USUARIO_USU) SELECT O.IDUSUARIOS_USU, "
            "O.USUARIO_USU FROM USUARIOS_ORIGEN O WHERE NOT EXISTS (SELECT 1 FROM "
            "USUARIOS U WHERE U.IDUSUARIOS_USU = O.IDUSUARIOS_USU)");
        tc.commit();
        db::Transaction ta(adm);
        // The cross join writes users × menu ids rows, for example 500 users × 3 ids = 1,500 rows.
        db::executeSql(
            adm, ta,
            "INSERT INTO ACCESOMENUS (ID_USUARIO_ACM, ID_EMPRESA_ACM, ID_EJERCICIO_ACM, "
            "ELEMENTODELMENU_ACM, ACCESOALMENU_ACM, TIPOACCESOMENU_ACM) SELECT "
            "U.IDUSUARIOS_USU, 1, 1, M.ID, 1, 1 FROM USUARIOS U CROSS JOIN MENUS_BENCH M");
        db::executeSql(adm, ta,
                       "INSERT INTO USUARIOSACCESO (ID_USUARIO_USUA, ID_EMPRESA_USUA, "
                       "ID_EJERCICIO_USUA, FECHAALTA_USUA) SELECT IDUSUARIOS_USU, 1, 1, 'NOW' FROM "
                       "USUARIOS");
        ta.commit();
        tBase = std::chrono::duration<double>(Reloj::now() - t0).count();
    }

    // Both wrote the same rows.
    for (const Instalacion* i : {&a, &b}) {
        db::Database adm((i->dir / "AdministradorLedra7SQL.GDB").string(), kParams);
        db::Database con(i->conta, kParams);
        adm.open();
        con.open();
        long long acc = contar(adm, "SELECT COUNT(*) FROM USUARIOSACCESO");
        long long men = contar(adm, "SELECT COUNT(*) FROM ACCESOMENUS");
        long long usu = contar(con, "SELECT COUNT(*) FROM USUARIOS");
        // For 500 users this expects 500 access rows, 500 accounting users and 500 × 109 = 54,500
        // menu rows.
        if (acc != usuarios || men != usuarios * 109LL || usu != usuarios) {
            std::cerr << "rows differ: " << acc << " " << men << " " << usu << "\n";
            return 1;
        }
    }
    // The folder is removed only after both checks pass.
    fs::remove_all(base);

    std::printf("users: %d  rows: %d access, %d menu, %d accounting\n", usuarios, usuarios,
                usuarios * 109, usuarios);
    std::printf("GenerarAccesoAUsuarios: %.3f s\n", tGrant);
    std::printf("baseline INSERT ... SELECT: %.3f s\n", tBase);
    // A value above 1 means the grant was slower than the baseline.
    std::printf("ratio: %.2f\n", tGrant / tBase);
    return 0;
}
