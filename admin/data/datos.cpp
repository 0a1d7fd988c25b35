/*
 * Implements the administrator data module. It opens and closes the administrator, accounting,
 * document and second administrator connections, and asks for the password at the first login. It
 * also turns database errors into notices for the user. The administrator connections close
 * through CerrarConexion and the accounting one through ConexionContabilidad. Server errors pass
 * through MostrarErrorBaseDatos, which can make AbrirBDAdministracionN7 show the login again by
 * setting PrimeraVez. When an administrator database cannot be reached, Terminar is called; it
 * marks the run as ended and calls TerminarPrograma when one is set.
 */
#include "admin/data/datos.h"

#include <iostream>

#include "admin/data/alta.h"
#include "admin/data/error_base_datos.h"
#include "admin/data/ubicaciones.h"
#include "admin/data/ubicaciones_windows.h"
#include "components/interaccion.h"

namespace ledra {

namespace fs = std::filesystem;

namespace {

// Read committed, without record versions, waiting on locks. Used by the administrator, document
// and second administrator connections; the accounting connection uses no-wait instead.
const std::vector<std::string> kTransaccionEspera{"read_committed", "no_rec_version", "wait"};

}  // namespace

// BDContabilidad and BDTContabilidad are bound to the members inside Contabilidad. Every dataset
// and query, and the structure statement, is tied to the administrator connection and its
// transaction.
TDatos::TDatos(Interaccion& interaccion, const Registro& registro, fs::path carpetaPrograma,
               std::vector<Montaje> montajes)
    : BDTAdministrador(BDAdministrador, kTransaccionEspera),
      BDContabilidad(Contabilidad.BD()),
      BDTContabilidad(Contabilidad.Transaccion()),
      BDTGDocumental(BDGDocumental, kTransaccionEspera),
      BDTAdministradorN7(BDAdministradorN7, kTransaccionEspera),
      IBTransactionBaseDatosAux(BaseDatosAux),
      tEmpresas(BDAdministrador, BDTAdministrador, "tEmpresas"),
      tEjercicios(BDAdministrador, BDTAdministrador, "tEjercicios"),
      tusuarios(BDAdministrador, BDTAdministrador, "tusuarios"),
      tUsuariosAcceso(BDAdministrador, BDTAdministrador, "tUsuariosAcceso"),
      tAccesoMenusUsuarios(BDAdministrador, BDTAdministrador, "tAccesoMenusUsuarios"),
      tRutaActualizacion(BDAdministrador, BDTAdministrador, "tRutaActualizacion"),
      tRutaBDGestionDocumental(BDAdministrador, BDTAdministrador, "tRutaBDGestionDocumental"),
      qAccesoUsuarios(BDAdministrador, BDTAdministrador, "qAccesoUsuarios"),
      qSeleccionAccesoUsuarios(BDAdministrador, BDTAdministrador, "qSeleccionAccesoUsuarios"),
      qAccesoTotalUsuario(BDAdministrador, BDTAdministrador, "qAccesoTotalUsuario"),
      qTipoAccesoMenu(BDAdministrador, BDTAdministrador, "qTipoAccesoMenu"),
      qConsulta(BDAdministrador, BDTAdministrador, "qConsulta"),
      qAccesos(BDAdministrador, BDTAdministrador, "qAccesos"),
      IBSQLActualizacionInterna(BDAdministrador, BDTAdministrador),
      ui_(interaccion),
      registro_(registro),
      carpetaPrograma_(std::move(carpetaPrograma)),
      montajes_(std::move(montajes)) {
    // With PrimeraVez set, the first AbrirBDAdministracionN7 shows the login window.
    PrimeraVez = true;
    IdEjercicioActivo = 0;
    PrepararConjuntos();
}

TDatos::~TDatos() {
    // Each close tells the user of its own failure; what could still escape
    // is the telling itself, when the windows are already gone.
    try {
        // Closing the administrator connection also closes the accounting one.
        CerrarBDAdministracionN7();
        CerrarBDAdministracionN7SQL();
    } catch (const std::exception& e) {
        std::cerr << "Error al cerrar la Base de Datos: " << e.what() << '\n';
    }
}

void TDatos::Terminar() {
    // Set before the callback, so ProgramaTerminado is true even when no TerminarPrograma was
    // given.
    terminado_ = true;
    if (TerminarPrograma)
        TerminarPrograma();
}

std::string TDatos::UbicacionBDAdministrador() const {
    return RutaBDAdministrador(carpetaPrograma_.string(), montajes_);
}

bool TDatos::AbrirBDAdministracionN7() {
    // The loop repeats only when MostrarErrorBaseDatos asks for the login again. In every other
    // case it returns on its first pass.
    for (;;) {
        CerrarBDAdministracionN7();
        const std::string ubicacion = UbicacionBDAdministrador();
        std::optional<std::string> clave;
        // In unattended mode, and after the first login, the stored password is reused. Only the
        // first pass asks the user, and a missing MostrarLogin counts as a cancelled login.
        if (ActualizacionTotalSN) {
            clave = credenciales_.Clave;
        } else if (PrimeraVez) {
            clave = MostrarLogin ? MostrarLogin() : std::nullopt;
            PrimeraVez = false;
        } else {
            clave = credenciales_.Clave;
        }
        // A cancelled login leaves the password empty and skips the open. The isOpen check below
        // then reports the failure.
        credenciales_.Clave = clave.value_or(std::string());
        if (clave) {
            try {
                BDAdministrador.close();
                BDAdministrador.setLocation(ubicacion);
                BDAdministrador.setParams(ParametrosConexion());
                BDAdministrador.open();
            } catch (const db::Error& e) {
                // Clears the password so that a retry does not reuse a rejected one.
                credenciales_.Clave.clear();
                if (!e.isServerError()) {
                    ui_.AvisoError(
                        "Error al Conectar a la Base de Datos Password: Ruta Base Datos: " +
                            ubicacion,
                        e.what());
                    Terminar();
                    return false;
                }
                // When no new login is wanted, control falls through to the isOpen check. That
                // check gives false, with the notice outside unattended mode.
                if (MostrarErrorBaseDatos(e))
                    continue;  // the login again
            } catch (const std::exception& e) {
                credenciales_.Clave.clear();
                ui_.AvisoError(
                    "Error al Conectar a la Base de Datos Password: Ruta Base Datos: " + ubicacion,
                    e.what());
                Terminar();
                return false;
            }
        }
        if (BDAdministrador.isOpen()) {
            // The internal structure update runs after every successful open.
            Actualizacion_Interna_BD();
            return true;
        }
        if (!ActualizacionTotalSN) {
            ui_.AvisoError("Atención", "No se consiguió conectar a la Base de Datos");
            Terminar();
        }
        return false;
    }
}

void TDatos::CerrarConexion(db::Database& bd, db::Transaction& tr,
                            std::initializer_list<data::DataSet*> conjuntos) {
    // Each step runs even when one before failed, so that the connection
    // does not stay open behind a failed commit; closing it rolls back what
    // the commit could not keep.
    bool fallo = false;
    auto paso = [&fallo](auto&& f) {
        try {
            f();
        } catch (const std::exception&) {
            fallo = true;
        }
    };
    // Commits only when a transaction is active; an inactive one has nothing to keep.
    if (tr.active())
        paso([&] { tr.commit(); });
    for (auto* c : conjuntos)
        paso([&] { c->close(); });
    paso([&] { bd.close(); });
    // Any number of failed steps gives a single message.
    if (fallo)
        ui_.mensaje("Error al cerrar la Base de Datos");
}

void TDatos::CerrarBDAdministracionN7() {
    // The datasets and queries over the administrator database; the accounting connection is
    // closed after them.
    CerrarConexion(
        BDAdministrador, BDTAdministrador,
        {&tEmpresas, &tEjercicios, &tusuarios, &tUsuariosAcceso, &tAccesoMenusUsuarios,
         &tRutaActualizacion, &tRutaBDGestionDocumental, &qAccesoUsuarios,
         &qSeleccionAccesoUsuarios, &qAccesoTotalUsuario, &qTipoAccesoMenu, &qConsulta, &qAccesos});
    CerrarBDContabilidad();
}

bool TDatos::AbrirBDContabilidad(const std::string& RutaBD) {
    CerrarBDContabilidad();
    try {
        Contabilidad.Abrir(RutaBD, credenciales_);
    } catch (const db::Error& e) {
        // The engine's own text is English: the Spanish notice goes first.
        std::string texto = e.what();
        if (e.isServerError()) {
            // Falls back to the single error code when the error carries no list of codes.
            std::vector<std::int64_t> codigos = e.codes();
            if (codigos.empty())
                codigos.push_back(e.code());
            MensajeErrorBaseDatos m = ledra::ErrorBaseDatos(codigos, e.what());
            texto = m.corto + "\n" + m.detalles;
        }
        ui_.mensaje("Error al Conectar a la Base de Datos " + texto);
    } catch (const std::exception& e) {
        ui_.mensaje(std::string("Error al Conectar a la Base de Datos ") + e.what());
    }
    // The result depends on the connection state, not on whether an exception was caught, because
    // a failed Abrir leaves the connection closed.
    if (Contabilidad.Abierta())
        return true;
    // One year that cannot be opened does not end the program: the year
    // stays unopened and its link can be mended or removed.
    ui_.mensaje("Atención, No se consiguió conectar a la Base de Datos\n" + RutaBD +
                "\n\nEl ejercicio queda sin abrir. Compruebe su ruta en \"Ficha de "
                "Ejercicio\", enlácelo de nuevo o elimínelo.");
    return false;
}

void TDatos::CerrarBDContabilidad() {
    try {
        Contabilidad.Cerrar();
    } catch (const std::exception&) {
        ui_.mensaje("Error al cerrar la Base de Datos");
    }
}

void TDatos::AbrirBDGDocumental() {
    // The flag is cleared first, so every early return leaves the document features off.
    BDGDocumentalActivada = false;
    std::string ruta;
    try {
        if (!tRutaBDGestionDocumental.active())
            tRutaBDGestionDocumental.open();
        // Reads RUTA from the current record of that dataset. An empty value means no document
        // database is configured.
        ruta = tRutaBDGestionDocumental.fieldByName("RUTA").asString();
    } catch (const std::exception&) {
        return;
    }
    if (ruta.empty())
        return;
    try {
        // A location already in server form (host:/path) is used as it is;
        // a network name of an installation moved from Windows is converted.
        auto servidor = EsFormaServidor(ruta) ? std::optional<std::string>(ruta)
                                              : RutaServidorGestionDocumental(ruta);
        if (!servidor)
            return;
        BDGDocumental.close();
        // This connection takes lower-case parameter names.
        BDGDocumental.setParams(ParametrosConexion(true));
        BDGDocumental.setLocation(*servidor);
        BDGDocumental.open();
        // Reads one row to confirm that the database has the TIPOSDOCUMENTOS table before the
        // features are switched on.
        db::Statement q(BDGDocumental, BDTGDocumental,
                        "SELECT FIRST 1 RUTACARPETACOMPARTIDA FROM TIPOSDOCUMENTOS");
        q.openCursor();
        q.closeCursor();
        BDGDocumentalActivada = true;
    } catch (const std::exception&) {
        // The document features stay off.
    }
}

bool TDatos::AbrirBDAdministracionN7SQL() {
    CerrarBDAdministracionN7SQL();
    ValorRegistro v =
        registro_.LeerClaveRegistroWindows("\\Software\\Vantor\\Nexa7 SQL", "BDAdministradorN7SQL");
    // A missing value, or one that is not a string, gives an empty path.
    std::string ruta = std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : "";
    // Uses the server form of the path when one can be derived, and otherwise the path as read.
    std::string ubicacion = RutaServidorAdministrador(ruta).value_or(ruta);
    try {
        BDAdministradorN7.close();
        BDAdministradorN7.setLocation(ubicacion);
        BDAdministradorN7.setParams(ParametrosConexion());
        BDAdministradorN7.open();
    } catch (const db::Error& e) {
        // A server error goes through ErrorBaseDatos; a wrong password there reopens the
        // administrator database, not this one.
        if (e.isServerError()) {
            ErrorBaseDatos(e);
        } else {
            ui_.AvisoError("Error al Conectar a la Base de Datos", e.what());
            Terminar();
        }
    } catch (const std::exception& e) {
        ui_.AvisoError("Error al Conectar a la Base de Datos", e.what());
        Terminar();
    }
    // After any failure the common notice follows and the run ends.
    if (!BDAdministradorN7.isOpen()) {
        ui_.AvisoError("Atención", "No se consiguió conectar a la Base de Datos");
        Terminar();
        return false;
    }
    return true;
}

void TDatos::CerrarBDAdministracionN7SQL() {
    CerrarConexion(BDAdministradorN7, BDTAdministradorN7, {});
}

std::string TDatos::GetIBServerDataBase() {
    try {
        std::string carpeta;
        auto texto = [&](std::string_view clave, std::string_view valor) {
            ValorRegistro v = registro_.LeerClaveRegistroWindows(clave, valor);
            return std::holds_alternative<std::string>(v) ? std::get<std::string>(v)
                                                          : std::string();
        };
        // Tries the default instance value first, then the RootDirectory of each older key in
        // order, and the first one that is not empty wins.
        carpeta =
            texto("SOFTWARE\\Firebird Project\\Firebird Server\\Instances", "DefaultInstance");
        if (carpeta.empty()) {
            for (const char* k : {"Software\\FireBirdSQL\\FireBird\\CurrentVersion",
                                  "Software\\Borland\\InterBase\\CurrentVersion",
                                  "Software\\InterBase Corp\\InterBase\\CurrentVersion"}) {
                carpeta = texto(k, "RootDirectory");
                if (!carpeta.empty())
                    break;
            }
        }
        // The Debian server keeps its security database here.
        if (carpeta.empty())
            carpeta = "/var/lib/firebird/3.0/system";
        // Strips trailing separators but keeps a lone "/": "C:\Firebird\" becomes "C:\Firebird".
        while (carpeta.size() > 1 && (carpeta.back() == '/' || carpeta.back() == '\\'))
            carpeta.pop_back();
        // Returns the first of these security database names that exists in the folder, checked in
        // this order.
        for (const char* f : {"security3.fdb", "security2.fdb", "security.fdb", "isc4.gdb"}) {
            fs::path p = fs::path(carpeta) / f;
            if (fs::exists(p))
                return p.string();
        }
        auto tecleada = ui_.PedirTexto("No se encuentró la B.D. de USUARIOS de InterBase/FireBird.",
                                       "Teclee la ruta completa del fichero \"security2.fdb\", "
                                       "\"security.fdb\" o \"isc4.gdb\"",
                                       "/var/lib/firebird/3.0/system/security3.fdb");
        // A cancelled prompt gives an empty path, as does any exception below.
        return tecleada.value_or(std::string());
    } catch (const std::exception&) {
        return {};
    }
}

bool TDatos::MostrarErrorBaseDatos(const db::Error& E) {
    if (!E.isServerError())
        return false;
    // When the error has no list of codes, its single code is used.
    std::vector<std::int64_t> codigos = E.codes();
    if (codigos.empty())
        codigos.push_back(E.code());
    MensajeErrorBaseDatos m = ledra::ErrorBaseDatos(codigos, E.what());
    ui_.AvisoError(m.corto, m.detalles);
    // In unattended mode no new login is requested. Otherwise PrimeraVez makes the next
    // AbrirBDAdministracionN7 show the login window.
    if (m.repetirLogin && !ActualizacionTotalSN) {
        PrimeraVez = true;
        return true;
    }
    return false;
}

void TDatos::ErrorBaseDatos(const db::Error& E) {
    // A wrong password reopens the administrator database. When no new login is asked for, a lost
    // connection is offered a reconnection instead.
    if (MostrarErrorBaseDatos(E))
        AbrirBDAdministracionN7();
    else if (EsConexionPerdida(E))
        OfrecerReconexion();
}

void TDatos::MostrarError(const std::exception& e) {
    // Only a db::Error from the server goes through ErrorBaseDatos; a client-side db::Error is
    // shown as plain text.
    if (auto* bd = dynamic_cast<const db::Error*>(&e); bd && bd->isServerError())
        ErrorBaseDatos(*bd);
    else
        ui_.mensaje(e.what());
}

Resultado TDatos::Alta(const std::string& Ejercicio) {
    // The working directory serves as the current folder, where the pre-2008 template must also be
    // present.
    return ledra::Alta(Ejercicio, Ruta, carpetaPrograma_, fs::current_path());
}

ResultadoBaja TDatos::Baja() {
    return ledra::Baja(Ruta);
}

}  // namespace ledra
