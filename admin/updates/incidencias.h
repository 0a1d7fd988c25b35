#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace ledra {

class Registro;

// Where the incident files of update runs are kept: the value
// "CarpetaIncidencias" (text) of the key \Software\Vantor\Ledra7 SQL of the
// settings file when set, else $XDG_STATE_HOME/ledra7/Incidencias (by
// default ~/.local/state/ledra7/Incidencias). The program folder of an
// installation is not writable on this platform.
std::filesystem::path CarpetaIncidencias(const Registro& registro);

// The incident file of the database at BaseDeDatos (a path or a server form
// HOST:/path): "IncidenciasBD_" + the database's file name + ".txt", in a
// folder below carpeta that repeats the database's folder (and host), so
// that 2024.FDB of one company never takes the file of another's.
std::filesystem::path FicheroIncidencias(const std::filesystem::path& carpeta,
                                         const std::string& BaseDeDatos);

// The incident file of one run. Nothing is written until the first line
// after the heading (Anotar or Linea): then the file is created (its folder
// too), replacing the one of an earlier run, and every line is flushed at
// once, so a run that is killed leaves what it had found.
class EscritorIncidencias {
  public:
    EscritorIncidencias(std::filesystem::path fichero, std::string cabecera);
    EscritorIncidencias(const EscritorIncidencias&) = delete;
    EscritorIncidencias& operator=(const EscritorIncidencias&) = delete;

    // A statement that failed, as executed, and the server's message.
    void Anotar(const std::string& sentencia, const std::string& error);
    // Any other line.
    void Linea(const std::string& texto);
    // Writes the heading alone (an interrupted run leaves it always).
    void Abrir();
    bool Escrito() const { return abierto_; }
    const std::filesystem::path& Fichero() const { return fichero_; }
    // Why the file could not be written, empty while it could.
    const std::string& Error() const { return error_; }

  private:
    void Escribir(const std::string& texto);

    std::filesystem::path fichero_;
    std::string cabecera_;
    std::ofstream out_;
    bool abierto_ = false;
    std::string error_;
};

}  // namespace ledra
