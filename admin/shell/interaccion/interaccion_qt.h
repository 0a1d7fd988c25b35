/*
 * Declares the Qt implementation of Interaccion and the intervals its self-closing and animated
 * dialogs use. By default the error notice closes after 10 s, MensajeAviso after 20 s, and the
 * wait animation moves every 200 ms. The dialog classes are only forward-declared, because the
 * header holds them through QPointer.
 */
#pragma once

#include <QPointer>
#include <chrono>

#include "components/interaccion.h"

class QWidget;

namespace ledra {

class TFormEspera;
class TFormProgreso;

// The intervals of the dialogs that close or animate by themselves.
struct TiemposDialogos {
    std::chrono::milliseconds avisoError{10000};
    std::chrono::milliseconds mensajeAviso{20000};
    std::chrono::milliseconds animacionEspera{200};
};

// The program's Interaccion: each call shows its dialog, modal over the
// main window (the wait and progress windows modeless, kept until hidden).
class InteraccionQt : public Interaccion {
  public:
    // With a null parent, the dialogs are top-level windows.
    explicit InteraccionQt(QWidget* principal = nullptr, TiemposDialogos tiempos = {});
    ~InteraccionQt() override;
    // Copying is disabled because the object deletes its wait and progress windows and undoes its
    // cursors when destroyed.
    InteraccionQt(const InteraccionQt&) = delete;
    InteraccionQt& operator=(const InteraccionQt&) = delete;

    // The main window can be set after construction.
    void setPrincipal(QWidget* principal) { principal_ = principal; }

    bool preguntarSiNo(const std::string& texto) override;
    void mensaje(const std::string& texto) override;
    void cursorEspera(bool activo) override;

    bool Aviso(const std::string& MensajeCorto, const std::string& MensajeLargo) override;
    using Interaccion::AvisoError;
    bool AvisoError(const std::string& titulo, const std::string& MensajeCorto,
                    const std::string& MensajeLargo, bool Tiempo) override;
    RespuestaRechazo AvisoRegistroRechazado(const std::string& titulo,
                                            const std::string& MensajeCorto,
                                            const std::string& MensajeLargo) override;
    bool ConfirmarProceso(const std::string& titulo, const std::string& Mensaje,
                          int PosicionTexto) override;
    int MensajeAviso(const MensajeAvisoDatos& datos) override;
    RespuestaAvisoUsuario AvisoUsuario(const std::string& Mensaje) override;
    std::optional<std::string> AvisoCuenta(const std::string& CuentaAnterior) override;
    std::optional<std::string> PedirTexto(const std::string& titulo, const std::string& etiqueta,
                                          const std::string& valorInicial) override;
    void AyudaRapida(const std::string& titulo, const std::vector<std::string>& lineas) override;
    std::string SeleccionarDirectorio() override;

    void EsperaMostrar(const std::string& texto) override;
    void EsperaTexto(const std::string& texto) override;
    void EsperaOcultar() override;

    void ProgresoIniciar(const std::string& mensaje, int maximo,
                         std::function<void()> alCerrar) override;
    void ProgresoTexto(const std::string& mensaje) override;
    void ProgresoPaso() override;
    void ProgresoCerrar() override;

  private:
    // QPointer reads null once the widget is destroyed.
    QPointer<QWidget> principal_;
    TiemposDialogos tiempos_;
    // These exist only while shown; InteraccionQt deletes them when they are hidden and in its
    // destructor.
    QPointer<TFormEspera> espera_;
    QPointer<TFormProgreso> progreso_;
    // The number of wait cursors pushed and not yet restored.
    int cursores_ = 0;
};

}  // namespace ledra
