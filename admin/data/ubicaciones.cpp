/*
 * Parses, rebuilds and translates database locations between their server form (HOST:path,
 * HOST/port:path, [IPv6]:path), local form and network form. DividirUbicacion splits a text into a
 * Ubicacion, and UnirUbicacion joins one back into text. RutaRed and FormaServidorDesdeRed go in
 * opposite directions through the list of Montaje. Each picks the mount with the longest matching
 * folder through Debajo and rebuilds the path with Bajo. RutaBDAdministrador places the
 * administrator database beside the program folder, sending a Windows network path to the Windows
 * rule and any other path through the mounts.
 */
#include "admin/data/ubicaciones.h"

#include <algorithm>
#include <cctype>

#include "admin/data/ubicaciones_windows.h"
#include "platform/system/texto.h"

namespace ledra {

namespace {

// Every text that is not read as a server form ends up here whole, with equipo and puerto empty,
// so EsServidor is false for it.
Ubicacion Local(std::string_view ruta) {
    return {{}, {}, std::string(ruta)};
}

// "host" or "host/port" before the colon of a server form.
std::optional<Ubicacion> EquipoYPuerto(std::string_view prefijo, std::string_view ruta) {
    // Without a slash the whole prefix is the host: "srv" with path "/d/x.fdb" gives host srv, no
    // port, path /d/x.fdb; "srv/3050" splits into host srv and port 3050.
    const auto barra = prefijo.find('/');
    if (barra == std::string_view::npos) {
        return Ubicacion{std::string(prefijo), {}, std::string(ruta)};
    }
    const auto equipo = prefijo.substr(0, barra);
    const auto puerto = prefijo.substr(barra + 1);
    // An empty host or port, or a second slash as in "a/b/c", makes no server form, and
    // DividirUbicacion then keeps the whole text as local.
    if (equipo.empty() || puerto.empty() || puerto.find('/') != std::string_view::npos) {
        return std::nullopt;
    }
    return Ubicacion{std::string(equipo), std::string(puerto), std::string(ruta)};
}

bool EsIPv4DeBucle(std::string_view e) {
    if (!e.starts_with("127.")) {
        return false;
    }
    return std::count(e.begin(), e.end(), '.') == 3 && std::all_of(e.begin(), e.end(), [](char c) {
               return c == '.' || std::isdigit(static_cast<unsigned char>(c));
           });
}

// The rest of ruta below carpeta ("" or starting with '/'), or nullopt when
// ruta does not lie in carpeta.
std::optional<std::string_view> Debajo(std::string_view ruta, std::string_view carpeta) {
    // Trailing slashes are dropped but a lone "/" is kept, so "/srv/" and "/srv" compare the same.
    while (carpeta.size() > 1 && carpeta.back() == '/') {
        carpeta.remove_suffix(1);
    }
    if (carpeta.empty()) {
        return std::nullopt;
    }
    // A mount of the root holds every absolute path, and the rest is the whole path.
    if (carpeta == "/") {
        return ruta.starts_with('/') ? std::optional(ruta) : std::nullopt;
    }
    if (!ruta.starts_with(carpeta)) {
        return std::nullopt;
    }
    const auto resto = ruta.substr(carpeta.size());
    // The match must end at a separator: carpeta "/srv" holds "/srv/a.fdb" (rest "/a.fdb") and
    // "/srv" itself (rest ""), but not "/srvx/a.fdb".
    if (!resto.empty() && resto.front() != '/') {
        return std::nullopt;
    }
    return resto;
}

// Joins a folder with a rest from Debajo, which is empty or begins with '/'. Trailing slashes of
// the folder go first, so "/mnt/srv/" with "/a.fdb" gives "/mnt/srv/a.fdb", and a root folder with
// an empty rest gives "/" instead of an empty string.
std::string Bajo(std::string_view carpeta, std::string_view resto) {
    while (!carpeta.empty() && carpeta.back() == '/') {
        carpeta.remove_suffix(1);
    }
    std::string r(carpeta);
    r += resto.empty() && r.empty() ? "/" : std::string(resto);
    return r;
}

}  // namespace

Ubicacion DividirUbicacion(std::string_view u) {
    // A leading '[' brings a bracketed IPv6 host, after whose ']' must come ':' or '/port:'; any
    // malformed bracket form falls back to the local form of the whole text.
    if (u.starts_with('[')) {
        const auto cierre = u.find(']');
        if (cierre == std::string_view::npos) {
            return Local(u);
        }
        const auto equipo = u.substr(1, cierre - 1);
        const auto tras = u.substr(cierre + 1);
        const auto dosPuntos = tras.find(':');
        if (equipo.empty() || dosPuntos == std::string_view::npos) {
            return Local(u);
        }
        // "[::1]:/d/x.fdb" gives host ::1, no port and path /d/x.fdb.
        if (dosPuntos == 0) {
            return {std::string(equipo), {}, std::string(tras.substr(1))};
        }
        const auto puerto = tras.substr(0, dosPuntos);
        // The port part here is "/port": at least one character after its slash and no further
        // slash or backslash, so "[::1]/3050:/x" gives port 3050.
        if (puerto.size() < 2 || puerto.front() != '/' ||
            puerto.find_first_of("/\\", 1) != std::string_view::npos) {
            return Local(u);
        }
        return {std::string(equipo), std::string(puerto.substr(1)),
                std::string(tras.substr(dosPuntos + 1))};
    }
    // Without brackets the first colon splits host from path; a text with no colon, or one that
    // starts with a colon, is local.
    const auto dosPuntos = u.find(':');
    if (dosPuntos == std::string_view::npos || dosPuntos == 0) {
        return Local(u);
    }
    const auto prefijo = u.substr(0, dosPuntos);
    const bool letraUnidad =
        prefijo.size() == 1 && std::isalpha(static_cast<unsigned char>(prefijo[0]));
    // A one-letter drive, a backslash before the colon, or a leading slash means the colon belongs
    // to a path. A prefix such as SRV in "SRV:C:" followed by a folder still passes, and the path
    // keeps its own drive colon.
    if (letraUnidad || prefijo.find('\\') != std::string_view::npos || prefijo.starts_with('/')) {
        return Local(u);
    }
    // A prefix that EquipoYPuerto rejects leaves the whole text local.
    return EquipoYPuerto(prefijo, u.substr(dosPuntos + 1)).value_or(Local(u));
}

bool EsFormaServidor(std::string_view ubicacion) {
    return DividirUbicacion(ubicacion).EsServidor();
}

std::string UnirUbicacion(const Ubicacion& u) {
    if (!u.EsServidor()) {
        return u.ruta;
    }
    // A host holding a colon is an IPv6 address and gets its brackets back, so DividirUbicacion
    // splits the result at the right colon: host ::1, port 3050, path /x gives "[::1]/3050:/x".
    std::string r = u.equipo.find(':') != std::string::npos ? "[" + u.equipo + "]" : u.equipo;
    if (!u.puerto.empty()) {
        r += "/" + u.puerto;
    }
    return r + ":" + u.ruta;
}

bool EsEsteEquipo(std::string_view equipo, std::string_view nombreEsteEquipo) {
    if (equipo.empty()) {
        return false;
    }
    // Loopback names match whatever nombreEsteEquipo is, while the empty host of a local form
    // never matches.
    if (IgualesSinMayusculas(equipo, "localhost") || equipo == "::1" || EsIPv4DeBucle(equipo)) {
        return true;
    }
    if (nombreEsteEquipo.empty()) {
        return false;
    }
    // The first label of a dotted name also matches: for "pc.oficina.local", both that name and
    // "PC" count as this machine.
    const auto corto = nombreEsteEquipo.substr(0, nombreEsteEquipo.find('.'));
    return IgualesSinMayusculas(equipo, nombreEsteEquipo) || IgualesSinMayusculas(equipo, corto);
}

std::optional<std::string> RutaRed(std::string_view ubicacion, std::string_view nombreEsteEquipo,
                                   std::span<const Montaje> montajes) {
    const Ubicacion u = DividirUbicacion(ubicacion);
    // A local form, or a server form naming this machine, needs no mount because its path is
    // reachable here as it stands.
    if (!u.EsServidor() || EsEsteEquipo(u.equipo, nombreEsteEquipo)) {
        return u.ruta;
    }
    const Montaje* elegido = nullptr;
    std::string_view resto;
    // Among mounts of the same host (any case) whose remote folder holds the path, the longest
    // remote folder wins, and ties keep the first. With "/" on /mnt/a and "/datos" on /mnt/b,
    // "/datos/x.fdb" maps to "/mnt/b/x.fdb", not "/mnt/a/datos/x.fdb".
    for (const auto& m : montajes) {
        if (!IgualesSinMayusculas(m.equipo, u.equipo)) {
            continue;
        }
        const auto r = Debajo(u.ruta, m.carpetaRemota);
        if (r && (elegido == nullptr || m.carpetaRemota.size() > elegido->carpetaRemota.size())) {
            elegido = &m;
            resto = *r;
        }
    }
    if (elegido == nullptr) {
        return std::nullopt;
    }
    return Bajo(elegido->carpetaLocal, resto);
}

// The reverse of RutaRed: the mount whose local folder holds the path, with the longest local
// folder, gives host and remote path, and mounts with no host are passed over. With host srv,
// remote "/" and local "/mnt/srv", "/mnt/srv/d/a.fdb" becomes "srv:/d/a.fdb"; the port is left
// empty.
std::string FormaServidorDesdeRed(std::string_view ruta, std::span<const Montaje> montajes) {
    const Montaje* elegido = nullptr;
    std::string_view resto;
    for (const auto& m : montajes) {
        const auto r = Debajo(ruta, m.carpetaLocal);
        if (r && !m.equipo.empty() &&
            (elegido == nullptr || m.carpetaLocal.size() > elegido->carpetaLocal.size())) {
            elegido = &m;
            resto = *r;
        }
    }
    // A path under no mount is taken as this machine's own and stays as it is.
    if (elegido == nullptr) {
        return std::string(ruta);
    }
    return UnirUbicacion({elegido->equipo, {}, Bajo(elegido->carpetaRemota, resto)});
}

std::string UnirRuta(std::string_view carpeta, std::string_view nombre) {
    // An empty folder gives the bare name, with no separator in front.
    if (carpeta.empty()) {
        return std::string(nombre);
    }
    std::string r(carpeta);
    // A folder already ending in either separator gets none added. Otherwise the separator follows
    // the folder's style: backslash only when it has backslashes and no forward slash, else '/',
    // including for a folder with neither.
    if (r.back() != '/' && r.back() != '\\') {
        const bool barrasInvertidas =
            r.find('\\') != std::string::npos && r.find('/') == std::string::npos;
        r += barrasInvertidas ? '\\' : '/';
    }
    return r + std::string(nombre);
}

std::string RutaBDAdministrador(std::string_view carpetaPrograma,
                                std::span<const Montaje> montajes) {
    const std::string fichero = UnirRuta(carpetaPrograma, kFicheroAdministrador);
    // A folder starting with two backslashes is a Windows network path and goes through the
    // Windows rule, falling back to the joined path when that rule cannot make a server form; any
    // other folder is translated through the mounts.
    if (fichero.starts_with("\\\\")) {
        return RutaServidorAdministrador(fichero).value_or(fichero);
    }
    return FormaServidorDesdeRed(fichero, montajes);
}

}  // namespace ledra
