/*
 * Builds the service's settings in three layers: the defaults of ConfiguracionServicio, then
 * section SERVICIO of the INI file, then the command-line options. It also loads the cipher key.
 * leerConfiguracion first splits the arguments into name/value pairs without applying them,
 * because --config decides which INI file to read. Only after the file's settings are applied does
 * it walk the pairs again, so options override the file. The executable's folder picks the default
 * INI file and installation folder through instaladoEnSistema. numero and logico turn texts into
 * values and throw std::runtime_error naming the setting when a text does not fit.
 */
#include "service/configuracion.h"

#include <unistd.h>

#include <charconv>
#include <stdexcept>

#include "service/fichero_ini.h"
#include "service/registro_log.h"

namespace ledra::service {

namespace {

// Parses the whole text as a base-10 integer and checks that it lies in [minimo, maximo].
// std::from_chars takes no leading blank or '+', and r.ptr must reach the end. So "80" is
// accepted, while " 80", "+80" and "80x" throw, as do an empty text and one too big for long long.
// For Puerto, "65536" parses but exceeds 65535 and throws.
template <typename T>
T numero(const std::string& texto, const std::string& nombre, T minimo, T maximo) {
    long long v = 0;
    const auto r = std::from_chars(texto.data(), texto.data() + texto.size(), v);
    if (r.ec != std::errc() || r.ptr != texto.data() + texto.size() ||
        v < static_cast<long long>(minimo) || v > static_cast<long long>(maximo))
        throw std::runtime_error("Valor no válido para " + nombre + ": \"" + texto + "\"");
    return static_cast<T>(v);
}

// Only these exact lowercase words are recognised, so "True" or "SI" throws rather than falling
// back to a default.
bool logico(const std::string& texto, const std::string& nombre) {
    if (texto == "1" || texto == "true" || texto == "yes" || texto == "si")
        return true;
    if (texto == "0" || texto == "false" || texto == "no")
        return false;
    throw std::runtime_error("Valor no válido para " + nombre + ": \"" + texto + "\"");
}

}  // namespace

// Reads the /proc/self/exe link, which on Linux names the running executable. When that link
// cannot be read, the current working directory stands in for the executable's folder.
std::filesystem::path carpetaEjecutable() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : exe.parent_path();
}

// lexically_normal folds "." and ".." without touching the disk, so "/usr/bin/../sbin" counts as
// installed in the system. A trailing slash leaves an empty filename, hence the step to the
// parent. "/usr/local/bin" does not count.
bool instaladoEnSistema(const std::filesystem::path& carpetaEjecutable) {
    auto carpeta = carpetaEjecutable.lexically_normal();
    if (!carpeta.has_filename())  // "/usr/bin/"
        carpeta = carpeta.parent_path();
    return carpeta == "/usr/bin" || carpeta == "/usr/sbin";
}

std::filesystem::path ficheroConfiguracionPredeterminado(
    const std::filesystem::path& carpetaEjecutable) {
    return instaladoEnSistema(carpetaEjecutable)
               ? std::filesystem::path(kFicheroConfiguracionSistema)
               : carpetaEjecutable / kFicheroConfiguracion;
}

std::filesystem::path carpetaInstalacionPredeterminada(
    const std::filesystem::path& carpetaEjecutable) {
    return instaladoEnSistema(carpetaEjecutable) ? std::filesystem::path(kCarpetaInstalacionSistema)
                                                 : carpetaEjecutable;
}

ConfiguracionServicio leerConfiguracion(const std::vector<std::string>& args,
                                        const std::filesystem::path& carpeta) {
    ConfiguracionServicio c;
    c.carpetaInstalacion = carpetaInstalacionPredeterminada(carpeta);
    std::vector<std::pair<std::string, std::string>> opciones;
    // Each argument must start with "--". "--port=80" splits at the first '=', and "--port 80"
    // takes the next argument as the value. "--allow-local-paths" alone means "1", while
    // "--allow-local-paths=no" still gives its own value. A valueless option at the end of the
    // line throws.
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i];
        if (a.rfind("--", 0) != 0)
            throw std::runtime_error("Argumento inesperado: " + a);
        std::string valor;
        const auto igual = a.find('=');
        if (igual != std::string::npos) {
            valor = a.substr(igual + 1);
            a.resize(igual);
        } else if (a != "--allow-local-paths") {
            if (i + 1 >= args.size())
                throw std::runtime_error(a + " necesita un valor");
            valor = args[++i];
        } else {
            valor = "1";
        }
        opciones.emplace_back(a, valor);
    }
    // The configuration file first: the other options override its settings.
    std::filesystem::path ini = ficheroConfiguracionPredeterminado(carpeta);
    // With several --config options, the last one wins. A named file that does not exist is not an
    // error: f stays empty, and every setting keeps its default unless an option sets it.
    for (const auto& [o, v] : opciones)
        if (o == "--config")
            ini = v;
    c.ficheroIni = ini;
    FicheroIni f;
    if (std::filesystem::exists(ini))
        f = FicheroIni::leer(ini);
    // Every lookup is in section SERVICIO. FicheroIni compares section and key names without
    // regard to case.
    auto ajuste = [&](const char* clave) { return f.valor("SERVICIO", clave); };
    if (auto v = ajuste("CarpetaInstalacion"))
        c.carpetaInstalacion = *v;
    if (auto v = ajuste("Direccion"))
        c.direccion = *v;
    if (auto v = ajuste("Puerto"))
        c.puerto = numero<std::uint16_t>(*v, "Puerto", 0, 65535);
    if (auto v = ajuste("TamanoMaximoMensaje"))
        c.tamanoMaximoMensaje = numero<std::size_t>(*v, "TamanoMaximoMensaje", 1024, 1u << 30);
    if (auto v = ajuste("MaximoSesiones"))
        c.maximoSesiones = numero<unsigned>(*v, "MaximoSesiones", 1, 100000);
    if (auto v = ajuste("TiempoInactividad"))
        c.tiempoInactividad =
            std::chrono::seconds(numero<long>(*v, "TiempoInactividad", 1, 864000));
    if (auto v = ajuste("TiempoSinBaseDatos"))
        c.tiempoSinBaseDatos =
            std::chrono::seconds(numero<long>(*v, "TiempoSinBaseDatos", 1, 864000));
    if (auto v = ajuste("TiempoMaximoMensaje"))
        c.tiempoMensaje = std::chrono::seconds(numero<long>(*v, "TiempoMaximoMensaje", 1, 864000));
    if (auto v = ajuste("TiempoMaximoPeticion"))
        c.tiempoMaximoPeticion =
            std::chrono::seconds(numero<long>(*v, "TiempoMaximoPeticion", 1, 864000));
    if (auto v = ajuste("TiempoSentenciasOciosas"))
        c.tiempoSentenciasOciosas =
            std::chrono::seconds(numero<long>(*v, "TiempoSentenciasOciosas", 1, 864000));
    if (auto v = ajuste("MemoriaMensajes"))
        c.memoriaMensajes = numero<std::size_t>(*v, "MemoriaMensajes", 1u << 20, 1ull << 40);
    if (auto v = ajuste("HilosTrabajo"))
        c.hilosTrabajo = numero<unsigned>(*v, "HilosTrabajo", 1, 1024);
    // An empty FicheroClave leaves ficheroClave unset, so cargarClave falls back to the default
    // key file or the built-in key.
    if (auto v = ajuste("FicheroClave"); v && !v->empty())
        c.ficheroClave = *v;
    if (auto v = ajuste("PermitirRutasLocales"))
        c.permitirRutasLocales = logico(*v, "PermitirRutasLocales");
    if (auto v = ajuste("ServidorAdministrador"))
        c.servidorAdministrador = *v;

    // Options are applied in command-line order, so a repeated option ends with its last value.
    // The ranges match those of the INI settings, but errors name the option, such as "--port",
    // instead of the INI key. An unknown option throws only here, after the INI file has been
    // read.
    for (const auto& [o, v] : opciones) {
        if (o == "--config")
            continue;
        if (o == "--install-dir")
            c.carpetaInstalacion = v;
        else if (o == "--bind")
            c.direccion = v;
        else if (o == "--port")
            c.puerto = numero<std::uint16_t>(v, o, 0, 65535);
        else if (o == "--max-message")
            c.tamanoMaximoMensaje = numero<std::size_t>(v, o, 1024, 1u << 30);
        else if (o == "--max-sessions")
            c.maximoSesiones = numero<unsigned>(v, o, 1, 100000);
        else if (o == "--idle-timeout")
            c.tiempoInactividad = std::chrono::seconds(numero<long>(v, o, 1, 864000));
        else if (o == "--login-timeout")
            c.tiempoSinBaseDatos = std::chrono::seconds(numero<long>(v, o, 1, 864000));
        else if (o == "--message-timeout")
            c.tiempoMensaje = std::chrono::seconds(numero<long>(v, o, 1, 864000));
        else if (o == "--request-timeout")
            c.tiempoMaximoPeticion = std::chrono::seconds(numero<long>(v, o, 1, 864000));
        else if (o == "--statement-idle")
            c.tiempoSentenciasOciosas = std::chrono::seconds(numero<long>(v, o, 1, 864000));
        else if (o == "--message-memory")
            c.memoriaMensajes = numero<std::size_t>(v, o, 1u << 20, 1ull << 40);
        else if (o == "--workers")
            c.hilosTrabajo = numero<unsigned>(v, o, 1, 1024);
        else if (o == "--key-file")
            c.ficheroClave = v;
        else if (o == "--allow-local-paths")
            c.permitirRutasLocales = logico(v, o);
        else if (o == "--admin-server")
            c.servidorAdministrador = v;
        else
            throw std::runtime_error("Opción desconocida: " + o);
    }
    return c;
}

ClaveBlowfish cargarClave(const std::optional<std::filesystem::path>& fichero,
                          bool& usadaPredeterminada) {
    usadaPredeterminada = false;
    // The key is read before the permission check, so a file that leerFicheroClave rejects throws
    // before any warning. The warning fires when group or others have read permission, and the key
    // is used anyway. If status fails, no warning is written.
    auto leer = [](const std::filesystem::path& f) {
        ClaveBlowfish clave = leerFicheroClave(f);
        std::error_code ec;
        const auto permisos = std::filesystem::status(f, ec).permissions();
        using P = std::filesystem::perms;
        if (!ec && (permisos & (P::group_read | P::others_read)) != P::none)
            escribirLog(Nivel::Aviso, "El fichero de clave " + f.string() +
                                          " lo pueden leer otros usuarios además de su dueño: "
                                          "protéjalo con chmod 600");
        return clave;
    };
    // A named file is always passed to leerFicheroClave, whether or not it exists. The default
    // path is tried only when it exists.
    if (fichero)
        return leer(*fichero);
    if (std::filesystem::exists(kFicheroClavePredeterminado))
        return leer(kFicheroClavePredeterminado);
    // Reached only when no file was named and the default key file is absent. The flag lets the
    // caller warn.
    usadaPredeterminada = true;
    return claveDesdeHex(kClavePredeterminadaHex);
}

}  // namespace ledra::service
