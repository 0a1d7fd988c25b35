#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "components/interaccion.h"

namespace ledra {

// The "Cancelar" answer of a question that asks for a text.
struct Cancelar {};

// One answer of the script: Yes/No and Aceptar/Cancelar are bool, the
// four-button notice takes its button number, the user notice its
// product, and the text questions (account, input box, folder) a text or
// Cancelar.
using Respuesta = std::variant<bool, int, RespuestaAvisoUsuario, std::string, Cancelar>;

// What the program told or asked.
struct Notificacion {
    std::string tipo;     // name of the call: "Aviso", "AvisoError", "ConfirmarProceso"...
    std::string titulo;   // caption, when the call has one
    std::string texto;    // the short text or the question
    std::string detalle;  // the long text, when there is one
};

// An Interaccion without windows: answers come from a queue, every notice
// is recorded (and echoed to a stream when one is given). With the queue
// empty each question takes the button the dialog would take by itself
// (its default button, or its timer's answer), unless the script is strict,
// and then an unexpected question throws std::logic_error. An answer of the
// wrong kind for the question also throws std::logic_error.
//
// Used by the tests and by the unattended mode.
class InteraccionGuion : public Interaccion {
  public:
    InteraccionGuion() = default;

    // Queues answers, taken in order.
    InteraccionGuion& responder(Respuesta r) {
        respuestas_.push_back(std::move(r));
        return *this;
    }
    std::size_t respuestasPendientes() const { return respuestas_.size(); }
    void setEstricto(bool estricto) { estricto_ = estricto; }
    // Writes each notice as one line to salida (the unattended mode's log).
    void setEco(std::ostream* salida) { eco_ = salida; }
    // The user closes the progress window once this many steps are done.
    void cerrarProgresoTrasPasos(int pasos) { cerrarTras_ = pasos; }

    const std::vector<Notificacion>& notificaciones() const { return notificaciones_; }
    // The notices of one kind, in order.
    std::vector<Notificacion> notificaciones(const std::string& tipo) const;
    void olvidar() { notificaciones_.clear(); }

    // State of the wait and progress windows.
    bool esperaVisible() const { return esperaVisible_; }
    bool progresoVisible() const { return progresoVisible_; }
    int progresoPosicion() const { return posicion_; }
    int progresoMaximo() const { return maximo_; }
    bool cursorEnEspera() const { return cursor_; }

    bool preguntarSiNo(const std::string& texto) override;
    void mensaje(const std::string& texto) override;
    void cursorEspera(bool activo) override { cursor_ = activo; }

    bool Aviso(const std::string& MensajeCorto, const std::string& MensajeLargo) override;
    using Interaccion::AvisoError;
    bool AvisoError(const std::string& titulo, const std::string& MensajeCorto,
                    const std::string& MensajeLargo, bool Tiempo) override;
    // Answers: true Aceptar, false Cancelar, 3 note the rest without asking.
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
    void anotar(Notificacion n);
    // The next answer, or none when the queue is empty and the script is
    // not strict; pregunta names the question in errors.
    std::optional<Respuesta> siguiente(const std::string& pregunta);
    bool siNo(const std::string& pregunta, bool porDefecto);
    std::optional<std::string> texto(const std::string& pregunta,
                                     std::optional<std::string> porDefecto);

    std::deque<Respuesta> respuestas_;
    std::vector<Notificacion> notificaciones_;
    std::ostream* eco_ = nullptr;
    bool estricto_ = false;
    bool cursor_ = false;
    bool esperaVisible_ = false;
    bool progresoVisible_ = false;
    int posicion_ = 0;
    int maximo_ = 0;
    int cerrarTras_ = -1;
    std::function<void()> alCerrar_;
};

}  // namespace ledra
