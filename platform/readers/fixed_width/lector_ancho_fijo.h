#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace ledra::readers {

// A file of fixed-width records that cannot be read as the layout says;
// the message names the file and the line.
class ErrorAnchoFijo : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One line of a fixed-width file, as its bytes (Windows-1252, one byte per
// character, so positions count bytes).
struct LineaAnchoFijo {
    std::uint64_t linea = 0;  // line of the file, from 1
    std::string bytes;

    std::size_t ancho() const { return bytes.size(); }
    // The characters at positions desde..hasta (from 1, both included) as
    // UTF-8; what lies beyond the end of the line is not there.
    std::string Campo(std::size_t desde, std::size_t hasta) const;
};

// Reads a fixed-width text file line by line: a line ends at LF, CR LF or
// CR; empty lines (and a last line of blanks or a DOS end-of-file mark)
// give no record. Only the line in hand is kept.
class LectorAnchoFijo {
  public:
    // Throws ErrorAnchoFijo when the file cannot be opened.
    explicit LectorAnchoFijo(const std::filesystem::path& fichero);

    bool Siguiente(LineaAnchoFijo& l);
    const std::filesystem::path& Fichero() const { return fichero_; }

    // Every line of the file at least minimo characters wide; otherwise
    // ErrorAnchoFijo naming the file, the line and both widths.
    static void ComprobarAnchos(const std::filesystem::path& fichero, std::size_t minimo);

  private:
    std::filesystem::path fichero_;
    std::ifstream in_;
    std::uint64_t linea_ = 0;
};

}  // namespace ledra::readers
