#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "admin/data/credenciales.h"
#include "components/avance_proceso.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace ledra {

class ConexionContabilidad;
class FuenteEurowin;
class ImportacionEurowin;
class Interaccion;

// "Importación Eurowin" (6.0): the folder of EuroWin's "gestion.dbc", the
// journal type, the EuroWin company and what to transfer; the run itself
// is ImportacionEurowin over the container's tables.
class TFormImportacionEurowin60 : public QDialog, public AvanceProceso {
    Q_OBJECT

  public:
    TFormImportacionEurowin60(Credenciales credenciales, std::string rutaBaseDatos, Interaccion& ui,
                              QWidget* parent = nullptr)
        : TFormImportacionEurowin60(std::move(credenciales), std::move(rutaBaseDatos), ui, false,
                                    parent) {}
    ~TFormImportacionEurowin60() override;

    QLineEdit* Ruta() const { return ruta_; }
    QLineEdit* Usuario() const { return usuario_; }
    QLineEdit* Password() const { return password_; }
    // EuroWin 8.0: connects to the data source "Importacion_EuroWin" with
    // the user and password of the window and lists its companies.
    void crearalias();
    QComboBox* Diario() const { return diario_; }
    QComboBox* Empresa() const { return empresa_; }
    QCheckBox* TraspasarCuentas() const { return cuentas_; }
    QCheckBox* TraspasarDiario() const { return asientos_; }
    QPushButton* BotonIniciar() const { return iniciar_; }
    QLabel* LabelCuenta() const { return labelCuenta_; }

    // The folder box changed: a folder without gestion.dbc is refused,
    // one with it lists its companies.
    void RutaChange();
    void suitempsuiButtonIniciarClick();

    void iniciar(const std::string& texto, int total) override;
    void paso() override;
    void texto(const std::string& texto) override;
    bool cancelado() const override { return cancelado_; }
    void terminar() override;

  protected:
    TFormImportacionEurowin60(Credenciales credenciales, std::string rutaBaseDatos, Interaccion& ui,
                              bool version80, QWidget* parent);
    void showEvent(QShowEvent* e) override;
    void reject() override;

  private:
    Credenciales credenciales_;
    std::string rutaBd_;
    Interaccion& ui_;
    std::unique_ptr<ConexionContabilidad> conexion_;
    std::unique_ptr<FuenteEurowin> fuente_;
    bool version80_ = false;
    QLineEdit* usuario_ = nullptr;
    QLineEdit* password_ = nullptr;
    bool importando_ = false;
    bool cancelado_ = false;
    int pasos_ = 0;

    QLineEdit* ruta_ = nullptr;
    QComboBox* diario_ = nullptr;
    QComboBox* empresa_ = nullptr;
    QCheckBox* cuentas_ = nullptr;
    QCheckBox* asientos_ = nullptr;
    QLabel* resumen_ = nullptr;
    QProgressBar* progreso_ = nullptr;
    QLabel* labelCuenta_ = nullptr;
    QPushButton* iniciar_ = nullptr;
    QPushButton* cerrar_ = nullptr;
};

// The same window for EuroWin 8.0 ("Importación desde Formato EUROWIN
// 8.0"): user and password of its SQL Server instead of the folder.
class TFormImportacionEurowin80 : public TFormImportacionEurowin60 {
    Q_OBJECT

  public:
    TFormImportacionEurowin80(Credenciales credenciales, std::string rutaBaseDatos, Interaccion& ui,
                              QWidget* parent = nullptr)
        : TFormImportacionEurowin60(std::move(credenciales), std::move(rutaBaseDatos), ui, true,
                                    parent) {}
};

}  // namespace ledra
