// Sessions, connections and the limits of the TCP server, over real TCP on
// 127.0.0.1 with embedded databases built from sql/.
#include <gtest/gtest.h>

#include <QJsonDocument>

#include <thread>

#include "entorno_servicio.h"
#include "service/cliente/cliente.h"

namespace ledra::test {
namespace {

using service::Cliente;
using service::ErrorCliente;

// Fixture for the session tests: a fresh temporary directory holding two copies of the accounting
// database plus a test server. Members are destroyed in reverse order, so the server goes before
// the directory that holds its files.
class Sesiones : public ::testing::Test {
  protected:
    // Leaves exactly one EMPRESAS row in each copy, named after its file, so reading the company
    // name shows which database a session is actually reading.
    void SetUp() override {
        a = copiaContabilidad(dir.path(), "a.fdb");
        b = copiaContabilidad(dir.path(), "b.fdb");
        for (auto [ruta, nombre] : {std::pair{a, "EMPRESA A"}, std::pair{b, "EMPRESA B"}}) {
            auto db = abrir(ruta);
            ejecutar(*db,
                     {"DELETE FROM EMPRESAS",
                      std::string("INSERT INTO EMPRESAS (NOMBRE_EMP) VALUES ('") + nombre + "')"});
        }
    }
    // With one row this returns NOMBRE_EMP. Any other count becomes a text such as "<0 rows>",
    // which never equals a company name, so the comparison fails with a readable message instead
    // of reading a row that is not there.
    std::string empresa(Cliente& c) {
        const auto f = c.leer("TDatosComunes", "qEmpresaProvider");
        if (f.rows.size() != 1)
            return "<" + std::to_string(f.rows.size()) + " rows>";
        return f.valor(0, "NOMBRE_EMP").toString().toStdString();
    }
    // Every client in the fixture talks to the same server, on whatever port it reports.
    void conectar(Cliente& c) { c.conectar("127.0.0.1", servidor.puerto()); }

    TempDir dir;
    std::string a, b;
    ServidorDePrueba servidor;
};

// Two threads, each with its own client and database, read the company name 20 times. A matching
// read appends "" and a mismatch appends "x", then the final name is appended. A clean run yields
// just the name; one wrong read gives "xEMPRESA A".
TEST_F(Sesiones, TwoClientsOnTwoDatabasesAtOnce) {
    std::string vistos[2];
    std::thread hilos[2];
    const std::string rutas[2] = {a, b};
    for (int i = 0; i < 2; ++i)
        hilos[i] = std::thread([&, i] {
            Cliente c;
            conectar(c);
            EXPECT_EQ(c.AbrirBaseDeDatos("SYSDBA", "masterkey", rutas[i]), "Executed");
            for (int k = 0; k < 20; ++k)
                vistos[i] += empresa(c) == (i == 0 ? "EMPRESA A" : "EMPRESA B") ? "" : "x";
            vistos[i] += empresa(c);
        });
    for (auto& h : hilos)
        h.join();
    EXPECT_EQ(vistos[0], "EMPRESA A");
    EXPECT_EQ(vistos[1], "EMPRESA B");
}

// A second AbrirBaseDeDatos on an open session still answers "Executed" but keeps the first
// database. Only BorrarInstanciaId frees it, so the next open can pick b.
TEST_F(Sesiones, SecondOpenKeepsTheFirstDatabaseUntilBorrarInstanciaId) {
    Cliente c;
    conectar(c);
    c.AbrirBaseDeDatos("SYSDBA", "masterkey", a);
    EXPECT_EQ(empresa(c), "EMPRESA A");
    EXPECT_EQ(c.AbrirBaseDeDatos("SYSDBA", "masterkey", b), "Executed");
    EXPECT_EQ(empresa(c), "EMPRESA A");
    c.BorrarInstanciaId();
    // After BorrarInstanciaId the server reports no connections, so the session held only the one
    // to a.
    EXPECT_EQ(servidor.datos().conexiones(), 0u);
    c.AbrirBaseDeDatos("SYSDBA", "masterkey", b);
    // Module instances created before the switch read the new database too.
    EXPECT_EQ(empresa(c), "EMPRESA B");
}

// Another session has a open while c has none. Reads through both classes must fail with a
// "database" error instead of borrowing that session's connection.
TEST_F(Sesiones, ProvidersBeforeAbrirBaseDeDatosFailAndNeverReachAnotherSession) {
    Cliente otra;
    conectar(otra);
    otra.AbrirBaseDeDatos("SYSDBA", "masterkey", a);
    Cliente c;
    conectar(c);
    for (const char* clase : {"TDatosPlan", "TDatosComunes"}) {
        try {
            c.leer(clase, "qConsultaProvider", {}, "SELECT NOMBRE_EMP FROM EMPRESAS");
            // FAIL() returns from the test, so a read that succeeds stops the test at the first
            // class.
            FAIL() << "read without a database";
        } catch (const ErrorCliente& e) {
            EXPECT_EQ(e.kind(), "database");
        }
    }
    // The session can still open its own database afterwards.
    c.AbrirBaseDeDatos("SYSDBA", "masterkey", b);
    EXPECT_EQ(empresa(c), "EMPRESA B");
    EXPECT_EQ(empresa(otra), "EMPRESA A");
}

// Opening a file that does not exist must give a "database" error carrying a nonzero server code.
TEST_F(Sesiones, FailedOpensReportTheServerErrorAndMayBeRetried) {
    Cliente c;
    conectar(c);
    try {
        c.AbrirBaseDeDatos("SYSDBA", "masterkey", dir.file("missing.fdb"));
        FAIL();
    } catch (const ErrorCliente& e) {
        EXPECT_EQ(e.kind(), "database");
        EXPECT_NE(e.code(), 0);
    }
    // The session stays connected and a corrected call opens the database.
    EXPECT_EQ(c.AbrirBaseDeDatos("SYSDBA", "masterkey", a), "Executed");
    EXPECT_EQ(empresa(c), "EMPRESA A");
}

// Each request is either incomplete or names something unknown, and every one must be refused as a
// "request" error. The cases are: BorrarInstanciaId before any open, an unknown method, an unknown
// class, a provider asked of the wrong class, and AbrirBaseDeDatos with empty named parameters.
TEST_F(Sesiones, BorrarInstanciaIdWithoutConnectionAndUnknownNames) {
    Cliente c;
    conectar(c);
    const std::pair<QJsonObject, std::string> casos[] = {
        {{{"class", "TSesionMetodos"}, {"method", "BorrarInstanciaId"}}, "request"},
        {{{"class", "TSesionMetodos"}, {"method", "Nada"}}, "request"},
        {{{"class", "TOtra"}, {"provider", "qConsultaProvider"}}, "request"},
        {{{"class", "TDatosPlan"}, {"provider", "qEmpresaProvider"}}, "request"},
        {{{"class", "TSesionMetodos"}, {"method", "AbrirBaseDeDatos"}, {"params", QJsonObject{}}},
         "request"},
    };
    for (const auto& [req, kind] : casos) {
        try {
            c.llamar(req);
            // ADD_FAILURE lets the loop go on, so one wrongly accepted case still lets the others
            // be checked. The message prints that request as JSON.
            ADD_FAILURE() << QJsonDocument(req).toJson().toStdString();
        } catch (const ErrorCliente& e) {
            EXPECT_EQ(e.kind(), kind) << e.what();
        }
    }
    // Unknown names create no connection.
    EXPECT_EQ(servidor.datos().conexiones(), 0u);
    // Parameters by position keep the method's order.
    c.llamar({{"class", "TSesionMetodos"},
              {"method", "AbrirBaseDeDatos"},
              {"params", QJsonArray{"SYSDBA", "masterkey", QString::fromStdString(a)}}});
    // The positional array was taken as user, password and path, since the session now reads a.
    EXPECT_EQ(empresa(c), "EMPRESA A");
}

// When c leaves the inner block its TCP connection closes. The server releases the database
// connection on its own time, so the test polls for up to 100 × 20 ms = 2 s.
TEST_F(Sesiones, DisconnectReleasesTheSessionsConnection) {
    {
        Cliente c;
        conectar(c);
        c.AbrirBaseDeDatos("SYSDBA", "masterkey", a);
        EXPECT_EQ(servidor.datos().conexiones(), 1u);
    }
    for (int i = 0; i < 100 && servidor.datos().conexiones() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(servidor.datos().conexiones(), 0u);
}

// An idle session lets go of its prepared statements and prepares them again
// on its next request, with the same results.
TEST(SesionesOciosas, StatementsLetGoWhileIdleArePreparedAgain) {
    auto o = ServidorDePrueba::opcionesPorDefecto();
    // At 200 ms idle, each 700 ms sleep below is long enough for the session's statements to be
    // let go before the next read.
    o.tiempoSentenciasOciosas = std::chrono::milliseconds(200);
    ServidorDePrueba servidor(o);
    TempDir dir;
    const std::string ruta = copiaContabilidad(dir.path(), "a.fdb");
    Cliente c;
    c.conectar("127.0.0.1", servidor.puerto());
    c.AbrirBaseDeDatos("SYSDBA", "masterkey", ruta);
    const auto leer = [&] {
        return c.leer("TDatosPlan", "qUltimasCuentasProvider", {{"Prefijo", "57"}}).rows;
    };
    const auto antes = leer();
    const char* sql =
        "SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE RDB$RELATION_ID < :P "
        "ORDER BY 1";
    // RDB$RELATIONS lists the system tables, so this query with a named parameter needs no user
    // data. More than five rows are required so the later comparisons are not between empty
    // results.
    const auto cliente = c.leer("TDatosComunes", "qConsultaProvider", {{"P", 30}}, sql);
    ASSERT_GT(cliente.rows.size(), 5u);
    for (int i = 0; i < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        EXPECT_EQ(leer(), antes);
        EXPECT_EQ(c.leer("TDatosComunes", "qConsultaProvider", {{"P", 30}}, sql).rows,
                  cliente.rows);
    }
}

// With local paths disabled, a full path, a bare file name and a drive-letter path are all refused
// as "request" errors, never as login errors, even with any password. No connection is made.
TEST(SesionesSeguras, LocalPathsNeedTheSettingAndServerPathsCheckTheLogin) {
    auto o = ServidorDePrueba::opcionesPorDefecto();
    o.sesion.permitirRutasLocales = false;
    ServidorDePrueba servidor(o);
    TempDir dir;
    const std::string ruta = copiaContabilidad(dir.path(), "a.fdb");
    Cliente c;
    c.conectar("127.0.0.1", servidor.puerto());
    for (const std::string& r : std::vector<std::string>{ruta, "a.fdb", "C:\\datos\\a.fdb"}) {
        try {
            c.AbrirBaseDeDatos("SYSDBA", "anything", r);
            ADD_FAILURE() << r;
        } catch (const ErrorCliente& e) {
            EXPECT_EQ(e.kind(), "request") << r;
        }
    }
    EXPECT_EQ(servidor.datos().conexiones(), 0u);
}

TEST(SesionesSeguras, WrongPasswordThroughTheServerIsALoginError) {
    LEDRA_REQUIRE_SERVER();
    auto o = ServidorDePrueba::opcionesPorDefecto();
    o.sesion.permitirRutasLocales = false;
    ServidorDePrueba servidor(o);
    // The remote form is host, colon, then the file's path on that host, which goes through the
    // server's login check.
    TempDir dir(true);
    const std::string ruta = copiaContabilidad(dir.path(), "s.fdb");
    Cliente c;
    c.conectar("127.0.0.1", servidor.puerto());
    const std::string remota = serverEnv().host + ":" + ruta;
    try {
        c.AbrirBaseDeDatos("SYSDBA", "wrong-password", remota);
        FAIL();
    } catch (const ErrorCliente& e) {
        EXPECT_EQ(e.kind(), "database");
        // The same session, given the right password after the failure, opens the database.
        EXPECT_EQ(e.code(), 335544472);  // isc_login
    }
    EXPECT_EQ(c.AbrirBaseDeDatos("SYSDBA", serverEnv().password, remota), "Executed");
}

// Malformed and oversized messages: an error reply (and a close when the
// stream cannot be resynchronised); other sessions go on.
TEST(LimitesServidor, BadMessagesNeverDisturbOtherSessions) {
    auto o = ServidorDePrueba::opcionesPorDefecto();
    // The small limit lets a modest query reply go over it further down.
    o.sesion.tamanoMaximoMensaje = 4096;
    ServidorDePrueba servidor(o);
    TempDir dir;
    const std::string ruta = copiaContabilidad(dir.path(), "a.fdb");
    Cliente sana;
    sana.conectar("127.0.0.1", servidor.puerto());
    sana.AbrirBaseDeDatos("SYSDBA", "masterkey", ruta);

    Cliente c;
    c.conectar("127.0.0.1", servidor.puerto());
    // These frames are, in turn: broken JSON, an array, null, invalid UTF-8, and an object with
    // neither method nor provider. Each must get its own reply with ok false, which also shows the
    // connection is still open after each one.
    for (const char* basura : {"{", "[]", "null", "\xff\xfe", "{\"class\":\"TDatosPlan\"}"}) {
        c.enviarTrama(basura);
        const auto r = c.recibirTrama();
        ASSERT_TRUE(r) << basura;
        const QJsonObject o2 = QJsonDocument::fromJson(QByteArray::fromStdString(*r)).object();
        EXPECT_FALSE(o2.value("ok").toBool());
    }
    // Oversized: refused from its header, then the connection closes.
    c.enviarBytes(std::string("\x00\x10\x00\x00", 4));
    auto r = c.recibirTrama();
    ASSERT_TRUE(r);
    EXPECT_NE(r->find("\"limit\""), std::string::npos);
    // An empty result from recibirTrama means the server closed this connection.
    EXPECT_FALSE(c.recibirTrama());

    // A reply above the limit is an error reply, not a huge message.
    try {
        // A cross join of RDB$RELATIONS with itself returns the square of its row count, far above
        // 4096 bytes of reply, so a "limit" error is expected instead.
        const auto f =
            sana.leer("TDatosPlan", "qConsultaProvider", {},
                      "SELECT A.RDB$RELATION_NAME FROM RDB$RELATIONS A CROSS JOIN RDB$RELATIONS B");
        FAIL() << f.rows.size() << " rows";
    } catch (const ErrorCliente& e) {
        EXPECT_EQ(e.kind(), "limit");
    }
    // The healthy session still answers normally after the other connection's junk and its own
    // oversized reply.
    EXPECT_EQ(
        sana.leer("TDatosPlan", "qUltimasCuentasProvider", {{"Prefijo", "43"}}).columns.size(), 2u);
}

TEST(LimitesServidor, SessionLimitAndIdleTimeout) {
    auto o = ServidorDePrueba::opcionesPorDefecto();
    o.maximoSesiones = 2;
    o.tiempoInactividad = std::chrono::milliseconds(1500);
    ServidorDePrueba servidor(o);
    Cliente c1, c2, c3;
    c1.conectar("127.0.0.1", servidor.puerto());
    c2.conectar("127.0.0.1", servidor.puerto());
    // Accepting is asynchronous, so the test waits up to 1 s until the server counts both
    // sessions. That way c3 really is the third.
    for (int i = 0; i < 100 && servidor.servidor().sesionesActivas() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    c3.conectar("127.0.0.1", servidor.puerto());
    auto r = c3.recibirTrama();
    ASSERT_TRUE(r);
    EXPECT_NE(r->find("Demasiadas sesiones"), std::string::npos);
    EXPECT_FALSE(c3.recibirTrama());
    // Idle sessions are closed, which frees their places.
    EXPECT_FALSE(c1.recibirTrama());
    Cliente c4;
    c4.conectar("127.0.0.1", servidor.puerto());
    EXPECT_THROW(c4.BorrarInstanciaId(), ErrorCliente);  // answered: a session of its own
}

}  // namespace
}  // namespace ledra::test
