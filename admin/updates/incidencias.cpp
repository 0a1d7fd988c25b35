/*
 * Decides where update-run incident files go and writes them only once there is something to say.
 * CarpetaIncidencias picks a base folder, FicheroIncidencias maps a database location to one file
 * below it, and EscritorIncidencias writes that file. The writer creates the file on the first
 * Anotar or Linea, or on an explicit Abrir, and puts the heading first. It keeps only the first
 * write failure in error_. Once error_ is set before opening, the file is never opened.
 */
#include "admin/updates/incidencias.h"

#include <cstdlib>
#include <cstring>

#include "admin/data/ubicaciones.h"
#include "platform/system/registro.h"

namespace ledra {

std::filesystem::path CarpetaIncidencias(const Registro& registro) {
    ValorRegistro v =
        registro.LeerClaveRegistroWindows("\\Software\\Vantor\\Ledra7 SQL", "CarpetaIncidencias");
    if (const auto* s = std::get_if<std::string>(&v); s && !s->empty())
        return *s;
    // XDG_STATE_HOME counts only when it is an absolute path; an empty or relative value falls
    // through to HOME.
    if (const char* estado = std::getenv("XDG_STATE_HOME"); estado && *estado == '/')
        return std::filesystem::path(estado) / "ledra7" / "Incidencias";
    const char* casa = std::getenv("HOME");
    // With HOME unset or empty the folder is /tmp/.local/state/ledra7/Incidencias.
    return std::filesystem::path(casa && *casa ? casa : "/tmp") / ".local" / "state" / "ledra7" /
           "Incidencias";
}

std::filesystem::path FicheroIncidencias(const std::filesystem::path& carpeta,
                                         const std::string& BaseDeDatos) {
    Ubicacion u = DividirUbicacion(BaseDeDatos);
    // Windows paths of installations moved from Windows: their separators too.
    std::string ruta = u.ruta;
    for (char& c : ruta)
        if (c == '\\')
            c = '/';
    std::filesystem::path p(ruta);
    std::filesystem::path destino = carpeta;
    if (u.EsServidor())
        destino /= u.equipo;
    // Root, "." and ".." parts are dropped, so the result always stays below carpeta: host "srv"
    // with "/datos/emp1/2024.FDB" gives carpeta/srv/datos/emp1/IncidenciasBD_2024.FDB.txt.
    for (const auto& parte : p.parent_path()) {
        std::string s = parte.string();
        if (s.empty() || s == "/" || s == "." || s == "..")
            continue;
        // A drive letter "C:" becomes "C".
        if (s.size() == 2 && s[1] == ':')
            s.pop_back();
        destino /= s;
    }
    return destino / ("IncidenciasBD_" + p.filename().string() + ".txt");
}

EscritorIncidencias::EscritorIncidencias(std::filesystem::path fichero, std::string cabecera)
    : fichero_(std::move(fichero)), cabecera_(std::move(cabecera)) {}

void EscritorIncidencias::Abrir() {
    if (abierto_ || !error_.empty())
        return;
    std::error_code ec;
    // A failure here is ignored on purpose: it shows up as the open below failing, with its errno.
    std::filesystem::create_directories(fichero_.parent_path(), ec);
    out_.open(fichero_, std::ios::binary | std::ios::trunc);
    if (!out_) {
        error_ = "No se puede escribir el fichero de incidencias " + fichero_.string() + ": " +
                 std::strerror(errno);
        return;
    }
    abierto_ = true;
    // The heading is followed by a line holding a single space.
    Escribir(cabecera_ + "\n \n");
}

void EscritorIncidencias::Escribir(const std::string& texto) {
    if (!abierto_)
        return;
    out_ << texto;
    out_.flush();
    // Only the first failure is kept; later writes are still attempted because abierto_ stays
    // true.
    if (!out_ && error_.empty())
        error_ = "No se pudo escribir en el fichero de incidencias " + fichero_.string() + ": " +
                 std::strerror(errno);
}

void EscritorIncidencias::Anotar(const std::string& sentencia, const std::string& error) {
    Abrir();
    Escribir(sentencia + "\n" + error + "\n");
}

void EscritorIncidencias::Linea(const std::string& texto) {
    Abrir();
    Escribir(texto + "\n");
}

}  // namespace ledra
