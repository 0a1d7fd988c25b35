#include "admin/maintenance/copia_seguridad_bd.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <system_error>

#include "admin/maintenance/copia_seguridad.h"
#include "admin/maintenance/ib_manager.h"
#include "components/avance_proceso.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "platform/system/equipo.h"

namespace fs = std::filesystem;

namespace ledra {

namespace {

constexpr const char* kErrorGrave =
    "Error grave: Se ha producido un error al intentar realizar la copia de seguridad de la BD "
    "compruebe que tiene espacio suficiente en disco y derechos suficientes";
constexpr const char* kErrorCreacion =
    "¡¡ Ha ocurrido un error en el proceso de \t\ncreación de la copia de seguridad !!";
constexpr const char* kErrorRestauracion =
    "¡¡ Ha ocurrido un error en el proceso de \r\nrestauración de la copia de seguridad !!";

// Runs the manager's tools without the progress window while it lives.
class Silencio {
  public:
    explicit Silencio(TIbManager& m) : m_(m), antes_(m.ShowProgress) { m_.ShowProgress = false; }
    ~Silencio() { m_.ShowProgress = antes_; }
    Silencio(const Silencio&) = delete;
    Silencio& operator=(const Silencio&) = delete;

  private:
    TIbManager& m_;
    bool antes_;
};

// Opens the database at ubicacion and reads its catalogue once; throws
// db::Error when it does not open as a database.
void AbreComoBase(const std::string& ubicacion, const std::vector<std::string>& params) {
    db::Database bd(ubicacion, params);
    bd.open();
    db::Transaction tr(bd, {"read", "read_committed", "rec_version", "nowait"});
    db::Statement q(bd, tr, "SELECT COUNT(*) FROM RDB$RELATIONS");
    q.openCursor();
    q.fetch();
    q.closeCursor();
    tr.commit();
    bd.close();
}

// Ends the stage of the progress sink whatever happens.
struct FinAvance {
    AvanceProceso& a;
    ~FinAvance() { a.terminar(); }
};

}  // namespace

std::string TextoFilasDistintas(const ConteoFilas& esperadas, const ConteoFilas& halladas) {
    std::string t;
    auto filas = [](const ConteoFilas& c, const std::string& tabla) -> std::int64_t {
        auto i = c.find(tabla);
        return i == c.end() ? 0 : i->second;
    };
    ConteoFilas todas = esperadas;
    todas.insert(halladas.begin(), halladas.end());
    for (const auto& [tabla, n] : todas) {
        (void)n;
        const auto e = filas(esperadas, tabla), h = filas(halladas, tabla);
        if (e != h)
            t += "  " + tabla + ": " + std::to_string(e) + " en la copia, " + std::to_string(h) +
                 " restauradas\r\n";
    }
    return t;
}

std::optional<std::string> CopiaDeOtraBase(const std::string& backup, const std::string& ubicacion,
                                           const std::string& local) {
    std::optional<std::string> origen;
    try {
        origen = LeerOrigen(backup);
    } catch (const std::exception&) {
        return "No se puede leer de qué base de datos es la copia " + backup + " (" +
               FicheroOrigen(backup).string() + ").";
    }
    if (!origen || MismaBase(*origen, local))
        return std::nullopt;
    return "La copia " + backup + " es de otra base de datos: se hizo de " + *origen + ", no de " +
           ubicacion + ".";
}

CopiaSeguridadBD::CopiaSeguridadBD(TIbManager& gestor, std::vector<Montaje> montajes)
    : gestor_(gestor), montajes_(std::move(montajes)) {}

std::string CopiaSeguridadBD::RutaLocal(const std::string& ubicacion) const {
    return RutaRed(ubicacion, NombreEquipo(), montajes_).value_or(ubicacion);
}

void CopiaSeguridadBD::UsarCredenciales(const Credenciales& c) {
    // The manager hands them to the tools in their environment only.
    gestor_.Username = c.Usuario;
    gestor_.Password = c.Clave;
}

void CopiaSeguridadBD::ErrorHerramienta(const std::string& textoParte, const std::string& final) {
    std::string detalle = textoParte;
    const std::string motivo = gestor_.MotivoUltimoFallo();
    if (!motivo.empty())
        detalle += "\r\n\r\n" + motivo;
    if (!final.empty())
        detalle += "\r\n\r\n" + final;
    throw ErrorCopia(detalle);
}

void CopiaSeguridadBD::Crear(const std::string& ubicacion, const std::string& destinoTexto,
                             const Credenciales& credenciales, AvanceProceso& avance) {
    const fs::path local = RutaLocal(ubicacion);
    std::error_code ec;
    if (ubicacion.empty() || !fs::exists(local, ec))
        throw ErrorCopia("El fichero de Base de Datos : " + ubicacion + " NO EXISTE.");
    const fs::path destino = destinoTexto;
    if (destinoTexto.empty())
        throw ErrorCopia("No se ha indicado el fichero de la copia de seguridad.");
    if (MismoFichero(destino, local) || (fs::exists(destino, ec) && EsBaseDeDatos(destino)))
        throw ErrorCopia("El fichero " + destinoTexto +
                         " es una base de datos, no una copia de seguridad.\r\n\r\nIndique en "
                         "\"Guardar en\" otro fichero (.gbk).");
    UsarCredenciales(credenciales);
    FinAvance fin{avance};
    avance.iniciar("Copia de seguridad de " + ubicacion, 0);
    avance.texto("Creando la copia de seguridad " + destinoTexto);

    // The tool writes a temporary file beside the backup: a failed or
    // interrupted backup leaves the previous one as it was.
    // The name is this run's own; the file is the owner's alone from its
    // first byte (the tool writes into it as it is) and gets the
    // database's permissions when complete.
    const fs::path temporal = NombreTemporalCopia(destino);
    BorrarSinError(temporal);
    {
        const int fd = ::open(temporal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            throw ErrorCopia(std::string(kErrorCreacion) + "\r\n\r\nNo se puede crear " +
                             temporal.string() + ": " + std::strerror(errno));
        ::close(fd);
    }
    gestor_.Filename = ubicacion;
    gestor_.Destination = temporal.string();
    bool ok = false;
    // The checksum follows the file while the tool writes it.
    Sha256Creciente calculo(temporal);
    try {
        ok = gestor_.Backup(false, true);
    } catch (...) {
        calculo.Terminar();
        BorrarSinError(temporal);
        gestor_.Destination = destinoTexto;
        throw;
    }
    calculo.Terminar();
    gestor_.Destination = destinoTexto;
    if (!ok) {
        // On a full disk gbak only asks for another volume: the reason is
        // read from the disk before the partial file goes.
        std::string parte = kErrorCreacion;
        const fs::path carpeta = fs::absolute(destino).parent_path();
        const auto espacio = fs::space(carpeta, ec);
        if (!ec && espacio.available < 1024 * 1024)
            parte += "\r\n\r\nNo queda espacio libre en el disco de " + carpeta.string() + ".";
        BorrarSinError(temporal);
        ErrorHerramienta(parte);
    }
    avance.paso();
    try {
        const ConteoFilas filas = FilasEscritas(gestor_.UltimaSalida());
        const std::string suma = calculo.Resultado();
        CopiarPermisos(local, temporal);
        Sincronizar(temporal);
        // The old sidecars go first: an interruption then leaves a backup
        // without a checksum, never one with the checksum of another.
        BorrarSinError(FicheroSuma(destino));
        BorrarSinError(FicheroFilas(destino));
        BorrarSinError(FicheroOrigen(destino));
        fs::rename(temporal, destino);
        const std::string origen = TextoOrigen(local), textoFilas = TextoFilas(filas);
        EscribirFicheroSeguro(FicheroOrigen(destino), origen, local);
        EscribirFicheroSeguro(FicheroFilas(destino), textoFilas, local);
        // The checksum covers the sidecars too: a changed row count or
        // origin makes the backup damaged.
        EscribirFicheroSeguro(
            FicheroSuma(destino),
            TextoSuma(suma, destino.filename().string()) +
                TextoSuma(ResumenTexto(textoFilas, 64), FicheroFilas(destino).filename().string()) +
                TextoSuma(ResumenTexto(origen, 64), FicheroOrigen(destino).filename().string()),
            local);
        SincronizarCarpeta(destino.parent_path());
    } catch (const std::exception& e) {
        BorrarSinError(temporal);
        throw ErrorCopia(std::string(kErrorCreacion) + "\r\n\r\n" + e.what());
    }
    avance.paso();
}

std::string CopiaSeguridadBD::CopiaSegura(const std::string& ubicacion) {
    const fs::path local = RutaLocal(ubicacion);
    copiaSegura_.clear();
    try {
        if (fs::exists(local)) {
            const std::string copia =
                NombreCopiaSegura(local.string(), std::chrono::system_clock::now());
            fs::remove(copia);
            fs::create_hard_link(local, copia);
            copiaSegura_ = copia;
        }
    } catch (const std::exception&) {
        // The reason the user can act on: space and rights.
        throw std::runtime_error(kErrorGrave);
    }
    return copiaSegura_;
}

CopiaSeguridadBD::Restauracion CopiaSeguridadBD::Restaurar(const std::string& ubicacion,
                                                           const std::string& backup,
                                                           const Credenciales& credenciales,
                                                           AvanceProceso& avance,
                                                           const OpcionesRestauracion& opciones) {
    const fs::path local = RutaLocal(ubicacion);
    std::error_code ec;
    if (backup.empty() || !fs::exists(backup, ec))
        throw ErrorCopia("El fichero de Backup : " + backup + " NO EXISTE.");
    if (opciones.conSuma && !fs::exists(FicheroSuma(backup), ec))
        throw ErrorCopia("La copia de seguridad " + backup +
                         " no tiene suma de comprobación (SHA-256): no se restaura. La base de "
                         "datos no se ha tocado.");
    if (!opciones.otraBase)
        if (auto otra = CopiaDeOtraBase(backup, ubicacion, local.string()))
            throw ErrorCopia(*otra + "\r\n\r\nNo se restaura. La base de datos no se ha tocado.");
    UsarCredenciales(credenciales);
    FinAvance fin{avance};
    avance.iniciar("Restaurar " + backup, 0);
    avance.texto("Restaurando la copia de seguridad junto a la base de datos");

    // The checksum is compared while the tool rebuilds the database
    // beside it; nothing is replaced unless it matches.
    std::future<EstadoSuma> suma;
    if (opciones.conSuma)
        suma = std::async(std::launch::async, [backup] { return ComprobarSuma(backup); });

    aparcado_ = NombreAparcado(ubicacion);
    copiaSegura_.clear();
    const fs::path nuevo = RutaLocal(aparcado_);
    // Whatever an interrupted restore left there is replaced: the
    // database itself is never under that name.
    BorrarSinError(nuevo);
    struct BorrarNuevo {
        fs::path p;
        bool activo = true;
        ~BorrarNuevo() {
            if (activo)
                BorrarSinError(p);
        }
    } borrarNuevo{nuevo};

    gestor_.Filename = aparcado_;
    gestor_.Destination = backup;
    bool restaurada = false;
    try {
        restaurada = gestor_.RestoreNuevo(true);
    } catch (...) {
        // The checksum thread reads the backup: it ends before the error goes on.
        if (suma.valid())
            suma.wait();
        throw;
    }
    if (suma.valid() && suma.get() != EstadoSuma::Correcta)
        throw ErrorCopia("La copia de seguridad " + backup +
                         " ha cambiado desde que se hizo: su suma de comprobación (SHA-256) no "
                         "coincide.\r\n\r\nNo se restaura. La base de datos no se ha tocado.");
    if (!restaurada)
        ErrorHerramienta(kErrorRestauracion,
                         "La base de datos no se ha tocado: sigue como estaba.");
    avance.paso();
    // While the checks below run, the new file goes to disk (it is there
    // before it takes the database's name) and proves that it opens. Both
    // end before this function does, and before the file may be removed.
    auto enDisco = std::async(std::launch::async, [nuevo] { Sincronizar(nuevo); });
    auto abre = std::async(std::launch::async, [this, params = credenciales.ParametrosConexion()] {
        AbreComoBase(aparcado_, params);
    });
    // It holds every row the backup holds (as the tool counted them while
    // restoring).
    const std::optional<ConteoFilas> esperadas = LeerFilas(backup);
    ConteoFilas comparar;
    if (esperadas)
        for (const auto& [tabla, n] : *esperadas)
            if (n != 0)
                comparar[tabla] = n;
    const ConteoFilas halladas = FilasRestauradas(gestor_.UltimaSalida());
    if (const std::string distintas = TextoFilasDistintas(comparar, halladas);
        esperadas && !distintas.empty())
        throw ErrorCopia(std::string(kErrorRestauracion) +
                         "\r\n\r\nLas filas restauradas no coinciden con las de la copia:\r\n" +
                         distintas + "\r\nLa base de datos no se ha tocado.");
    if (avance.cancelado())
        return Restauracion::Cancelada;

    const bool existe = fs::exists(local, ec);
    if (existe)
        CopiarPermisos(local, nuevo);

    avance.texto("Sustituyendo la base de datos");
    Silencio silencio(gestor_);
    const bool cerrar = existe && opciones.baseAbre;
    if (cerrar) {
        // Nobody may attach while the files change names.
        if (opciones.otrosConectados && opciones.otrosConectados())
            return Restauracion::Ocupada;
    }
    abre.get();  // throws db::Error when the new file does not open
    if (cerrar) {
        // Asked from this process (no tool to start): refused, with the
        // database as it was, when someone attaches meanwhile and stays.
        try {
            db::Database::shutDownFull(ubicacion, credenciales.ParametrosConexion(), 1);
        } catch (const db::Error& e) {
            throw ErrorCopia(std::string(kErrorRestauracion) +
                             "\r\n\r\nNo se pudo cerrar la base de datos a los usuarios: sigue "
                             "como estaba.\r\n\r\n" +
                             e.what());
        }
    }
    try {
        enDisco.get();
        if (existe)
            CopiaSegura(ubicacion);
        // One rename puts the new database in place of the old one, which
        // stays as the safety copy.
        fs::rename(nuevo, local);
        borrarNuevo.activo = false;
    } catch (const std::exception& e) {
        // Not renamed: the database is still under its name, the link to
        // it is not needed.
        if (!copiaSegura_.empty() && fs::exists(local, ec))
            BorrarSinError(copiaSegura_);
        copiaSegura_.clear();
        std::string texto = std::string(kErrorRestauracion) + "\r\n\r\n" + e.what() +
                            "\r\n\r\nLa base de datos no se ha tocado.";
        if (cerrar) {
            gestor_.Filename = ubicacion;
            if (!gestor_.Online())
                texto +=
                    "\r\n\r\nNo se pudo volver a abrir la base de datos a los usuarios "
                    "(gfix -online): " +
                    gestor_.MotivoUltimoFallo();
        }
        throw ErrorCopia(texto);
    }
    try {
        SincronizarCarpeta(local.parent_path());
    } catch (const std::exception&) {
        // The rename is done; the system writes the folder in its time.
    }
    avance.paso();
    // The safety copy stays shut down, as the replaced file was: nobody
    // attaches to it by mistake, and `gfix -online` opens it when needed.
    return Restauracion::Hecha;
}

}  // namespace ledra
