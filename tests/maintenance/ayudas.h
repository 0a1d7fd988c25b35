#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ledra::test {

// Connection lines of SYSDBA on the test server.
std::vector<std::string> parametrosServidor();
// The location through the test server of a file of this machine.
std::string enServidor(const std::filesystem::path& fichero);
// A folder below padre that the server can write (group firebird, 2775).
std::filesystem::path carpetaServidor(const std::filesystem::path& padre,
                                      const std::string& nombre);

// Creates a database at ubicacion with table T (ID, TXT) holding filas rows
// of anchoTexto characters each.
void crearBaseConFilas(const std::string& ubicacion, const std::vector<std::string>& params,
                       int filas, int anchoTexto = 40);

// Row count and a sum over the rows of T, to compare two databases.
struct HuellaTabla {
    std::int64_t filas = 0;
    std::int64_t sumaIds = 0;
    std::int64_t sumaLongitudes = 0;
    bool operator==(const HuellaTabla&) const = default;
};
HuellaTabla huella(const std::string& ubicacion, const std::vector<std::string>& params);

// The first column of the first row of a query, read as SYSDBA through the
// test server on a connection of its own.
std::int64_t valorEnServidor(const std::string& ubicacion, const std::string& sql);

}  // namespace ledra::test

#include <QProcess>

namespace ledra::test {

// Another process attached to a database: isql-fb connected through the
// server as usuario, waiting on its input until the object goes.
class ProcesoConectado {
  public:
    ProcesoConectado(const std::string& ubicacion, const std::string& usuario,
                     const std::string& clave);
    ~ProcesoConectado();

  private:
    QProcess p_;
};

// Waits until the database at ubicacion counts exactly n user attachments
// besides the one asking.
bool esperarConexiones(const std::string& ubicacion, int n);

}  // namespace ledra::test

#include <sys/types.h>
#include <functional>

#include "admin/maintenance/ib_manager.h"
#include "admin/shell/interaccion/interaccion_guion.h"

namespace ledra::test {

// A small tmpfs mounted on a new folder below padre, for a full disk; the
// folder is unmounted and removed when the object goes. Needs root:
// montado() is false otherwise.
class DiscoPequeno {
  public:
    DiscoPequeno(const std::filesystem::path& padre, std::uint64_t bytes);
    ~DiscoPequeno();
    DiscoPequeno(const DiscoPequeno&) = delete;
    DiscoPequeno& operator=(const DiscoPequeno&) = delete;
    bool montado() const { return montado_; }
    const std::filesystem::path& path() const { return path_; }
    // Gives the disk a new size, keeping its files.
    bool cambiarTamano(std::uint64_t bytes);

  private:
    std::filesystem::path path_;
    bool montado_ = false;
};

// The scripted user, recording whether each error box closes by itself,
// with a hook run when a confirmation is asked.
class InteraccionPrueba : public InteraccionGuion {
  public:
    std::vector<bool> tiempos;  // Tiempo of each AvisoError, in order
    std::function<void(const std::string& titulo)> alConfirmar;
    using InteraccionGuion::AvisoError;
    bool AvisoError(const std::string& titulo, const std::string& corto, const std::string& largo,
                    bool Tiempo) override {
        tiempos.push_back(Tiempo);
        return InteraccionGuion::AvisoError(titulo, corto, largo, Tiempo);
    }
    bool ConfirmarProceso(const std::string& titulo, const std::string& m, int p) override {
        if (alConfirmar)
            alConfirmar(titulo);
        return InteraccionGuion::ConfirmarProceso(titulo, m, p);
    }
};

// A progress "window" without a screen: runs each tool and, while it runs,
// calls mientras(titulo) once it has started.
class VentanaPrueba : public VentanaProgresoIB {
  public:
    std::function<void(const std::string& titulo)> mientras;
    std::vector<std::string> titulos;
    bool Ejecutar(const std::string& titulo, TThreadCopy& hilo, bool cerrarAlFinal,
                  const std::function<void()>& alAcabar) override;
};

// The processes whose command line contains fragmento.
std::vector<pid_t> procesosCon(const std::string& fragmento);
// Waits until fichero exists and holds at least bytes.
bool esperarFichero(const std::filesystem::path& fichero, std::uint64_t bytes);
// The files of a folder, sorted; the operations' lock files left out.
std::vector<std::string> ficheros(const std::filesystem::path& carpeta);
// SHA-256 of a file as sha256sum prints it.
std::string sumaDe(const std::filesystem::path& fichero);

}  // namespace ledra::test
