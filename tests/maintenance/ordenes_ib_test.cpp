// Command lines of the services manager and where its tools come from.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "admin/maintenance/carpeta_herramientas.h"
#include "admin/maintenance/ib_manager.h"
#include "admin/shell/interaccion/interaccion_guion.h"
#include "platform/system/registro.h"
#include "test_env.h"

using namespace ledra;
namespace fs = std::filesystem;

namespace {

using Args = std::vector<std::string>;

// Each case pairs a built command with the tool it names and the exact argument vector expected. A
// path with blanks stays a single element. The restore cases show the order: the fixed switches,
// the page size as text, the backup, the database, and any extra switches last. The user deletion
// carries only the database switch because its command travels on the tool's input.
TEST(OrdenesIB, EachOperationBuildsItsToolAndSwitchesWithPathsAsSingleArguments) {
    // The host prefix and the blanks in both the folder and the file name test the remote form and
    // the quoting together.
    const std::string db = "127.0.0.1:/datos/con blancos/EMP 01.FDB";
    const std::string bk = "/copias/con blancos/EMP 01.gbk";
    struct Caso {
        OrdenHerramienta orden;
        std::string herramienta;
        Args argumentos;
    };
    const Caso casos[] = {
        {OrdenBackup(db, bk), "gbak", {"-b", "-g", "-z", "-v", "-l", db, bk}},
        {OrdenRestore(bk, db, TPageSize::tp8192),
         "gbak",
         {"-r", "-v", "-rep", "-p", "8192", bk, db}},
        {OrdenRestore(bk, db, TPageSize::tp1024, {"-FIX_FSS_M", "ISO8859_1"}),
         "gbak",
         {"-r", "-v", "-rep", "-p", "1024", bk, db, "-FIX_FSS_M", "ISO8859_1"}},
        {OrdenRestoreNuevo(bk, db, TPageSize::tp8192), "gbak", {"-c", "-v", "-p", "8192", bk, db}},
        {OrdenRepair(db, true), "gfix", {"-v", "-full", "-ignore", db}},
        {OrdenRepair(db, false), "gfix", {"-v", "-full", db}},
        {OrdenSweepInterval(db, 20000), "gfix", {"-h", "20000", db}},
        {OrdenCachePages(db, 75), "gfix", {"-buffers", "75", db}},
        {OrdenForcedWrites(db, true), "gfix", {"-write", "sync", db}},
        {OrdenForcedWrites(db, false), "gfix", {"-write", "async", db}},
        {OrdenSweep(db), "gfix", {"-sweep", db}},
        {OrdenShutDown(db, true), "gfix", {"-shut", "-attach", "1", db}},
        {OrdenShutDown(db, false), "gfix", {"-shut", "-force", "1", db}},
        {OrdenShutDownTotal(db), "gfix", {"-shut", "full", "-attach", "1", db}},
        {OrdenDeleteUser(db, "ANA"), "gsec", {"-database", db}},
    };
    for (const auto& c : casos) {
        // Labels every check in this pass with the printable command line, so a failure says which
        // case differed.
        SCOPED_TRACE(c.orden.Texto());
        EXPECT_EQ(c.orden.herramienta, c.herramienta);
        EXPECT_EQ(c.orden.argumentos, c.argumentos);
    }
    // The page size enum turns into its plain number of bytes, the same text the restore cases
    // pass after -p.
    EXPECT_EQ(TextoTamanoPagina(TPageSize::tp2048), "2048");
    EXPECT_EQ(TextoTamanoPagina(TPageSize::tp4096), "4096");
    // Texto() quotes only the argument that holds a blank: the source path gets quotes and
    // "/d.gbk" does not.
    EXPECT_EQ(OrdenBackup("/a b/c.fdb", "/d.gbk").Texto(),
              "gbak -b -g -z -v -l \"/a b/c.fdb\" /d.gbk");
}

TEST(OrdenesIB, GsecGetsTheNewPasswordOnItsInputAndEmptyNamesAsAPairOfQuotes) {
    // "García" ends up after -lname, and the two empty fields come out as "" after -fname and
    // -mname, so gsec still sees a value for each switch.
    DatosUsuarioServidor u{"ANA", "clave secreta", "García", "", ""};
    OrdenHerramienta alta = OrdenAddUser("/d/x.fdb", u);
    EXPECT_EQ(alta.argumentos, (Args{"-database", "/d/x.fdb"}));
    EXPECT_EQ(alta.entrada,
              "add ANA -pw \"clave secreta\" -fname \"\" -mname \"\" -lname García\nquit\n");
    // The password goes only on standard input, so the printable command line must never contain
    // it.
    EXPECT_EQ(alta.Texto().find("secreta"), std::string::npos);
    // rfind with start 0 only matches at the beginning, so this checks that the input opens with
    // the modify line.
    EXPECT_EQ(OrdenModifyUser("/d/x.fdb", u).entrada.rfind("modify ANA -pw ", 0), 0u);
    EXPECT_EQ(OrdenDeleteUser("/d/x.fdb", "ANA").entrada, "delete ANA\nquit\n");
    // A line break cannot smuggle a second command in.
    EXPECT_EQ(OrdenDeleteUser("/d/x.fdb", "ANA\nadd EVA").entrada,
              "delete \"ANA add EVA\"\nquit\n");
}

TEST(OrdenesIB, DefaultBackupNameAndExtraRestoreSwitches) {
    // The extension is replaced whatever its case. A "host:" prefix is dropped, so "srv:/datos/a
    // b/E.fdb" gives "/datos/a b/E.gbk", and a name without an extension gets ".gbk" appended.
    EXPECT_EQ(NombreBackupPorDefecto("/datos/EMP01_2021.fdb"), "/datos/EMP01_2021.gbk");
    EXPECT_EQ(NombreBackupPorDefecto("/datos/EMP01_2021.FDB"), "/datos/EMP01_2021.gbk");
    EXPECT_EQ(NombreBackupPorDefecto("srv:/datos/a b/E.fdb"), "/datos/a b/E.gbk");
    EXPECT_EQ(NombreBackupPorDefecto("/datos/SINEXT"), "/datos/SINEXT.gbk");
    // A tool folder whose name carries 2_5 adds the two charset switches to restores, and a plain
    // system folder adds none.
    EXPECT_EQ(SwitchesExtraRestauracion("/opt/Firebird_2_5/bin"),
              (Args{"-FIX_FSS_M", "ISO8859_1"}));
    EXPECT_TRUE(SwitchesExtraRestauracion("/usr/bin").empty());

    // The manager passes them on when its tool folder says 2.5.
    InteraccionGuion ui;
    TIbManager m(ui);
    m.Server = "/opt/Firebird_2_5/bin/";
    // GetServerName drops the trailing slash of Server.
    EXPECT_EQ(m.GetServerName(), "/opt/Firebird_2_5/bin");
    EXPECT_EQ(m.EsFireBird_v25(), (Args{"-FIX_FSS_M", "ISO8859_1"}));
    m.Filename = "/datos/E.fdb";
    // With no Destination the backup name comes from Filename. Once Destination is set it wins as
    // given.
    EXPECT_EQ(m.FicheroBackup(), "/datos/E.gbk");
    m.Destination = "/otra/copia.gbk";
    EXPECT_EQ(m.FicheroBackup(), "/otra/copia.gbk");
}

// Restores an environment variable when it goes.
class VariableTemporal {
  public:
    // Keeps the earlier value, if there was one, before overwriting it, so the destructor can put
    // it back.
    VariableTemporal(const char* nombre, const char* valor) : nombre_(nombre) {
        if (const char* v = std::getenv(nombre))
            antes_ = v;
        ::setenv(nombre, valor, 1);
    }
    // Puts the earlier value back, or removes the variable when it did not exist before.
    ~VariableTemporal() {
        if (antes_)
            ::setenv(nombre_, antes_->c_str(), 1);
        else
            ::unsetenv(nombre_);
    }

  private:
    // Holds the caller's pointer, not a copy, so the name must outlive the object. In this file
    // only literals are passed.
    const char* nombre_;
    std::optional<std::string> antes_;
};

TEST(CarpetaHerramientas, ServerThenTheSettingThenThePath) {
    test::TempDir dir;
    Registro registro(dir.path() / "registro.ini");
    // With no server and no stored setting, the lookup falls back to the folder found on the path.
    EXPECT_EQ(CarpetaHerramientas("", &registro), "/usr/bin");  // Debian's gbak on the PATH
    ASSERT_TRUE(registro
                    .GuardarClaveRegistro(kClaveHerramientas, kValorCarpetaHerramientas,
                                          std::string("/opt/firebird/bin/"),
                                          TipoDatoRegistro::Cadena)
                    .ok);
    // The stored setting beats the path and loses its trailing slash.
    EXPECT_EQ(CarpetaHerramientas("", &registro), "/opt/firebird/bin");
    // A server folder that is given beats the stored setting.
    EXPECT_EQ(CarpetaHerramientas("/srv/fb", &registro), "/srv/fb");

    InteraccionGuion ui;
    TIbManager sinNada(ui);
    // PATH points at the empty temporary folder, so no tool can be found on it while this object
    // lives.
    VariableTemporal path("PATH", dir.path().c_str());
    try {
        // With no server and no tool anywhere, Sweep throws instead of returning false. Busy is
        // still cleared afterwards.
        sinNada.Sweep();
        ADD_FAILURE() << "ran without tools";
    } catch (const ErrorIbManager& e) {
        EXPECT_STREQ(e.what(), "Interbase no instalado");
    }
    EXPECT_FALSE(sinNada.Busy());
}

TEST(TIbManager, AToolThatCannotStartEndsFalseAndTheNextRunIsAccepted) {
    test::TempDir dir;
    InteraccionGuion ui;
    TIbManager m(ui);
    // Keeps the run from showing progress while the test calls Sweep directly.
    m.ShowProgress = false;
    m.Server = dir.path().string();  // no tools there
    m.Filename = dir.file("x.fdb");
    // A named server folder without tools makes Sweep return false rather than throw. The second
    // call shows that the busy flag was released after the failure.
    EXPECT_FALSE(m.Sweep());
    EXPECT_FALSE(m.Busy());
    EXPECT_FALSE(m.Sweep());
}

}  // namespace
