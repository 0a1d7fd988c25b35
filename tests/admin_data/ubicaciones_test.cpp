/*
 * Tests the helpers that turn stored database paths into server locations and back. Each test
 * walks a table of cases, calls one function on each input and compares the result with the
 * expected value. The input is streamed into the failure message so a failing case names itself.
 * The cases cover the two rules that rewrite backslash network paths into host:drive: form,
 * splitting a location into host, port or service, and path and joining it back, recognising this
 * machine, mapping a server location through mounts, and placing the administrator database beside
 * a program folder.
 */
#include "admin/data/ubicaciones.h"

#include <gtest/gtest.h>

#include <vector>

#include "admin/data/ubicaciones_windows.h"

namespace ledra {
namespace {

using Opcional = std::optional<std::string>;

// This rule rewrites only inputs that begin with two backslashes. The first segment becomes the
// host and the second the drive plus a colon, so "\\SRV\C" gives "SRV:C:". Drive paths, forms
// already converted and Unix paths come back as given. A network path with a host and nothing
// after it gives nullopt.
TEST(UbicacionesWindows, AdministratorRuleOnlyConvertsNetworkPaths) {
    const std::pair<std::string, Opcional> casos[] = {
        {R"(\\SRV\C\Ledra7SQL\Administrador\AdministradorLedra7SQL.GDB)",
         R"(SRV:C:\Ledra7SQL\Administrador\AdministradorLedra7SQL.GDB)"},
        {R"(\\192.168.1.5\D\L7\A.GDB)", R"(192.168.1.5:D:\L7\A.GDB)"},
        {R"(C:\Ledra7SQL\Administrador\AdministradorLedra7SQL.GDB)",
         R"(C:\Ledra7SQL\Administrador\AdministradorLedra7SQL.GDB)"},
        {R"(SRV:C:\Ledra7SQL\A.GDB)", R"(SRV:C:\Ledra7SQL\A.GDB)"},
        {"/opt/ledra7/AdministradorLedra7SQL.GDB", "/opt/ledra7/AdministradorLedra7SQL.GDB"},
        {R"(\\SRV\C)", R"(SRV:C:)"},
        {R"(\\SRV)", std::nullopt},
    };
    for (const auto& [ruta, esperado] : casos) {
        EXPECT_EQ(RutaServidorAdministrador(ruta), esperado) << ruta;
    }
}

// Unlike the administrator rule, this one rewrites whether or not the leading backslashes are
// there: "SRV\D\GD\..." becomes "SRV:D:\GD\...". It gives nullopt when the input has no segment
// after the drive, as with a bare file name, an empty string, or a host followed straight by the
// file.
TEST(UbicacionesWindows, DocumentManagementRuleAlwaysReplaces) {
    const std::pair<std::string, Opcional> casos[] = {
        {R"(\\SRV\D\GD\GESTION_DOCUMENTAL.FDB)", R"(SRV:D:\GD\GESTION_DOCUMENTAL.FDB)"},
        {R"(SRV\D\GD\GESTION_DOCUMENTAL.FDB)", R"(SRV:D:\GD\GESTION_DOCUMENTAL.FDB)"},
        // Not network form: converted all the same, into a path that cannot open.
        {R"(C:\GD\G.FDB)", R"(C::GD:\G.FDB)"},
        {"GESTION_DOCUMENTAL.FDB", std::nullopt},
        {"", std::nullopt},
        {R"(\\SRV\GESTION_DOCUMENTAL.FDB)", std::nullopt},
    };
    for (const auto& [ruta, esperado] : casos) {
        EXPECT_EQ(RutaServidorGestionDocumental(ruta), esperado) << ruta;
    }
}

// A location is server form when a host, optionally followed by "/port" or "/service", comes
// before the colon. Bracketed IPv6 hosts lose their brackets in the host field. Anything that does
// not parse falls back to a local path with empty host and port: an empty host, an empty port, an
// unclosed bracket, a leading "/" or a drive letter.
TEST(Ubicaciones, SplitsServerAndLocalForms) {
    const std::pair<std::string, Ubicacion> casos[] = {
        {"srv:/var/lib/ledra/E1.fdb", {"srv", "", "/var/lib/ledra/E1.fdb"}},
        {"srv/3051:/data/E1.fdb", {"srv", "3051", "/data/E1.fdb"}},
        {"10.0.0.7/gds_db:/data/E1.fdb", {"10.0.0.7", "gds_db", "/data/E1.fdb"}},
        {"[::1]:/data/E1.fdb", {"::1", "", "/data/E1.fdb"}},
        {"[fe80::2]/3051:/d/E.fdb", {"fe80::2", "3051", "/d/E.fdb"}},
        {R"(SRV:C:\Ledra7SQL\E1.FDB)", {"SRV", "", R"(C:\Ledra7SQL\E1.FDB)"}},
        {"/var/lib/ledra/E1.fdb", {"", "", "/var/lib/ledra/E1.fdb"}},
        {"/var/lib/a:b/E1.fdb", {"", "", "/var/lib/a:b/E1.fdb"}},
        {R"(C:\Ledra7SQL\E1.FDB)", {"", "", R"(C:\Ledra7SQL\E1.FDB)"}},
        {R"(\\SRV\C\Ledra7SQL\E1.FDB)", {"", "", R"(\\SRV\C\Ledra7SQL\E1.FDB)"}},
        {"E1.fdb", {"", "", "E1.fdb"}},
        {":/x.fdb", {"", "", ":/x.fdb"}},
        {"srv/:/x.fdb", {"", "", "srv/:/x.fdb"}},
        {"[::1/x.fdb", {"", "", "[::1/x.fdb"}},
    };
    // Three properties are checked for each case: the split itself, EsFormaServidor agreeing with
    // the split's EsServidor, and UnirUbicacion rebuilding the exact input. Because of the last
    // check, IPv6 hosts must get their brackets back and local forms must round-trip untouched.
    for (const auto& [texto, esperado] : casos) {
        const Ubicacion u = DividirUbicacion(texto);
        EXPECT_EQ(u, esperado) << texto;
        EXPECT_EQ(EsFormaServidor(texto), esperado.EsServidor()) << texto;
        EXPECT_EQ(UnirUbicacion(u), texto) << texto;
    }
}

// A host is this machine when it is localhost in any case, any 127.x.y.z address, "::1", the local
// name in any case, or the first label of a dotted local name ("vm" against "vm.example.org"). A
// different domain, trailing text after a loopback address, or an empty host never matches.
TEST(Ubicaciones, RecognisesThisMachine) {
    const std::tuple<std::string, std::string, bool> casos[] = {
        {"localhost", "vm", true},
        {"LOCALHOST", "", true},
        {"127.0.0.1", "vm", true},
        {"127.1.2.3", "vm", true},
        {"::1", "vm", true},
        {"VM", "vm", true},
        {"vm", "vm.example.org", true},
        {"vm.example.org", "vm.example.org", true},
        {"vm2", "vm", false},
        {"vm.other.org", "vm.example.org", false},
        {"127.0.0.1.evil", "vm", false},
        {"", "", false},
        {"srv", "", false},
    };
    for (const auto& [equipo, local, esperado] : casos) {
        EXPECT_EQ(EsEsteEquipo(equipo, local), esperado) << equipo << " on " << local;
    }
}

TEST(Ubicaciones, NetworkFormOfEachLocation) {
    // Host names are compared without regard to case, and the trailing slash on "/mnt/srv-ledra/"
    // is not doubled in the result. A local location, or one naming this machine through "vm" or
    // localhost, keeps its path. Otherwise the longest server folder that prefixes the path by
    // whole segments wins. For example, "srv:/var/lib/ledra/E1.fdb" goes through "/var/lib/ledra"
    // to "/mnt/srv-ledra/E1.fdb", while "/var/lib/ledraX" falls back to the "/" mount. An
    // unmounted host, an uncovered folder or a drive path gives nullopt.
    const std::vector<Montaje> montajes{
        {"srv", "/", "/mnt/srv"},
        {"SRV", "/var/lib/ledra", "/mnt/srv-ledra/"},
        {"nas", "/export", "/net/nas"},
    };
    const std::pair<std::string, Opcional> casos[] = {
        {"/var/lib/ledra/E1.fdb", "/var/lib/ledra/E1.fdb"},
        {"vm:/var/lib/ledra/E1.fdb", "/var/lib/ledra/E1.fdb"},
        {"localhost/3051:/d/E1.fdb", "/d/E1.fdb"},
        {"srv:/var/lib/ledra/E1.fdb", "/mnt/srv-ledra/E1.fdb"},  // the deeper mount wins
        {"srv:/var/lib/ledraX/E1.fdb", "/mnt/srv/var/lib/ledraX/E1.fdb"},
        {"Srv/3051:/opt/E1.fdb", "/mnt/srv/opt/E1.fdb"},
        {"nas:/export/E1.fdb", "/net/nas/E1.fdb"},
        {"nas:/home/E1.fdb", std::nullopt},
        {"otro:/d/E1.fdb", std::nullopt},
        {R"(SRV:C:\Ledra7SQL\E1.FDB)", std::nullopt},
    };
    for (const auto& [ubicacion, esperado] : casos) {
        EXPECT_EQ(RutaRed(ubicacion, "vm", montajes), esperado) << ubicacion;
    }
}

TEST(Ubicaciones, AdministratorDatabaseBesideTheProgram) {
    // The file name is joined with the folder's own separator, and a trailing separator is not
    // doubled. A backslash network folder then becomes host:drive: form. A folder under a mount's
    // local side goes back to the server location, so "/mnt/srv-opt/ledra7/" gives
    // "srv:/opt/ledra7/...". "/mnt/srv-optX" is not under "/mnt/srv-opt" by whole segments, so it
    // stays local.
    const std::vector<Montaje> montajes{{"srv", "/opt", "/mnt/srv-opt"}};
    const std::pair<std::string, std::string> casos[] = {
        {R"(\\SRV\C\Ledra7SQL\Administrador)",
         R"(SRV:C:\Ledra7SQL\Administrador\AdministradorLedra7SQL.GDB)"},
        {R"(\\SRV\C\Ledra7SQL\Administrador\)",
         R"(SRV:C:\Ledra7SQL\Administrador\AdministradorLedra7SQL.GDB)"},
        {R"(C:\Ledra7SQL\Administrador)",
         R"(C:\Ledra7SQL\Administrador\AdministradorLedra7SQL.GDB)"},
        {"/opt/ledra7", "/opt/ledra7/AdministradorLedra7SQL.GDB"},
        {"/mnt/srv-opt/ledra7/", "srv:/opt/ledra7/AdministradorLedra7SQL.GDB"},
        {"/mnt/srv-optX/ledra7", "/mnt/srv-optX/ledra7/AdministradorLedra7SQL.GDB"},
    };
    for (const auto& [carpeta, esperado] : casos) {
        EXPECT_EQ(RutaBDAdministrador(carpeta, montajes), esperado) << carpeta;
    }
}

}  // namespace
}  // namespace ledra
