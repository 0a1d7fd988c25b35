/*
 * Implements the windowless Interaccion. Every call first records a Notificacion through anotar,
 * which also echoes one line when a stream is set. Questions then take the front of the answer
 * queue through siguiente and convert it with siNo, texto or their own checks. An empty queue
 * gives each question's default unless the script is strict, and an answer of the wrong kind
 * throws std::logic_error naming its kind. The wait and progress calls only keep the visibility
 * and position fields the tests read, and ProgresoPaso can act as if the user closed the window
 * after a set number of steps.
 */
#include "admin/shell/interaccion/interaccion_guion.h"

#include <stdexcept>

namespace ledra {

namespace {

// The indexes follow the order of the Respuesta alternatives (bool, int, RespuestaAvisoUsuario,
// std::string, Cancelar), so they must change if that order changes; index 4 falls to the default
// case.
const char* nombreRespuesta(const Respuesta& r) {
    switch (r.index()) {
        case 0:
            return "bool";
        case 1:
            return "int";
        case 2:
            return "RespuestaAvisoUsuario";
        case 3:
            return "texto";
        default:
            return "Cancelar";
    }
}

// Marked noreturn, so the answer methods that end with it need no return after it.
[[noreturn]] void tipoErroneo(const std::string& pregunta, const Respuesta& r) {
    throw std::logic_error("respuesta de tipo " + std::string(nombreRespuesta(r)) +
                           " a la pregunta " + pregunta);
}

}  // namespace

// Returns copies, in the order they were recorded.
std::vector<Notificacion> InteraccionGuion::notificaciones(const std::string& tipo) const {
    std::vector<Notificacion> r;
    for (const auto& n : notificaciones_)
        if (n.tipo == tipo)
            r.push_back(n);
    return r;
}

// The echo is written before the move into the list. For example, {"AvisoError", "T", "a", "b"}
// gives the line "AvisoError [T]: a | b"; an empty title or detail leaves out its part.
void InteraccionGuion::anotar(Notificacion n) {
    if (eco_) {
        *eco_ << n.tipo;
        if (!n.titulo.empty())
            *eco_ << " [" << n.titulo << "]";
        *eco_ << ": " << n.texto;
        if (!n.detalle.empty())
            *eco_ << " | " << n.detalle;
        *eco_ << '\n';
    }
    notificaciones_.push_back(std::move(n));
}

// Answers are consumed first in, first out, whatever question they were meant for.
std::optional<Respuesta> InteraccionGuion::siguiente(const std::string& pregunta) {
    if (respuestas_.empty()) {
        if (estricto_)
            throw std::logic_error("pregunta sin respuesta en el guion: " + pregunta);
        return std::nullopt;
    }
    Respuesta r = std::move(respuestas_.front());
    respuestas_.pop_front();
    return r;
}

// Only a bool is accepted; any other kind, Cancelar included, throws. porDefecto is used only when
// the queue is empty and the script is not strict.
bool InteraccionGuion::siNo(const std::string& pregunta, bool porDefecto) {
    auto r = siguiente(pregunta);
    if (!r)
        return porDefecto;
    if (auto* b = std::get_if<bool>(&*r))
        return *b;
    tipoErroneo(pregunta, *r);
}

// A text answer is returned as given, Cancelar becomes none, and any other kind throws.
std::optional<std::string> InteraccionGuion::texto(const std::string& pregunta,
                                                   std::optional<std::string> porDefecto) {
    auto r = siguiente(pregunta);
    if (!r)
        return porDefecto;
    if (auto* s = std::get_if<std::string>(&*r))
        return *s;
    if (std::holds_alternative<Cancelar>(*r))
        return std::nullopt;
    tipoErroneo(pregunta, *r);
}

bool InteraccionGuion::preguntarSiNo(const std::string& t) {
    anotar({"preguntarSiNo", "", t, ""});
    return siNo("preguntarSiNo", true);
}

void InteraccionGuion::mensaje(const std::string& t) {
    anotar({"mensaje", "", t, ""});
}

bool InteraccionGuion::Aviso(const std::string& corto, const std::string& largo) {
    anotar({"Aviso", "", corto, largo});
    return siNo("Aviso", true);
}

bool InteraccionGuion::AvisoError(const std::string& titulo, const std::string& corto,
                                  const std::string& largo, bool Tiempo) {
    anotar({"AvisoError", titulo, corto, largo});
    // Left alone, the timed notice answers "Aceptar"; the untimed one
    // waits, and its default button is also "Aceptar".
    (void)Tiempo;
    // Tiempo has no effect here, since both kinds of notice give true when the queue is empty.
    return siNo("AvisoError", true);
}

RespuestaRechazo InteraccionGuion::AvisoRegistroRechazado(const std::string& titulo,
                                                          const std::string& corto,
                                                          const std::string& largo) {
    anotar({"AvisoRegistroRechazado", titulo, corto, largo});
    // Left alone, the notice answers "Aceptar" with its timer; the number 3
    // is the choice of noting the rest without asking.
    auto r = siguiente("AvisoRegistroRechazado");
    if (!r)
        return RespuestaRechazo::Aceptar;
    if (auto* b = std::get_if<bool>(&*r))
        return *b ? RespuestaRechazo::Aceptar : RespuestaRechazo::Cancelar;
    // Any other int, or any other kind, throws.
    if (auto* n = std::get_if<int>(&*r); n && *n == 3)
        return RespuestaRechazo::AnotarSinPreguntar;
    tipoErroneo("AvisoRegistroRechazado", *r);
}

bool InteraccionGuion::ConfirmarProceso(const std::string& titulo, const std::string& Mensaje,
                                        int) {
    anotar({"ConfirmarProceso", titulo, Mensaje, ""});
    return siNo("ConfirmarProceso", true);
}

int InteraccionGuion::MensajeAviso(const MensajeAvisoDatos& datos) {
    anotar({"MensajeAviso", datos.Titulo, datos.Texto, ""});
    auto r = siguiente("MensajeAviso");
    // With the queue empty, button number 1 is returned.
    if (!r)
        return 1;
    if (auto* n = std::get_if<int>(&*r))
        return *n;
    tipoErroneo("MensajeAviso", *r);
}

RespuestaAvisoUsuario InteraccionGuion::AvisoUsuario(const std::string& Mensaje) {
    anotar({"AvisoUsuario", "", Mensaje, ""});
    auto r = siguiente("AvisoUsuario");
    // With the queue empty, the answer is Nexa7.
    if (!r)
        return RespuestaAvisoUsuario::Nexa7;
    if (auto* u = std::get_if<RespuestaAvisoUsuario>(&*r))
        return *u;
    if (std::holds_alternative<Cancelar>(*r))
        return RespuestaAvisoUsuario::Cancelar;
    tipoErroneo("AvisoUsuario", *r);
}

std::optional<std::string> InteraccionGuion::AvisoCuenta(const std::string& CuentaAnterior) {
    anotar({"AvisoCuenta", "", CuentaAnterior, ""});
    // No default exists, so an empty queue counts as cancelling. Only digits are accepted, and an
    // empty text passes the check because it holds no other character.
    auto r = texto("AvisoCuenta", std::nullopt);
    if (r && r->find_first_not_of("0123456789") != std::string::npos)
        throw std::logic_error("AvisoCuenta solo admite dígitos: " + *r);
    return r;
}

std::optional<std::string> InteraccionGuion::PedirTexto(const std::string& titulo,
                                                        const std::string& etiqueta,
                                                        const std::string& valorInicial) {
    anotar({"PedirTexto", titulo, etiqueta, valorInicial});
    return texto("PedirTexto", std::nullopt);
}

void InteraccionGuion::AyudaRapida(const std::string& titulo,
                                   const std::vector<std::string>& lineas) {
    // The lines are joined with "\n"; for example, {"a", "b"} gives "a\nb", and no lines give an
    // empty text.
    std::string todo;
    for (const auto& l : lineas)
        todo += (todo.empty() ? "" : "\n") + l;
    anotar({"AyudaRapida", titulo, todo, ""});
}

std::string InteraccionGuion::SeleccionarDirectorio() {
    anotar({"SeleccionarDirectorio", "", "", ""});
    // An empty queue and a Cancelar answer both give an empty text.
    return texto("SeleccionarDirectorio", std::string()).value_or(std::string());
}

void InteraccionGuion::EsperaMostrar(const std::string& t) {
    // EsperaTexto records the text without changing visibility, and EsperaOcultar records nothing.
    esperaVisible_ = true;
    anotar({"Espera", "", t, ""});
}

void InteraccionGuion::EsperaTexto(const std::string& t) {
    anotar({"Espera", "", t, ""});
}

void InteraccionGuion::EsperaOcultar() {
    esperaVisible_ = false;
}

void InteraccionGuion::ProgresoIniciar(const std::string& m, int maximo,
                                       std::function<void()> alCerrar) {
    // Each start resets the position to 0 and replaces any earlier close callback.
    progresoVisible_ = true;
    posicion_ = 0;
    maximo_ = maximo;
    alCerrar_ = std::move(alCerrar);
    anotar({"Progreso", "", m, ""});
}

void InteraccionGuion::ProgresoTexto(const std::string& m) {
    anotar({"Progreso", "", m, ""});
}

// Steps taken while no progress window is visible are ignored. Nothing caps the position at
// maximo_. With cerrarProgresoTrasPasos(2), the second step hides the window and runs the
// callback. cerrarTras_ goes back to -1 so that this happens once. The callback is moved out
// before it is called.
void InteraccionGuion::ProgresoPaso() {
    if (!progresoVisible_)
        return;
    ++posicion_;
    if (cerrarTras_ >= 0 && posicion_ >= cerrarTras_) {
        // The user closed the window.
        cerrarTras_ = -1;
        progresoVisible_ = false;
        if (auto f = std::move(alCerrar_))
            f();
    }
}

// Closing from the program drops the callback without calling it.
void InteraccionGuion::ProgresoCerrar() {
    progresoVisible_ = false;
    alCerrar_ = nullptr;
}

}  // namespace ledra
