/*
 * Builds the lock file paths for a database and for a set of backups, and takes them without
 * waiting through Cerrojo. Tomar tries the file beside the data first. For a database only, when
 * that attempt fails outright, it tries a fallback file in a shared lock folder. A holder found in
 * either file becomes an ErrorOcupada that names it, and a double failure becomes an ErrorOcupada
 * with both reasons.
 */
#include "admin/maintenance/cerrojo_base.h"

#include <sys/stat.h>

#include <cerrno>

#include "admin/maintenance/ficheros_copia.h"

namespace fs = std::filesystem;

namespace ledra {

namespace {

constexpr const char* kSufijo = ".ledra7-lock";

// Uses /run/lock when it exists, otherwise the system temporary folder. With an error, that call
// returns an empty path.
fs::path CarpetaComun() {
    std::error_code ec;
    if (fs::is_directory("/run/lock", ec))
        return "/run/lock";
    return fs::temp_directory_path(ec);
}

// The lock file's mode: written by the database's (or the folder's) owner
// and group, readable by everyone, so that anyone who may work on the
// database can lock it (flock needs no writing) and read who holds it. It
// holds no data: a program, an operation, a process number and a time.
unsigned ModoDe(const fs::path& modelo) {
    struct stat st {};
    if (::stat(modelo.c_str(), &st) != 0)
        return 0664;
    // Keeps only the model's owner and group read-write bits and adds 0644. A 0660 database gives
    // 0664; a 0600 one gives 0644.
    return (st.st_mode & 0660) | 0644;
}

std::string Programa() {
    // program_invocation_short_name is the GNU C library's short name of the running program.
    return program_invocation_short_name ? program_invocation_short_name : "";
}

Cerrojo Tomar(const fs::path& fichero, const fs::path& reserva, const std::string& que,
              const std::string& operacion, const fs::path& modelo) {
    Cerrojo c;
    const std::string quien = TextoTitular(Programa(), operacion);
    Cerrojo::Estado e = c.Tomar(fichero, quien, ModoDe(modelo));
    std::string motivo = c.Motivo();
    // The fallback is tried only on Fallo, never on Ocupado, so a holder of the main file always
    // wins.
    if (e == Cerrojo::Estado::Fallo && !reserva.empty()) {
        e = c.Tomar(reserva, quien, 0666);
        if (e == Cerrojo::Estado::Fallo)
            motivo += "; " + c.Motivo();
        else
            motivo = c.Motivo();
    }
    switch (e) {
        case Cerrojo::Estado::Tomado:
            return c;
        case Cerrojo::Estado::Ocupado:
            throw ErrorOcupada(que + " está en uso por otra operación: " +
                               (motivo.empty() ? std::string("otro proceso") : motivo) +
                               ". No se ha hecho nada; vuelva a intentarlo cuando termine.");
        case Cerrojo::Estado::Fallo:
            break;
    }
    throw ErrorOcupada("No se puede reservar " + que + " para esta operación (" + motivo +
                       "). No se ha hecho nada.");
}

}  // namespace

fs::path FicheroCerrojoBase(const std::string& local) {
    const fs::path p = IdentidadBase(local);
    // The lock sits beside the identity given by IdentidadBase, under that file's name with a
    // leading dot and kSufijo.
    return p.parent_path() / ("." + p.filename().string() + kSufijo);
}

fs::path FicheroCerrojoCopias(const fs::path& carpeta, const std::string& nombre) {
    return carpeta / ("." + nombre + kSufijo);
}

Cerrojo BloquearBase(const std::string& ubicacion, const std::string& local,
                     const std::string& operacion) {
    const fs::path fichero = FicheroCerrojoBase(local);
    // The same identity gives the same fallback name in every process that locks this database.
    const fs::path reserva =
        CarpetaComun() / ("ledra7-" + ResumenTexto(IdentidadBase(local), 16) + ".lock");
    std::error_code ec;
    // The lock's mode follows the database file when it exists, otherwise its folder.
    const fs::path modelo = fs::exists(local, ec) ? fs::path(local) : fichero.parent_path();
    return Tomar(fichero, reserva, "La base de datos " + ubicacion, operacion, modelo);
}

Cerrojo BloquearCopias(const fs::path& carpeta, const std::string& nombre,
                       const std::string& operacion) {
    return Tomar(FicheroCerrojoCopias(carpeta, nombre), {},
                 "Las copias " + nombre + " de " + carpeta.string(), operacion, carpeta);
}

}  // namespace ledra
