// What a client sends as its login never reaches the database server in a
// form that could stop it: names and passwords of any length, with control
// characters or bytes that are not UTF-8, go through the real daemon over TCP
// to a real Firebird server on 127.0.0.1 (one of the test's own, so that a
// fault here never stops the server others use), and after each the server
// still answers.
#include <gtest/gtest.h>

#include <signal.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <fstream>
#include <sstream>

#include "entorno_servicio.h"
#include "platform/db/error.h"
#include "platform/db/login.h"
#include "service/cliente/cliente.h"
#include "servidor_privado.h"

namespace ledra::test {
namespace {

using service::Cliente;

// A JSON text literal of the bytes as they are: control characters escaped,
// anything else (invalid UTF-8 too) written raw.
std::string literal(const std::string& s) {
    std::string r = "\"";
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            r += '\\';
            r += ch;
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            r += buf;
        } else {
            r += ch;
        }
    }
    return r + "\"";
}

std::string peticionLogin(const std::string& usuario, const std::string& clave,
                          const std::string& ruta) {
    return "{\"id\":1,\"class\":\"TSesionMetodos\",\"method\":\"AbrirBaseDeDatos\",\"params\":{"
           "\"Usuario\":" +
           literal(usuario) + ",\"Pass\":" + literal(clave) +
           ",\"RutaBaseDatos\":" + literal(ruta) + "}}";
}

QJsonObject respuesta(const std::string& cuerpo) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(cuerpo)).object();
}

struct Caso {
    std::string nombre;
    std::string usuario;
    std::string clave;  // "=" stands for the server's SYSDBA password
    std::string tipo;   // the error kind expected, "ok" for success
};

std::vector<Caso> casos() {
    std::vector<Caso> c;
    for (std::size_t n : {1u, 30u, 31u})
        c.push_back({"name of " + std::to_string(n), std::string(n, 'a'), "x", "database"});
    for (std::size_t n : {32u, 33u, 40u, 64u, 255u, 256u, 1000u, 4096u})
        c.push_back({"name of " + std::to_string(n), std::string(n, 'a'), "x", "request"});
    c.push_back({"empty name", "", "x", "request"});
    // Counted in bytes: sixteen two-byte letters are 32 bytes.
    std::string e16;
    for (int i = 0; i < 16; ++i)
        e16 += "é";
    c.push_back({"32 bytes in 16 letters", e16, "x", "request"});
    c.push_back({"31 bytes in 15 letters and one", e16.substr(2) + "a", "x", "database"});
    c.push_back({"quoted name of 33", "\"" + std::string(31, 'a') + "\"", "x", "request"});
    c.push_back({"32 blanks", std::string(32, ' '), "x", "request"});
    for (const std::string& ctl :
         {std::string("a\nb"), std::string("a\rb"), std::string("\tA"), std::string("a\x01"),
          std::string("a\x7f"), std::string("a\0b", 3), std::string("a\xc2\x85"),
          std::string("a\n<2>FORGED line")})
        c.push_back({"control character in the name", ctl, "x", "request"});
    for (std::size_t n : {0u, 1u, 255u})
        c.push_back(
            {"password of " + std::to_string(n), "SYSDBA", std::string(n, 'p'), "database"});
    for (std::size_t n : {256u, 1000u, 4096u})
        c.push_back({"password of " + std::to_string(n), "SYSDBA", std::string(n, 'p'), "request"});
    for (const std::string& ctl : {std::string("p\np"), std::string("p\0p", 3),
                                   std::string("\x1b[2J"), std::string("p\x7f")})
        c.push_back({"control character in the password", "SYSDBA", ctl, "request"});
    // The message itself is not UTF-8: refused before it is read.
    c.push_back({"invalid UTF-8 in the name", std::string(32, '\xff'), "x", "protocol"});
    c.push_back({"invalid UTF-8 in the password", "SYSDBA", "\xc3\x28", "protocol"});
    c.push_back({"the right login", "SYSDBA", "=", "ok"});
    return c;
}

TEST(InicioSesion, NamesAndPasswordsOfAnyFormNeverStopTheDatabaseServer) {
    ServidorPrivado servidor;
    TempDir dir;
    // Any database will do: a small one made on the server.
    const std::string ruta = servidor.host() + ":" + (servidor.datos() / "c.fdb").string();
    db::Database::create(ruta, {"USER_NAME=SYSDBA", "PASSWORD=" + servidor.password()});
    const std::uint16_t puerto = puertoLibre();
    Proceso d(
        LEDRA_SERVICE_BIN,
        {"--config", dir.file("none.ini"), "--bind", "127.0.0.1", "--port", std::to_string(puerto)},
        dir.path() / "service.log");
    ASSERT_TRUE(esperarEscucha(puerto, true)) << d.log();

    auto servidorResponde = [&] {
        try {
            abrir(ruta, servidor.password());
            return true;
        } catch (const std::exception&) {
            return false;
        }
    };

    Cliente c;
    c.conectar("127.0.0.1", puerto);
    for (const Caso& k : casos()) {
        SCOPED_TRACE(k.nombre + " (" + std::to_string(k.usuario.size()) + "/" +
                     std::to_string(k.clave.size()) + " bytes)");
        const std::string clave = k.clave == "=" ? servidor.password() : k.clave;
        c.enviarTrama(peticionLogin(k.usuario, clave, ruta));
        const auto r = c.recibirTrama();
        ASSERT_TRUE(r) << "the daemon closed the session\n" << d.log();
        const QJsonObject o = respuesta(*r);
        const std::string tipo =
            o.value("ok").toBool()
                ? "ok"
                : o.value("error").toObject().value("kind").toString().toStdString();
        EXPECT_EQ(tipo, k.tipo) << *r;
        if (k.tipo == "request") {
            EXPECT_EQ(o.value("error").toObject().value("code").toInt(-1), 0) << *r;
            // The message never repeats what was refused.
            if (k.usuario.size() > 8) {
                EXPECT_EQ(r->find(k.usuario), std::string::npos) << *r;
            }
        }
        if (k.tipo == "database") {  // the server answered: a failed login
            EXPECT_EQ(o.value("error").toObject().value("code").toDouble(), 335544472.0) << *r;
        }
        ASSERT_TRUE(servidorResponde()) << "the database server no longer answers";
    }
    d.senal(SIGTERM);
    EXPECT_EQ(d.esperar(), 0) << d.log();
}

// Texts from outside never write lines of their own into the daemon's log:
// one event is one line, and every line starts with the daemon's own
// priority, whatever a name, a location or a database error holds.
TEST(InicioSesion, TextsFromClientsCannotForgeLogLines) {
    TempDir dir;
    const std::uint16_t puerto = puertoLibre();
    Proceso d(
        LEDRA_SERVICE_BIN,
        {"--config", dir.file("none.ini"), "--bind", "127.0.0.1", "--port", std::to_string(puerto)},
        dir.path() / "service.log");
    ASSERT_TRUE(esperarEscucha(puerto, true)) << d.log();
    Cliente c;
    c.conectar("127.0.0.1", puerto);
    const std::string forjada = "\n<2>FORGED line";
    const std::pair<std::string, std::string> intentos[] = {
        {"a" + forjada, "127.0.0.1/1:/datos/a.fdb"},  // refused before the server
        {"SYSDBA", "127.0.0.1/1:/datos/a" + forjada + "\r\x1b[2K\u2028.fdb"},
        {"SYSDBA", "127.0.0.1/1:/datos/\xff" + forjada + ".fdb"},  // not UTF-8: never read
    };
    for (const auto& [usuario, ruta] : intentos) {
        c.enviarTrama(peticionLogin(usuario, "x", ruta));
        const auto r = c.recibirTrama();
        ASSERT_TRUE(r);
        EXPECT_FALSE(respuesta(*r).value("ok").toBool()) << *r;
    }
    // An id that is not a number or a text is refused, not dropped.
    c.enviarTrama(R"({"id":{"a":1},"class":"TSesionMetodos","method":"BorrarInstanciaId"})");
    const auto r = c.recibirTrama();
    ASSERT_TRUE(r);
    EXPECT_EQ(respuesta(*r).value("error").toObject().value("kind").toString(), "request") << *r;
    EXPECT_TRUE(respuesta(*r).value("id").isNull()) << *r;
    c.cerrar();
    d.senal(SIGTERM);
    EXPECT_EQ(d.esperar(), 0);

    const std::string log = d.log();
    std::istringstream lineas(log);
    std::string linea;
    int fallidas = 0;
    while (std::getline(lineas, linea)) {
        EXPECT_TRUE(linea.size() > 3 && linea[0] == '<' && linea[2] == '>' &&
                    std::string("346").find(linea[1]) != std::string::npos)
            << "a line the daemon did not write: " << linea;
        EXPECT_EQ(linea.find('\r'), std::string::npos) << linea;
        EXPECT_EQ(linea.find('\x1b'), std::string::npos) << linea;
        EXPECT_EQ(linea.find("\xe2\x80\xa8"), std::string::npos) << linea;
        if (linea.find("no se pudo abrir") != std::string::npos) {
            ++fallidas;
            // The database's error of several lines, on this one.
            EXPECT_NE(linea.find("\\n<2>FORGED line"), std::string::npos) << linea;
        }
    }
    EXPECT_EQ(fallidas, 1) << log;
    EXPECT_NE(log.find("inicio de sesión rechazado"), std::string::npos) << log;
}

// The same check in the layer below every program: a connection is never
// attempted with a login the server would choke on, whoever builds it.
TEST(InicioSesion, TheDatabaseLayerRefusesTheLoginBeforeAttaching) {
    struct Fila {
        std::string usuario, clave;
        bool valido;
    };
    const std::vector<Fila> filas = {
        {"SYSDBA", "masterkey", true},
        {std::string(31, 'A'), std::string(255, 'p'), true},
        {"", "", true},
        {std::string(32, 'A'), "x", false},
        {"SYSDBA", std::string(256, 'p'), false},
        {"SY\nSDBA", "x", false},
        {"SYSDBA", "x\ty", false},
        {"\xe9l", "x", false},         // ISO8859-1, not UTF-8
        {"\xed\xa0\x80", "x", false},  // a surrogate
        {"\xc0\xaf", "x", false},      // an overlong form
        {"ÑANDÚ", "clave ñ €", true},
    };
    for (const auto& f : filas) {
        SCOPED_TRACE(f.usuario + " / " + std::to_string(f.clave.size()));
        EXPECT_EQ(!db::invalidLogin(f.usuario, f.clave), f.valido);
        if (f.valido)
            continue;
        // No server is asked: the location does not even exist.
        db::Database bd("127.0.0.1/1:/nada.fdb",
                        {"USER_NAME=" + f.usuario, "PASSWORD=" + f.clave, "lc_ctype=ISO8859_1"});
        try {
            bd.open();
            ADD_FAILURE() << "opened";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.code(), 0) << e.what();
        }
    }
}

}  // namespace
}  // namespace ledra::test
