// The maintenance operations driven directly, without a window and without
// the data module: a location or a connection, credentials and a progress
// sink are all they take.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "admin/data/conexion_contabilidad.h"
#include "admin/maintenance/copia_seguridad.h"
#include "admin/maintenance/copia_seguridad_bd.h"
#include "admin/maintenance/ficheros_copia.h"
#include "admin/maintenance/ib_manager.h"
#include "admin/maintenance/limpiar_base_datos.h"
#include "admin/maintenance/usuarios_conectados.h"
#include "admin/shell/interaccion/interaccion_guion.h"
#include "ayudas.h"
#include "components/avance_proceso.h"
#include "entregadas.h"
#include "platform/db/error.h"
#include "platform/db/statement.h"
#include "test_env.h"

using namespace ledra;
namespace fs = std::filesystem;

namespace {

// Connection parameters for the embedded engine. They are passed to every direct db::Database open
// and to test::huella; the operations under test take Credenciales instead.
const std::vector<std::string> kEmbebido = {"USER_NAME=SYSDBA", "lc_ctype=ISO8859_1"};

// Counts what the operation reports and cancels once asked to.
class AvanceContado : public AvanceProceso {
  public:
    void iniciar(const std::string&, int) override { ++etapas; }
    void paso() override { ++pasos; }
    void texto(const std::string& t) override { textos.push_back(t); }
    bool cancelado() const override { return cancelar; }
    void terminar() override { ++terminado; }
    // Counters the tests compare: etapas counts iniciar calls, pasos counts paso calls and
    // terminado counts terminar calls.
    int etapas = 0, pasos = 0, terminado = 0;
    // Returned by cancelado. A test sets it before a call so the operation sees a cancel request,
    // then clears it again.
    bool cancelar = false;
    std::vector<std::string> textos;
};

// Fetches one row and returns its first column, with SQL NULL mapped to -1. It is used only with
// COUNT(*) queries here, so 0 means no row matched.
std::int64_t valor(db::Database& bd, db::Transaction& tr, const std::string& sql) {
    db::Statement q(bd, tr, sql);
    q.openCursor();
    q.fetch();
    const db::Value v = q.value(0u);
    q.closeCursor();
    return v.isNull() ? -1 : v.asInt();
}

// Returns the file's inode, or 0 when stat fails. An unchanged inode after a restore means the
// same file is still in place; a different one means the path now points at a new file.
ino_t inodo(const std::string& f) {
    struct stat st {};
    return ::stat(f.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(CopiaSeguridadBD, BackupThenRestoreRefusedWhileBusyOrCancelledThenDoneKeepingTheSafetyCopy) {
    test::TempDir dir;
    const std::string bd = (dir.path() / "EMP01_2024.FDB").string();
    const std::string gbk = (dir.path() / "EMP01_2024.gbk").string();
    test::crearBaseConFilas(bd, kEmbebido, 50);
    const auto original = test::huella(bd, kEmbebido);
    InteraccionGuion ui;
    TIbManager gestor(ui);
    CopiaSeguridadBD copia(gestor, {});
    const Credenciales credenciales;  // SYSDBA, embedded
    AvanceContado avance;

    // A database is never a backup's destination.
    EXPECT_THROW(copia.Crear(bd, bd, credenciales, avance), ErrorCopia);
    EXPECT_EQ(test::huella(bd, kEmbebido), original);

    // Two calls are made, so terminado ending at 1 shows that the refused call above threw before
    // reaching terminar.
    copia.Crear(bd, gbk, credenciales, avance);
    EXPECT_TRUE(fs::exists(gbk));
    EXPECT_EQ(ComprobarSuma(gbk), EstadoSuma::Correcta);
    EXPECT_TRUE(LeerFilas(gbk).has_value());
    EXPECT_EQ(avance.terminado, 1);

    CopiaSeguridadBD::OpcionesRestauracion opciones;
    // Answering true makes Restaurar return Ocupada. The original inode stays at the path, and no
    // file is left under NombreAparcado.
    opciones.otrosConectados = [] { return true; };
    const ino_t antes = inodo(bd);
    EXPECT_EQ(copia.Restaurar(bd, gbk, credenciales, avance, opciones),
              CopiaSeguridadBD::Restauracion::Ocupada);
    EXPECT_EQ(inodo(bd), antes) << "the database was not replaced";
    EXPECT_FALSE(fs::exists(NombreAparcado(bd))) << "the new file goes";

    opciones.otrosConectados = [] { return false; };
    // With nobody reported, a pending cancel request gives Cancelada, and the result is the same
    // as the busy case: the original file is in place and nothing is parked.
    avance.cancelar = true;
    EXPECT_EQ(copia.Restaurar(bd, gbk, credenciales, avance, opciones),
              CopiaSeguridadBD::Restauracion::Cancelada);
    EXPECT_EQ(inodo(bd), antes);
    EXPECT_FALSE(fs::exists(NombreAparcado(bd)));

    avance.cancelar = false;
    // Once the database is replaced, its path holds a new inode, and UltimaCopiaSegura names the
    // old inode. The old file was moved aside, not rewritten, and its contents match the
    // fingerprint taken before the backup.
    ASSERT_EQ(copia.Restaurar(bd, gbk, credenciales, avance, opciones),
              CopiaSeguridadBD::Restauracion::Hecha);
    EXPECT_NE(inodo(bd), antes) << "the restored file is in place";
    ASSERT_FALSE(copia.UltimaCopiaSegura().empty());
    EXPECT_EQ(inodo(copia.UltimaCopiaSegura()), antes) << "the old file is the safety copy";
    EXPECT_EQ(test::huella(bd, kEmbebido), original);

    // A missing backup is refused before anything is touched.
    EXPECT_THROW(copia.Restaurar(bd, gbk + ".no", credenciales, avance, opciones), ErrorCopia);
}

// The check before the swap can miss a user who attaches just after it:
// the shutdown, asked from this process, still refuses while he stays.
TEST(CopiaSeguridadBD, AnAttachmentTheCheckMissedStopsTheSwapAndLeavesTheDatabaseInUse) {
    test::TempDir dir;
    const std::string bd = (dir.path() / "EMP01_2024.FDB").string();
    const std::string gbk = (dir.path() / "EMP01_2024.gbk").string();
    test::crearBaseConFilas(bd, kEmbebido, 50);
    const auto original = test::huella(bd, kEmbebido);
    InteraccionGuion ui;
    TIbManager gestor(ui);
    CopiaSeguridadBD copia(gestor, {});
    const Credenciales credenciales;
    AvanceContado avance;
    copia.Crear(bd, gbk, credenciales, avance);

    // A real second attachment that otrosConectados, fixed to false, does not report.
    db::Database otro(bd, kEmbebido);
    otro.open();
    CopiaSeguridadBD::OpcionesRestauracion opciones;
    opciones.otrosConectados = [] { return false; };
    const ino_t antes = inodo(bd);
    // Restaurar must throw ErrorCopia naming the failed shutdown. Returning at all counts as a
    // failure.
    try {
        copia.Restaurar(bd, gbk, credenciales, avance, opciones);
        ADD_FAILURE() << "restored while another attachment stayed";
    } catch (const ErrorCopia& e) {
        EXPECT_NE(std::string(e.what()).find("No se pudo cerrar la base de datos"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(inodo(bd), antes);
    EXPECT_FALSE(fs::exists(NombreAparcado(bd)));
    {
        // The user goes on working: the database was not left shut down.
        db::Transaction tr(otro);
        db::executeSql(otro, tr, "INSERT INTO T (ID, TXT) VALUES (1000001, 'otro')");
        tr.commit();
    }
    otro.close();
    // The committed insert shows the other user went on working, so the fingerprint gains exactly
    // one row over the original.
    EXPECT_EQ(test::huella(bd, kEmbebido).filas, original.filas + 1);

    // Alone, the restore goes through; the replaced file stays shut down.
    ASSERT_EQ(copia.Restaurar(bd, gbk, credenciales, avance, opciones),
              CopiaSeguridadBD::Restauracion::Hecha);
    EXPECT_EQ(test::huella(bd, kEmbebido), original);
    // The moved-aside copy is left shut down, so opening it directly throws db::Error.
    db::Database segura(copia.UltimaCopiaSegura(), kEmbebido);
    EXPECT_THROW(segura.open(), db::Error);
}

TEST(UsuariosConectados, AnotherAttachmentIsListedAndTheProgramsOwnIsLeftOut) {
    test::TempDir dir;
    const std::string bd = (dir.path() / "C.FDB").string();
    test::crearBaseConFilas(bd, kEmbebido, 1);
    const UsuariosConectados conectados(bd, Credenciales{});
    // No one else is attached yet, and the list is empty, so the query Lista makes does not list
    // itself.
    EXPECT_TRUE(conectados.Lista().empty());
    db::Database otra(bd, kEmbebido);
    otra.open();
    const auto lista = conectados.Lista();
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_EQ(lista[0].usuario, "SYSDBA");
    EXPECT_EQ(lista[0].equipo, "") << "embedded: no address";
    // The passed connection is left out, and since otra is the only other attachment, nothing
    // remains.
    EXPECT_TRUE(conectados.Lista(&otra).empty()) << "the program's own connection";
    // A missing database makes Lista throw db::Error rather than return an empty list.
    EXPECT_THROW(UsuariosConectados((dir.path() / "NO.FDB").string(), Credenciales{}).Lista(),
                 db::Error);
}

TEST(LimpiezaContabilidad, AYearOnAGivenConnectionEndsEmptyAndTheConnectionStaysUsable) {
    test::TempDir dir;
    const std::string ruta = (dir.path() / "2024.FDB").string();
    // Works on a copy of the delivered demo year. The precondition checked next is that DIARIO
    // starts with rows.
    fs::copy_file(test::DemoEntregada() / "Datos" / "0001" / "2024.FDB", ruta);
    ConexionContabilidad c(ruta, Credenciales{});
    ASSERT_GT(valor(c.BD(), c.Transaccion(), "SELECT COUNT(*) FROM DIARIO"), 0);
    AvanceContado avance;
    LimpiezaContabilidad limpieza(c);

    // A year that is not a year number: refused before anything is done.
    EXPECT_THROW(limpieza.Limpiar("24", db::Value(), db::Value(4), avance), db::Error);
    // The generator LIMPIEZA_EN_CURSO is absent and pasos is still 0. Together they show the
    // refused call created no in-progress marker and ran no statement.
    EXPECT_EQ(valor(c.BD(), c.Transaccion(),
                    "SELECT COUNT(*) FROM RDB$GENERATORS WHERE TRIM(RDB$GENERATOR_NAME) = "
                    "'LIMPIEZA_EN_CURSO'"),
              0);
    EXPECT_EQ(avance.pasos, 0);

    // The year is given as text, followed by a start date and the start month 4. The run reports
    // one stage, more than 40 steps and one terminar.
    limpieza.Limpiar("2025", db::Value(db::DateTime{2025, 2, 3}), db::Value(4), avance);
    EXPECT_EQ(avance.etapas, 1);
    EXPECT_GT(avance.pasos, 40) << "one step per statement";
    EXPECT_EQ(avance.terminado, 1);
    // The connection's own transaction is still active afterwards, so the queries below run on it
    // directly.
    ASSERT_TRUE(c.Transaccion().active()) << "usable for the next work";
    EXPECT_EQ(valor(c.BD(), c.Transaccion(), "SELECT COUNT(*) FROM DIARIO"), 0);
    EXPECT_EQ(valor(c.BD(), c.Transaccion(), "SELECT COUNT(*) FROM LIBROIVA"), 0);
    // Exactly one EMPRESAS row carries the new year together with start month 4.
    EXPECT_EQ(valor(c.BD(), c.Transaccion(),
                    "SELECT COUNT(*) FROM EMPRESAS WHERE EJERCICIO_EMP = '2025' AND "
                    "MESINICIO_EMP = 4"),
              1);
    // No trigger starting with TRDIARIO is left with RDB$TRIGGER_INACTIVE = 1.
    EXPECT_EQ(valor(c.BD(), c.Transaccion(),
                    "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME STARTING WITH "
                    "'TRDIARIO' AND RDB$TRIGGER_INACTIVE = 1"),
              0);
    // ConsultarLimpieza reads the state by path with the embedded parameters and finds nothing
    // pending.
    const EstadoLimpieza estado = ConsultarLimpieza(ruta, kEmbebido);
    EXPECT_FALSE(estado.pendiente());
    c.Cerrar();
}

}  // namespace

// A restore the tool cannot finish says why in the tool's own words: its
// "gbak: ERROR:" lines, not the progress lines before them that merely
// contain the word (a column called REC_DESCRIPCIONERROR_SII), and that the
// database was left as it was.
TEST(CopiaSeguridadBD, AFailedRestoreGivesTheToolsOwnReasonAndLeavesTheDatabase) {
    test::TempDir dir;
    const std::string bd = (dir.path() / "EMP01_2024.FDB").string();
    const std::string gbk = (dir.path() / "EMP01_2024.gbk").string();
    test::crearBaseConFilas(bd, kEmbebido, 3000, 200);
    {
        db::Database c(bd, kEmbebido);
        c.open();
        db::Transaction tr(c);
        // The new column's name contains ERROR, so gbak's progress lines mention it. The checks
        // below make sure those lines stay out of the message.
        db::executeSql(c, tr, "ALTER TABLE T ADD REC_DESCRIPCIONERROR_SII VARCHAR(20)");
        tr.commit();
    }
    const auto original = test::huella(bd, kEmbebido);
    InteraccionGuion ui;
    TIbManager gestor(ui);
    CopiaSeguridadBD copia(gestor, {});
    const Credenciales credenciales;
    AvanceContado avance;
    copia.Crear(bd, gbk, credenciales, avance);
    // The backup cut short, without its checksum: the tool stops halfway.
    fs::resize_file(gbk, fs::file_size(gbk) * 2 / 3);
    // The checksum file is removed and conSuma is turned off, so the checksum check cannot refuse
    // the restore first and the call reaches gbak.
    fs::remove(FicheroSuma(gbk));
    CopiaSeguridadBD::OpcionesRestauracion opciones;
    opciones.conSuma = false;
    opciones.otrosConectados = [] { return false; };
    const ino_t antes = inodo(bd);
    try {
        copia.Restaurar(bd, gbk, credenciales, avance, opciones);
        ADD_FAILURE() << "a cut backup was restored";
    } catch (const ErrorCopia& e) {
        const std::string t = e.what();
        // gbak's own line for a backup cut short.
        EXPECT_NE(t.find("\r\n\r\nERROR: Backup incomplete"), std::string::npos) << t;
        EXPECT_EQ(t.find("REC_DESCRIPCIONERROR_SII"), std::string::npos) << t;
        EXPECT_EQ(t.find("restoring"), std::string::npos) << t;
        EXPECT_NE(t.find("La base de datos no se ha tocado"), std::string::npos) << t;
    }
    // The inode, fingerprint and absence of a parked file all match the state before the call.
    EXPECT_EQ(inodo(bd), antes);
    EXPECT_EQ(test::huella(bd, kEmbebido), original);
    EXPECT_FALSE(fs::exists(NombreAparcado(bd)));
}

// Each backup records the database it was made from; a restore into
// another database is refused, with the database untouched, unless told
// so explicitly.
TEST(CopiaSeguridadBD, ABackupOfAnotherDatabaseIsRestoredOnlyWhenToldSo) {
    test::TempDir dir;
    fs::create_directories(dir.path() / "0001");
    fs::create_directories(dir.path() / "0002");
    // Both databases are named 2024.FDB, in folders 0001 and 0002, and they are given 10 and 30
    // rows.
    const std::string uno = (dir.path() / "0001" / "2024.FDB").string();
    const std::string dos = (dir.path() / "0002" / "2024.FDB").string();
    const std::string gbk = (dir.path() / "0002" / "2024.gbk").string();
    test::crearBaseConFilas(uno, kEmbebido, 10);
    test::crearBaseConFilas(dos, kEmbebido, 30);
    const auto deUno = test::huella(uno, kEmbebido), deDos = test::huella(dos, kEmbebido);
    InteraccionGuion ui;
    TIbManager gestor(ui);
    CopiaSeguridadBD copia(gestor, {});
    const Credenciales credenciales;
    AvanceContado avance;
    copia.Crear(dos, gbk, credenciales, avance);
    // The backup records its source, so LeerOrigen must equal IdentidadBase of dos.
    ASSERT_EQ(LeerOrigen(gbk), IdentidadBase(dos));

    CopiaSeguridadBD::OpcionesRestauracion opciones;
    opciones.otrosConectados = [] { return false; };
    const ino_t antes = inodo(uno);
    try {
        // Restoring into uno must throw, with a message that says the backup belongs to another
        // database and gives dos's identity.
        copia.Restaurar(uno, gbk, credenciales, avance, opciones);
        ADD_FAILURE() << "another database's backup was restored";
    } catch (const ErrorCopia& e) {
        const std::string t = e.what();
        EXPECT_NE(t.find("es de otra base de datos"), std::string::npos) << t;
        EXPECT_NE(t.find(IdentidadBase(dos)), std::string::npos) << t;
    }
    // The refusal left uno as it was: same inode, same fingerprint.
    EXPECT_EQ(inodo(uno), antes);
    EXPECT_EQ(test::huella(uno, kEmbebido), deUno);
    // Its own database, named another way, takes it.
    EXPECT_FALSE(
        CopiaDeOtraBase(gbk, dos, (dir.path() / "0002" / ".." / "0002" / "2024.FDB").string()));
    // Told so, it is restored.
    opciones.otraBase = true;
    // With otraBase set, uno is replaced and now holds dos's contents.
    ASSERT_EQ(copia.Restaurar(uno, gbk, credenciales, avance, opciones),
              CopiaSeguridadBD::Restauracion::Hecha);
    EXPECT_EQ(test::huella(uno, kEmbebido), deDos);
}
