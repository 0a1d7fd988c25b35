#pragma once

#include <QPointer>
#include <chrono>

#include "admin/shell/dialogs/espera.h"
#include "admin/shell/dialogs/progreso.h"
#include "components/avance_proceso.h"

class QWidget;

namespace ledra {

// The progress window as the display of a long operation: iniciar shows it
// with its maximum, each paso advances the bar, and the user closing it
// (Esc or the window's close command) cancels.
class AvanceVentanaProgreso final : public AvanceProceso {
  public:
    explicit AvanceVentanaProgreso(QWidget* padre = nullptr) : padre_(padre) {}
    ~AvanceVentanaProgreso() override;
    AvanceVentanaProgreso(const AvanceVentanaProgreso&) = delete;
    AvanceVentanaProgreso& operator=(const AvanceVentanaProgreso&) = delete;

    void iniciar(const std::string& texto, int total) override;
    void paso() override;
    void texto(const std::string& texto) override;
    bool cancelado() const override { return cancelado_; }
    void terminar() override;

    // The window while shown; null otherwise.
    TFormProgreso* Ventana() const { return ventana_.data(); }

  private:
    QPointer<QWidget> padre_;
    QPointer<TFormProgreso> ventana_;
    bool cancelado_ = false;
};

// The wait window as the display of work that cannot count its items and
// cannot be stopped halfway: the bar animates, the label says what is being
// done.
class AvanceVentanaEspera final : public AvanceProceso {
  public:
    explicit AvanceVentanaEspera(QWidget* padre = nullptr,
                                 std::chrono::milliseconds intervalo = TFormEspera::kIntervalo)
        : padre_(padre), intervalo_(intervalo) {}
    ~AvanceVentanaEspera() override;
    AvanceVentanaEspera(const AvanceVentanaEspera&) = delete;
    AvanceVentanaEspera& operator=(const AvanceVentanaEspera&) = delete;

    void iniciar(const std::string& texto, int total) override;
    void paso() override;
    void texto(const std::string& texto) override;
    bool cancelado() const override { return false; }
    void terminar() override;

    TFormEspera* Ventana() const { return ventana_.data(); }

  private:
    QPointer<QWidget> padre_;
    std::chrono::milliseconds intervalo_;
    QPointer<TFormEspera> ventana_;
};

}  // namespace ledra
