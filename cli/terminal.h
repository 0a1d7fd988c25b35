#pragma once

#include <cstdio>
#include <string>

#include "components/avance_proceso.h"
#include "components/interaccion.h"

namespace ledra::cli {

// Progress of the command: a one-line bar on standard error with the
// database and the step, drawn only when standard error is a terminal
// (nothing otherwise: cron and pipes get the result lines alone). A
// termination signal (Ctrl+C, SIGTERM) cancels.
class AvanceTerminal final : public AvanceProceso {
  public:
    AvanceTerminal();
    ~AvanceTerminal() override;
    AvanceTerminal(const AvanceTerminal&) = delete;
    AvanceTerminal& operator=(const AvanceTerminal&) = delete;

    // The database the next steps are about.
    void base(const std::string& nombre);

    void iniciar(const std::string& texto, int total) override;
    void paso() override;
    void texto(const std::string& texto) override;
    bool cancelado() const override;
    void terminar() override;

  private:
    void dibujar();

    bool visible_;
    std::string base_, texto_;
    int total_ = 0, hechos_ = 0;
    bool dibujado_ = false;
};

// The questions of the operations, for the command line: with --yes every
// question is answered yes; otherwise a question is asked on the terminal
// when there is one, and refused (answered no) when there is none, so an
// unattended run never does what it was not told to. Messages go to
// standard error.
class InteraccionTerminal final : public Interaccion {
  public:
    explicit InteraccionTerminal(bool siATodo);

    bool preguntarSiNo(const std::string& texto) override;
    void mensaje(const std::string& texto) override;
    bool Aviso(const std::string& MensajeCorto, const std::string& MensajeLargo) override;
    bool AvisoError(const std::string& titulo, const std::string& MensajeCorto,
                    const std::string& MensajeLargo, bool Tiempo) override;
    bool ConfirmarProceso(const std::string& titulo, const std::string& Mensaje,
                          int Tiempo) override;

    // A question was refused because nobody could answer it.
    bool Rechazada() const { return rechazada_; }

  private:
    bool siATodo_;
    bool rechazada_ = false;
};

}  // namespace ledra::cli
