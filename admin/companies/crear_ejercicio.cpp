/*
 * Builds a company's new fiscal year from its active year's database. Ejecutar validates the
 * request, takes locks on both files, and clears leftovers of killed runs. It then calls copiar to
 * produce the database under a ".creando-<pid>" name and has LimpiarBaseDatos empty it. Last, it
 * inserts the EJERCICIOS row, moves the company's active year in one transaction, and renames the
 * file just before the commit. FicheroProvisional deletes the temporary file on every exit except
 * success. local turns each location into a path on this machine; etapa lets tests stop the run
 * before each stage.
 */
#include "admin/companies/crear_ejercicio.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "admin/companies/propuesta_ejercicio.h"
#include "admin/data/conexion_contabilidad.h"
#include "admin/data/datos.h"
#include "admin/data/valores_nuevos.h"
#include "admin/maintenance/cerrojo_base.h"
#include "admin/maintenance/ficheros_copia.h"
#include "admin/maintenance/ib_manager.h"
#include "admin/maintenance/limpiar_base_datos.h"
#include "admin/maintenance/usuarios_conectados.h"
#include "components/avance_proceso.h"
#include "components/interaccion.h"
#include "platform/system/equipo.h"

namespace fs = std::filesystem;

namespace ledra {

namespace {

// Removes the file when it goes, unless told to keep it.
class FicheroProvisional {
  public:
    explicit FicheroProvisional(std::string ruta) : ruta_(std::move(ruta)) {}
    ~FicheroProvisional() {
        if (!ruta_.empty()) {
            std::error_code ec;
            fs::remove(ruta_, ec);
        }
    }
    FicheroProvisional(const FicheroProvisional&) = delete;
    FicheroProvisional& operator=(const FicheroProvisional&) = delete;
    const std::string& ruta() const { return ruta_; }
    // Emptying the path is what makes the destructor skip the removal.
    void conservar() { ruta_.clear(); }

  private:
    std::string ruta_;
};

// Flushes the file's data to disk through a descriptor opened only for that, and turns any failure
// into ErrorCrearEjercicio.
void sincronizar(const std::string& ruta, int flags) {
    int fd = ::open(ruta.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        throw ErrorCrearEjercicio("No se puede abrir " + ruta + ": " + std::strerror(errno));
    const int r = ::fsync(fd);
    // errno is saved before close, which may overwrite it.
    const int e = errno;
    ::close(fd);
    if (r != 0)
        throw ErrorCrearEjercicio("No se puede escribir en disco " + ruta + ": " +
                                  std::strerror(e));
}

// Gives destino the file origen, never replacing a file there.
void renombrarSinSustituir(const std::string& origen, const std::string& destino) {
    // RENAME_NOREPLACE makes the check and the rename one step: an existing destino fails with
    // EEXIST instead of being replaced.
    if (::renameat2(AT_FDCWD, origen.c_str(), AT_FDCWD, destino.c_str(), RENAME_NOREPLACE) == 0)
        return;
    const int e = errno;
    if (e == EEXIST)
        throw ErrorCrearEjercicio(kFicheroYaExiste);
    throw ErrorCrearEjercicio("No se puede dar el nombre " + destino +
                              " a la base de datos: " + std::strerror(e));
}

db::DateTime fecha(int anio, int mes, int dia, int h, int m, int s) {
    return db::DateTime{anio, mes, dia, h, m, s, 0};
}

}  // namespace

std::string CrearEjercicio::local(const std::string& ubicacion) const {
    // Translates a location, which may be in server form, into a path reachable here by way of the
    // session's mounts; with no such path the creation is refused.
    auto r = RutaRed(ubicacion, NombreEquipo(), datos_.Montajes());
    if (!r)
        throw ErrorCrearEjercicio("No se llega desde este equipo a la carpeta de " + ubicacion +
                                  ": indique una carpeta de este equipo o de uno montado en él.");
    return *r;
}

void CrearEjercicio::etapa(const std::string& nombre) {
    if (AntesDeEtapa)
        AntesDeEtapa(nombre);
}

void CrearEjercicio::copiar(const std::string& origen, const std::string& destino,
                            const std::string& origenLocal, const std::string& destinoLocal,
                            AvanceProceso& avance) {
    // A server-form location on either side sends the copy through the server's backup into a .gbk
    // beside the destination, then a restore into destino.
    if (EsFormaServidor(origen) || EsFormaServidor(destino)) {
        // Through the server: its backup is consistent while others work.
        avance.texto("Copiando la base de datos por el servidor: " + origen);
        // The .gbk is temporary in every case; its destructor removes it after the restore or on
        // any throw.
        FicheroProvisional gbk(destinoLocal + ".gbk");
        TIbManager gestor(datos_.interaccion(), registro_, nullptr);
        gestor.ShowProgress = false;
        gestor.Username = datos_.CredencialesSesion().Usuario;
        gestor.Password = datos_.CredencialesSesion().Clave;
        gestor.Filename = origen;
        gestor.Destination = gbk.ruta();
        if (!gestor.Backup(false, true))
            throw ErrorCrearEjercicio("No se pudo copiar la base de datos " + origen + ":\n" +
                                      gestor.MotivoUltimoFallo());
        avance.paso();
        gestor.Filename = destino;
        // A failed restore may have left a partial database file, which is removed before the
        // error is thrown.
        if (!gestor.RestoreNuevo(true)) {
            std::error_code ec;
            fs::remove(destinoLocal, ec);
            throw ErrorCrearEjercicio("No se pudo crear la base de datos " + destino + ":\n" +
                                      gestor.MotivoUltimoFallo());
        }
        avance.paso();
        return;
    }
    // A plain file copy only when nobody else has the database open.
    std::vector<UsuarioConectado> conectados;
    try {
        // The accounting connection is passed to the listing; a database error here is reported as
        // being unable to check who uses the file.
        conectados =
            UsuariosConectados(origen, datos_.CredencialesSesion()).Lista(&datos_.BDContabilidad);
    } catch (const db::Error& e) {
        throw ErrorCrearEjercicio("No se puede comprobar quién usa la base de datos " + origen +
                                  ": " + e.what());
    }
    if (!conectados.empty()) {
        std::string lista;
        for (const auto& u : conectados)
            lista += "\n  " + u.Linea();
        throw ErrorCrearEjercicio("Hay usuarios conectados a la base de datos " + origen +
                                  "; no se puede copiar mientras la usan:" + lista);
    }
    // The session's own open connection to the source would count as an attachment during the
    // copy, so it is closed.
    if (datos_.BDContabilidad.isOpen() && datos_.BDContabilidad.location() == origen)
        datos_.CerrarBDContabilidad();
    avance.texto("Copiando la base de datos: " + origen);
    std::error_code ec;
    // copy_options::none makes an existing destination an error, so a file under the temporary
    // name is never overwritten.
    fs::copy_file(origenLocal, destinoLocal, fs::copy_options::none, ec);
    if (ec) {
        fs::remove(destinoLocal);
        throw ErrorCrearEjercicio("No se pudo copiar " + origenLocal + " a " + destinoLocal + ": " +
                                  ec.message());
    }
    // The copy's data is forced to disk before the database is opened for cleaning.
    sincronizar(destinoLocal, O_RDONLY);
    avance.paso();
}

std::vector<std::pair<std::string, pid_t>> CrearEjercicio::RestosDeCreacion(
    const std::string& destinoLocal) const {
    std::vector<std::pair<std::string, pid_t>> restos;
    const fs::path destino = destinoLocal;
    const std::string prefijo = destino.filename().string() + ".creando-";
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(destino.parent_path(), ec)) {
        const std::string n = e.path().filename().string();
        // Keeps only names whose suffix is 1 to 9 digits, so stol below always gets a number that
        // fits.
        if (n.rfind(prefijo, 0) != 0 || n.size() == prefijo.size() ||
            n.size() > prefijo.size() + 9 ||
            n.find_first_not_of("0123456789", prefijo.size()) != std::string::npos)
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(n.substr(prefijo.size())));
        // Only files of a pid that is not this process and that kill(pid, 0) reports with ESRCH
        // (no such process) are collected; files of running or unverifiable processes stay.
        if (pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH)
            restos.emplace_back(e.path().string(), pid);
    }
    return restos;
}

bool CrearEjercicio::Registrado(const std::string& destinoLocal) {
    // Read-only, committed-read transaction of its own, so the check does not touch the shared
    // administrator transaction.
    db::Transaction tr(datos_.BDAdministrador, {"read", "read_committed", "rec_version"});
    db::Statement q(datos_.BDAdministrador, tr,
                    "SELECT RUTA FROM EJERCICIOS WHERE RUTA IS NOT NULL");
    q.openCursor();
    bool registrado = false;
    while (!registrado && q.fetch())
        registrado = MismoFichero(local(q.value(0u).asString()), destinoLocal);
    q.closeCursor();
    tr.commit();
    return registrado;
}

DatosEjercicio CrearEjercicio::Ejecutar(const PeticionEjercicio& p, AvanceProceso& avance) {
    if (!EsEjercicioValido(p.Ejercicio))
        throw ErrorCrearEjercicio("El ejercicio \"" + p.Ejercicio +
                                  "\" no es un año válido (cuatro cifras).");
    if (p.Ubicacion.empty())
        throw ErrorCrearEjercicio("No se ha indicado el fichero de la base de datos.");
    auto& bdA = datos_.BDAdministrador;
    auto& trA = datos_.BDTAdministrador;

    std::string nombreEmpresa;
    int idActivo = 0;
    {
        db::Statement q(bdA, trA,
                        "SELECT NOMBRE, EJERCICIOACTIVO FROM EMPRESAS WHERE IDEMPRESAS = :E");
        q.setParam("E", p.IdEmpresa);
        q.openCursor();
        if (!q.fetch())
            throw ErrorCrearEjercicio("La empresa " + std::to_string(p.IdEmpresa) + " no existe.");
        nombreEmpresa = q.value(0u).asString();
        idActivo = static_cast<int>(q.value(1u).asInt());
        q.closeCursor();
    }
    // The source is the company's active year as stored in EMPRESAS; idActivo is kept for the
    // optimistic check at registration.
    auto origen = EjercicioActivo(bdA, trA).Buscar(p.IdEmpresa, idActivo);
    if (!origen)
        throw ErrorCrearEjercicio("La empresa " + nombreEmpresa +
                                  " no tiene ejercicio activo del que copiar la base de datos.");

    const std::string destinoLocal = local(p.Ubicacion);
    const std::string origenLocal = local(origen->Ruta);
    // Nobody else backs up, restores, cleans or creates from the active
    // year, or makes the same new file, meanwhile.
    Cerrojo cerrojoOrigen, cerrojoNuevo;
    // The new file's lock is taken after the source's; ErrorOcupada from either becomes the
    // user-facing error.
    try {
        cerrojoOrigen = BloquearBase(origen->Ruta, origenLocal, "creación de ejercicio");
        cerrojoNuevo = BloquearBase(p.Ubicacion, destinoLocal, "creación de ejercicio");
    } catch (const ErrorOcupada& e) {
        throw ErrorCrearEjercicio(e.what());
    }
    // The temporary copy a creation killed before it finished left goes
    // (its process no longer runs), and the user hears of it.
    for (const auto& resto : RestosDeCreacion(destinoLocal)) {
        std::error_code ec;
        if (fs::remove(resto.first, ec))
            datos_.interaccion().Aviso("Nuevo ejercicio",
                                       "Se ha borrado " + resto.first +
                                           ", que dejó una creación de ejercicio interrumpida "
                                           "(proceso " +
                                           std::to_string(resto.second) + ").");
    }
    // is_symlink is checked separately because exists follows links, and a dangling link would
    // otherwise pass as absent.
    if (fs::exists(destinoLocal) || fs::is_symlink(destinoLocal)) {
        // A real file that no registered year uses gets the longer message telling the user to
        // inspect and delete it; a symlink or a registered file gets the plain refusal.
        if (!fs::is_symlink(destinoLocal) && !Registrado(destinoLocal))
            throw ErrorCrearEjercicio(
                std::string(kFicheroYaExiste) + "\r\n\r\nNingún ejercicio de la instalación usa " +
                destinoLocal +
                ": puede ser lo que dejó una creación de ejercicio interrumpida. Compruebe su "
                "contenido y bórrelo (o cámbielo de sitio) antes de volver a intentarlo.");
        throw ErrorCrearEjercicio(kFicheroYaExiste);
    }
    // Checked before any copy so a missing folder fails with a clear message rather than a copy
    // error.
    if (!fs::is_directory(fs::path(destinoLocal).parent_path()))
        throw ErrorCrearEjercicio("No existe la carpeta " +
                                  fs::path(destinoLocal).parent_path().string() + ".");

    const std::string sufijo = ".creando-" + std::to_string(::getpid());
    // Two names for the same temporary file: provisional is the location form used to connect to
    // the database, fichero.ruta() the local path used on disk.
    const std::string provisional = p.Ubicacion + sufijo;
    FicheroProvisional fichero(destinoLocal + sufijo);
    // A file with this process's own suffix is not this run's to delete, so it is kept (conservar)
    // and the user is asked to remove it.
    if (fs::exists(fichero.ruta())) {
        fichero.conservar();
        throw ErrorCrearEjercicio("Ya existe " + destinoLocal + sufijo +
                                  ", de una creación anterior que no terminó: bórrelo.");
    }

    avance.iniciar("Creando Ejercicio...", 0);
    etapa("copia");
    copiar(origen->Ruta, provisional, origenLocal, fichero.ruta(), avance);

    // The values of the new row, which the cleaning writes into the
    // database's company record too.
    const db::DateTime ahora = db::DateTime::now();
    const int anio = std::stoi(p.Ejercicio);
    // The opening month is the current month, for example 3 when created in March, whatever the
    // year requested.
    const int mesApertura = ahora.month;
    etapa("limpieza");
    avance.texto("Vaciando los movimientos del ejercicio " + origen->Ejercicio);
    try {
        // Cleaning works on the temporary database through its own connection, which is closed
        // before registration renames the file.
        ConexionContabilidad nueva(provisional, datos_.CredencialesSesion());
        LimpiarBaseDatos(nueva.BD(), nueva.Transaccion(), p.Ejercicio, ahora, mesApertura,
                         [&avance] { avance.paso(); });
        nueva.Cerrar();
    } catch (const ErrorCrearEjercicio&) {
        throw;
    } catch (const std::exception& e) {
        throw ErrorCrearEjercicio("No se pudo vaciar la base de datos del nuevo ejercicio:\n" +
                                  std::string(e.what()));
    }

    etapa("registro");
    avance.texto("Registrando el ejercicio " + p.Ejercicio);
    DatosEjercicio nuevo{0, p.Ejercicio, nombreEmpresa, p.Ubicacion};
    try {
        // nowait makes a lock conflict fail at once instead of blocking the creation.
        db::Transaction t(bdA, {"read_committed", "rec_version", "nowait"});
        nuevo.IdEjercicio = static_cast<int>(db::generatorValue(bdA, t, "GENIDEJERCICIOS"));
        db::Statement i(bdA, t,
                        "INSERT INTO EJERCICIOS (IDEJERCICIOS, ID_EMPRESAS, NOMBRE, RUTA, "
                        "EJERCICIO, FECHAALTA, FECHAINICIO, FECHAFINAL, MESAPERTURA) VALUES (:J, "
                        ":E, :N, :R, :A, :ALTA, :INICIO, :FIN, :MES)");
        i.setParam("J", nuevo.IdEjercicio);
        i.setParam("E", p.IdEmpresa);
        i.setParam("N", nombreEmpresa);
        i.setParam("R", p.Ubicacion);
        i.setParam("A", p.Ejercicio);
        i.setParam("ALTA", ahora);
        // For year 2024, the period stored is 2024-01-01 00:00:00 to 2024-12-31 23:59:59.
        i.setParam("INICIO", fecha(anio, 1, 1, 0, 0, 0));
        i.setParam("FIN", fecha(anio, 12, 31, 23, 59, 59));
        i.setParam("MES", mesApertura);
        i.execute();
        // The update matches only while the active year is still the one read at the start; if
        // another user changed or deleted the company, zero rows change and everything is undone.
        db::Statement u(bdA, t,
                        "UPDATE EMPRESAS SET EJERCICIOACTIVO = :J, FECHAMODIFICACION = \"NOW\" "
                        "WHERE IDEMPRESAS = :E AND EJERCICIOACTIVO = :ANTES");
        u.setParam("J", nuevo.IdEjercicio);
        u.setParam("E", p.IdEmpresa);
        u.setParam("ANTES", idActivo);
        u.execute();
        if (u.affectedRows() != 1)
            throw ErrorCrearEjercicio("La empresa " + nombreEmpresa +
                                      " ha cambiado mientras se creaba el ejercicio (otro "
                                      "usuario la ha modificado o eliminado).");
        // The rename happens before the commit, so a committed row always names an existing file;
        // a failed rename throws and the transaction is rolled back on destruction.
        renombrarSinSustituir(fichero.ruta(), destinoLocal);
        try {
            t.commit();
        } catch (...) {
            // The file goes back to its temporary name, to be removed.
            std::rename(destinoLocal.c_str(), fichero.ruta().c_str());
            throw;
        }
    } catch (const ErrorCrearEjercicio&) {
        throw;
    } catch (const std::exception& e) {
        throw ErrorCrearEjercicio("No se pudo registrar el nuevo ejercicio:\n" +
                                  std::string(e.what()));
    }
    // From here the file carries its final name and must stay.
    fichero.conservar();
    // The new name on disk too; the year is stored whatever this says.
    if (int fd = ::open(fs::path(destinoLocal).parent_path().c_str(),
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    avance.terminar();
    return nuevo;
}

}  // namespace ledra
