// A hostile or careless client over real TCP on 127.0.0.1: big frames before
// and after login, frames sent a byte at a time, connections that never log
// in, statements left running by clients that went away. Every attack is
// bounded in count and time.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <QJsonDocument>

#include <fstream>
#include <sstream>
#include <thread>

#include "entorno_servicio.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "service/cliente/cliente.h"

namespace ledra::test {
namespace {

using service::Cliente;
using service::ErrorCliente;
using Reloj = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::string cabecera(std::uint32_t n) {
    return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
            static_cast<char>(n)};
}

QJsonObject json(const std::string& cuerpo) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(cuerpo)).object();
}

std::string tipoError(const std::string& cuerpo) {
    return json(cuerpo).value("error").toObject().value("kind").toString().toStdString();
}

// Peak resident memory of a process, in KiB.
long memoriaPico(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string linea;
    while (std::getline(in, linea))
        if (linea.rfind("VmHWM:", 0) == 0)
            return std::stol(linea.substr(6));
    return -1;
}

// True when the service closed the connection within the time given.
bool cerradaAntesDe(Cliente& c, std::chrono::milliseconds plazo) {
    const auto fin = Reloj::now() + plazo;
    while (Reloj::now() < fin) {
        try {
            if (!c.recibirTrama())
                return true;
        } catch (const ErrorCliente& e) {
            if (std::string(e.what()).find("in time") == std::string::npos)
                return true;  // closed mid-message or reset
        }
    }
    return false;
}

// Enough rows to keep the server busy for minutes.
constexpr const char* kCruce =
    "SELECT COUNT(*) FROM RDB$FIELDS A CROSS JOIN RDB$FIELDS B CROSS JOIN RDB$FIELDS C";

std::string peticionCruce() {
    return QJsonDocument(QJsonObject{{"id", 1},
                                     {"class", "TDatosComunes"},
                                     {"provider", "qConsultaProvider"},
                                     {"commandText", kCruce}})
        .toJson(QJsonDocument::Compact)
        .toStdString();
}

// The real daemon: big frames cost their length once, only after login, and
// all sessions together stay within the message memory.
TEST(Ataques, BigFramesCostBoundedMemoryAndNeedALogin) {
    TempDir dir;
    const std::string ruta = copiaContabilidad(dir.path(), "a.fdb");
    const std::uint16_t puerto = puertoLibre();
    Proceso d(
        LEDRA_SERVICE_BIN,
        {"--config", dir.file("none.ini"), "--bind", "127.0.0.1", "--port", std::to_string(puerto),
         "--allow-local-paths", "--message-memory", std::to_string(64 << 20)},
        dir.path() / "service.log");
    ASSERT_TRUE(esperarEscucha(puerto, true)) << d.log();
    const long base = memoriaPico(d.pid());

    // Before any login a 16 MiB frame is refused from its header.
    for (int i = 0; i < 8; ++i) {
        Cliente c;
        c.conectar("127.0.0.1", puerto);
        c.enviarBytes(cabecera(16u << 20) + "{\"class\":\"TSesionMetodos\",\"x\":[1,1,1");
        const auto r = c.recibirTrama();
        ASSERT_TRUE(r);
        EXPECT_EQ(tipoError(*r), "limit") << *r;
        EXPECT_TRUE(cerradaAntesDe(c, std::chrono::seconds(5)));
    }

    // Sixteen logged-in sessions send a 16 MiB array in a member that is
    // ignored, all at once.
    std::string cuerpo = "{\"id\":5,\"class\":\"TSesionMetodos\",\"method\":\"Nada\",\"x\":[";
    while (cuerpo.size() < (16u << 20) - 16)
        cuerpo += "1,";
    cuerpo += "1]}";
    std::atomic<int> respondidas{0}, limitadas{0}, otras{0};
    std::vector<std::thread> hilos;
    for (int i = 0; i < 16; ++i)
        hilos.emplace_back([&] {
            try {
                Cliente c;
                c.conectar("127.0.0.1", puerto, std::chrono::seconds(60));
                c.AbrirBaseDeDatos("SYSDBA", "masterkey", ruta);
                c.enviarTrama(cuerpo);
                const auto r = c.recibirTrama();
                const std::string k = r ? tipoError(*r) : "closed";
                if (k == "request")
                    ++respondidas;  // answered: no such method
                else if (k == "limit")
                    ++limitadas;  // the shared budget was full: refused, session closed
                else
                    ++otras;
            } catch (const ErrorCliente&) {
                ++limitadas;  // refused while the frame was still being sent
            }
        });
    for (auto& h : hilos)
        h.join();
    EXPECT_EQ(otras, 0);
    EXPECT_EQ(respondidas + limitadas, 16);
    EXPECT_GT(respondidas, 0);
    // Sixteen frames of 16 MiB used to take gigabytes; now at most the budget
    // is held, plus the engine's own memory.
    const long pico = memoriaPico(d.pid());
    EXPECT_LT(pico - base, 300L * 1024) << "peak " << pico << " KiB, at start " << base << " KiB";

    // The daemon is still up and serves.
    Cliente c;
    c.conectar("127.0.0.1", puerto);
    c.AbrirBaseDeDatos("SYSDBA", "masterkey", ruta);
    EXPECT_EQ(c.leer("TDatosComunes", "qEmpresaProvider").columns.empty(), false);
    d.senal(SIGTERM);
    EXPECT_EQ(d.esperar(), 0) << d.log();
}

class Lentos : public ::testing::Test {
  protected:
    static service::OpcionesServidor opciones() {
        auto o = ServidorDePrueba::opcionesPorDefecto();
        o.maximoSesiones = 8;  // six places for connections without a database
        o.tiempoMensaje = std::chrono::seconds(1);
        o.tiempoSinBaseDatos = std::chrono::seconds(2);
        o.tiempoInactividad = std::chrono::seconds(60);
        return o;
    }
    void SetUp() override { ruta = copiaContabilidad(dir.path(), "a.fdb"); }
    void conectar(Cliente& c) {
        c.conectar("127.0.0.1", servidor.puerto(), std::chrono::seconds(8));
    }

    TempDir dir;
    std::string ruta;
    ServidorDePrueba servidor{opciones()};
};

// A frame must arrive whole in time, also from a client that has logged in:
// a byte every 300 ms no longer keeps the connection.
TEST_F(Lentos, FramesSentAByteAtATimeAreCutOff) {
    std::vector<std::thread> hilos;
    std::atomic<int> cortadas{0};
    for (int i = 0; i < 4; ++i)
        hilos.emplace_back([&, i] {
            Cliente c;
            conectar(c);
            if (i % 2)
                c.AbrirBaseDeDatos("SYSDBA", "masterkey", ruta);
            const std::string trama = cabecera(1000) + std::string(1000, ' ');
            const auto inicio = Reloj::now();
            for (std::size_t k = 0; k < trama.size() && Reloj::now() - inicio < 8s; ++k) {
                try {
                    c.enviarBytes(trama.substr(k, 1));
                } catch (const ErrorCliente&) {
                    break;
                }
                std::this_thread::sleep_for(300ms);
            }
            if (cerradaAntesDe(c, 1s) && Reloj::now() - inicio < 6s)
                ++cortadas;
        });
    for (auto& h : hilos)
        h.join();
    EXPECT_EQ(cortadas, 4);
}

// Requests do not keep a connection that never opens a database.
TEST_F(Lentos, ConnectionsThatNeverLogInAreClosed) {
    Cliente c;
    conectar(c);
    const auto inicio = Reloj::now();
    bool cerrada = false;
    while (!cerrada && Reloj::now() - inicio < 6s) {
        try {
            c.BorrarInstanciaId();
        } catch (const ErrorCliente& e) {
            cerrada = e.kind() == "connection";
        }
        std::this_thread::sleep_for(300ms);
    }
    EXPECT_TRUE(cerrada);
    EXPECT_LT(Reloj::now() - inicio, 4s);
    // A session with its database open is kept while it works.
    Cliente buena;
    conectar(buena);
    buena.AbrirBaseDeDatos("SYSDBA", "masterkey", ruta);
    std::this_thread::sleep_for(2500ms);
    EXPECT_NO_THROW(buena.leer("TDatosComunes", "qEmpresaProvider"));
}

// Connections that hold places without logging in cannot lock users out: the
// oldest of them gives way to a new connection.
TEST_F(Lentos, IdleConnectionsWithoutLoginGiveWayToNewOnes) {
    std::vector<std::unique_ptr<Cliente>> ociosas;
    for (int i = 0; i < 6; ++i) {
        ociosas.push_back(std::make_unique<Cliente>());
        conectar(*ociosas.back());
        std::this_thread::sleep_for(20ms);
    }
    for (int i = 0; i < 100 && servidor.servidor().sesionesActivas() < 6; ++i)
        std::this_thread::sleep_for(10ms);
    Cliente c;
    conectar(c);
    EXPECT_EQ(c.AbrirBaseDeDatos("SYSDBA", "masterkey", ruta), "Executed");
    EXPECT_NO_THROW(c.leer("TDatosComunes", "qEmpresaProvider"));
    EXPECT_TRUE(cerradaAntesDe(*ociosas.front(), 1s));  // the one that waited longest
    // Two more users log in in the places kept for them.
    for (int i = 0; i < 2; ++i) {
        Cliente otro;
        conectar(otro);
        EXPECT_EQ(otro.AbrirBaseDeDatos("SYSDBA", "masterkey", ruta), "Executed");
    }
}

// A plain TCP connection that sends nothing; closed by its destructor.
struct Enchufe {
    explicit Enchufe(std::uint16_t puerto) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(puerto);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            throw std::runtime_error("connect failed");
    }
    ~Enchufe() { ::close(fd); }
    Enchufe(const Enchufe&) = delete;
    Enchufe& operator=(const Enchufe&) = delete;
    // True once the service has closed its side.
    bool cerrada() const {
        char b;
        const ssize_t n = ::recv(fd, &b, 1, MSG_PEEK | MSG_DONTWAIT);
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }
    int fd = -1;
};

// Connections without a database beyond their three quarters of the places
// close exactly the oldest ones, one for each newcomer, and no more.
TEST(Desalojo, EachNewConnectionClosesExactlyTheOldestIdleOne) {
    auto o = ServidorDePrueba::opcionesPorDefecto();
    o.maximoSesiones = 40;  // 30 places for connections without a database
    o.tiempoSinBaseDatos = std::chrono::seconds(60);
    ServidorDePrueba servidor(o);
    std::vector<std::unique_ptr<Enchufe>> enchufes;
    for (int i = 0; i < 100; ++i)
        enchufes.push_back(std::make_unique<Enchufe>(servidor.puerto()));
    auto cerradas = [&] {
        std::string mapa;
        for (const auto& e : enchufes)
            mapa += e->cerrada() ? 'x' : '.';
        return mapa;
    };
    const std::string esperado = std::string(70, 'x') + std::string(30, '.');
    for (int i = 0; i < 250 && cerradas() != esperado; ++i)
        std::this_thread::sleep_for(20ms);
    std::this_thread::sleep_for(200ms);  // and no more afterwards
    EXPECT_EQ(cerradas(), esperado);

    // 300 more from six threads at once: the same count, whatever the order.
    std::vector<std::unique_ptr<Enchufe>> mas(300);
    {
        std::vector<std::thread> hilos;
        for (int h = 0; h < 6; ++h)
            hilos.emplace_back([&, h] {
                for (std::size_t i = static_cast<std::size_t>(h); i < mas.size(); i += 6)
                    mas[i] = std::make_unique<Enchufe>(servidor.puerto());
            });
        for (auto& h : hilos)
            h.join();
    }
    auto abiertas = [&] {
        int n = 0;
        for (const auto& e : enchufes)
            n += !e->cerrada();
        for (const auto& e : mas)
            n += !e->cerrada();
        return n;
    };
    for (int i = 0; i < 250 && abiertas() != 30; ++i)
        std::this_thread::sleep_for(20ms);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(abiertas(), 30);
    EXPECT_EQ(cerradas(), std::string(100, 'x'));
}

// A login that has arrived is never the connection closed to make room, even
// while every worker is busy and it waits for its turn unread.
TEST(Desalojo, ALoginThatHasArrivedIsNeverClosedToMakeRoom) {
    auto o = ServidorDePrueba::opcionesPorDefecto();
    o.maximoSesiones = 40;  // 30 places for connections without a database
    o.hilosTrabajo = 1;
    o.tiempoSinBaseDatos = std::chrono::seconds(60);
    ServidorDePrueba servidor(o);
    TempDir dir;
    const std::string ruta = copiaContabilidad(dir.path(), "a.fdb");
    auto db = abrir(ruta);
    ejecutar(*db, {"INSERT INTO VISOR_FORMULARIOS (IDVISOR_FORMULARIOS, USUARIOALTA, CAPTION) "
                   "VALUES (1, 3, 'A')"});
    // The only worker waits for a row this test holds locked.
    db::Transaction bloqueo(*db);
    db::executeSql(*db, bloqueo, "UPDATE VISOR_FORMULARIOS SET CAPTION = 'B'");
    Cliente ocupada;
    ocupada.conectar("127.0.0.1", servidor.puerto());
    ocupada.AbrirBaseDeDatos("SYSDBA", "masterkey", ruta);
    ocupada.enviarTrama(
        R"({"id":1,"class":"TDatosComunes","provider":"VisorProvider","operation":"apply",)"
        R"("changes":[{"action":"modify","old":{"IDVISOR_FORMULARIOS":1},)"
        R"("values":{"CAPTION":"C"}}]})");
    std::this_thread::sleep_for(300ms);

    const std::string login =
        QJsonDocument(
            QJsonObject{{"id", 2},
                        {"class", "TSesionMetodos"},
                        {"method", "AbrirBaseDeDatos"},
                        {"params", QJsonObject{{"Usuario", "SYSDBA"},
                                               {"Pass", "masterkey"},
                                               {"RutaBaseDatos", QString::fromStdString(ruta)}}}})
            .toJson(QJsonDocument::Compact)
            .toStdString();
    std::vector<std::unique_ptr<Cliente>> clientes;
    for (int i = 0; i < 36; ++i) {
        clientes.push_back(std::make_unique<Cliente>());
        clientes.back()->conectar("127.0.0.1", servidor.puerto());
        clientes.back()->enviarTrama(login);
    }
    std::this_thread::sleep_for(300ms);
    bloqueo.rollback();
    int abiertas = 0;
    for (auto& c : clientes) {
        try {
            const auto r = c->recibirTrama();
            abiertas += r && r->find("\"result\":\"Executed\"") != std::string::npos;
        } catch (const ErrorCliente& e) {
            ADD_FAILURE() << e.what();
        }
    }
    EXPECT_EQ(abiertas, 36);
    const auto r = ocupada.recibirTrama();
    ASSERT_TRUE(r);
    EXPECT_NE(r->find("\"applied\":1"), std::string::npos) << *r;
}

// Statements on the Firebird server stop when their client goes, and a
// statement that runs past the time limit is cancelled with an error.
TEST(Ataques, RunningStatementsStopWithTheirClientAndAtTheTimeLimit) {
    LEDRA_REQUIRE_SERVER();
    TempDir dir(true);
    const std::string ruta = copiaContabilidad(dir.path(), "cancelar.fdb");
    const std::string remota = serverEnv().host + ":" + ruta;
    auto activas = [&] {
        auto db = abrir(remota, serverEnv().password);
        return std::stoi(consultar(*db,
                                   "SELECT COUNT(*) FROM MON$STATEMENTS S JOIN MON$ATTACHMENTS A "
                                   "ON S.MON$ATTACHMENT_ID = A.MON$ATTACHMENT_ID WHERE "
                                   "S.MON$STATE = 1 AND A.MON$ATTACHMENT_ID <> "
                                   "CURRENT_CONNECTION"));
    };

    {
        auto o = ServidorDePrueba::opcionesPorDefecto();
        o.tiempoMaximoPeticion = std::chrono::seconds(2);
        ServidorDePrueba servidor(o);
        Cliente c;
        c.conectar("127.0.0.1", servidor.puerto());
        c.AbrirBaseDeDatos("SYSDBA", serverEnv().password, remota);
        const auto inicio = Reloj::now();
        try {
            c.leer("TDatosComunes", "qConsultaProvider", {}, kCruce);
            FAIL() << "the cross join ran to its end";
        } catch (const ErrorCliente& e) {
            EXPECT_EQ(e.kind(), "limit") << e.what();
            EXPECT_NE(std::string(e.what()).find("tiempo máximo"), std::string::npos) << e.what();
        }
        EXPECT_LT(Reloj::now() - inicio, 10s);
        // The session goes on, and its next request is not cancelled.
        EXPECT_FALSE(c.leer("TDatosComunes", "qEmpresaProvider").columns.empty());
        EXPECT_FALSE(c.leer("TDatosComunes", "qEmpresaProvider").columns.empty());
    }

    ServidorDePrueba servidor;
    std::vector<std::unique_ptr<Cliente>> clientes;
    for (int i = 0; i < 5; ++i) {
        clientes.push_back(std::make_unique<Cliente>());
        clientes.back()->conectar("127.0.0.1", servidor.puerto());
        clientes.back()->AbrirBaseDeDatos("SYSDBA", serverEnv().password, remota);
        clientes.back()->enviarTrama(peticionCruce());
    }
    for (int i = 0; i < 50 && activas() < 5; ++i)
        std::this_thread::sleep_for(100ms);
    ASSERT_EQ(activas(), 5);
    clientes.clear();  // the clients go without waiting for their rows
    const auto inicio = Reloj::now();
    while ((activas() > 0 || servidor.datos().conexiones() > 0) && Reloj::now() - inicio < 10s)
        std::this_thread::sleep_for(100ms);
    EXPECT_EQ(activas(), 0);
    EXPECT_EQ(servidor.datos().conexiones(), 0u);
}

}  // namespace
}  // namespace ledra::test
