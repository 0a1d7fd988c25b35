#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace ledra {

// The log of rejected records of one import: a text file created (or, in
// the total import's shared log, opened for appending) the first time a
// line is written, and closed when the object goes. Lines are UTF-8, one
// per rejected record.
class RegistroErrores {
  public:
    // anadir: append to an existing file (the total import's
    // "ErroresTotal.log"); otherwise the file is started anew.
    RegistroErrores(std::filesystem::path fichero, bool anadir);
    RegistroErrores(const RegistroErrores&) = delete;
    RegistroErrores& operator=(const RegistroErrores&) = delete;

    // Writes one line and flushes it, so that a killed process keeps every
    // line written before. Throws std::runtime_error when it cannot write.
    void Escribir(const std::string& linea);

    const std::filesystem::path& Fichero() const { return fichero_; }
    int Lineas() const { return lineas_; }

  private:
    std::filesystem::path fichero_;
    bool anadir_;
    std::ofstream salida_;
    int lineas_ = 0;
};

}  // namespace ledra
