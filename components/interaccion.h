#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ledra {

// What the four-button notice (TFormMensageAviso) shows.
struct MensajeAvisoDatos {
    std::string Titulo = "Titulo";
    std::string Texto;
    // 1 shows the first button, 3 the first three, 4 all four, anything
    // else the first two.
    int NumeroBotones = 2;
    // 1 to 4 shows that picture (warning, question, stop, information);
    // anything else shows none.
    int Imagen = 0;
    std::array<std::string, 4> Botones{"Aceptar", "Cancelar", "Si a Todo", ""};
};

// The answers to the notice of a record that an import rejected.
enum class RespuestaRechazo { Aceptar, Cancelar, AnotarSinPreguntar };

// The buttons of the notice about a user known to both products.
enum class RespuestaAvisoUsuario { Cancelar, Nexa7, Ledra7 };

// How code below the windows asks and tells the user. The program gives its
// components a Qt implementation; tests and the unattended mode give a
// scripted one. A component without one asks nothing (it goes ahead) and
// writes its messages to standard error.
//
// Only the first two calls must be provided. The others fall back on them,
// so a minimal implementation still sees every notice: the detail notices
// become messages, the confirmations become yes/no questions, the other
// questions take their default button and the wait and progress windows do
// nothing.
class Interaccion {
  public:
    virtual ~Interaccion() = default;

    // A question with Yes and No buttons; true for Yes.
    virtual bool preguntarSiNo(const std::string& texto) = 0;
    // A plain message box with an OK button.
    virtual void mensaje(const std::string& texto) = 0;
    // The wait cursor of database work, on or off.
    virtual void cursorEspera(bool /*activo*/) {}

    // A notice with a short text and an expandable detail text; true when
    // closed with "Aceptar".
    virtual bool Aviso(const std::string& MensajeCorto, const std::string& MensajeLargo) {
        mensaje(unirTextos(MensajeCorto, MensajeLargo));
        return true;
    }
    // An error notice captioned "Error" that answers "Aceptar" by itself
    // after ten seconds.
    bool AvisoError(const std::string& MensajeCorto, const std::string& MensajeLargo) {
        return AvisoError("Error", MensajeCorto, MensajeLargo, true);
    }
    // An error notice with its own caption; with Tiempo it answers
    // "Aceptar" by itself after ten seconds. True for "Aceptar".
    virtual bool AvisoError(const std::string& titulo, const std::string& MensajeCorto,
                            const std::string& MensajeLargo, bool /*Tiempo*/) {
        mensaje(unirTextos(titulo + ": " + MensajeCorto, MensajeLargo));
        return true;
    }
    // The notice of a record that an import rejected: AvisoError with its
    // timer, and the choice of noting the file's further rejections in its
    // log without asking again.
    virtual RespuestaRechazo AvisoRegistroRechazado(const std::string& titulo,
                                                    const std::string& MensajeCorto,
                                                    const std::string& MensajeLargo) {
        return AvisoError(titulo, MensajeCorto, MensajeLargo, true) ? RespuestaRechazo::Aceptar
                                                                    : RespuestaRechazo::Cancelar;
    }
    // A question with "Aceptar" and "Cancelar"; PosicionTexto 0 aligns the
    // text left, 1 centres it. True for "Aceptar".
    virtual bool ConfirmarProceso(const std::string& titulo, const std::string& Mensaje,
                                  int /*PosicionTexto*/) {
        return preguntarSiNo(titulo.empty() ? Mensaje : titulo + ": " + Mensaje);
    }
    // The four-button notice; the number (1 to 4) of the button pressed, 1
    // when it closed by itself, 0 when it was closed without a button.
    virtual int MensajeAviso(const MensajeAvisoDatos& datos) {
        mensaje(unirTextos(datos.Titulo, datos.Texto));
        return 1;
    }
    // Which product a user known to both belongs to.
    virtual RespuestaAvisoUsuario AvisoUsuario(const std::string& Mensaje) {
        mensaje(Mensaje);
        return RespuestaAvisoUsuario::Nexa7;
    }
    // The new code of an account that could not be converted; none when
    // cancelled.
    virtual std::optional<std::string> AvisoCuenta(const std::string& /*CuentaAnterior*/) {
        return std::nullopt;
    }
    // A line of text; none when cancelled.
    virtual std::optional<std::string> PedirTexto(const std::string& /*titulo*/,
                                                  const std::string& /*etiqueta*/,
                                                  const std::string& /*valorInicial*/) {
        return std::nullopt;
    }
    // The quick-help window, filled line by line.
    virtual void AyudaRapida(const std::string& /*titulo*/,
                             const std::vector<std::string>& /*lineas*/) {}
    // A folder chosen by the user; empty when none.
    virtual std::string SeleccionarDirectorio() { return {}; }

    // The wait window of a process that cannot count its steps.
    virtual void EsperaMostrar(const std::string& /*texto*/) {}
    virtual void EsperaTexto(const std::string& /*texto*/) {}
    virtual void EsperaOcultar() {}

    // The progress window of a loop of maximo items. When the user closes
    // it, alCerrar runs (the data module clears its "continue" flag there);
    // closing it with ProgresoCerrar does not run it.
    virtual void ProgresoIniciar(const std::string& /*mensaje*/, int /*maximo*/,
                                 std::function<void()> /*alCerrar*/) {}
    virtual void ProgresoTexto(const std::string& /*mensaje*/) {}
    // One item done; lets the window repaint and take the user's input.
    virtual void ProgresoPaso() {}
    virtual void ProgresoCerrar() {}

  protected:
    static std::string unirTextos(const std::string& corto, const std::string& largo) {
        return largo.empty() ? corto : corto + "\n" + largo;
    }
};

}  // namespace ledra
