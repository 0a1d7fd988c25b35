// The real Ledra7_Service process: configuration, credentials, the
// administrator database, signals; and the INI writer and the command-line
// client against it.
#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>

#include "entorno_servicio.h"
#include "service/cliente/cliente.h"

namespace ledra::test {
namespace {

namespace fs = std::filesystem;

// Starts the program with entrada on its standard input and returns everything it wrote, since
// Proceso sends both standard output and standard error to the log file. estado gets the exit
// code, 128 plus the signal number when a signal ended it, or -1 if it was still running after 60
// seconds.
std::string correr(const std::string& programa, const std::vector<std::string>& args,
                   const fs::path& log, const std::string& entrada, int& estado) {
    Proceso p(programa, args, log, entrada);
    estado = p.esperar(std::chrono::seconds(60));
    return p.log();
}

// Each test gets a fresh temporary tree. Nexa7SQL/Cloud holds a copy of the service binary and its
// INI, and the sibling Ledra7SQL/Cloud holds the administrator database. The tree also has a newly
// generated key file and a port that was free at setup.
class Demonio : public ::testing::Test {
  protected:
    void SetUp() override {
        // The two folders are siblings under the same parent. Started from the nexa copy with no
        // arguments, the service is expected to find the INI beside itself and the database under
        // ledra.
        nexa = dir.path() / "Nexa7SQL" / "Cloud";
        ledra = dir.path() / "Ledra7SQL" / "Cloud";
        fs::create_directories(nexa);
        fs::create_directories(ledra);
        fs::copy_file(LEDRA_SERVICE_BIN, nexa / "Ledra7_Service");
        // The copy needs the owner's execute bit for execv in Proceso to run it from its new
        // place.
        fs::permissions(nexa / "Ledra7_Service", fs::perms::owner_all);
        // The delivered name differs in case from the one the service looks for.
        fs::copy_file(plantillas().administrador, ledra / "AdministradorLedra7SQL.GDB");
        int estado = 0;
        // new-key prints a new key on standard output, and that whole output becomes cloud.key.
        const std::string clave =
            correr(LEDRA_CLOUD_INI_BIN, {"new-key"}, dir.path() / "key.log", "", estado);
        // A failing assertion here ends SetUp, so the test body does not run with a missing key.
        ASSERT_EQ(estado, 0);
        std::ofstream(dir.file("cloud.key")) << clave;
        puerto = puertoLibre();
        // PermitirRutasLocales=1 lets a session open a plain file path, such as the copy made by
        // copiaContabilidad. FicheroClave points the service at the key new-key produced.
        std::ofstream(nexa / "Config_Nexa7_Cloud.ini")
            << "[SERVICIO]\nDireccion=127.0.0.1\nPuerto=" << puerto
            << "\nFicheroClave=" << dir.file("cloud.key") << "\nPermitirRutasLocales=1\n";
    }
    // Runs the writer's write command with entrada on standard input as a user line followed by a
    // password line, for example "SYSDBA\nmasterkey\n". The values are enciphered with cloud.key
    // into the fixture's INI.
    void escribirCredenciales(const std::string& entrada) {
        int estado = 0;
        const std::string log = correr(LEDRA_CLOUD_INI_BIN,
                                       {"--key-file", dir.file("cloud.key"), "write",
                                        (nexa / "Config_Nexa7_Cloud.ini").string()},
                                       dir.path() / "ini.log", entrada, estado);
        ASSERT_EQ(estado, 0) << log;
    }

    TempDir dir;
    fs::path nexa, ledra;
    std::uint16_t puerto = 0;
};

// The administrator's tool reports in Spanish: what it wrote, what it checked
// and why a value does not decipher.
TEST_F(Demonio, CredentialsToolReportsInSpanish) {
    const std::string ini = (nexa / "Config_Nexa7_Cloud.ini").string();
    int estado = 0;
    std::string log =
        correr(LEDRA_CLOUD_INI_BIN, {"--key-file", dir.file("cloud.key"), "write", ini},
               dir.path() / "w.log", "SYSDBA\nmasterkey\n", estado);
    EXPECT_EQ(estado, 0);
    EXPECT_NE(log.find("Credenciales escritas en " + ini), std::string::npos) << log;

    log = correr(LEDRA_CLOUD_INI_BIN, {"--key-file", dir.file("cloud.key"), "check", ini},
                 dir.path() / "c.log", "", estado);
    EXPECT_EQ(estado, 0);
    EXPECT_NE(log.find("Usuario SYSDBA; la contraseña se descifra bien"), std::string::npos) << log;
    // check must confirm the password deciphers without ever printing it.
    EXPECT_EQ(log.find("masterkey"), std::string::npos) << log;

    // Replaces the whole INI with values that do not decipher under this key, so check exits with
    // 1.
    std::ofstream(ini) << "[USUARIO]\nkvDBEditUsuario=@@@@\nkvDBEditPassword=@@@@\n";
    log = correr(LEDRA_CLOUD_INI_BIN, {"--key-file", dir.file("cloud.key"), "check", ini},
                 dir.path() / "m.log", "", estado);
    EXPECT_EQ(estado, 1);
    EXPECT_NE(log.find("Las credenciales de " + ini + " no se pueden descifrar con esta clave"),
              std::string::npos)
        << log;

    // A login the database server would refuse, or that would stop it, is
    // never written.
    for (const std::string& entrada : {std::string(32, 'a') + "\nclave\n", std::string("\nclave\n"),
                                       std::string("SYSDBA\n") + std::string(300, 'p') + "\n"}) {
        // The three inputs are a 32-byte user name, an empty user name, and SYSDBA with a 300-byte
        // password. Each must exit with 1 without writing.
        log = correr(LEDRA_CLOUD_INI_BIN, {"--key-file", dir.file("cloud.key"), "write", ini},
                     dir.path() / "l.log", entrada, estado);
        EXPECT_EQ(estado, 1) << log;
        EXPECT_NE(log.find("no se han escrito las credenciales"), std::string::npos) << log;
    }
    // An unknown command exits with 2 and prints the usage line first; rfind(x, 0) == 0 tests that
    // the output starts with x.
    log = correr(LEDRA_CLOUD_INI_BIN, {"cifrar"}, dir.path() / "u.log", "", estado);
    EXPECT_EQ(estado, 2);
    EXPECT_EQ(log.rfind("uso: ledra7-cloud-ini", 0), 0u) << log;
}

TEST_F(Demonio, OpensTheAdministratorDatabaseBesideTheNexaFolderAndFollowsSignals) {
    escribirCredenciales("SYSDBA\nmasterkey\n");
    // Reads the whole INI as written by escribirCredenciales.
    const std::string ini = [&] {
        std::ifstream in(nexa / "Config_Nexa7_Cloud.ini");
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }();
    EXPECT_EQ(ini.find("masterkey"), std::string::npos);  // never stored in the clear
    EXPECT_NE(ini.find("Puerto="), std::string::npos);    // other settings kept

    // No arguments, so address, port, key file and credentials all come from the INI beside the
    // binary.
    Proceso d((nexa / "Ledra7_Service").string(), {}, dir.path() / "service.log");
    ASSERT_TRUE(esperarEscucha(puerto, true)) << d.log();
    EXPECT_NE(d.log().find("Base de datos del administrador abierta: " +
                           (ledra / "AdministradorLedra7SQL.GDB").string()),
              std::string::npos)
        << d.log();

    // A session works, and the command-line client speaks to it.
    const std::string cuenta = copiaContabilidad(dir.path(), "c.fdb");
    ::setenv("LEDRA7_PASSWORD", "masterkey", 1);
    int estado = 0;
    // The client inherits LEDRA7_PASSWORD from the environment set just above. It reads through
    // the TDatosPlan provider with the parameter Prefijo=57 and prints a tab-separated header line
    // before the rows.
    const std::string salida =
        correr(LEDRA_CLOUD_CLIENT_BIN,
               {"--port", std::to_string(puerto), "--database", cuenta, "read", "TDatosPlan",
                "qUltimasCuentasProvider", "Prefijo=57"},
               dir.path() / "cli.log", "", estado);
    EXPECT_EQ(estado, 0) << salida;
    EXPECT_EQ(salida.rfind("CODIGO_CTA\tNOMBRE_CTA\n", 0), 0u) << salida;
    // Values printed as they came: an integer, text, null, a fraction.
    const std::string sql =
        "SELECT CAST(-2147483647 AS INTEGER) AS G, 'Ñandú \"x\"' AS T, CAST(NULL AS "
        "INTEGER) AS N, CAST(1.5 AS DOUBLE PRECISION) AS R FROM RDB$DATABASE";
    const std::vector<std::string> leer = {
        "--port",        std::to_string(puerto), "--database", cuenta, "read",
        "TDatosComunes", "qConsultaProvider",    "--sql",      sql};
    // A NULL prints as an empty field, which is why two tabs sit together. Text is printed
    // unescaped, and 1.5 keeps its fraction.
    EXPECT_EQ(correr(LEDRA_CLOUD_CLIENT_BIN, leer, dir.path() / "cli2.log", "", estado),
              "G\tT\tN\tR\n-2147483647\tÑandú \"x\"\t\t1.5\n");
    EXPECT_EQ(estado, 0);
    std::vector<std::string> comoJson = leer;
    comoJson.insert(comoJson.begin(), "--json");
    // With --json the same row comes back as an array of row arrays. It uses null, escaped quotes
    // and four-space indentation.
    EXPECT_EQ(correr(LEDRA_CLOUD_CLIENT_BIN, comoJson, dir.path() / "cli3.log", "", estado),
              "[\n    [-2147483647, \"Ñandú \\\"x\\\"\", null, 1.5]\n]\n");
    EXPECT_EQ(estado, 0);

    // SIGUSR1 makes the service stop listening while the process stays alive; SIGUSR2 makes it
    // listen again. The checks poll the port for each change.
    d.senal(SIGUSR1);
    EXPECT_TRUE(esperarEscucha(puerto, false)) << d.log();
    d.senal(SIGUSR2);
    EXPECT_TRUE(esperarEscucha(puerto, true)) << d.log();
    service::Cliente c;
    c.conectar("127.0.0.1", puerto);
    EXPECT_THROW(c.BorrarInstanciaId(), service::ErrorCliente);  // answered: no connection yet
    c.cerrar();
    // SIGTERM must end the service with status 0.
    d.senal(SIGTERM);
    EXPECT_EQ(d.esperar(), 0) << d.log();
}

TEST_F(Demonio, ValuesThatCannotBeDecipheredStopTheStart) {
    // Appends a [USUARIO] section whose password is not valid Base64, so startup ends with status
    // 1 and the Base64 error in the log.
    std::ofstream(nexa / "Config_Nexa7_Cloud.ini", std::ios::app)
        << "[USUARIO]\nkvDBEditUsuario=@@@@\nkvDBEditPassword=AAAAAAAAAAA=\n";
    Proceso d((nexa / "Ledra7_Service").string(), {}, dir.path() / "service.log");
    EXPECT_EQ(d.esperar(), 1);
    EXPECT_NE(d.log().find("Invalid Base64 Character"), std::string::npos) << d.log();

    // Enciphered with another key: the stored values cannot be read either.
    escribirCredenciales("SYSDBA\nmasterkey\n");
    std::ofstream(dir.file("cloud.key")) << "00112233445566778899aabbccddeeff\n";
    Proceso otra((nexa / "Ledra7_Service").string(), {}, dir.path() / "service2.log");
    EXPECT_NE(otra.esperar(), 0) << otra.log();
}

// A key file others may read is used with a warning; a failed login is
// logged with its user and peer, never its password; errors speak Spanish.
TEST_F(Demonio, LooseKeyFilesAndFailedLoginsAreLogged) {
    escribirCredenciales("SYSDBA\nmasterkey\n");
    // Mode 0644 lets group and others read the key; the service still starts, with a warning.
    fs::permissions(dir.file("cloud.key"), fs::perms::owner_read | fs::perms::owner_write |
                                               fs::perms::group_read | fs::perms::others_read);
    Proceso d((nexa / "Ledra7_Service").string(), {}, dir.path() / "service.log");
    ASSERT_TRUE(esperarEscucha(puerto, true)) << d.log();
    EXPECT_NE(d.log().find("lo pueden leer otros usuarios"), std::string::npos) << d.log();

    service::Cliente c;
    c.conectar("127.0.0.1", puerto);
    try {
        // No AbrirBaseDeDatos has succeeded in this session, so the read must fail with the
        // Spanish message.
        c.leer("TDatosComunes", "qEmpresaProvider");
        ADD_FAILURE() << "read without a database";
    } catch (const service::ErrorCliente& e) {
        EXPECT_NE(std::string(e.what()).find("No hay ninguna base de datos abierta"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_THROW(c.AbrirBaseDeDatos("INTRUSO", "clave-que-no-debe-verse", dir.file("no.fdb")),
                 service::ErrorCliente);
    const std::string log = d.log();
    const auto linea = log.find("\"INTRUSO\" desde 127.0.0.1:");
    EXPECT_NE(linea, std::string::npos) << log;
    EXPECT_EQ(log.find("clave-que-no-debe-verse"), std::string::npos) << log;
    c.cerrar();
    d.senal(SIGTERM);
    EXPECT_EQ(d.esperar(), 0) << d.log();

    // With the key file kept to its owner there is no warning.
    fs::permissions(dir.file("cloud.key"), fs::perms::owner_read | fs::perms::owner_write);
    // Reuses the same port, which the previous process released when it exited.
    Proceso bien((nexa / "Ledra7_Service").string(), {}, dir.path() / "service2.log");
    ASSERT_TRUE(esperarEscucha(puerto, true)) << bien.log();
    EXPECT_EQ(bien.log().find("lo pueden leer otros usuarios"), std::string::npos) << bien.log();
}

TEST_F(Demonio, WithoutConfigurationItListensWithoutTheAdministratorDatabase) {
    const std::uint16_t p = puertoLibre();
    // The INI named here does not exist, so --bind and --port supply the listening address.
    Proceso d(
        (nexa / "Ledra7_Service").string(),
        {"--config", dir.file("none.ini"), "--bind", "127.0.0.1", "--port", std::to_string(p)},
        dir.path() / "service.log");
    ASSERT_TRUE(esperarEscucha(p, true)) << d.log();
    EXPECT_NE(d.log().find("No hay fichero de configuración"), std::string::npos);
    EXPECT_EQ(d.log().find("Base de datos del administrador abierta"), std::string::npos);
    // SIGINT ends the service with status 0, as SIGTERM does.
    d.senal(SIGINT);
    EXPECT_EQ(d.esperar(), 0);
}

}  // namespace
}  // namespace ledra::test
