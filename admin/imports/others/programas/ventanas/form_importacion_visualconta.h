#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "admin/data/credenciales.h"
#include "components/avance_proceso.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace ledra {

class Interaccion;
struct ResultadoVisualConta;

// "Importación desde Formato Visual Conta": the digits of the auxiliary
// accounts and the run; the run itself is ImportacionVisualConta over the
// file data source "VisualConta.dsn". Ctrl+X (or Ctrl+F9) released in the
// digits box reveals the fixed-width account file and its button.
class TFormImportacionVisualConta : public QDialog, public AvanceProceso {
    Q_OBJECT

  public:
    // ejercicio: the fiscal year (EJERCICIO) whose opening balances are read.
    TFormImportacionVisualConta(Credenciales credenciales, std::string rutaBaseDatos,
                                std::string ejercicio, Interaccion& ui, QWidget* parent = nullptr);
    ~TFormImportacionVisualConta() override;

    QSpinBox* Digitos() const { return digitos_; }
    QLineEdit* Ruta() const { return ruta_; }
    QPushButton* BotonIniciar() const { return iniciar_; }
    QPushButton* BotonZevudo() const { return zevudo_; }
    QLabel* LabelCuenta() const { return labelCuenta_; }

    void suitempsuiButtonIniciarClick();
    void suitempsuiButtonZevudoClick();

    void iniciar(const std::string& texto, int total) override;
    void paso() override;
    void texto(const std::string& texto) override;
    bool cancelado() const override { return cancelado_; }
    void terminar() override;

  protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void reject() override;

  private:
    template <class F>
    void Ejecutar(F&& correr);

    Credenciales credenciales_;
    std::string rutaBd_;
    std::string ejercicio_;
    Interaccion& ui_;
    bool importando_ = false;
    bool cancelado_ = false;
    int pasos_ = 0;

    QSpinBox* digitos_ = nullptr;
    QProgressBar* progreso_ = nullptr;
    QLabel* labelCuenta_ = nullptr;
    QLineEdit* ruta_ = nullptr;
    QPushButton* elegir_ = nullptr;
    QPushButton* iniciar_ = nullptr;
    QPushButton* zevudo_ = nullptr;
    QPushButton* cerrar_ = nullptr;
};

}  // namespace ledra
