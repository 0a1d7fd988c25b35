// Drives whole sessions of the real TCP server against a real (embedded)
// accounting database: the input is a script of steps — open the database,
// read providers with fuzzed parameters and statements, apply fuzzed
// changes, send malformed frames and partial headers, close the database,
// reconnect. After each script the server must still answer a request on a
// fresh connection.
//
// The databases are built once, at start, with scripts/build-databases.sh.
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "service/cliente/cliente.h"
#include "service/json_escritor.h"
#include "service/proveedor.h"
#include "service/servidor_tcp.h"

using namespace ledra::service;
namespace fs = std::filesystem;

namespace {

// State shared by every run of the fuzzer: the database path, the connection map the server uses,
// and the server. The path and the server are set up once in LLVMFuzzerInitialize.
struct Entorno {
    std::string ruta;
    TDatosServidor datos;
    std::unique_ptr<DSServer> servidor;
};

Entorno* entorno = nullptr;

// Reads the script: bytes taken one after another, 0 when it runs out.
class Guion {
  public:
    Guion(const std::uint8_t* d, std::size_t n) : d_(d), n_(n) {}
    bool fin() const { return p_ >= n_; }
    // Past the end, every byte reads as 0, so a short input still drives complete steps.
    std::uint8_t byte() { return p_ < n_ ? d_[p_++] : 0; }
    // A chunk is one length byte followed by up to that many bytes, limited to what is left of the
    // input.
    std::string trozo() {
        const std::size_t largo = std::min<std::size_t>(byte(), n_ - std::min(p_, n_));
        std::string s(reinterpret_cast<const char*>(d_ + p_), largo);
        p_ += largo;
        return s;
    }

  private:
    const std::uint8_t* d_;
    std::size_t n_;
    std::size_t p_ = 0;
};

std::string texto(std::string_view s) {
    EscritorJson w;
    w.cadena(s);
    return w.texto();
}

// A JSON value from the script: null, numbers, texts (also dates and Base64-looking ones).
std::string valor(Guion& g) {
    // byte % 7 selects the kind of value. Case 1 reads the next byte as signed, giving -128 to
    // 127, and the default case gives a JSON-escaped chunk of the script.
    switch (g.byte() % 7) {
        case 0:
            return "null";
        case 1:
            return std::to_string(static_cast<std::int8_t>(g.byte()));
        case 2:
            return "9007199254740993";
        case 3:
            return "\"2024-03-05 10:11:12.3456\"";
        case 4:
            return "\"05/03/2024\"";
        case 5:
            return "1.5e3";
        default:
            return texto(g.trozo());
    }
}

// The index runs over both lists joined, and the class name goes back to the caller through clase.
// With 3 common and 2 plan providers, byte 7 gives 7 % 5 = 2, which is comunes[2] under
// "TDatosComunes". Byte 4 gives plan[1] under "TDatosPlan".
const DefinicionProveedor& proveedor(Guion& g, std::string& clase) {
    const auto& comunes = proveedoresDatosComunes();
    const auto& plan = proveedoresDatosPlan();
    const std::size_t i = g.byte() % (comunes.size() + plan.size());
    clase = i < comunes.size() ? "TDatosComunes" : "TDatosPlan";
    return i < comunes.size() ? comunes[i] : plan[i - comunes.size()];
}

// A new session never has a connection, so BorrarInstanciaId must fail with kind "request".
// Success or any other kind traps, so the fuzzer records a crash.
void sano() {
    // Another session is still served.
    Cliente c;
    c.conectar("127.0.0.1", entorno->servidor->puerto(), std::chrono::seconds(30));
    try {
        c.BorrarInstanciaId();
        __builtin_trap();  // a new session has no connection: must be refused
    } catch (const ErrorCliente& e) {
        if (e.kind() != "request")
            __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    entorno = new Entorno;
    // The process id in the folder name keeps parallel fuzzing processes from sharing databases. A
    // failing build script aborts before any input runs.
    const fs::path dir =
        fs::temp_directory_path() / ("fuzz-sesiones-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string cmd = std::string("'") + LEDRA_SOURCE_DIR +
                            "/scripts/build-databases.sh' --force '" + dir.string() +
                            "' >/dev/null";
    if (std::system(cmd.c_str()) != 0)
        std::abort();
    entorno->ruta = (dir / "PLANTILLALEDRA7SQL.FDB").string();
    OpcionesServidor o;
    o.direccion = "127.0.0.1";
    // Port 0 lets the system pick a free port, which callers read back through puerto(). The small
    // message size, timeouts, memory and thread count make the limits reachable with short inputs.
    o.puerto = 0;
    o.sesion.permitirRutasLocales = true;
    o.sesion.tamanoMaximoMensaje = 1 << 20;
    o.tiempoMensaje = std::chrono::seconds(2);
    o.tiempoMaximoPeticion = std::chrono::seconds(5);
    o.memoriaMensajes = 4 << 20;
    o.hilosTrabajo = 4;
    entorno->servidor = std::make_unique<DSServer>(entorno->datos, o);
    entorno->servidor->Start();
    // The server's threads end before the libraries unload.
    std::atexit([] { entorno->servidor.reset(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Guion g(data, size);
    auto c = std::make_unique<Cliente>();
    c->conectar("127.0.0.1", entorno->servidor->puerto(), std::chrono::seconds(30));
    int pasos = 0;
    // At most 24 steps run per input, each chosen by byte % 8.
    while (!g.fin() && ++pasos <= 24) {
        std::string clase;
        try {
            switch (g.byte() % 8) {
                case 0:
                    c->AbrirBaseDeDatos("SYSDBA", "masterkey", entorno->ruta);
                    break;
                case 1: {
                    const auto& def = proveedor(g, clase);
                    std::string params = "{";
                    // Adds zero to two members, each a fuzzed key with a fuzzed value. A comma
                    // goes before every member but the first.
                    for (int i = g.byte() % 3; i > 0; --i)
                        params +=
                            (params.size() > 1 ? "," : "") + texto(g.trozo()) + ":" + valor(g);
                    params += "}";
                    c->enviarTrama("{\"id\":1,\"class\":\"" + clase + "\",\"provider\":\"" +
                                   def.nombre + "\",\"params\":" + params + "}");
                    (void)c->recibirTrama();
                    break;
                }
                case 2: {
                    const auto& def = proveedor(g, clase);
                    c->enviarTrama("{\"class\":\"" + clase + "\",\"provider\":\"" + def.nombre +
                                   "\",\"commandText\":" + texto(g.trozo()) + "}");
                    (void)c->recibirTrama();
                    break;
                }
                case 3: {
                    const auto& def = proveedor(g, clase);
                    static const char* acciones[] = {"insert", "modify", "delete"};
                    std::string cambio = "{\"action\":\"" + std::string(acciones[g.byte() % 3]) +
                                         "\",\"values\":{" + texto(g.trozo()) + ":" + valor(g) +
                                         "},\"old\":{" + texto(g.trozo()) + ":" + valor(g) + "}}";
                    c->enviarTrama("{\"class\":\"" + clase + "\",\"provider\":\"" + def.nombre +
                                   "\",\"operation\":\"apply\",\"changes\":[" + cambio + "]}");
                    (void)c->recibirTrama();
                    break;
                }
                case 4:
                    c->enviarTrama(g.trozo() + "x");  // a malformed body
                    (void)c->recibirTrama();
                    break;
                case 5:
                    // Raw bytes may form a broken frame header, so the connection is dropped and
                    // replaced rather than reused.
                    c->enviarBytes(g.trozo());  // anything, headers included
                    c.reset();
                    c = std::make_unique<Cliente>();
                    c->conectar("127.0.0.1", entorno->servidor->puerto(), std::chrono::seconds(30));
                    break;
                case 6:
                    c->BorrarInstanciaId();
                    break;
                default:
                    c.reset();
                    c = std::make_unique<Cliente>();
                    c->conectar("127.0.0.1", entorno->servidor->puerto(), std::chrono::seconds(30));
            }
        } catch (const ErrorCliente& e) {
            // Only a lost connection is replaced. After an error reply, the next step goes on with
            // the same client.
            if (e.kind() == "connection") {
                c = std::make_unique<Cliente>();
                c->conectar("127.0.0.1", entorno->servidor->puerto(), std::chrono::seconds(30));
            }
        }
    }
    // The step's client closes before the check, so sano runs on its own fresh connection.
    c.reset();
    sano();
    return 0;
}
