#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "admin/data/credenciales.h"
#include "components/avance_proceso.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace ledra {

class ConexionContabilidad;
class ImportacionContaPlus;
class Interaccion;

// "Importación ContaPlus": the two ContaPlus tables, the journal type and
// the numbers of the opening, closing and regularisation entries; the run
// itself is ImportacionContaPlus. While it runs the bar and the label show
// the step and the row, and "Detener" (or Esc) stops it after that row,
// keeping what was imported.
class TFormImportacionContaPlus : public QDialog, public AvanceProceso {
    Q_OBJECT

  public:
    // rutaBaseDatos: the selected year's database, opened with credenciales
    // when the window is shown and closed with it.
    TFormImportacionContaPlus(Credenciales credenciales, std::string rutaBaseDatos, Interaccion& ui,
                              QWidget* parent = nullptr);
    ~TFormImportacionContaPlus() override;

    QLineEdit* Ruta() const { return ruta_; }
    QLineEdit* RutaSub() const { return rutaSub_; }
    QComboBox* Diario() const { return diario_; }
    QLineEdit* AsientoApertura() const { return apertura_; }
    QLineEdit* AsientoCierre() const { return cierre_; }
    QLineEdit* AsientoRegularizacion() const { return regularizacion_; }
    QProgressBar* Progreso() const { return progreso_; }
    QLabel* LabelCuenta() const { return labelCuenta_; }
    QPushButton* BotonIniciar() const { return iniciar_; }
    QPushButton* BotonDetener() const { return detener_; }
    int IdTipoDiario() const { return idTipoDiario_; }

    void suitempsuiButtonIniciarClick();

    // AvanceProceso of the run.
    void iniciar(const std::string& texto, int total) override;
    void paso() override;
    void texto(const std::string& texto) override;
    bool cancelado() const override { return cancelado_; }
    void terminar() override;

  protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

  private:
    void FormShow();
    void elegirFichero(QLineEdit* destino);

    Credenciales credenciales_;
    std::string ruta_bd_;
    Interaccion& ui_;
    std::unique_ptr<ConexionContabilidad> conexion_;
    std::unique_ptr<ImportacionContaPlus> importacion_;
    int idTipoDiario_ = 0;
    int pasos_ = 0;
    std::string ultimoTexto_;
    bool importando_ = false;
    bool cancelado_ = false;

    QLineEdit* ruta_ = nullptr;
    QLineEdit* rutaSub_ = nullptr;
    QComboBox* diario_ = nullptr;
    QLineEdit* apertura_ = nullptr;
    QLineEdit* cierre_ = nullptr;
    QLineEdit* regularizacion_ = nullptr;
    QProgressBar* progreso_ = nullptr;
    QLabel* labelCuenta_ = nullptr;
    QPushButton* iniciar_ = nullptr;
    QPushButton* detener_ = nullptr;
    QPushButton* cerrar_ = nullptr;
};

}  // namespace ledra
