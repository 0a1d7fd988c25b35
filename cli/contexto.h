#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "admin/data/credenciales.h"
#include "admin/data/ubicaciones.h"
#include "admin/updates/actualizar_instalacion.h"
#include "cli/salida.h"
#include "cli/terminal.h"
#include "platform/system/registro.h"

namespace ledra::cli {

// Wrong use of the command: status 2 with the usage line.
class ErrorUso : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The command line split: the subcommand, its words, the options with a
// value and the flags.
struct Argumentos {
    std::string orden;
    std::vector<std::string> posicionales;
    std::map<std::string, std::string> valores;
    std::set<std::string> banderas;

    bool tiene(const std::string& bandera) const { return banderas.count(bandera) != 0; }
    bool hay(const std::string& opcion) const { return valores.count(opcion) != 0; }
    std::string valor(const std::string& opcion, const std::string& defecto = {}) const;
    // A whole number option, at least minimo; defecto when it is missing.
    int entero(const std::string& opcion, int defecto, int minimo) const;
};

// The message of an error, in one line (a database error in the words the
// program's windows use, with the server's text).
std::string TextoError(const std::exception& e);

// What every subcommand works with: the installation, the password (read
// on first use), the interaction, the progress, and the tally of results.
class Contexto {
  public:
    Contexto(Argumentos args, std::ostream& salida);

    const Argumentos& args() const { return args_; }
    std::ostream& salida() { return salida_; }
    Registro& registro() { return registro_; }
    const std::filesystem::path& carpetaPrograma() const { return carpeta_; }
    const std::vector<Montaje>& montajes() const { return montajes_; }
    InteraccionTerminal& ui() { return ui_; }
    AvanceTerminal& avance() { return avance_; }
    Formato formato() const { return formato_; }

    // SYSDBA and the password (see clave.h).
    const Credenciales& credenciales();
    // Where the administrator database is opened.
    std::string ubicacionAdministrador() const;

    // Every year of every company.
    std::vector<EjercicioInstalacion> Todos();
    // The databases the options choose: --database LOCATION, --company
    // CODE (with --year YEAR: that year alone) or --all. unaSola: exactly
    // one year must be chosen. Throws ErrorUso when none is chosen, or a
    // company or year does not exist.
    std::vector<EjercicioInstalacion> Seleccion(bool unaSola = false);

    // How a database is named in the result lines: "CODE YEAR (LOCATION)",
    // or the location alone when it was given with --database.
    static std::string Nombre(const EjercicioInstalacion& e);
    // The short name the progress shows: "CODE YEAR", or the location.
    static std::string NombreCorto(const EjercicioInstalacion& e);
    // The result line of one database on standard output; a failure makes
    // the status 1.
    void Resultado(const EjercicioInstalacion& e, bool correcto, const std::string& texto);
    void Fallo() { ++fallos_; }
    int Fallos() const { return fallos_; }
    // 0 when everything asked succeeded, 1 otherwise, 128 + signal after
    // an interruption.
    int Estado() const;

  private:
    Argumentos args_;
    std::ostream& salida_;
    Registro registro_;
    std::filesystem::path carpeta_;
    std::vector<Montaje> montajes_;
    InteraccionTerminal ui_;
    AvanceTerminal avance_;
    Formato formato_ = Formato::Tabla;
    std::optional<Credenciales> credenciales_;
    std::optional<std::vector<EjercicioInstalacion>> todos_;
    int fallos_ = 0;
};

}  // namespace ledra::cli
