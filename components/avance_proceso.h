#pragma once

#include <string>

namespace ledra {

class Interaccion;

// Where a long operation reports how far it is and learns that the user
// wants it stopped. The operation takes one as a parameter and runs the
// same with a window, with the scripted interaction or with nothing shown.
//
// A stage begins with iniciar; each item done is a paso; texto says what is
// being done now. When cancelado() turns true the operation stops after the
// item in hand, keeping what it finished. terminar() takes the display away;
// the implementations also do it when they go.
class AvanceProceso {
  public:
    virtual ~AvanceProceso() = default;

    // A new stage of total items; 0 when they cannot be counted.
    virtual void iniciar(const std::string& texto, int total) = 0;
    // One item done; lets the display repaint and take the user's input.
    virtual void paso() = 0;
    // What is being done now.
    virtual void texto(const std::string& texto) = 0;
    // True once the user asked to stop.
    virtual bool cancelado() const = 0;
    // The operation ended (also after a cancel).
    virtual void terminar() {}
};

// Shows nothing and never cancels: for callers that want no display.
class AvanceNulo final : public AvanceProceso {
  public:
    void iniciar(const std::string&, int) override {}
    void paso() override {}
    void texto(const std::string&) override {}
    bool cancelado() const override { return false; }
};

// The progress window of an Interaccion (the program's windows or the
// scripted one): the user closing the window cancels. continuar, when
// given, is a "continue" flag kept for code that still reads one: it is set
// at iniciar and cleared on cancel.
class AvanceInteraccion final : public AvanceProceso {
  public:
    explicit AvanceInteraccion(Interaccion& ui, bool* continuar = nullptr);
    ~AvanceInteraccion() override;
    AvanceInteraccion(const AvanceInteraccion&) = delete;
    AvanceInteraccion& operator=(const AvanceInteraccion&) = delete;

    void iniciar(const std::string& texto, int total) override;
    void paso() override;
    void texto(const std::string& texto) override;
    bool cancelado() const override { return cancelado_; }
    void terminar() override;

  private:
    Interaccion& ui_;
    bool* continuar_;
    bool abierto_ = false;
    bool cancelado_ = false;
};

// The wait window of an Interaccion, for work that cannot count its items
// and cannot be stopped halfway.
class AvanceEsperaInteraccion final : public AvanceProceso {
  public:
    explicit AvanceEsperaInteraccion(Interaccion& ui) : ui_(ui) {}
    ~AvanceEsperaInteraccion() override;
    AvanceEsperaInteraccion(const AvanceEsperaInteraccion&) = delete;
    AvanceEsperaInteraccion& operator=(const AvanceEsperaInteraccion&) = delete;

    void iniciar(const std::string& texto, int total) override;
    void paso() override {}
    void texto(const std::string& texto) override;
    bool cancelado() const override { return false; }
    void terminar() override;

  private:
    Interaccion& ui_;
    bool visible_ = false;
};

}  // namespace ledra
