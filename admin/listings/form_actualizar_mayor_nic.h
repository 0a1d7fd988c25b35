#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "admin/data/conexion_contabilidad.h"
#include "admin/data/credenciales.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace ledra {

class Interaccion;
class TDatos;

// The balances window ("  Actualizando "): what the layouts step does, a
// progress bar with its percentage, "Iniciar Proceso" (accepted) and
// " &Cancelar" (rejected). While the conversion runs it is its progress.
class TFormTraspasoBalancesNIC : public QDialog {
    Q_OBJECT

  public:
    explicit TFormTraspasoBalancesNIC(QWidget* parent = nullptr);
    QProgressBar* Barra() const { return barra_; }

  private:
    QProgressBar* barra_ = nullptr;
};

// The conversion window ("   Actualizar Mayor según NIC"): the active
// company, year and database, the auxiliary-account conversions and the
// template's ledger; "Iniciar Proceso" offers a backup, asks in the
// balances window whether to load the report layouts and runs the whole
// conversion (ConversionPlanNIC) in one transaction.
class TFormActualizarMayorsegunNIC : public QDialog {
    Q_OBJECT

  public:
    struct Parametros {
        std::string Empresa, Ejercicio;
        std::string RutaEjercicio_Destino;   // the active year's RUTA
        std::string RutaEjercicio_A_Copiar;  // the template
        Credenciales credenciales;
        // Offers the backup of the year before the conversion; none offers
        // nothing.
        std::function<void()> OfrecerCopia;
    };
    TFormActualizarMayorsegunNIC(Parametros p, Interaccion& ui, QWidget* parent = nullptr);
    ~TFormActualizarMayorsegunNIC() override;

    // "Iniciar Proceso". balances decides the balances window's answer
    // without showing it (tests); none shows it.
    void BotonIniciarProcesoClick(std::optional<bool> balances = std::nullopt);

    bool Continuas_SN = true;
    bool MayorActualizadoSN = false, AuxActualizadoSN = false, InmovActualizandoSN = false,
         BalancesActualizadoSN = false;
    QTableWidget* RejillaAuxiliares() const { return auxiliares_; }
    QTableWidget* RejillaMayor() const { return mayor_; }
    QTabWidget* Paginas() const { return paginas_; }
    QLabel* Titulo() const { return titulo_; }

  private:
    void refrescar();

    Parametros p_;
    Interaccion& ui_;
    ConexionContabilidad destino_, plantilla_;
    QLabel* titulo_ = nullptr;
    QTabWidget* paginas_ = nullptr;
    QTableWidget* auxiliares_ = nullptr;
    QTableWidget* mayor_ = nullptr;
};

// Actualizar_A_Las_NIC: tells the user, then shows the conversion window
// for the current company's active year, with the backup window as the
// backup offer. Errors reach the user through the data module.
void Actualizar_A_Las_NIC(TDatos& datos, QWidget* parent);

}  // namespace ledra
