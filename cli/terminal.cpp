/*
 * Implements the command-line ends of the operations' reporting: AvanceTerminal redraws one
 * progress line on standard error, and InteraccionTerminal answers questions and prints messages
 * there. Each dibujar rewrites the line in place with a carriage return and an erase-to-end
 * escape, and terminar erases it once, so lines written afterwards start on a clean line.
 * Questions read a typed line from /dev/tty rather than from standard input.
 */
#include "cli/terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>

#include "platform/system/senales_terminacion.h"

namespace ledra::cli {

namespace {

// One line typed at the terminal after the question; false without one.
bool PreguntarTerminal(const std::string& pregunta, std::string& respuesta) {
    // Opening /dev/tty reaches the controlling terminal even when standard input or output is
    // redirected; O_NOCTTY keeps the device from becoming the controlling terminal when there is
    // none.
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const std::string texto = pregunta + " [s/N] ";
    (void)!::write(fd, texto.data(), texto.size());
    std::string linea;
    char c;
    ssize_t n;
    while ((n = ::read(fd, &c, 1)) == 1 && c != '\n')
        linea.push_back(c);
    ::close(fd);
    respuesta = linea;
    // True when a newline ended the line, or when end of input or a read error came after some
    // text; an immediate end gives false, which the caller treats as nobody to ask.
    return n == 1 || !linea.empty();
}

std::string UnaLinea(std::string s) {
    // A carriage return would move the cursor back and overwrite the line, so each becomes a
    // space; newlines are left as they are.
    std::replace(s.begin(), s.end(), '\r', ' ');
    return s;
}

}  // namespace

AvanceTerminal::AvanceTerminal() : visible_(isatty(STDERR_FILENO) == 1) {}

AvanceTerminal::~AvanceTerminal() {
    terminar();
}

void AvanceTerminal::base(const std::string& nombre) {
    base_ = nombre;
    texto_.clear();
    total_ = hechos_ = 0;
    dibujar();
}

void AvanceTerminal::iniciar(const std::string& texto, int total) {
    texto_ = texto;
    total_ = std::max(total, 0);
    hechos_ = 0;
    dibujar();
}

void AvanceTerminal::paso() {
    ++hechos_;
    dibujar();
}

void AvanceTerminal::texto(const std::string& texto) {
    texto_ = texto;
    dibujar();
}

bool AvanceTerminal::cancelado() const {
    return SenalesTerminacion::Pedida();
}

void AvanceTerminal::terminar() {
    if (visible_ && dibujado_) {
        std::cerr << "\r\033[K" << std::flush;
        dibujado_ = false;
    }
}

void AvanceTerminal::dibujar() {
    if (!visible_)
        return;
    constexpr int ancho = 20;
    std::string barra;
    if (total_ > 0) {
        // Filled cells are hechos_*20/total_ rounded down and capped at 20 when more steps than
        // the total arrive: 7 of 10 gives 14. With no total, the bar shows a spinner that turns
        // one position per step.
        const int llenos = std::min(ancho, hechos_ * ancho / total_);
        barra = "[" + std::string(llenos, '#') + std::string(ancho - llenos, ' ') + "] ";
    } else {
        static const char giro[] = "|/-\\";
        barra = std::string("[") + giro[hechos_ % 4] + "] ";
    }
    std::string linea = barra + base_ + (texto_.empty() ? "" : ": " + UnaLinea(texto_));
    // One line of the terminal, cut at a character's start.
    winsize w{};
    std::size_t columnas = 80;
    // Keeps one column of the terminal free so the cursor does not wrap; a width of 10 or less, or
    // no size at all, falls back to 80.
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &w) == 0 && w.ws_col > 10)
        columnas = w.ws_col - 1;
    std::size_t caracteres = 0, corte = 0;
    for (; corte < linea.size(); ++corte)
        if ((static_cast<unsigned char>(linea[corte]) & 0xC0) != 0x80 && ++caracteres > columnas)
            break;
    linea.resize(corte);
    std::cerr << "\r\033[K" << linea << std::flush;
    dibujado_ = true;
}

InteraccionTerminal::InteraccionTerminal(bool siATodo) : siATodo_(siATodo) {}

bool InteraccionTerminal::preguntarSiNo(const std::string& texto) {
    if (siATodo_)
        return true;
    std::string r;
    // Without a terminal on standard input, or with nothing typed before the input ended, the
    // question is refused and Rechazada reports it afterwards.
    if (!isatty(STDIN_FILENO) || !PreguntarTerminal(UnaLinea(texto), r)) {
        rechazada_ = true;
        std::cerr << UnaLinea(texto)
                  << "\n  No hay a quién preguntar: se responde que no (--yes "
                     "responde que sí).\n";
        return false;
    }
    // Only an answer starting with s, S, y or Y is yes; an empty line takes the default no.
    return !r.empty() && (r[0] == 's' || r[0] == 'S' || r[0] == 'y' || r[0] == 'Y');
}

void InteraccionTerminal::mensaje(const std::string& texto) {
    std::cerr << UnaLinea(texto) << "\n";
}

bool InteraccionTerminal::Aviso(const std::string& MensajeCorto, const std::string& MensajeLargo) {
    mensaje(MensajeLargo.empty() ? MensajeCorto : MensajeCorto + "\n" + MensajeLargo);
    return true;
}

bool InteraccionTerminal::AvisoError(const std::string& titulo, const std::string& MensajeCorto,
                                     const std::string& MensajeLargo, bool) {
    mensaje(titulo + ": " + MensajeCorto + (MensajeLargo.empty() ? "" : "\n" + MensajeLargo));
    return true;
}

bool InteraccionTerminal::ConfirmarProceso(const std::string& titulo, const std::string& Mensaje,
                                           int) {
    return preguntarSiNo(titulo.empty() ? Mensaje : titulo + ": " + Mensaje);
}

}  // namespace ledra::cli
