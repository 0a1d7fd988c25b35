#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "admin/data/credenciales.h"
#include "admin/data/ubicaciones.h"
#include "admin/maintenance/ficheros_copia.h"

namespace ledra {

class AvanceProceso;
class TIbManager;

// A backup or restore that did not happen, with the text for the user (it
// says what is left as it was).
class ErrorCopia : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Backup and restore of one fiscal year's database by the server's tools,
// with what keeps every good file safe. Needs no window and no data
// module: the window "Copia de Seguridad" asks its questions first and
// calls these.
//
// A backup is written under a temporary name and takes its name only when
// complete, with the database's permissions, a SHA-256 checksum sidecar
// (computed while the tool writes) and the rows per table beside it: a
// failed or interrupted backup leaves the previous one as it was.
//
// A restore rebuilds the database from the backup into a new file beside
// it, compares the checksum while doing so, checks that the file opens and
// holds every row the backup holds, and only then shuts the database down
// and puts the new file in its place by one rename, keeping the replaced
// file as a time-stamped safety copy (a second name of the same file). Any
// failure before the rename leaves the database untouched.
class CopiaSeguridadBD {
  public:
    // gestor runs the tools (its progress window, if any, is the tools'
    // own); montajes turn locations into paths of this machine.
    CopiaSeguridadBD(TIbManager& gestor, std::vector<Montaje> montajes);

    // Backs up the database at ubicacion (a path or HOST:/path) into
    // destino, a file of this machine that must not be a database. Throws
    // ErrorCopia with the reason (the tool's own, a full disk...) and the
    // previous backup left as it was.
    void Crear(const std::string& ubicacion, const std::string& destino,
               const Credenciales& credenciales, AvanceProceso& avance);

    struct OpcionesRestauracion {
        // The database opens now (false: it is missing or broken, and is
        // neither shut down nor asked about).
        bool baseAbre = true;
        // The backup has a checksum sidecar, which must match.
        bool conSuma = true;
        // Asked just before the database is shut down: true when someone
        // else is attached (the caller shows who); the restore then stops.
        std::function<bool()> otrosConectados;
        // A backup that records another database as its origin is restored
        // all the same (the user was asked, or said so explicitly).
        bool otraBase = false;
    };
    enum class Restauracion { Hecha, Ocupada, Cancelada };
    // Restores backup into the database at ubicacion. Ocupada when someone
    // was attached, Cancelada when avance was cancelled before the
    // replacement; in both the database is untouched. Failures throw
    // ErrorCopia (database untouched).
    Restauracion Restaurar(const std::string& ubicacion, const std::string& backup,
                           const Credenciales& credenciales, AvanceProceso& avance,
                           const OpcionesRestauracion& opciones);

    // The safety copy of the database at ubicacion: a second, time-stamped
    // name of the same file (so it needs no space). Empty when the file
    // does not exist; throws std::runtime_error with the "Error grave" text
    // when it cannot be made.
    std::string CopiaSegura(const std::string& ubicacion);

    // The new file of the last restore (beside the database), and its
    // safety copy.
    const std::string& Aparcado() const { return aparcado_; }
    const std::string& UltimaCopiaSegura() const { return copiaSegura_; }

    // The path on this machine of a location (its network form).
    std::string RutaLocal(const std::string& ubicacion) const;

  private:
    void UsarCredenciales(const Credenciales& c);
    // Throws ErrorCopia: textoParte, the tool's reason, and final.
    [[noreturn]] void ErrorHerramienta(const std::string& textoParte,
                                       const std::string& final = {});

    TIbManager& gestor_;
    std::vector<Montaje> montajes_;
    std::string aparcado_, copiaSegura_;
};

// When backup records that it was made from another database than the
// file local (the database at ubicacion): the text that says so, for a
// question or a refusal. Nothing when it is the same database or the backup
// records no origin.
std::optional<std::string> CopiaDeOtraBase(const std::string& backup, const std::string& ubicacion,
                                           const std::string& local);

// The tables whose rows differ between two counts, one line each; empty
// when they agree.
std::string TextoFilasDistintas(const ConteoFilas& esperadas, const ConteoFilas& halladas);

}  // namespace ledra
