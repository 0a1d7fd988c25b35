#pragma once

#include <QDialog>
#include <array>
#include <filesystem>
#include <functional>
#include <set>
#include <vector>

#include "admin/imports/predecessor/ficheros_ledra7.h"
#include "components/avance_proceso.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace ledra {

class Interaccion;
class Lanzador;
class TDatosImportacion;
class TFormTraspasandoFicheros;

// "Traspasos": the link folder, the export files to import, and the start
// of the selective or the total import. While the selective import runs,
// the line at the foot of the window shows the step and the record in hand
// and "Detener" stops it after that record, keeping what was imported.
class TFormTraspasos : public QDialog, public AvanceProceso {
    Q_OBJECT

  public:
    // The year shown is NOMBRE and EJERCICIO of the administrator's current
    // year; datos.RutaBaseDatosSeleccionada is its database.
    TFormTraspasos(TDatosImportacion& datos, Interaccion& ui, Lanzador& lanzador,
                   const std::string& nombreEjercicio, const std::string& ejercicio,
                   QWidget* parent = nullptr);

    QLineEdit* EditRutaEnlace() const { return rutaEnlace_; }
    QCheckBox* CheckImportarTodas() const { return importarTodas_; }
    QCheckBox* Casilla(FicheroLedra7 f) const { return casillas_[static_cast<std::size_t>(f)]; }
    QPushButton* BotonIniciar() const { return iniciar_; }
    QPushButton* BotonDetener() const { return detener_; }
    QLabel* LabelTabla() const { return labelTabla_; }
    QLabel* LabelBaseDatos() const { return labelBaseDatos_; }
    QProgressBar* Progreso() const { return progreso_; }

    void ImportarTodasClick();
    void IniciarProcesoClick();

    // Called with the total import's window before it is shown (tests and
    // screenshots look at it).
    std::function<void(TFormTraspasandoFicheros&)> alCrearVentanaTotal;
    // Told at every record step of the selective import.
    std::function<void()> alPaso;

    // AvanceProceso of the selective import.
    void iniciar(const std::string& texto, int total) override;
    void paso() override;
    void texto(const std::string& texto) override;
    bool cancelado() const override { return cancelado_; }
    void terminar() override;

  protected:
    void showEvent(QShowEvent* e) override;
    void reject() override;

  private:
    void abrirLogs(const std::vector<std::filesystem::path>& logs, bool total);

    TDatosImportacion& datos_;
    Interaccion& ui_;
    Lanzador& lanzador_;
    QLineEdit* rutaEnlace_ = nullptr;
    QCheckBox* importarTodas_ = nullptr;
    std::array<QCheckBox*, kFicherosLedra7> casillas_{};
    QPushButton* iniciar_ = nullptr;
    QPushButton* detener_ = nullptr;
    QLabel* labelTabla_ = nullptr;
    QLabel* labelBaseDatos_ = nullptr;
    QProgressBar* progreso_ = nullptr;
    bool mostrado_ = false;
    bool importando_ = false;
    bool cancelado_ = false;
};

}  // namespace ledra
