#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace ledra {

// An exclusive lock on a file (flock), held while the object lives and
// released by the system when the process ends in any way, kill -9 too.
// The holder writes who it is into the file, so that the one refused can
// name it. The file itself stays: removing a lock file would let two
// processes lock two different files of the same name.
//
// Within one process the same file may be locked again (the same
// operation calling another that locks too): both share the lock, which
// goes with the last of them. The process's table of the files it holds
// is the only state shared between objects.
class Cerrojo {
  public:
    enum class Estado { Tomado, Ocupado, Fallo };

    Cerrojo() = default;
    ~Cerrojo();
    Cerrojo(Cerrojo&&) noexcept;
    Cerrojo& operator=(Cerrojo&&) noexcept;
    Cerrojo(const Cerrojo&) = delete;
    Cerrojo& operator=(const Cerrojo&) = delete;

    // Tries to lock fichero (created with modo when missing) without
    // waiting. Ocupado: another process holds it, and Motivo() is what it
    // wrote (empty when it wrote nothing); Fallo: the file cannot be
    // opened, and Motivo() says why. quien is written into the file while
    // the lock is held.
    Estado Tomar(const std::filesystem::path& fichero, const std::string& quien,
                 unsigned modo = 0644);
    bool Tomado() const { return static_cast<bool>(compartido_); }
    const std::string& Motivo() const { return motivo_; }
    // Releases it now (the destructor does it otherwise).
    void Soltar();

    struct Compartido;

  private:
    std::shared_ptr<Compartido> compartido_;
    std::string motivo_;
};

// "PROGRAMA ORDEN (proceso PID, desde AAAA-MM-DD HH:MM:SS)": what a lock's
// holder writes into it.
std::string TextoTitular(const std::string& programa, const std::string& operacion);

}  // namespace ledra
