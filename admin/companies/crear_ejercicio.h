#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "admin/companies/ejercicio_activo.h"

namespace ledra {

class AvanceProceso;
class Registro;
class TDatos;

// A refusal or failure of the year creation, with the text for the user.
// Nothing of the new year is left behind when it is thrown.
class ErrorCrearEjercicio : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The text of the refusal when the new database's file already exists.
inline constexpr const char* kFicheroYaExiste =
    "No se puede crear la Base de Datos para el Ejercicio, El fichero de Base de Datos YA "
    "existe ...";

// What the new-year dialog asks for.
struct PeticionEjercicio {
    int IdEmpresa = 0;
    std::string Ejercicio;  // the new year, four digits
    std::string Ubicacion;  // location of the new database (path or HOST:/path)
};

// Creates the next fiscal year of a company from its active year: the
// active year's database is copied, emptied of the year's movements and
// stamped with the new year, then registered in EJERCICIOS and made the
// company's active year.
//
// The new database is built under a temporary name beside its final one
// and cleaned there; the row and the new active year are written in one
// transaction, the file takes its final name, and only then is that
// transaction committed. So on any failure (or a kill) the old year and
// the administrator database are as they were, and no half-made database
// carries the final name: the temporary file is removed (a kill leaves it,
// with the suffix ".creando-<pid>", for the user to delete).
//
// The copy is consistent wherever the database lives: a location in server
// form is copied by the server's backup and restore tools (gbak, run
// silently); a local file is copied as a file only when no other process is
// attached to it, and the session's own accounting connection to it is
// closed first.
class CrearEjercicio {
  public:
    // registro: where the server tools' folder may be set (none: the PATH).
    explicit CrearEjercicio(TDatos& datos, const Registro* registro = nullptr)
        : datos_(datos), registro_(registro) {}

    // Runs the creation; returns the new year. Throws ErrorCrearEjercicio
    // (refusals: bad year, no active year, the file exists, someone attached;
    // failures of the copy, the cleaning or the registration, each with its
    // reason).
    DatosEjercicio Ejecutar(const PeticionEjercicio& peticion, AvanceProceso& avance);

    // Runs just before each stage ("copia", "limpieza", "registro"), for
    // the tests that stop the work there.
    std::function<void(const std::string& etapa)> AntesDeEtapa;

  private:
    // The temporary copies ("NAME.creando-PID") of creations whose process
    // no longer runs, beside destinoLocal.
    std::vector<std::pair<std::string, pid_t>> RestosDeCreacion(
        const std::string& destinoLocal) const;
    // True when a year of the installation uses the file destinoLocal.
    bool Registrado(const std::string& destinoLocal);
    void copiar(const std::string& origen, const std::string& destino,
                const std::string& origenLocal, const std::string& destinoLocal,
                AvanceProceso& avance);
    std::string local(const std::string& ubicacion) const;
    void etapa(const std::string& nombre);

    TDatos& datos_;
    const Registro* registro_;
};

}  // namespace ledra
