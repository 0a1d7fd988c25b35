#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "admin/imports/importador_datos.h"
#include "admin/imports/others/programas/importacion_eurowin.h"
#include "admin/imports/others/programas/lotes_importacion.h"

namespace ledra {

namespace db {
class Statement;
}
namespace readers {
class FuenteOdbc;
}

// Where the file data source "VisualConta.dsn" is looked for: the folder
// of unixODBC's file data sources ($ODBCSYSINI/ODBCDataSources when
// ODBCSYSINI is set, else /etc/ODBCDataSources).
std::filesystem::path RutaDsnVisualConta();

struct OpcionesVisualConta {
    int Digitos = 8;             // digits of the auxiliary accounts, 0 to 12
    std::int64_t Ejercicio = 0;  // the fiscal year whose opening balances are read
};

struct ResultadoVisualConta {
    bool Terminado = false;
    bool Detenido = false;  // the user stopped it
    std::string Error;
    std::int64_t CuentasMayor = 0;
    std::int64_t CuentasAuxiliares = 0;
    std::int64_t Omitidas = 0;  // auxiliary accounts without a ledger account
    // Rows set aside for a character the database cannot store.
    std::int64_t Rechazados = 0;
};

// A line of the fixed-width account file, read and checked.
struct CuentaZevudo {
    std::string Codigo;  // the code as an integer without leading zeros
    std::string Nombre;
    double Saldo = 0;  // negative for a credit balance
};

// The import of Visual Conta's ledger and auxiliary accounts (with their
// opening balances and customer data), without a window, and of its
// fixed-width account file. The sources are read and checked before
// anything is written; each account is written under a savepoint and the
// work is committed every Politica.RegistrosPorLote accounts and at the
// end, so a stop or an error keeps every account before it.
class ImportacionVisualConta {
  public:
    ImportacionVisualConta(ConexionContabilidad& conexion, Interaccion& ui, AvanceProceso& avance);
    ~ImportacionVisualConta();
    ImportacionVisualConta(const ImportacionVisualConta&) = delete;
    ImportacionVisualConta& operator=(const ImportacionVisualConta&) = delete;

    PoliticaConfirmacion Politica;

    // Connects to the file data source; throws ErrorOrigenImportacion
    // naming the file when it does not exist or the connection fails.
    static std::unique_ptr<readers::FuenteOdbc> AbrirOrigen(const std::filesystem::path& dsn);

    // "Iniciar Proceso": the accounts of the file data source dsn.
    ResultadoVisualConta Ejecutar(const std::filesystem::path& dsn,
                                  const OpcionesVisualConta& opciones);
    ResultadoVisualConta Ejecutar(readers::FuenteOdbc& fuente, const OpcionesVisualConta& opciones);

    // "Iniciar Proceso Zevudo": the accounts of the fixed-width file.
    ResultadoVisualConta TraspasoVizorivi(const std::filesystem::path& fichero);
    // Every account line of the file; ErrorOrigenImportacion naming the
    // file and the line that cannot be read.
    static std::vector<CuentaZevudo> LeerFicheroZevudo(const std::filesystem::path& fichero);

    // The auxiliary account code of a Visual Conta account given its
    // ledger-account prefix: zeros put in or characters taken out after
    // the prefix to make it digitos long.
    static std::string CodigoAuxiliar(const std::string& cuenta, const std::string& prefijo,
                                      int digitos);

  private:
    bool CargarCuentasMayor(const FilaEurowin& f);
    void CargarCuentasAuxiliares(const FilaEurowin& f, const std::vector<FilaEurowin>& saldos);
    void InsertarZevudo(const CuentaZevudo& c);
    ResultadoVisualConta Fallo(const std::string& mensaje);

    ConexionContabilidad& conexion_;
    Interaccion& ui_;
    AvanceProceso& avance_;
    LotesImportacion lotes_{conexion_, avance_, Politica};
    OpcionesVisualConta o_;
    ResultadoVisualConta r_;
};

}  // namespace ledra
