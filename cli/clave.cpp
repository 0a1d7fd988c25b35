/*
 * Reads the passwords the command needs and never takes them from the command line. The order is
 * an environment variable, which is unset once read, then one line of standard input when asked
 * for, then a prompt on /dev/tty with the echo off. PedirSecretoTerminal opens /dev/tty itself, so
 * the prompt and the typing do not go through standard input or output. An RAII guard puts the
 * terminal's modes back on every way out of the reading.
 */
#include "cli/clave.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <stdexcept>

namespace ledra::cli {

namespace {

// The line without the end of line a Windows editor may leave.
std::string SinFinDeLinea(std::string s) {
    // Strips every trailing LF and CR, so "abc\r\n" becomes "abc". A line of only "\r" becomes
    // empty, and callers treat that as no password.
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

// Restores the terminal's modes however the reading ends.
class EcoApagado {
  public:
    // ECHO is cleared so the typed characters are hidden. ECHONL stays set so the Enter still
    // moves the cursor down. TCSAFLUSH discards anything typed before the prompt.
    explicit EcoApagado(int fd) : fd_(fd) {
        if (tcgetattr(fd_, &antes_) == 0) {
            termios sin = antes_;
            sin.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            sin.c_lflag |= ECHONL;
            // activo_ is true only when the new modes were really applied, so the destructor
            // restores only what this object changed.
            activo_ = tcsetattr(fd_, TCSAFLUSH, &sin) == 0;
        }
    }
    ~EcoApagado() {
        if (activo_)
            tcsetattr(fd_, TCSAFLUSH, &antes_);
    }
    EcoApagado(const EcoApagado&) = delete;
    EcoApagado& operator=(const EcoApagado&) = delete;
    bool activo() const { return activo_; }

  private:
    int fd_;
    termios antes_{};
    bool activo_ = false;
};

}  // namespace

bool PedirSecretoTerminal(const std::string& prompt, std::string& secreto) {
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool leido = false;
    {
        EcoApagado eco(fd);
        // When the echo cannot be turned off nothing is asked or read, so a secret is never shown
        // as it is typed; leido stays false.
        if (eco.activo()) {
            (void)!::write(fd, prompt.data(), prompt.size());
            std::string linea;
            char c;
            ssize_t n;
            // Reads one byte at a time from the unbuffered descriptor and stops at the newline, at
            // end of file or at an error.
            while ((n = ::read(fd, &c, 1)) == 1 && c != '\n')
                linea.push_back(c);
            // A reading counts when a newline arrived (n is 1 at the end of the loop) or when some
            // bytes came before end of file. A bare Enter therefore counts as read, with an empty
            // secret.
            leido = n == 1 || !linea.empty();
            secreto = SinFinDeLinea(std::move(linea));
        }
    }
    ::close(fd);
    return leido;
}

std::string LeerClaveSysdba(bool desdeEntrada) {
    // A variable that is set but empty is skipped like an unset one.
    if (const char* v = std::getenv(kVariableClaveSysdba); v && *v) {
        std::string clave = v;
        ::unsetenv(kVariableClaveSysdba);
        return clave;
    }
    if (desdeEntrada) {
        std::string linea;
        // No line at all, or a line that is empty once its CR is stripped, is a missing password
        // and not an empty one.
        if (!std::getline(std::cin, linea) || SinFinDeLinea(linea).empty())
            throw std::runtime_error(
                "falta la clave de SYSDBA: la entrada estándar no trae ninguna línea.");
        return SinFinDeLinea(std::move(linea));
    }
    std::string clave;
    // Prompts only when standard input is a terminal; an empty typed answer falls through to the
    // error.
    if (isatty(STDIN_FILENO) && PedirSecretoTerminal("Clave de SYSDBA: ", clave) && !clave.empty())
        return clave;
    throw std::runtime_error(
        "falta la clave de SYSDBA: póngala en LEDRA7_SYSDBA_PASSWORD, en una línea de la entrada "
        "estándar con --password-stdin, o escríbala en un terminal.");
}

std::string LeerClaveUsuario(bool desdeEntrada) {
    if (const char* v = std::getenv(kVariableClaveUsuario); v && *v) {
        std::string clave = v;
        ::unsetenv(kVariableClaveUsuario);
        return clave;
    }
    if (desdeEntrada) {
        std::string linea;
        if (!std::getline(std::cin, linea) || SinFinDeLinea(linea).empty())
            throw std::runtime_error(
                "falta la clave del usuario: la entrada estándar no trae su línea.");
        return SinFinDeLinea(std::move(linea));
    }
    std::string una, otra;
    if (!isatty(STDIN_FILENO) || !PedirSecretoTerminal("Clave del usuario: ", una) || una.empty())
        throw std::runtime_error(
            "falta la clave del usuario: póngala en LEDRA7_USER_PASSWORD, en una línea de la "
            "entrada estándar con --user-password-stdin, o escríbala en un terminal.");
    // The second typing must equal the first exactly; a mismatch or a failed reading throws, and
    // no password is returned.
    if (!PedirSecretoTerminal("Repita la clave: ", otra) || otra != una)
        throw std::runtime_error("las dos claves escritas no coinciden.");
    return una;
}

}  // namespace ledra::cli
