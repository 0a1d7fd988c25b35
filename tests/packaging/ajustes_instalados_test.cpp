// Where the installed programs find their settings, and what the settings
// files of the packages say.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <variant>

#include "admin/data/instalacion_servidor.h"
#include "platform/system/registro.h"
#include "service/configuracion.h"
#include "service/fichero_ini.h"
#include "test_env.h"

namespace fs = std::filesystem;
using namespace ledra;

namespace {

// LEDRA_SOURCE_DIR serves as the root of the source tree, so the tests read the shipped packaging
// files where they lie.
const fs::path kFuente = LEDRA_SOURCE_DIR;

// Reads the whole file as text. A file that cannot be opened gives an empty string, because the
// failed stream copies nothing.
std::string Leer(const fs::path& f) {
    std::ifstream in(f);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// The first source that gives a value wins, in this order: the option, then the variable, then the
// registry setting, then the executable folder. An empty variable counts as absent, like null. An
// empty setting or a missing registry file falls through to the executable folder. A relative
// option is resolved against the current directory.
TEST(CarpetaDelPrograma, TheFirstOfOptionVariableSettingAndExecutableFolderCounts) {
    test::TempDir dir;
    const fs::path conAjuste = dir.path() / "con.ini";
    std::ofstream(conAjuste) << "[Software\\Vantor\\Ledra7 SQL]\n"
                                "\"CarpetaPrograma\"=\"/var/lib/ledra7/Administrador\"\n";
    const fs::path vacio = dir.path() / "vacio.ini";
    std::ofstream(vacio) << "[Software\\Vantor\\Ledra7 SQL]\n\"CarpetaPrograma\"=\"\"\n";
    const fs::path sinFichero = dir.path() / "no-existe.ini";

    struct Caso {
        std::string opcion;
        const char* variable;
        fs::path registro;
        fs::path esperada;
    };
    const fs::path exe = "/usr/bin";
    const Caso casos[] = {
        {"/srv/a/Administrador", "/srv/b/Administrador", conAjuste, "/srv/a/Administrador"},
        {"", "/srv/b/Administrador", conAjuste, "/srv/b/Administrador"},
        {"", "", conAjuste, "/var/lib/ledra7/Administrador"},
        {"", nullptr, conAjuste, "/var/lib/ledra7/Administrador"},
        {"", nullptr, vacio, exe},
        {"", nullptr, sinFichero, exe},
        {"relativa", nullptr, conAjuste, fs::current_path() / "relativa"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.opcion + " | " + (c.variable ? c.variable : "(sin variable)") + " | " +
                     c.registro.filename().string());
        // Each case builds its registry from the file path. The missing file acts as a registry
        // with no keys.
        EXPECT_EQ(CarpetaProgramaArranque(c.opcion, c.variable, Registro(c.registro), exe),
                  c.esperada);
    }
}

TEST(AjustesDelPaquete, TheShippedRegistryPointsAtTheEmbeddedInstallationInVarLib) {
    const Registro registro(kFuente / "packaging/registry.ini");
    // The shipped registry alone, with no option or variable, gives the installation under
    // /var/lib.
    EXPECT_EQ(CarpetaProgramaArranque("", nullptr, registro, "/usr/bin"),
              fs::path("/var/lib/ledra7/Administrador"));
    // No server named: the installation opens its databases embedded.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(
        registro.LeerClaveRegistroWindows(kClaveInstalacion, kValorServidor)));
    // That same registry declares no mounts for the installation.
    EXPECT_TRUE(MontajesInstalacion(registro, "/var/lib/ledra7/Administrador").empty());
}

TEST(AjustesDelPaquete, AnInstalledServiceReadsEtcAndServesVarLibAnyOtherReadsItsOwnFolder) {
    using namespace ledra::service;
    struct Caso {
        fs::path carpeta;
        fs::path ini;
        fs::path instalacion;
    };
    // /usr/bin and /usr/sbin, with or without a trailing slash, read their settings in /etc/ledra7
    // and serve /var/lib. Every other folder, /usr/local/bin included, keeps both in itself.
    const Caso casos[] = {
        {"/usr/bin", "/etc/ledra7/Config_Nexa7_Cloud.ini", "/var/lib/ledra7/Administrador"},
        {"/usr/sbin/", "/etc/ledra7/Config_Nexa7_Cloud.ini", "/var/lib/ledra7/Administrador"},
        {"/opt/ledra7/Ledra7SQL", "/opt/ledra7/Ledra7SQL/Config_Nexa7_Cloud.ini",
         "/opt/ledra7/Ledra7SQL"},
        {"/usr/local/bin", "/usr/local/bin/Config_Nexa7_Cloud.ini", "/usr/local/bin"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.carpeta.string());
        EXPECT_EQ(ficheroConfiguracionPredeterminado(c.carpeta), c.ini);
        EXPECT_EQ(carpetaInstalacionPredeterminada(c.carpeta), c.instalacion);
    }
    // Without a file the defaults hold, in a folder that has none.
    test::TempDir dir;
    // With no arguments the settings file is looked for in the given folder. There is none, so the
    // defaults stand and the installation is that folder.
    const ConfiguracionServicio sinFichero = leerConfiguracion({}, dir.path());
    EXPECT_EQ(sinFichero.ficheroIni, dir.path() / kFicheroConfiguracion);
    EXPECT_EQ(sinFichero.carpetaInstalacion, dir.path());
}

TEST(AjustesDelPaquete, TheShippedServiceSettingsNameTheKeyAndTheInstallationAndHoldNoSecret) {
    using namespace ledra::service;
    const fs::path ini = kFuente / "packaging/Config_Nexa7_Cloud.ini";
    // --config names the settings file explicitly. The second argument is the program's folder,
    // which the file's own values override.
    const ConfiguracionServicio c = leerConfiguracion({"--config", ini.string()}, "/usr/bin");
    EXPECT_EQ(c.carpetaInstalacion, fs::path("/var/lib/ledra7/Administrador"));
    ASSERT_TRUE(c.ficheroClave.has_value());
    EXPECT_EQ(*c.ficheroClave, fs::path(kFicheroClavePredeterminado));
    EXPECT_EQ(c.puerto, 216);
    EXPECT_FALSE(c.permitirRutasLocales);
    EXPECT_TRUE(c.servidorAdministrador.empty());
    // The credentials are written at the site, enciphered with its own key.
    const FicheroIni f = FicheroIni::leer(ini);
    // The credential keys must be absent altogether, not just empty.
    EXPECT_FALSE(f.valor("USUARIO", "kvDBEditUsuario").has_value());
    EXPECT_FALSE(f.valor("USUARIO", "kvDBEditPassword").has_value());
}

TEST(AjustesDelPaquete, NoPackagedFileCarriesAKeyOrAPassword) {
    // The key is made at installation; nothing under packaging/ may hold one.
    const std::regex clave(R"([0-9A-Fa-f]{32})");
    // Matching ignores case, so any capitalisation of either form is caught.
    const std::regex password(R"(masterkey|ISC_PASSWORD\s*=)", std::regex::icase);
    // Walks every regular file under packaging/, at any depth.
    for (const auto& e : fs::recursive_directory_iterator(kFuente / "packaging")) {
        if (!e.is_regular_file())
            continue;
        SCOPED_TRACE(e.path().string());
        const std::string texto = Leer(e.path());
        EXPECT_FALSE(std::regex_search(texto, clave));
        EXPECT_FALSE(std::regex_search(texto, password));
    }
}
