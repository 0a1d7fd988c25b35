/*
 * Builds the command lines of the server tools gbak, gfix and gsec as OrdenHerramienta values,
 * which are program name, argument list and standard input. Only the gsec commands fill the
 * standard input: each is one command line followed by quit. The other builders leave it empty and
 * put the database location last or, for restores, before the extra switches. Texto turns any of
 * them into one readable line.
 */
#include "admin/maintenance/ordenes_ib.h"

#include <filesystem>

#include "admin/data/ubicaciones.h"

namespace ledra {

// tp1024 and any value not named in the switch both end up as "1024".
std::string TextoTamanoPagina(TPageSize p) {
    switch (p) {
        case TPageSize::tp2048:
            return "2048";
        case TPageSize::tp4096:
            return "4096";
        case TPageSize::tp8192:
            return "8192";
        case TPageSize::tp1024:
            break;
    }
    return "1024";
}

std::string OrdenHerramienta::Texto() const {
    std::string t = herramienta;
    for (const auto& a : argumentos) {
        t += ' ';
        // An empty argument, or one holding a blank, tab or quote, is wrapped in double quotes,
        // with inner double quotes written as \". So a b"c is shown as "a b\"c", and an empty
        // argument as "".
        if (a.empty() || a.find_first_of(" \t\"'") != std::string::npos) {
            t += '"';
            for (char c : a)
                t += c == '"' ? std::string("\\\"") : std::string(1, c);
            t += '"';
        } else {
            t += a;
        }
    }
    return t;
}

OrdenHerramienta OrdenBackup(const std::string& fichero, const std::string& backup) {
    return {"gbak", {"-b", "-g", "-z", "-v", "-l", fichero, backup}, {}};
}

OrdenHerramienta OrdenRestore(const std::string& backup, const std::string& fichero, TPageSize p,
                              const std::vector<std::string>& extra) {
    // gbak 3 refuses -ignore on a restore ("allowed only on backup"), so it
    // is not passed: with it every restore would fail.
    OrdenHerramienta o{
        "gbak", {"-r", "-v", "-rep", "-p", TextoTamanoPagina(p), backup, fichero}, {}};
    // The extra switches go after the backup and database names, for example -FIX_FSS_M ISO8859_1
    // last.
    o.argumentos.insert(o.argumentos.end(), extra.begin(), extra.end());
    return o;
}

OrdenHerramienta OrdenRestoreNuevo(const std::string& backup, const std::string& fichero,
                                   TPageSize p, const std::vector<std::string>& extra) {
    // -c replaces -r -rep, so no existing file is overwritten.
    OrdenHerramienta o{"gbak", {"-c", "-v", "-p", TextoTamanoPagina(p), backup, fichero}, {}};
    o.argumentos.insert(o.argumentos.end(), extra.begin(), extra.end());
    return o;
}

OrdenHerramienta OrdenRepair(const std::string& fichero, bool ignorarErrores) {
    // gfix 3 has no -x switch; validation with record fragments is -v -full.
    OrdenHerramienta o{"gfix", {"-v", "-full"}, {}};
    // -ignore must come before the file, which stays the last argument.
    if (ignorarErrores)
        o.argumentos.push_back("-ignore");
    o.argumentos.push_back(fichero);
    return o;
}

OrdenHerramienta OrdenSweepInterval(const std::string& fichero, int n) {
    return {"gfix", {"-h", std::to_string(n), fichero}, {}};
}

OrdenHerramienta OrdenCachePages(const std::string& fichero, int n) {
    return {"gfix", {"-buffers", std::to_string(n), fichero}, {}};
}

OrdenHerramienta OrdenForcedWrites(const std::string& fichero, bool activar) {
    return {"gfix", {"-write", activar ? "sync" : "async", fichero}, {}};
}

OrdenHerramienta OrdenSweep(const std::string& fichero) {
    return {"gfix", {"-sweep", fichero}, {}};
}

OrdenHerramienta OrdenShutDown(const std::string& fichero, bool esperar) {
    // Both forms use a 1-second shutdown timeout; esperar chooses -attach over -force.
    if (esperar)
        return {"gfix", {"-shut", "-attach", "1", fichero}, {}};
    return {"gfix", {"-shut", "-force", "1", fichero}, {}};
}

OrdenHerramienta OrdenShutDownTotal(const std::string& fichero) {
    return {"gfix", {"-shut", "full", "-attach", "1", fichero}, {}};
}

OrdenHerramienta OrdenOnline(const std::string& fichero) {
    return {"gfix", {"-online", fichero}, {}};
}

namespace {

// gsec reads one command per line on its standard input; a value with
// blanks is quoted, an empty one is written as "".
std::string ValorGsec(const std::string& v) {
    // Values are left bare only when they are non-empty and have no blank, tab or quote. Otherwise
    // any quotes and line breaks are dropped, not escaped, and the value is quoted; an empty value
    // becomes "".
    if (!v.empty() && v.find_first_of(" \t\"") == std::string::npos)
        return v;
    std::string t = "\"";
    for (char c : v)
        if (c != '"' && c != '\n' && c != '\r')
            t += c;
    return t + "\"";
}

// Line breaks become spaces so that no value can begin a second gsec command on stdin.
std::string UnaLinea(std::string v) {
    for (char& c : v)
        if (c == '\n' || c == '\r')
            c = ' ';
    return v;
}

OrdenHerramienta OrdenUsuario(const std::string& fichero, const std::string& verbo,
                              const DatosUsuarioServidor& u) {
    // Every field is written, empty ones as "". The trailing quit ends gsec once the command is
    // read.
    std::string linea = verbo + " " + ValorGsec(UnaLinea(u.usuario)) + " -pw " +
                        ValorGsec(UnaLinea(u.clave)) + " -fname " + ValorGsec(UnaLinea(u.nombre)) +
                        " -mname " + ValorGsec(UnaLinea(u.segundoNombre)) + " -lname " +
                        ValorGsec(UnaLinea(u.apellido)) + "\nquit\n";
    // The whole command, password included, goes on standard input, so the password never appears
    // in the arguments or in Texto.
    return {"gsec", {"-database", fichero}, linea};
}

}  // namespace

OrdenHerramienta OrdenAddUser(const std::string& fichero, const DatosUsuarioServidor& u) {
    return OrdenUsuario(fichero, "add", u);
}

OrdenHerramienta OrdenModifyUser(const std::string& fichero, const DatosUsuarioServidor& u) {
    return OrdenUsuario(fichero, "modify", u);
}

OrdenHerramienta OrdenDeleteUser(const std::string& fichero, const std::string& usuario) {
    return {"gsec", {"-database", fichero}, "delete " + ValorGsec(UnaLinea(usuario)) + "\nquit\n"};
}

// Only the path part of a HOST:/path location is kept, and its extension is swapped for .gbk.
std::string NombreBackupPorDefecto(const std::string& fichero) {
    Ubicacion u = DividirUbicacion(fichero);
    std::filesystem::path p(u.ruta);
    p.replace_extension(".gbk");
    return p.string();
}

std::vector<std::string> SwitchesExtraRestauracion(const std::string& carpeta) {
    // "_2_5" may appear anywhere in carpeta, not only at its end.
    if (carpeta.find("_2_5") != std::string::npos)
        return {"-FIX_FSS_M", "ISO8859_1"};
    return {};
}

}  // namespace ledra
