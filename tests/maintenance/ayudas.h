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
