#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "admin/updates/actualizacion_bd.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace ledra {

class Lanzador;
class Registro;
class TDatos;

// The window "Actualización de la Base de Datos": runs one update script
// once on the current fiscal year's database. Its work is done by
// ActualizacionBaseDatos; the window asks, shows the progress with its
// blinking label and tells the end.
class TFormActualizarBD : public QDialog {
    Q_OBJECT

  public:
    // Reads the script: throws ErrorGuion when it cannot be run.
    TFormActualizarBD(TDatos& datos, const Registro& registro, Lanzador& lanzador,
                      std::string Script, std::string BaseDeDatos, QWidget* parent = nullptr);
    ~TFormActualizarBD() override;

    const std::string Script;
    const std::string BaseDeDatos;

    // "Iniciar actualización".
    void suitempsuiButtonIniciarActualizacionClick();
    // "Ver Notas de esta Actualización".
    void kvBotonNotasClick();
    // "Copia de Seguridad".
    void suitempsuiButtoncopiaSeguridadClick();

    QPushButton* BotonIniciar() const { return iniciar_; }
    QLabel* LabelInformacion() const { return informacion_; }
    QLabel* LabelProgreso() const { return progreso_; }
    QLabel* LabelVersion() const { return version_; }
    QProgressBar* Gauge() const { return gauge_; }
    const ResultadoActualizacion& Resultado() const { return resultado_; }
    bool Ejecutando() const { return ejecutando_; }
    // Called as each step of the run is shown (tests take screenshots).
    std::function<void(int paso)> alAvanzar;

  protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    class Avance;
    void TimerTimer();
    void Terminar();

    TDatos& datos_;
    const Registro& registro_;
    Lanzador& lanzador_;
    std::unique_ptr<ActualizacionBaseDatos> actualizacion_;
    ResultadoActualizacion resultado_;
    bool ejecutando_ = false;
    bool detener_ = false;
    bool parpadeo_ = false;
    QLabel* informacion_ = nullptr;
    QLabel* icono_ = nullptr;
    QLabel* progreso_ = nullptr;
    QLabel* version_ = nullptr;
    QProgressBar* gauge_ = nullptr;
    QPushButton* iniciar_ = nullptr;
    QPushButton* notas_ = nullptr;
    QPushButton* copia_ = nullptr;
    QPushButton* salir_ = nullptr;
    QTimer* timer_ = nullptr;
};

// "Actualizar la Base de Datos": asks for the script and shows the window
// for the current fiscal year; the administrator connection is opened again
// afterwards if it was closed, with the companies and years.
void ActualizarBaseDatosClick(TDatos& datos, const Registro& registro, Lanzador& lanzador,
                              QWidget* parent);
// The companies and years read again after the administrator connection was
// closed and opened again, on the company and year given (ids; null: the
// first). Nothing happens while the companies are still open.
void RecargarEmpresas(TDatos& datos, const db::Value& empresa, const db::Value& ejercicio);

// "Ver las últimas incidencias": opens the incident file of the current
// fiscal year's database, or says there is none.
void VerUltimasIncidenciasClick(TDatos& datos, const Registro& registro, Lanzador& lanzador);

}  // namespace ledra
