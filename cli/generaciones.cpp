/*
 * Names, lists, prunes and chooses timestamped backup generations of one database in a folder. A
 * generation's name is BASE, a dot, a fixed-width UTC stamp down to the millisecond, and .gbk, so
 * sorting the names sorts them by time. The listing keeps only names of exactly that shape.
 * Whether a generation is good comes from its checksum sidecar through ComprobarSuma. Pruning,
 * choosing a restore and finding the newest good generation all walk the list from newest to
 * oldest.
 */
#include "cli/generaciones.h"

#include <algorithm>
#include <cctype>
#include <ctime>

#include "admin/maintenance/ficheros_copia.h"

namespace fs = std::filesystem;

namespace ledra::cli {

namespace {

// Eight date digits, a dash, six time digits, a dash and three millisecond digits give 19
// characters. EsSello checks for the dashes at indexes 8 and 15.
constexpr std::size_t kLargoSello = 19;  // YYYYMMDD-HHMMSS-mmm
constexpr const char* kExtension = ".gbk";

std::string Sello(std::chrono::system_clock::time_point t) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch());
    // The milliseconds are split into seconds and a remainder: a count of 5007 gives 5 seconds and
    // the suffix "007" through %03d.
    const std::time_t s = static_cast<std::time_t>(ms.count() / 1000);
    std::tm tm{};
    // gmtime_r makes the stamp UTC whatever the local time zone is.
    gmtime_r(&s, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    char r[40];
    std::snprintf(r, sizeof r, "%s-%03d", buf, static_cast<int>(ms.count() % 1000));
    return r;
}

bool EsSello(const std::string& s) {
    if (s.size() != kLargoSello)
        return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const bool guion = i == 8 || i == 15;
        if (guion ? s[i] != '-' : !std::isdigit(static_cast<unsigned char>(s[i])))
            return false;
    }
    return true;
}

bool Buena(const fs::path& g) {
    try {
        // Only a matching checksum is good. A missing or differing checksum, or an error while
        // reading it, counts as damaged.
        return ComprobarSuma(g) == EstadoSuma::Correcta;
    } catch (const std::exception&) {
        return false;  // unreadable: damaged
    }
}

}  // namespace

std::string NombreSinInstalacion(const std::string& local) {
    return fs::path(local).stem().string() + "-" + ResumenTexto(IdentidadBase(local));
}

fs::path NuevaGeneracion(const fs::path& carpeta, const std::string& base,
                         std::chrono::system_clock::time_point momento) {
    // Tries later milliseconds until the backup name and its checksum sidecar are both free: if
    // the name stamped 123 is taken, the one stamped 124 is tried next. Checking the sidecar too
    // keeps a new backup from taking over an old checksum file.
    for (;;) {
        fs::path p = carpeta / (base + "." + Sello(momento) + kExtension);
        std::error_code ec;
        if (!fs::exists(p, ec) && !fs::exists(FicheroSuma(p), ec))
            return p;
        momento += std::chrono::milliseconds(1);
    }
}

std::vector<fs::path> Generaciones(const fs::path& carpeta, const std::string& base) {
    std::vector<fs::path> r;
    std::error_code ec;
    const std::string prefijo = base + ".";
    // When the folder cannot be opened, ec is set and the iterator is the end, so a missing folder
    // simply has no generations.
    for (const auto& e : fs::directory_iterator(carpeta, ec)) {
        const std::string n = e.path().filename().string();
        // The length must be the prefix plus the 19-character stamp plus ".gbk". For base "emp"
        // that is 27 characters, which rules out names such as "emp.x.gbk".
        if (n.size() != prefijo.size() + kLargoSello + 4 || n.rfind(prefijo, 0) != 0 ||
            n.substr(n.size() - 4) != kExtension)
            continue;
        // Entries that are not regular files are skipped even when their name has the right shape.
        if (EsSello(n.substr(prefijo.size(), kLargoSello)) && e.is_regular_file(ec))
            r.push_back(e.path());
    }
    // The stamps have a fixed width, so this lexical order is also oldest first in time.
    std::sort(r.begin(), r.end());
    return r;
}

void BorrarCopia(const fs::path& backup) {
    // The sidecars are removed before the backup itself. A file that is already gone is not an
    // error, but any other failure stops at once.
    for (const fs::path& p :
         {FicheroSuma(backup), FicheroFilas(backup), FicheroOrigen(backup), backup}) {
        std::error_code ec;
        fs::remove(p, ec);
        if (ec && ec != std::errc::no_such_file_or_directory)
            throw fs::filesystem_error("no se puede borrar", p, ec);
    }
}

Poda PodarGeneraciones(const fs::path& carpeta, const std::string& base, int conservar) {
    Poda poda;
    const auto todas = Generaciones(carpeta, base);
    int buenas = 0;
    // Walks from newest to oldest. With conservar 2 and, newest first, good, good, damaged, good:
    // the first two are kept, the damaged one is reported and left in place, and the last good one
    // is removed. With conservar 0 every good generation is removed.
    for (auto it = todas.rbegin(); it != todas.rend(); ++it) {
        if (!Buena(*it)) {
            poda.danadas.push_back(*it);
        } else if (++buenas > conservar) {
            BorrarCopia(*it);
            poda.borradas.push_back(*it);
        }
    }
    return poda;
}

EleccionGeneracion ElegirGeneracion(const fs::path& carpeta, const std::string& base) {
    EleccionGeneracion r;
    const auto todas = Generaciones(carpeta, base);
    // Newest first: the first with a matching checksum is chosen and the walk stops there. Every
    // newer one that failed is kept in pasadas with its reason. When none matches, elegida stays
    // empty and pasadas lists them all.
    for (auto it = todas.rbegin(); it != todas.rend(); ++it) {
        std::string motivo;
        try {
            switch (ComprobarSuma(*it)) {
                case EstadoSuma::Correcta:
                    r.elegida = *it;
                    return r;
                case EstadoSuma::Distinta:
                    motivo =
                        "su suma de comprobación no coincide (la copia, o sus filas o su origen, "
                        "han cambiado)";
                    break;
                case EstadoSuma::SinSuma:
                    motivo = "no tiene suma de comprobación";
                    break;
            }
        } catch (const std::exception& e) {
            // A read failure becomes a reason for passing the generation over, not an exception.
            motivo = std::string("no se puede leer: ") + e.what();
        }
        r.pasadas.emplace_back(*it, motivo);
    }
    return r;
}

fs::path UltimaGeneracionBuena(const fs::path& carpeta, const std::string& base) {
    const auto todas = Generaciones(carpeta, base);
    for (auto it = todas.rbegin(); it != todas.rend(); ++it)
        if (Buena(*it))
            return *it;
    // An empty path means no generation has a matching checksum.
    return {};
}

}  // namespace ledra::cli
