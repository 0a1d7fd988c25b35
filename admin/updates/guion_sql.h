#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace ledra {

// Raised when a script cannot be run at all: it cannot be read, it is not
// text, it holds no statement, or a SET TERM block is never closed. The
// text says which file and why, in Spanish; nothing has been executed.
class ErrorGuion : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// How the bytes of a script are read.
enum class CodificacionGuion {
    Utf8,        // valid UTF-8 (a leading byte-order mark is dropped)
    Windows1252  // anything else: the code page Windows editors save in
};

// What a first pass over a script found, before anything runs.
struct InfoGuion {
    std::filesystem::path fichero;
    std::uintmax_t bytes = 0;
    CodificacionGuion codificacion = CodificacionGuion::Utf8;
    // Lines the runner walks (every line that is not a note): the gauge's
    // maximum.
    int lineas = 0;
    int sentencias = 0;
    // The notes ("@" lines) without their first character, in file order.
    std::vector<std::string> notas;
};

// One thing the script says, in file order.
struct ElementoGuion {
    enum class Tipo { Sentencia, Nota, Nada };
    Tipo tipo = Tipo::Nada;
    // The statement (its lines joined by "\n", in UTF-8) or the note.
    std::string texto;
    // The line where it begins (1-based).
    int linea = 0;
    // Lines of the statement list walked to reach and read it (empty lines
    // and comments before it, block markers included): the gauge's steps.
    int pasos = 0;
};

// Reads an update script in one pass, never holding more than one
// statement: a script of any size runs in little memory.
//
// The format: a line that contains "@" is a note. "SET TERM !! ;" opens a
// block that "SET TERM ; !!" closes (any other terminator, in any case, the
// same way); the lines between them are one statement, or several when
// some of them end with the terminator, which is removed. Outside a block
// every non-empty line is one complete statement, sent as written; lines
// that are only a comment ("--", "/* ... */", also over several lines) are
// not statements.
class LectorGuion {
  public:
    LectorGuion(const std::filesystem::path& fichero, CodificacionGuion codificacion);

    // The next element; false at the end of the file. Throws ErrorGuion
    // for a block that is never closed (AnalizarGuion finds it first).
    bool Siguiente(ElementoGuion& e);

  private:
    bool LeerLinea(std::string& linea);

    std::ifstream in_;
    CodificacionGuion codificacion_;
    std::filesystem::path fichero_;
    int numero_ = 0;
    bool primera_ = true;
    // The terminator of the block being read, and the line that opened it.
    std::string terminador_;
    int lineaBloque_ = 0;
    // Notes found inside a block, given after its statement.
    std::deque<std::pair<int, std::string>> notasBloque_;
};

// First pass: checks that the file is a readable text script, finds its
// encoding and notes, and counts its lines and statements. Throws
// ErrorGuion when it cannot be run.
InfoGuion AnalizarGuion(const std::filesystem::path& fichero);

// True for the statements the runner leaves out because it commits every
// statement by itself, or because they are commands of isql and not SQL:
// COMMIT, ROLLBACK, SET TRANSACTION, SET AUTODDL, SET SQL DIALECT, SET NAMES.
bool EsOrdenOmitida(const std::string& sentencia);

// Windows-1252 text to UTF-8.
std::string Windows1252AUtf8(const std::string& texto);

}  // namespace ledra
