/*
 * Backs up, restores and checks database copies for the desktop program, working through
 * CopiaSeguridadBD and TIbManager. TCopiaDeSeguridad keeps the selected location (BaseDeDatos) and
 * backup file (GuardarEn). Its button handlers refuse a destination that is a database, take the
 * database and backup locks, and then call CopiaSeguridadBD. Restaurar also checks who is
 * attached, the checksum and whether the copy belongs to another database, and closes and later
 * reopens the program's own connections. Free functions name backup files, count rows, verify a
 * copy by restoring it beside itself and report what interrupted restores left.
 */
#include "admin/maintenance/copia_seguridad.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <future>
#include <stdexcept>
#include <system_error>

#include "admin/data/datos.h"
#include "admin/maintenance/cerrojo_base.h"
#include "admin/maintenance/copia_seguridad_bd.h"
#include "admin/maintenance/limpiar_base_datos.h"
#include "admin/maintenance/usuarios_conectados.h"
#include "components/avance_proceso.h"
#include "components/interaccion.h"
#include "platform/system/equipo.h"

namespace fs = std::filesystem;

namespace ledra {

namespace {

constexpr const char* kTerminado = "Proceso Terminado.";

std::string Mayusculas(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string SinBlancos(std::string s) {
    std::replace(s.begin(), s.end(), ' ', '_');
    return s;
}

fs::path ConSufijo(const fs::path& p, const std::string& sufijo) {
    fs::path r = p;
    r += sufijo;
    return r;
}

// Errors of a database file that cannot be opened as one: it is damaged
// or is not a database at all.
bool BaseRota(const db::Error& e) {
    // Only the listed codes mean the file is not usable as a database. Any other error means it
    // opened but something else failed.
    for (std::int64_t c : {335544323LL /* bad_db_format */, 335544335LL /* db_corrupt */,
                           335544379LL /* wrodsver */, 335544649LL /* bad_checksum */})
        if (e.hasCode(c))
            return true;
    return false;
}

}  // namespace

std::string NombreBackupCopia(const std::string& B) {
    // Replaces the last three characters with gbk, so C.FDB gives C.gbk. A name shorter than three
    // characters has gbk appended.
    return B.size() < 3 ? B + "gbk" : B.substr(0, B.size() - 3) + "gbk";
}
std::string NombreCopiaSegura(const std::string& B, std::chrono::system_clock::time_point momento) {
    std::time_t t = std::chrono::system_clock::to_time_t(momento);
    std::tm local{};
    localtime_r(&t, &local);
    char texto[32];
    // The stamp uses dots and an underscore, so the name holds no colon or space:
    // B.DD.MM.YYYY_HH.MM.SS.
    std::strftime(texto, sizeof texto, "%d.%m.%Y_%H.%M.%S", &local);
    return B + "." + texto;
}

std::string NombreAparcado(const std::string& B) {
    // The _BACKUP mark goes before the last four characters, so EMP.FDB gives EMP_BACKUP.FDB.
    // Shorter names get it at the end.
    if (B.size() < 4)
        return B + "_BACKUP";
    return B.substr(0, B.size() - 4) + "_BACKUP" + B.substr(B.size() - 4);
}

ConteoFilas ContarFilas(const std::string& ubicacion, const std::vector<std::string>& params) {
    // Counts every user table inside one read-only concurrency transaction, so all counts come
    // from the same moment. nowait makes a lock conflict fail at once. Views and system tables are
    // left out by the catalogue query.
    db::Database bd(ubicacion, params);
    bd.open();
    db::Transaction tr(bd, {"read", "concurrency", "nowait"});
    std::vector<std::string> tablas;
    {
        db::Statement q(bd, tr,
                        "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE "
                        "COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL AND "
                        "RDB$RELATION_TYPE = 0");
        q.openCursor();
        while (q.fetch())
            tablas.push_back(q.value(0u).asString());
        q.closeCursor();
    }
    ConteoFilas filas;
    for (const auto& t : tablas) {
        // Dialect 1 has no quoted names: the catalogue's names are plain.
        db::Statement q(bd, tr, "SELECT COUNT(*) FROM " + t);
        q.openCursor();
        q.fetch();
        filas[t] = q.value(0u).asInt();
        q.closeCursor();
    }
    tr.commit();
    bd.close();
    return filas;
}

ResultadoVerificacion VerificarCopia(TIbManager& gestor, const std::string& backup,
                                     const std::vector<std::string>& params) {
    ResultadoVerificacion r;
    // A missing file gives correcta false with only this text.
    if (!fs::exists(backup)) {
        r.texto = "El fichero de Backup : " + backup + " NO EXISTE.";
        return r;
    }
    // A changed checksum stops the check at once. A missing one is noted, and the restore test
    // still runs.
    switch (ComprobarSuma(backup)) {
        case EstadoSuma::Distinta:
            r.texto = "La copia " + backup +
                      " ha cambiado desde que se hizo: su suma de comprobación (SHA-256) no "
                      "coincide. No es de fiar.";
            return r;
        case EstadoSuma::SinSuma:
            r.texto = "La copia no tiene suma de comprobación (SHA-256).\r\n";
            break;
        case EstadoSuma::Correcta:
            r.texto = "Suma de comprobación (SHA-256) correcta.\r\n";
            break;
    }
    // Row counts saved with the backup, when present, are the reference; otherwise the counts
    // reported by the restore tool are used.
    const std::optional<ConteoFilas> esperadas = LeerFilas(backup);
    const fs::path prueba = ConSufijo(backup, ".verificacion.fdb");
    // A test file from an earlier check is removed first, and Borrar removes this one on every way
    // out, exceptions included.
    BorrarSinError(prueba);
    struct Borrar {
        fs::path p;
        ~Borrar() { BorrarSinError(p); }
    } borrar{prueba};
    gestor.Filename = prueba.string();
    gestor.Destination = backup;
    if (!gestor.RestoreNuevo(true)) {
        r.texto += "La copia no se puede restaurar:\r\n" + gestor.MotivoUltimoFallo();
        return r;
    }
    const ConteoFilas halladas = ContarFilas(prueba.string(), params);
    const ConteoFilas& comparar = esperadas ? *esperadas : FilasRestauradas(gestor.UltimaSalida());
    ConteoFilas sinVacias;
    // Without saved counts, tables with zero rows are dropped before comparing with the counts
    // from the restore output.
    for (const auto& [t, n] : halladas)
        if (esperadas || n != 0)
            sinVacias[t] = n;
    const std::string distintas = TextoFilasDistintas(comparar, sinVacias);
    if (!distintas.empty()) {
        r.texto += "Las filas restauradas no coinciden con las de la copia:\r\n" + distintas;
        return r;
    }
    // The total is summed over all tables found, including empty ones.
    std::int64_t total = 0;
    for (const auto& [t, n] : halladas) {
        (void)t;
        total += n;
    }
    r.correcta = true;
    r.texto += "La copia se restaura completa: " + std::to_string(halladas.size()) + " tablas, " +
               std::to_string(total) + " filas" +
               (esperadas ? ", las mismas que cuando se hizo." : ".");
    return r;
}

// The leftover is the parked name of the local file. If the database still exists, the leftover is
// an unfinished restore that may go. If not, it may be the only copy, and the text says not to
// delete it.
std::optional<std::string> RestosDeRestauracion(const std::string& ubicacion,
                                                const std::string& local) {
    const std::string resto = NombreAparcado(local);
    std::error_code ec;
    if (local.empty() || !fs::exists(resto, ec))
        return std::nullopt;
    if (fs::exists(local, ec))
        return "Una restauración que no llegó a terminar dejó el fichero " + resto +
               ".\r\n\r\nLa base de datos " + ubicacion +
               " no se modificó y es la que está en uso; ese fichero es una restauración a "
               "medias o sin comprobar. Puede borrarlo, o restaurar la copia de nuevo (lo "
               "sustituirá).";
    return "La base de datos " + ubicacion + " no existe y queda el fichero " + resto +
           " de una restauración interrumpida.\r\n\r\nNo lo borre: puede ser la única copia "
           "de esa base de datos. Compruebe su contenido y, si es correcto, déle el nombre " +
           local + ", o restaure una copia de seguridad.";
}

// Returns text only when a database in full shutdown sits beside a parked file that is a database.
// nullopt covers both nothing to do and a restore under way, whose lock makes BloquearBase throw.
std::optional<std::string> ReabrirTrasRestauracionInterrumpida(TIbManager& gestor,
                                                               const std::string& ubicacion,
                                                               const std::string& local) {
    try {
        std::error_code ec;
        const std::string nuevo = NombreAparcado(local);
        if (local.empty() || !fs::exists(local, ec) || !fs::exists(nuevo, ec) ||
            !EsBaseDeDatos(nuevo) || !EnCierreTotal(local))
            return std::nullopt;
        // A restore under way passes through this state: only a database
        // nobody works on is a leftover.
        Cerrojo cerrojo;
        try {
            cerrojo = BloquearBase(ubicacion, local, "apertura tras una restauración interrumpida");
        } catch (const ErrorOcupada&) {
            return std::nullopt;
        }
        const std::string nombre = gestor.Filename;
        // Through the location first; a server may refuse a database in
        // full shutdown, which the file itself then opens.
        gestor.Filename = ubicacion;
        bool abierta = gestor.Online();
        std::string motivo = gestor.MotivoUltimoFallo();
        // The local file is tried only when its path differs from the location.
        if (!abierta && ubicacion != local) {
            gestor.Filename = local;
            abierta = gestor.Online();
            if (!abierta)
                motivo += "\r\n" + gestor.MotivoUltimoFallo();
        }
        // The manager's previous Filename is restored so callers keep their own target.
        gestor.Filename = nombre;
        // Online's success is not taken alone: the file's shutdown state is read again.
        abierta = abierta && !EnCierreTotal(local);
        const std::string inicio =
            "Una restauración que no llegó a terminar dejó la base de datos " + ubicacion +
            " cerrada a los usuarios (cierre total).";
        if (!abierta)
            return inicio + "\r\n\r\nNo se ha podido volver a abrir (gfix -online " + local +
                   "):\r\n" + motivo;
        return inicio +
               "\r\n\r\nSe ha vuelto a abrir: tiene los datos que tenía antes de la "
               "restauración. El fichero " +
               nuevo +
               " es la restauración que no llegó a sustituirla; puede borrarlo, o restaurar la "
               "copia de nuevo.";
    } catch (const std::exception& e) {
        // Any error becomes a message instead of leaving the caller.
        return "No se ha podido comprobar si " + ubicacion +
               " quedó cerrada por una restauración interrumpida: " + e.what();
    }
}

// Runs over every year recorded in the administration database, using one TIbManager without
// progress for all of them. Each database is first tried for reopening, and parked files are
// reported only when that has nothing to say. The texts are joined with blank lines into a single
// notice.
bool AvisarRestosDeRestauracion(TDatos& datos) {
    std::string texto;
    try {
        if (!datos.BDAdministrador.isOpen())
            return false;
        db::Transaction tr(datos.BDAdministrador, {"read", "read_committed", "rec_version"});
        db::Statement q(datos.BDAdministrador, tr,
                        "SELECT RUTA FROM EJERCICIOS WHERE RUTA IS NOT NULL ORDER BY RUTA");
        q.openCursor();
        TIbManager gestor(datos.interaccion());
        gestor.ShowProgress = false;
        gestor.Password = datos.Password;
        while (q.fetch()) {
            const std::string ruta = q.value(0u).asString();
            const std::string local =
                RutaRed(ruta, NombreEquipo(), datos.Montajes()).value_or(ruta);
            auto restos = ReabrirTrasRestauracionInterrumpida(gestor, ruta, local);
            if (!restos)
                restos = RestosDeRestauracion(ruta, local);
            if (restos)
                texto += (texto.empty() ? "" : "\r\n\r\n") + *restos;
        }
        q.closeCursor();
        tr.commit();
    } catch (const std::exception&) {
        // A check at start-up never stops the program.
    }
    if (texto.empty())
        return false;
    datos.interaccion().Aviso("Restauración interrumpida", texto);
    return true;
}

TCopiaDeSeguridad::TCopiaDeSeguridad(TDatos& datos, const Registro* registro,
                                     VentanaProgresoIB* ventana)
    : IbManager(datos.interaccion(), registro, ventana), datos_(datos) {
    // Every backup and restore from this form uses 8192-byte pages and the SYSDBA user.
    IbManager.PageSize = TPageSize::tp8192;
    IbManager.Username = "SYSDBA";
}

std::string TCopiaDeSeguridad::RutaLocal(const std::string& ubicacion) const {
    return RutaRed(ubicacion, NombreEquipo(), datos_.Montajes()).value_or(ubicacion);
}

std::string TCopiaDeSeguridad::NombreEjercicio() const {
    auto& e = datos_.tEjercicios;
    if (e.active() && !e.isEmpty())
        return e.fieldByName("NOMBRE").asString();
    // Without an active year, the database file's name serves as the name.
    return fs::path(RutaLocal(BaseDeDatos)).filename().string();
}

void TCopiaDeSeguridad::FormCreate() {
    VerMensajesSN = false;
    IbManager.Password = datos_.Password;
    auto& e = datos_.tEjercicios;
    if (e.active() && !e.isEmpty())
        BaseDeDatos = e.fieldByName("RUTA").asString();
    // The default backup is named after the local database file, with the gbk extension.
    GuardarEn = NombreBackupCopia(RutaLocal(BaseDeDatos));
}

void TCopiaDeSeguridad::FormShow() {
    VerMensajesSN = true;
    // A reopen message takes precedence over the parked-file message, so only one notice is shown.
    auto restos = ReabrirInterrumpida();
    if (!restos)
        restos = RestosDeRestauracion(BaseDeDatos, RutaLocal(BaseDeDatos));
    if (restos)
        datos_.interaccion().Aviso("Restauración interrumpida", *restos);
    auto& e = datos_.tEjercicios;
    // The cleaning review runs only when the selected year is the database shown.
    if (!e.active() || e.isEmpty() || e.fieldByName("RUTA").asString() != BaseDeDatos)
        return;
    try {
        RevisarLimpieza(datos_, static_cast<int>(e.fieldByName("IDEJERCICIOS").asInteger()));
    } catch (const std::exception&) {
        // A database that does not open is what a restore is for: the
        // window stays usable.
    }
}

std::optional<std::string> TCopiaDeSeguridad::ReabrirInterrumpida() {
    if (BaseDeDatos.empty())
        return std::nullopt;
    IbManager.Password = datos_.Password;
    // Progress is hidden during the check, and the previous setting is restored afterwards.
    const bool mostrar = IbManager.ShowProgress;
    IbManager.ShowProgress = false;
    auto r = ReabrirTrasRestauracionInterrumpida(IbManager, BaseDeDatos, RutaLocal(BaseDeDatos));
    IbManager.ShowProgress = mostrar;
    return r;
}

void TCopiaDeSeguridad::MarcarModificacion() {
    // The datasets put the time in FECHAMODIFICACION when edited.
    auto& empresas = datos_.tEmpresas;
    auto& ejercicios = datos_.tEjercicios;
    if (!empresas.active() || empresas.isEmpty() || !ejercicios.active() || ejercicios.isEmpty())
        return;
    try {
        empresas.edit();
        empresas.post();
        ejercicios.edit();
        ejercicios.post();
    } catch (const std::exception&) {
        // On failure, each dataset still in edit is cancelled so neither is left open.
        if (empresas.editing())
            empresas.cancel();
        if (ejercicios.editing())
            ejercicios.cancel();
    }
}

std::vector<std::string> TCopiaDeSeguridad::BasesDeLaInstalacion() {
    // Holds the current database, the administration database and every year path. A failed query
    // leaves the list as far as it got.
    std::vector<std::string> bases{BaseDeDatos};
    if (datos_.BDAdministrador.isOpen()) {
        try {
            bases.push_back(datos_.BDAdministrador.location());
            db::Transaction tr(datos_.BDAdministrador, {"read", "read_committed", "rec_version"});
            db::Statement q(datos_.BDAdministrador, tr,
                            "SELECT RUTA FROM EJERCICIOS WHERE RUTA IS NOT NULL");
            q.openCursor();
            while (q.fetch())
                bases.push_back(q.value(0u).asString());
            q.closeCursor();
            tr.commit();
        } catch (const std::exception&) {
            // The header check below still refuses any database file.
        }
    }
    return bases;
}

std::optional<std::string> TCopiaDeSeguridad::DestinoProhibido(const std::string& fichero) {
    if (fichero.empty())
        return "No se ha indicado el fichero de la copia de seguridad.";
    for (const auto& b : BasesDeLaInstalacion()) {
        if (b.empty())
            continue;
        const std::string local = RutaLocal(b);
        // MismoFichero compares local paths, so another spelling of the same file is caught as
        // well.
        if (MismoFichero(fichero, local))
            return "El fichero " + fichero + " es la base de datos " + b +
                   ".\r\n\r\nUna copia de seguridad no puede escribirse sobre una base de datos: "
                   "indique en \"Guardar en\" otro fichero (.gbk).";
    }
    std::error_code ec;
    // Any existing file that is a database is refused, even if it is not listed.
    if (fs::exists(fichero, ec) && EsBaseDeDatos(fichero))
        return "El fichero " + fichero +
               " es una base de datos, no una copia de seguridad.\r\n\r\nIndique en \"Guardar "
               "en\" otro fichero (.gbk).";
    return std::nullopt;
}

bool TCopiaDeSeguridad::BotonCrearCopiaClick() {
    Interaccion& ui = datos_.interaccion();
    const std::string local = RutaLocal(BaseDeDatos);
    if (BaseDeDatos.empty() || !fs::exists(local)) {
        ui.AvisoError("El Fichero NO EXISTE ",
                      "El fichero de Base de Datos : " + BaseDeDatos +
                          " NO EXISTE.\r\n\r\n Si no esta seguro de lo que hace no haga nada. "
                          "\r\n\r\n Realice una copia de seguridad de su Base de Datos. ");
        return false;
    }
    if (auto motivo = DestinoProhibido(GuardarEn)) {
        ui.AvisoError("Error", "Error ", *motivo, false);
        return false;
    }
    std::error_code ec;
    // Asked only when messages are on; without them an existing file is replaced without asking.
    if (VerMensajesSN && fs::exists(GuardarEn, ec) &&
        !ui.ConfirmarProceso("Copia de Seguridad",
                             "El fichero " + GuardarEn +
                                 " ya existe.\r\n\r\n¿Desea sustituirlo por la nueva copia? La "
                                 "copia anterior se conserva si la nueva no termina bien.",
                             0))
        return false;

    CopiaSeguridadBD copia(IbManager, datos_.Montajes());
    AvanceNulo avance;  // the tool's progress window shows the progress
    try {
        // Nobody else works on this database or this backup meanwhile.
        const Cerrojo base = BloquearBase(BaseDeDatos, local, "copia de seguridad");
        const fs::path guardar = fs::absolute(GuardarEn);
        const Cerrojo fichero = BloquearCopias(guardar.parent_path(), guardar.filename().string(),
                                               "copia de seguridad");
        if (auto reabierta = ReabrirInterrumpida())
            ui.Aviso("Restauración interrumpida", *reabierta);
        std::string restos;
        // Leftovers named after this backup followed by a dot are cleared, and each one reported
        // joins the notice.
        for (const auto& r :
             LimpiarRestosDeCopias(guardar.parent_path(), guardar.filename().string() + "."))
            restos += (restos.empty() ? "" : "\r\n") + r;
        if (!restos.empty())
            ui.Aviso("Copia de Seguridad", restos);
        copia.Crear(BaseDeDatos, GuardarEn, datos_.CredencialesSesion(), avance);
    } catch (const ErrorOcupada& e) {
        ui.AvisoError("Error", "Error ", e.what(), false);
        return false;
    } catch (const ErrorCopia& e) {
        ui.AvisoError("Error", "Error ", e.what(), false);
        return false;
    }
    // Reached only on success. Errors other than ErrorOcupada and ErrorCopia pass on to the
    // caller.
    MarcarModificacion();
    if (VerMensajesSN)
        ui.Aviso("Copia de Seguridad", std::string(kTerminado) + "\r\n\r\n" + GuardarEn);
    return true;
}

bool TCopiaDeSeguridad::RealizarCopiaSeguridadBD() {
    CopiaSegura.clear();
    CopiaSegura = CopiaSeguridadBD(IbManager, datos_.Montajes()).CopiaSegura(BaseDeDatos);
    return true;
}

TCopiaDeSeguridad::EstadoBase TCopiaDeSeguridad::ComprobarConectados() {
    const std::string local = RutaLocal(BaseDeDatos);
    try {
        return VerUsuariosConectados(datos_, NombreEjercicio(), BaseDeDatos, true)
                   ? EstadoBase::Ocupada
                   : EstadoBase::Libre;
    } catch (const db::Error& e) {
        // Nobody can be attached to a database that is missing or does not
        // open as one: that is when a restore is needed most.
        std::error_code ec;
        // A database error counts as NoAbre only when the file is missing, the code is one of
        // BaseRota's, or the file is not a database. Any other error is rethrown.
        if (!fs::exists(local, ec) || BaseRota(e) || !EsBaseDeDatos(local))
            return EstadoBase::NoAbre;
        throw;
    }
}

bool TCopiaDeSeguridad::BotonRestaurarCopiaClick() {
    try {
        return Restaurar();
    } catch (const std::exception& e) {
        datos_.MostrarError(e);
        // After an exception, the administration database is reopened if it is closed, unless the
        // program is ending.
        if (!datos_.BDAdministrador.isOpen() && !datos_.ProgramaTerminado())
            datos_.AbrirBDAdministracionN7();
        return false;
    }
}

bool TCopiaDeSeguridad::Restaurar() {
    Interaccion& ui = datos_.interaccion();
    if (BaseDeDatos.empty()) {
        ui.AvisoError("Error", "Error ", "No se ha indicado la base de datos que se restaura.",
                      false);
        return false;
    }
    EstadoBase estado = ComprobarConectados();
    // Someone attached stops the restore before any question is asked.
    if (estado == EstadoBase::Ocupada)
        return false;
    if (VerMensajesSN &&
        !ui.ConfirmarProceso(
            "Restaurar Copia Seguridad",
            "Este proceso restaura una copia de seguridad (.GBK) de la B.Datos de Contablidad "
            "(Empresa y Año).\r\n---------------------------------------------------------------"
            "------------------------\r\nDeberá asegurarse que Empresa y Año destino sea los "
            "correctos.\r\n\r\nLos datos quedarán sustituidos por los de la copia.",
            0))
        return false;
    if (GuardarEn.empty() || !fs::exists(GuardarEn)) {
        ui.AvisoError("El Fichero NO EXISTE ",
                      "El fichero de Backup : " + GuardarEn +
                          " NO EXISTE.\r\n\r\n Realice primero un Backup de la base de datos. "
                          "\r\n\r\n Si no esta seguro de lo que hace no haga nada. \r\n\r\n "
                          "Realice una copia de seguridad de su Base de Datos. ");
        return false;
    }
    if (auto motivo = DestinoProhibido(GuardarEn)) {
        ui.AvisoError("Error", "Error ", *motivo, false);
        return false;
    }
    // The checksum is compared while the tool rebuilds the database
    // beside it; nothing is replaced unless it matches.
    const bool conSuma = fs::exists(FicheroSuma(GuardarEn));
    // Without messages there is no one to ask, so a missing checksum refuses the restore; with
    // messages, the user decides.
    if (!conSuma) {
        if (!VerMensajesSN) {
            ui.AvisoError("Error", "Error ",
                          "La copia de seguridad " + GuardarEn +
                              " no tiene suma de comprobación (SHA-256): no se restaura. La "
                              "base de datos no se ha tocado.",
                          false);
            return false;
        }
        if (!ui.ConfirmarProceso("Restaurar Copia Seguridad",
                                 "La copia de seguridad " + GuardarEn +
                                     " no tiene suma de comprobación (SHA-256): no se puede "
                                     "saber si ha cambiado desde que se hizo.\r\n\r\n¿Desea "
                                     "restaurarla igualmente?",
                                 0))
            return false;
    }
    const std::string local = RutaLocal(BaseDeDatos);
    // A backup of another database is restored only when the user says so.
    bool otraBase = false;
    if (auto otra = CopiaDeOtraBase(GuardarEn, BaseDeDatos, local)) {
        // Without messages, a backup of another database is always refused.
        if (!VerMensajesSN) {
            ui.AvisoError("Error", "Error ",
                          *otra + "\r\n\r\nNo se restaura. La base de datos no se ha tocado.",
                          false);
            return false;
        }
        if (!ui.ConfirmarProceso("Restaurar Copia Seguridad",
                                 *otra + "\r\n\r\nSus datos sustituirán a los de " + BaseDeDatos +
                                     ".\r\n\r\n¿Desea restaurarla igualmente?",
                                 0))
            return false;
        otraBase = true;
    }
    // A leftover blocks the restore only when the database itself is missing, since the parked
    // file may then be the only copy.
    if (auto restos = RestosDeRestauracion(BaseDeDatos, local); restos && !fs::exists(local)) {
        ui.AvisoError("Error", "Error ", *restos, false);
        return false;
    }
    // The program's own connection to this database goes before the file does.
    if (datos_.BDContabilidad.isOpen() &&
        DividirUbicacion(datos_.BDContabilidad.location()) == DividirUbicacion(BaseDeDatos))
        datos_.CerrarBDContabilidad();
    // Someone may have attached while the questions were open. Without
    // questions nothing has waited since the first check; the check before
    // the files change names (and the shutdown) protect the data either way.
    if (VerMensajesSN && estado == EstadoBase::Libre &&
        ComprobarConectados() == EstadoBase::Ocupada)
        return false;

    std::string activo;
    if (datos_.tEmpresas.active() && !datos_.tEmpresas.isEmpty())
        activo = datos_.tEmpresas.fieldByName("RUTA").asString();
    const std::string nombreActivo = fs::path(RutaLocal(activo)).filename().string();
    // The active company's file name is compared with the administration file name, ignoring case,
    // to decide whether that database must close too.
    const bool cerrarAdministrador =
        Mayusculas(nombreActivo) == Mayusculas(std::string(kFicheroAdministrador));
    if (cerrarAdministrador)
        datos_.CerrarBDAdministracionN7();

    CopiaSeguridadBD copia(IbManager, datos_.Montajes());
    CopiaSeguridadBD::OpcionesRestauracion opciones;
    // baseAbre is false only when the check found a database that does not open.
    opciones.baseAbre = estado != EstadoBase::NoAbre;
    opciones.conSuma = conSuma;
    opciones.otraBase = otraBase;
    // Lets the restore ask again at later points whether someone has attached.
    opciones.otrosConectados = [this] { return ComprobarConectados() == EstadoBase::Ocupada; };
    AvanceNulo avance;  // the tool's progress window shows the progress
    bool ok = false;
    try {
        const Cerrojo base = BloquearBase(BaseDeDatos, local, "restauración");
        const fs::path guardar = fs::absolute(GuardarEn);
        const Cerrojo fichero =
            BloquearCopias(guardar.parent_path(), guardar.filename().string(), "restauración");
        if (auto reabierta = ReabrirInterrumpida())
            ui.Aviso("Restauración interrumpida", *reabierta);
        ok = copia.Restaurar(BaseDeDatos, GuardarEn, datos_.CredencialesSesion(), avance,
                             opciones) == CopiaSeguridadBD::Restauracion::Hecha;
    } catch (const ErrorOcupada& e) {
        ui.AvisoError("Error", "Error ", e.what(), false);
    } catch (const ErrorCopia& e) {
        ui.AvisoError("Error", "Error ", e.what(), false);
    }
    // Read whatever the outcome, so the parked name and the safety copy are known after a failure
    // as well.
    RutaDeDestino = copia.Aparcado();
    CopiaSegura = copia.UltimaCopiaSegura();

    // The administration database is reopened here only when this method closed it.
    if (datos_.BDAdministrador.isOpen()) {
        if (ok)
            MarcarModificacion();
    } else if (cerrarAdministrador) {
        datos_.AbrirBDAdministracionN7();
    }
    if (ok && VerMensajesSN)
        ui.Aviso("Restaurar Copia Seguridad", std::string(kTerminado) + "\r\n\r\n" + BaseDeDatos);
    return ok;
}

ResultadoVerificacion TCopiaDeSeguridad::BotonVerificarCopiaClick() {
    ResultadoVerificacion r;
    try {
        // Any exception becomes a failed result carrying its text.
        r = VerificarCopia(IbManager, GuardarEn, datos_.ParametrosConexion());
    } catch (const std::exception& e) {
        r.correcta = false;
        r.texto = e.what();
    }
    if (r.correcta)
        datos_.interaccion().Aviso("Verificar copia", r.texto);
    else
        datos_.interaccion().AvisoError("Verificar copia", "La copia no es correcta", r.texto,
                                        false);
    return r;
}

// Returns true once the user agrees, whatever the backup and restore did.
bool RealizarCopiaDeSeguridad(TDatos& datos, const Registro* registro, VentanaProgresoIB* ventana) {
    std::string ruta;
    if (datos.tEjercicios.active() && !datos.tEjercicios.isEmpty())
        ruta = datos.tEjercicios.fieldByName("RUTA").asString();
    const bool seguir = datos.interaccion().ConfirmarProceso(
        "Nuevo Ejercicio: COPIA SEGURIDAD",
        "Copia de Seguridad Ejercicio: " + ruta +
            "\r\n\r\n      Aviso: Usuarios no conectados.\r\n      Antes de continuar Verifique "
            "que no se encuentre ningún usuario conectado al Ejercicio.\r\n"
            "      -----------------------------------------------------------------------\r\n"
            "      Este proceso realizará un Backup y un Restore del ejercicio anterior para "
            "para la creación\r\n      del nuevo ejercicio con estructura de datos correctamente "
            "indexadas.",
        0);
    if (!seguir)
        return false;
    TCopiaDeSeguridad copia(datos, registro, ventana);
    copia.FormCreate();
    // A restore after a failed backup would bring back an older copy.
    if (copia.BotonCrearCopiaClick())
        copia.BotonRestaurarCopiaClick();
    return true;
}

// Only the first year's path decides. If it holds a space, the years' folder is renamed to upper
// case with underscores, then each year's file is renamed the same way. RUTA is rewritten for each
// year whatever the renames returned.
void VerificarEspacios(TDatos& datos) {
    auto& e = datos.tEjercicios;
    if (!e.active() || e.isEmpty())
        return;
    const data::Bookmark actual = e.bookmark();
    e.first();
    const std::string primera = e.fieldByName("RUTA").asString();
    if (primera.find(' ') != std::string::npos) {
        Ubicacion u = DividirUbicacion(primera);
        const fs::path carpeta = fs::path(u.ruta).parent_path();
        // Only the folder of the years is renamed: the folders above it are
        // the installation's and case matters on this system.
        const fs::path nueva =
            carpeta.parent_path() / SinBlancos(Mayusculas(carpeta.filename().string()));
        Ubicacion uc = u;
        uc.ruta = carpeta.string();
        Ubicacion un = u;
        un.ruta = nueva.string();
        const std::string equipo = NombreEquipo();
        // Turns a location into this machine's path, falling back to its ruta part.
        auto local = [&](const Ubicacion& x) {
            return RutaRed(UnirUbicacion(x), equipo, datos.Montajes()).value_or(x.ruta);
        };
        std::error_code ec;
        fs::rename(local(uc), local(un), ec);
        for (e.first(); !e.eof(); e.next()) {
            Ubicacion ue = DividirUbicacion(e.fieldByName("RUTA").asString());
            const std::string fichero = fs::path(ue.ruta).filename().string();
            const std::string nuevoFichero = SinBlancos(Mayusculas(fichero));
            Ubicacion antes = un;
            // The old file name is looked up inside the renamed folder, since the folder moved
            // first.
            antes.ruta = (nueva / fichero).string();
            Ubicacion despues = un;
            despues.ruta = (nueva / nuevoFichero).string();
            if (fichero != nuevoFichero)
                fs::rename(local(antes), local(despues), ec);
            e.edit();
            e.fieldByName("RUTA") = UnirUbicacion(despues);
            e.post();
        }
    }
    // The cursor returns to the record that was current, when that record still exists.
    if (e.bookmarkValid(actual))
        e.gotoBookmark(actual);
}

}  // namespace ledra
