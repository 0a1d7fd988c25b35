#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "admin/imports/importador_datos.h"
#include "admin/imports/others/programas/importacion_contaplus.h"
#include "admin/imports/others/programas/lotes_importacion.h"

namespace ledra {

namespace db {
class Statement;
}
namespace readers {
class FuenteOdbc;
}

// One row of a EuroWin table: its columns by upper-case name, as text
// (numbers in decimal text with ".", dates as yyyy-mm-dd, logicals "T" or
// "F").
using FilaEurowin = std::map<std::string, std::string>;

// Where the EuroWin tables come from: the Visual FoxPro container of
// EuroWin 6.0 or a SQL data source of EuroWin 8.0.
class FuenteEurowin {
  public:
    virtual ~FuenteEurowin() = default;
    // Every row of the table; throws ErrorOrigenImportacion naming the
    // table or the columns (of those asked for) that are missing.
    virtual std::vector<FilaEurowin> Leer(const std::string& tabla,
                                          const std::vector<std::string>& columnas) = 0;
};

// EuroWin 6.0: the tables named by the database container "gestion.dbc" of
// a folder, read with the dBASE reader (the container is itself a Visual
// FoxPro table: its rows of OBJECTTYPE "Table" name the tables, whose files
// are <name>.dbf beside it).
class FuenteEurowinDbc final : public FuenteEurowin {
  public:
    // Throws ErrorOrigenImportacion when the folder has no gestion.dbc.
    explicit FuenteEurowinDbc(std::filesystem::path carpeta);
    std::vector<FilaEurowin> Leer(const std::string& tabla,
                                  const std::vector<std::string>& columnas) override;
    const std::vector<std::string>& Tablas() const { return tablas_; }

  private:
    std::filesystem::path carpeta_;
    std::vector<std::string> tablas_;  // upper case
};

// EuroWin 8.0: its SQL Server database through the ODBC data source the
// user set up ("Importacion_EuroWin"), with the user and password typed in
// the window (they go into the connection only).
class FuenteEurowinOdbc final : public FuenteEurowin {
  public:
    // Throws ErrorOrigenImportacion when the connection fails.
    FuenteEurowinOdbc(const std::string& dsn, const std::string& usuario, const std::string& clave);
    ~FuenteEurowinOdbc() override;
    std::vector<FilaEurowin> Leer(const std::string& tabla,
                                  const std::vector<std::string>& columnas) override;

  private:
    std::unique_ptr<readers::FuenteOdbc> odbc_;
};

struct OpcionesEurowin {
    int IdTipoDiario = 0;
    std::string CodigoEmpresa;
    bool TraspasarCuentas = true;
    bool TraspasarDiario = true;
    bool Version80 = false;  // the differences of EuroWin 8.0
};

struct ResultadoEurowin {
    bool Terminado = false;
    bool Detenido = false;  // the user stopped it
    std::string Error;
    std::int64_t Cuentas = 0;
    std::int64_t Apuntes = 0;
    std::int64_t FacturasRepercutido = 0;
    std::int64_t FacturasSoportado = 0;
    // Rows set aside for a character the database cannot store.
    std::int64_t Rechazados = 0;
};

// The import of a EuroWin company from either source, without a window.
// The source's tables and columns are all read and checked before
// anything is written. Each row is written under a savepoint of its own
// and the work is committed every Politica.RegistrosPorLote rows (in the
// journal, at the first entry boundary after them) and at the end of each
// step, so a stop or an error keeps every row before it and nothing of the
// row in hand, and a killed process leaves whole entries only.
class ImportacionEurowin {
  public:
    ImportacionEurowin(ConexionContabilidad& conexion, Interaccion& ui, AvanceProceso& avance);
    ~ImportacionEurowin();

    int IDSYSDBA = 0;
    PoliticaConfirmacion Politica;

    // The companies of the source: codigo and nombre of "empresa".
    static std::vector<std::pair<std::string, std::string>> Empresas(FuenteEurowin& fuente);

    ResultadoEurowin Ejecutar(FuenteEurowin& fuente, const OpcionesEurowin& opciones);

  private:
    struct Datos;
    void CargarSubCuentas();
    void AvisarApartados();
    void CargarCuenta(const FilaEurowin& f, const std::string& codigo,
                      const std::map<std::string, const FilaEurowin*>& clientes,
                      const std::map<std::string, const FilaEurowin*>& proveed);
    void IniciarProcesoDiario();
    void InsertarApunteLibroIva(const std::vector<FilaEurowin>& filas, const std::string& tipo);
    // What one VAT row leaves for the next: the journal line it found, its
    // base number and the accounts of the last VAT type created.
    struct EstadoLibroIva {
        std::int64_t lineaAnterior = -1;
        int numBase = 0;
        std::string cuentaIva, contrapartida;
    };
    void LibroIvaDeFila(const FilaEurowin& f, const std::string& tipo, EstadoLibroIva& e);
    void Saldos(const std::string& tipo, const char* debe, const char* haber, bool todas);
    // Runs escribir under a savepoint; commits every batch unless the
    // caller ends its batches itself (confirmarLote false).

    ConexionContabilidad& conexion_;
    Interaccion& ui_;
    AvanceProceso& avance_;
    LotesImportacion lotes_{conexion_, avance_, Politica};
    std::unique_ptr<Datos> d_;
    OpcionesEurowin o_;
    ResultadoEurowin r_;
    std::int64_t asientoRegularizacion_ = 0;
};

}  // namespace ledra
