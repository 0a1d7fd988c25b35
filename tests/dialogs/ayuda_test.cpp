/*
 * Tests the help launcher: finding the PDF manual from the program's folder, building a command
 * that opens a known PDF reader at a given page, falling back to the desktop's own opener, and
 * showing HTML help while keeping a browser setting in the registry store. LanzadorAnotado stands
 * in for the real launcher. It records every start and open request, answers both with the same
 * fixed outcome, and reports one fixed default application for any file, so no process is started.
 * Missing files are reported through a scripted InteraccionGuion, whose notices the tests read
 * back.
 */
#include "admin/shell/interaccion/ayuda.h"

#include <gtest/gtest.h>

#include <fstream>

#include "admin/shell/interaccion/interaccion_guion.h"
#include "admin/shell/interaccion/lanzador.h"
#include "platform/system/registro.h"
#include "test_env.h"

using namespace ledra;
namespace fs = std::filesystem;

namespace {

struct LanzadorAnotado : Lanzador {
    std::string aplicacion;
    // The result of both iniciar and abrirDocumento; false models a reader that fails to start.
    bool arranca = true;
    std::vector<std::vector<std::string>> iniciados;
    std::vector<std::string> abiertos;

    bool iniciar(const std::string& programa, const std::vector<std::string>& argumentos,
                 const std::string&) override {
        // The program is put in front of its arguments so a recorded start compares directly with
        // a whole expected command line.
        std::vector<std::string> linea{programa};
        linea.insert(linea.end(), argumentos.begin(), argumentos.end());
        iniciados.push_back(linea);
        return arranca;
    }
    bool abrirDocumento(const std::string& fichero) override {
        abiertos.push_back(fichero);
        return arranca;
    }
    // The same default application is given for every file, whatever is asked.
    std::string aplicacionPara(const std::string&) override { return aplicacion; }
};

void crear(const fs::path& f) {
    fs::create_directories(f.parent_path());
    // Writes a PDF header line so the manual exists on disk.
    std::ofstream(f) << "%PDF-1.4\n";
}

TEST(Ayuda, ManualIsLookedForBesideTheAdministratorFolder) {
    struct Caso {
        const char* carpeta;
        const char* fichero;
        const char* esperado;
    };
    // A last folder named Administrador, in any letter case, is replaced by its parent. Any other
    // folder, such as bin, keeps the manual beneath it, and a name that only contains the word
    // does not count. Backslashes in the relative name become path separators.
    for (Caso c :
         {Caso{"/opt/ledra7/Administrador", "Manuales\\MANUAL_LEDRA7SQL.pdf",
               "/opt/ledra7/Manuales/MANUAL_LEDRA7SQL.pdf"},
          Caso{"/opt/ledra7/ADMINISTRADOR", "Manuales\\M.pdf", "/opt/ledra7/Manuales/M.pdf"},
          Caso{"/opt/ledra7/bin", "Manuales\\M.pdf", "/opt/ledra7/bin/Manuales/M.pdf"},
          Caso{"/opt/administradores", "M.pdf", "/opt/administradores/M.pdf"}}) {
        EXPECT_EQ(FicheroManual(c.carpeta, c.fichero), fs::path(c.esperado)) << c.carpeta;
    }
}

TEST(Ayuda, ReaderIsStartedAtThePage) {
    const fs::path f = "/opt/ledra7/Manuales/M.pdf";
    struct Caso {
        const char* aplicacion;
        std::vector<std::string> orden;
    };
    // Each known reader gets its own page syntax. An empty expected command marks an application,
    // like okularApplication_pdf.desktop or an empty name, for which no command is built.
    for (const Caso& c :
         {Caso{"org.gnome.Evince.desktop", {"evince", "--page-label=279", f.string()}},
          Caso{"okularApplication_pdf.desktop", {}},
          Caso{"org.kde.okular.desktop", {"okular", "--page", "279", f.string()}},
          Caso{"org.pwmt.zathura.desktop", {"zathura", "--page=279", f.string()}},
          Caso{"firefox-esr.desktop", {"firefox-esr", "file://" + f.string() + "#page=279"}},
          Caso{"", {}}}) {
        const auto o = OrdenLectorPdf(c.aplicacion, f, "279");
        if (c.orden.empty()) {
            EXPECT_FALSE(o.has_value()) << c.aplicacion;
            continue;
        }
        ASSERT_TRUE(o.has_value()) << c.aplicacion;
        std::vector<std::string> linea{o->programa};
        linea.insert(linea.end(), o->argumentos.begin(), o->argumentos.end());
        EXPECT_EQ(linea, c.orden) << c.aplicacion;
    }
}

TEST(Ayuda, PdfHelpStartsNothingWithoutTheManualAndFallsBackToTheDesktop) {
    test::TempDir dir;
    const fs::path programa = dir.path() / "Administrador";
    LanzadorAnotado l;
    l.aplicacion = "org.gnome.Evince.desktop";
    // The manual does not exist yet, so nothing is started or opened even though a known reader is
    // set.
    AyudaPDF("279", "Manuales\\MANUAL_LEDRA7SQL.pdf", programa, l);
    EXPECT_TRUE(l.iniciados.empty());
    EXPECT_TRUE(l.abiertos.empty());

    const fs::path manual = dir.path() / "Manuales" / "MANUAL_LEDRA7SQL.pdf";
    crear(manual);
    AyudaPDF("279", "Manuales\\MANUAL_LEDRA7SQL.pdf", programa, l);
    ASSERT_EQ(l.iniciados.size(), 1u);
    // The reader gets the manual's full path as its last argument; when it starts, the desktop
    // opener is not used.
    EXPECT_EQ(l.iniciados[0].back(), manual.string());
    EXPECT_TRUE(l.abiertos.empty());

    // A reader that does not start, or an unknown one: the desktop opens it.
    l.arranca = false;
    AyudaPDF("279", "Manuales\\MANUAL_LEDRA7SQL.pdf", programa, l);
    l.aplicacion = "desconocido.desktop";
    AyudaPDF("279", "Manuales\\MANUAL_LEDRA7SQL.pdf", programa, l);
    // Both calls fall back to the desktop opener: the first because the reader does not start, the
    // second because no command exists for the application.
    EXPECT_EQ(l.abiertos, (std::vector<std::string>{manual.string(), manual.string()}));
}

TEST(Ayuda, HtmlHelpWritesTheBrowserSettingAndReportsAMissingPage) {
    test::TempDir dir;
    Registro registro(dir.path() / "registry.ini");
    LanzadorAnotado l;
    InteraccionGuion ui;

    // No Ayuda/Empresas.htm exists yet. The call still writes Navegador as 0 when the value is
    // absent, then gives one "Aviso" notice whose text is "Error" and whose detail is the message.
    Ayuda("Empresas.htm", dir.path(), registro, l, ui);
    EXPECT_EQ(registro.LeerClaveRegistroWindows("\\Software\\Vantor\\Ledra7 SQL", "Navegador"),
              ValorRegistro(std::int32_t{0}));
    ASSERT_EQ(ui.notificaciones("Aviso").size(), 1u);
    EXPECT_EQ(ui.notificaciones("Aviso")[0].texto, "Error");
    EXPECT_EQ(ui.notificaciones("Aviso")[0].detalle,
              "No es posible visualizar el fichero de Ayuda ...");
    EXPECT_TRUE(l.abiertos.empty());

    // A value already there is kept.
    ASSERT_TRUE(registro.GuardarClaveRegistro("\\Software\\Vantor\\Ledra7 SQL", "Navegador",
                                              std::int32_t{1}, TipoDatoRegistro::Entero));
    crear(dir.path() / "Ayuda" / "Empresas.htm");
    // olvidar drops the recorded notices so the next check sees only the second call's.
    ui.olvidar();
    Ayuda("Empresas.htm", dir.path(), registro, l, ui);
    EXPECT_TRUE(ui.notificaciones().empty());
    // The page is looked for in the Ayuda folder under the given directory and handed to the
    // desktop opener.
    EXPECT_EQ(l.abiertos,
              (std::vector<std::string>{(dir.path() / "Ayuda" / "Empresas.htm").string()}));
    EXPECT_EQ(registro.LeerClaveRegistroWindows("\\Software\\Vantor\\Ledra7 SQL", "Navegador"),
              ValorRegistro(std::int32_t{1}));
}

}  // namespace
