#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "admin/data/conexion_contabilidad.h"
#include "admin/data/credenciales.h"

namespace ledra {

class AvanceProceso;
class Interaccion;

namespace db {
class Database;
class Transaction;
}  // namespace db

// The kinds of master data that can be copied (TipoTabla).
enum TipoTablaCopiar : int {
    kCuentasMayor = 1,
    kCuentasAuxiliares = 2,
    kConceptos = 3,
    kTiposDiario = 4,
    kTiposCartera = 5,
    kIvaSoportado = 6,
    kIvaRepercutido = 7,
    kBalancesSituacion = 8,
    kBalancesPerdidasGanancias = 9,
    kFormasDePago = 12,
};

// One source record offered in the selection grid (a row of RxDatosCopiar).
struct FilaCopiar {
    int ID = 0;  // key in the source
    std::string Codigo;
    std::string Nombre;
    std::string CodConver;  // ledger accounts only
    int Seleccionado = 1;   // 1 = copy, 0 = leave
};

// A company offered as source, and one of its years.
struct EmpresaOrigen {
    int IdEmpresas = 0;
    std::string Codigo;
    std::string Nombre;
};
struct EjercicioOrigen {
    std::string Ejercicio;
    std::string Ruta;
};

// Copies master data (accounts, concepts, journal and portfolio types,
// payment methods, VAT types, balance layouts) from the accounting database
// of a source year, held open here (BDEjercicioACopiar), into the one of
// the destination given to CopiarDatos.
//
// A kind is copied in one transaction of the destination: each record under
// a savepoint, so a record that fails leaves nothing of itself behind, and
// the records done are committed together when the kind ends (also when
// the user stops it). A process killed halfway leaves the kind as it was.
// An existing record (same code) is overwritten only when the user says so
// ("El Registro ya existe": Si, No, Si a Todo, No a Todo).
class TDatosCopiar {
  public:
    explicit TDatosCopiar(Interaccion& ui);
    ~TDatosCopiar();
    TDatosCopiar(const TDatosCopiar&) = delete;
    TDatosCopiar& operator=(const TDatosCopiar&) = delete;

    // Opens the source year (closing the one open); false, with the user
    // told, when it cannot be opened.
    bool AbrirBDEjercicioACopiar(const std::string& Ruta, const Credenciales& credenciales);
    void CerrarBDEjercicioACopiar();
    ConexionContabilidad BDEjercicioACopiar;

    // Fills RxDatosCopiar with every source record of Tabla, all selected.
    void CargarDatos(int Tabla);
    // Copies the selected rows of RxDatosCopiar into destino. numeroregistros
    // counts the records written; terminacion turns false when one failed.
    // The user stopping avance ends the kind after the record in hand.
    void CopiarDatos(ConexionContabilidad& destino, AvanceProceso& avance);

    // The user's choice in the selection grid of a kind.
    enum class Rejilla { Iniciar, SaltarTabla, CancelarTodo };
    // The result line of a kind: records written and whether all went well.
    struct Resultado {
        int Tabla = 0;
        int Registros = 0;
        bool Ok = true;
    };
    // The whole transfer of the copy window: opens the destination (as
    // given in destino, at RutaDestino) and the source, refusing a missing
    // or identical source with the user told, then visits the ticked kinds
    // in their fixed order: loads each, lets rejilla show it, copies on
    // Iniciar. CancelarTodo ends the sequence without a line for that kind.
    // None when it could not start.
    std::optional<std::vector<Resultado>> ImportarDatos(
        ConexionContabilidad& destino, const std::string& RutaDestino,
        const std::string& RutaOrigen, const Credenciales& credenciales,
        const std::set<int>& marcados, const std::function<Rejilla(TDatosCopiar&)>& rejilla,
        AvanceProceso& avance);
    // The kinds in the order they are copied.
    static const std::vector<int>& Secuencia();

    // The four-button notice; Tipo is "Peligro", "Stop", "Ayuda" or "Info".
    int MensajeAviso(const std::string& titulo, const std::string& Texto, int NumBotones,
                     const std::string& Tipo);

    // The grid's title of a kind.
    static std::string Titulo(int Tabla);

    // The companies of the administrator database by name, and one
    // company's years.
    static std::vector<EmpresaOrigen> qEmpresas(db::Database& bd, db::Transaction& tr);
    static std::vector<EjercicioOrigen> qEjercicios(db::Database& bd, db::Transaction& tr,
                                                    int ParEmpresa);

    std::vector<FilaCopiar> RxDatosCopiar;
    int TipoTabla = 0;
    int numeroregistros = 0;
    bool terminacion = true;
    // True: the balances of auxiliary accounts are copied; false: written
    // as zero.
    bool SaldosIniciales_SN = true;

  private:
    Interaccion& ui_;
};

}  // namespace ledra
