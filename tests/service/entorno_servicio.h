#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/database.h"
#include "service/datos_servidor.h"
#include "service/servidor_tcp.h"
#include "test_env.h"

namespace ledra::test {

// The delivered databases built once per test run from sql/ (embedded):
// the administrator database and the 2008 accounting template.
struct Plantillas {
    std::filesystem::path administrador;
    std::filesystem::path contabilidad;
};
const Plantillas& plantillas();

// Copies the accounting template to dir/name and returns the path.
std::string copiaContabilidad(const std::filesystem::path& dir, const std::string& name);

// A database opened in the test process to set up and check rows (embedded).
std::unique_ptr<db::Database> abrir(const std::string& location,
                                    const std::string& password = "masterkey");
// Runs statements on db and commits.
void ejecutar(db::Database& db, const std::vector<std::string>& sqls);
// The first column of the first row of a query, as text.
std::string consultar(db::Database& db, const std::string& sql);

// The service's TCP server inside the test process on 127.0.0.1 and a free
// port. Embedded locations are allowed unless the options say otherwise.
class ServidorDePrueba {
  public:
    explicit ServidorDePrueba(service::OpcionesServidor opciones = opcionesPorDefecto());
    static service::OpcionesServidor opcionesPorDefecto();
    std::uint16_t puerto() const { return servidor_->puerto(); }
    service::DSServer& servidor() { return *servidor_; }
    service::TDatosServidor& datos() { return datos_; }

  private:
    service::TDatosServidor datos_;
    std::unique_ptr<service::DSServer> servidor_;
};

// A port on 127.0.0.1 that nothing listens on right now.
std::uint16_t puertoLibre();
// True when something accepts connections on 127.0.0.1:port.
bool escuchando(std::uint16_t port);
// Waits up to timeout for escuchando(port) to become `estado`.
bool esperarEscucha(std::uint16_t port, bool estado,
                    std::chrono::milliseconds timeout = std::chrono::seconds(15));

// A real process with its standard error in a file; killed (SIGKILL) if still
// running when the object goes.
class Proceso {
  public:
    Proceso(const std::string& programa, const std::vector<std::string>& args,
            const std::filesystem::path& logFile, const std::string& stdinText = {});
    ~Proceso();
    pid_t pid() const { return pid_; }
    void senal(int s);
    // Exit status, or -1 when it did not end within timeout.
    int esperar(std::chrono::milliseconds timeout = std::chrono::seconds(15));
    std::string log() const;

  private:
    pid_t pid_ = -1;
    std::filesystem::path log_;
};

}  // namespace ledra::test
