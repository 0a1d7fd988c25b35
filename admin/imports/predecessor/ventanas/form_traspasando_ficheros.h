#pragma once

#include <QDialog>
#include <QTimer>
#include <chrono>

#include "components/avance_proceso.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace ledra {

class TDatosImportacion;

// The total import: every step's name, a gauge from 0 to 190 and, at the
// end, "Traspaso Completado" or "Ocurrió un error en el Traspaso" blinking
// until the window closes by itself. The import starts a few ticks after
// the window shows; "Detener" stops it after the record in hand, keeping
// what was imported.
class TFormTraspasandoFicheros : public QDialog, public AvanceProceso {
    Q_OBJECT

  public:
    struct Tiempos {
        std::chrono::milliseconds tic{1000};
        std::chrono::milliseconds parpadeo{500};
    };

    TFormTraspasandoFicheros(TDatosImportacion& datos, QWidget* parent = nullptr);
    TFormTraspasandoFicheros(TDatosImportacion& datos, Tiempos tiempos, QWidget* parent = nullptr);

    // How the run ended: false when a step was cancelled or the user
    // stopped.
    bool Completado() const { return completado_; }
    bool Terminado() const { return terminado_; }

    QLabel* LabelFichero() const { return labelFichero_; }
    QLabel* kvEtiquetaCompletado() const { return etiquetaCompletado_; }
    QProgressBar* Gauge() const { return gauge_; }
    QPushButton* BotonDetener() const { return detener_; }

    // AvanceProceso: the records of a step keep the window alive.
    void iniciar(const std::string&, int) override {}
    void paso() override;
    void texto(const std::string&) override {}
    bool cancelado() const override { return cancelado_; }

  protected:
    void showEvent(QShowEvent* e) override;
    void reject() override;

  private:
    void TimerInicioTimer();
    void Importar();
    void TimerCierreTimer();

    TDatosImportacion& datos_;
    Tiempos tiempos_;
    QLabel* labelFichero_ = nullptr;
    QLabel* etiquetaCompletado_ = nullptr;
    QProgressBar* animacion_ = nullptr;
    QProgressBar* gauge_ = nullptr;
    QPushButton* detener_ = nullptr;
    QTimer timerInicio_;
    QTimer timerParpadeo_;
    QTimer timerCierre_;
    int ticsInicio_ = 0;
    int ticsCierre_ = 0;
    bool rojo_ = false;
    bool importando_ = false;
    bool cancelado_ = false;
    bool completado_ = false;
    bool terminado_ = false;
};

}  // namespace ledra
