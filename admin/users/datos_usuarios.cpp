/*
 * Keeps the suite's users in step across the administrator database's user rows, the server
 * logins, the sibling product's administrator database and the accounting databases. The
 * constructor hooks lambdas onto the new-record, after-edit, before-post and before-delete events
 * of tusuarios, and the destructor unhooks three of them. Before a post, the row's name is
 * upper-cased and checked, then the password, then the server login is created or changed, and
 * only then is the sibling database compared or updated. A refusal throws AbortoSilencioso, so the
 * post or delete does not happen. The accounting helpers open the accounting connection on demand
 * through AsegurarContabilidad before each statement.
 */
#include "admin/users/datos_usuarios.h"

#include <filesystem>
#include <stdexcept>

#include "admin/data/datos.h"
#include "admin/data/fechas_datos.h"
#include "admin/data/ubicaciones.h"
#include "admin/data/ubicaciones_windows.h"
#include "admin/users/aborto.h"
#include "components/interaccion.h"
#include "platform/system/equipo.h"
#include "platform/system/registro.h"

namespace ledra {

namespace {

constexpr const char* kSysdba = "SYSDBA";

// Each character becomes '*', so the dialog shows a password's length but never its text; an empty
// password gives empty text.
std::string enmascarar(const std::string& clave) {
    return std::string(clave.size(), '*');
}

std::string mensajeAvisoUsuario(const std::string& nombre, const std::string& claveN7,
                                const std::string& claveL7) {
    // Every entry gets a trailing newline in the loop below, so the single-space entries make the
    // blank lines between the blocks.
    const std::string lineas[] = {
        " ",
        "  El Usuario ya se encuentra dado de Alta en el Administrador de",
        "  Nexa7 SQL con los siguientes datos:",
        " ",
        "     USUARIO:   " + nombre + "           PASSWORD:   " + enmascarar(claveN7),
        " ",
        "  En el Administrador de Ledra7 SQL, se esta dando de Alta el ",
        "  mismo usuario con los siguientes datos:",
        " ",
        "     USUARIO:   " + nombre + "           PASSWORD:   " + enmascarar(claveL7),
        " ",
        "   PULSE SOBRE EL BOTÓN CUYOS DATOS DESEA QUE SE MANTENGAN",
        " "};
    std::string texto;
    for (const auto& l : lineas)
        texto += l + "\n";
    return texto;
}

// Closes the sibling connection whatever happens.
struct CierreN7 {
    // Held by reference, so the guard must not outlive the TDatos whose connection it closes.
    TDatos& datos;
    // Runs on every exit from ActualizarAdministradorN7 once the sibling database opened,
    // including the return on cancel and any exception from the statements.
    ~CierreN7() { datos.CerrarBDAdministracionN7SQL(); }
};

}  // namespace

// The fallback writes FiltrarFecha's value when assigning a DateTime throws; an exception from
// that second setValue reaches the event's caller.
void PonerAhora(data::DataSet& ds, const char* campo) {
    try {
        ds.fieldByName(campo).setValue(db::DateTime::now());
    } catch (const std::exception&) {
        ds.fieldByName(campo).setValue(FiltrarFecha());
    }
}

// The events are installed at once, so rows of tusuarios are stamped and checked from construction
// on.
TDatosUsuarios::TDatosUsuarios(TDatos& datos, const Registro& registro)
    : datos_(datos), registro_(registro) {
    InstalarEventos();
}

// beforePost and beforeDelete capture this and must not outlive the object; onNewRecord captures
// nothing but is cleared as well.
TDatosUsuarios::~TDatosUsuarios() {
    auto& t = datos_.tusuarios;
    t.onNewRecord = nullptr;
    t.beforePost = nullptr;
    t.beforeDelete = nullptr;
    // afterEdit may carry the chained handlers of the controls: keep it, it
    // only stamps the date.
}

// A new LoginsServidor is built on each call, on the administrator database connection.
LoginsServidor TDatosUsuarios::Logins() {
    return LoginsServidor(datos_.BDAdministrador);
}

void TDatosUsuarios::InstalarEventos() {
    auto& t = datos_.tusuarios;
    t.onNewRecord = [](data::DataSet& ds) {
        PonerAhora(ds, "FECHAALTA_USU");
        ds.fieldByName("RECORDARCLAVE_USU") = 0;
        ds.fieldByName("ACCESOAUDITORIASN") = 1;
    };
    t.afterEdit = [](data::DataSet& ds) { PonerAhora(ds, "FECHAMODIFICACION_USU"); };
    t.beforePost = [this](data::DataSet& ds) { AntesDeGrabar(ds); };
    t.beforeDelete = [this](data::DataSet& ds) { AntesDeBorrar(ds); };
}

bool TDatosUsuarios::GestionaLoginsServidor() const {
    // The location of the open connection is judged first; when it is empty, the configured
    // location is used instead.
    const std::string& abierta = datos_.BDAdministrador.location();
    return EsFormaServidor(abierta.empty() ? datos_.UbicacionBDAdministrador() : abierta);
}

void TDatosUsuarios::Anadir_Usuario(const std::string& nombre, const std::string& clave) {
    // A SYSDBA row never creates or changes a login on insert, and nothing happens when logins are
    // not managed.
    if (nombre == kSysdba || !GestionaLoginsServidor())
        return;
    // A login left from an earlier user of that name takes the new
    // password: a new user must be able to enter with what was typed.
    Logins().CrearOCambiar(nombre, clave);
}

void TDatosUsuarios::Modificar_Usuario(const std::string& nombre, const std::string& clave) {
    // Unlike Anadir_Usuario, SYSDBA is not skipped here, so editing its row changes the server
    // administrator's password.
    if (!GestionaLoginsServidor())
        return;
    Logins().CrearOCambiar(nombre, clave);
    // Later server work authenticates with the new password.
    if (nombre == kSysdba)
        datos_.Password = clave;
}

void TDatosUsuarios::Borrar_Usuario(const std::string& nombre) {
    if (!GestionaLoginsServidor())
        return;
    Logins().Borrar(nombre);
}

void TDatosUsuarios::ActualizarUsuario(data::DataSet& usuarios) {
    std::string nombre = usuarios.fieldByName("USUARIO_USU").asString();
    std::string clave = usuarios.fieldByName("CLAVE_USU").asString();
    // A dataset in any state other than Insert or Edit does nothing.
    if (usuarios.state() == data::DataSetState::Insert)
        Anadir_Usuario(nombre, clave);
    else if (usuarios.state() == data::DataSetState::Edit)
        Modificar_Usuario(nombre, clave);
}

// Runs as beforePost, and any throw cancels the post. The order is name checks, password check,
// server login, then the sibling product, so nothing reaches the server for a row that will be
// refused.
void TDatosUsuarios::AntesDeGrabar(data::DataSet& ds) {
    auto& ui = datos_.interaccion();
    data::Field& campoNombre = ds.fieldByName("USUARIO_USU");
    // The name is stored upper-cased: "ana" becomes "ANA". The field is written only when it
    // differs.
    std::string nombre = data::upperText(campoNombre.asString());
    if (nombre != campoNombre.asString())
        campoNombre = nombre;
    // The name becomes a server login and the password its password: what
    // the server cannot take is refused before anything is written. Users
    // kept from before with such a name stay editable: their row is saved
    // and their login left as it is.
    const bool nombreLogin = EsNombreLogin(nombre);
    const bool insertando = ds.state() == data::DataSetState::Insert;
    if (!nombreLogin && insertando) {
        ui.AvisoError("Nombre de usuario no válido",
                      "\"" + nombre +
                          "\" no puede ser un usuario del servidor: debe empezar por una letra "
                          "y tener sólo letras sin acentos, números, \"_\" o \"$\" (31 "
                          "caracteres como máximo).");
        throw AbortoSilencioso();
    }
    // Only on insert. The query excludes the row's own id, which for a new row may be null; IS
    // DISTINCT FROM then still counts every stored row.
    if (insertando && NombreRepetido(nombre, ds.fieldByName("IDUSUARIOS_USU").value())) {
        ui.AvisoError("Usuario repetido",
                      "Ya hay un usuario llamado \"" + nombre +
                          "\". Cada usuario es también un usuario del servidor y necesita un "
                          "nombre propio.");
        throw AbortoSilencioso();
    }
    // The server administrator's password is not kept here unless typed:
    // without one its login is left alone.
    if (nombre == kSysdba && ds.fieldByName("CLAVE_USU").asString().empty()) {
        ds.fieldByName("CLAVE_USU") = std::string();
        // Returning here skips the password check, the login and the sibling, so an empty SYSDBA
        // password is accepted as is.
        return;
    }
    // Empty text means the password is acceptable; otherwise it is the message shown.
    std::string errorClave = ErrorClave(ds.fieldByName("CLAVE_USU").asString());
    if (!errorClave.empty()) {
        ui.AvisoError("Clave no válida", errorClave);
        throw AbortoSilencioso();
    }
    try {
        // Names that are not login names never touch the login. The notice is given only when
        // logins are managed, since otherwise there was nothing to change.
        if (nombreLogin)
            ActualizarUsuario(ds);
        else if (GestionaLoginsServidor())
            ui.Aviso("Usuario guardado sin cambiar su usuario del servidor",
                     "\"" + nombre +
                         "\" no puede ser un usuario del servidor (tiene acentos, blancos u otros "
                         "signos): sus datos se guardan aquí, pero su clave no se cambia en el "
                         "servidor.");
    } catch (const AbortoSilencioso&) {
        // Silent refusals from the login work pass through unchanged, so nothing is shown twice.
        throw;
    } catch (const std::exception& e) {
        // The password typed did not reach the server: the row is not
        // written, so nothing says it was saved; it stays being edited.
        datos_.MostrarError(e);
        throw AbortoSilencioso();
    }
    // While the editor compares the user with the sibling itself, the post leaves the sibling
    // untouched.
    if (Revisar_SN)
        return;
    try {
        // With both flags false, this writes the password to the sibling's row of that name when
        // that row holds another one.
        auto r =
            ActualizarAdministradorN7(nombre, ds.fieldByName("CLAVE_USU").asString(), false, false);
        if (r && *r != ds.fieldByName("CLAVE_USU").asString())
            ds.fieldByName("CLAVE_USU") = *r;
    } catch (const AbortoSilencioso&) {
        throw;
    } catch (const std::exception& e) {
        // The login has the password already: the row is written to match
        // it, and the user is told the sibling product was not updated.
        ui.mensaje(e.what());
    }
}

// Stored names are upper-cased before the comparison, so "ana" and "ANA" clash. No fetched row
// counts as no duplicate.
bool TDatosUsuarios::NombreRepetido(const std::string& nombre, const db::Value& id) {
    db::Statement q(datos_.BDAdministrador, datos_.BDTAdministrador,
                    "SELECT COUNT(*) FROM USUARIOS WHERE UPPER(USUARIO_USU) = :NOMBRE AND "
                    "IDUSUARIOS_USU IS DISTINCT FROM :ID");
    q.setParam("NOMBRE", nombre);
    q.setParam("ID", id);
    q.openCursor();
    const bool hay = q.fetch() && q.value(0u).asInt() > 0;
    q.closeCursor();
    return hay;
}

// Runs as beforeDelete. Only the SYSDBA refusal throws; other errors are shown in a message and
// the row is still deleted.
void TDatosUsuarios::AntesDeBorrar(data::DataSet& ds) {
    auto& ui = datos_.interaccion();
    std::string nombre = data::upperText(ds.fieldByName("USUARIO_USU").asString());
    if (nombre == kSysdba) {
        ui.AvisoError("No puede eliminar al usuario SYSDBA",
                      "Si elimina al usuario SYSDBA no podrá entrar de nuevo en esta "
                      "aplicación ...");
        throw AbortoSilencioso();
    }
    try {
        std::string r;
        // With Revisar_SN set, r stays empty. Without a sibling installation the password comes
        // back instead of ELIMINAR. In both cases the login is kept.
        if (!Revisar_SN)
            r = ActualizarAdministradorN7(nombre, ds.fieldByName("CLAVE_USU").asString(), false,
                                          true)
                    .value_or(std::string());
        // Without the sibling product's word that it does not need the
        // login, the login stays.
        if (r == kEliminar)
            Borrar_Usuario(nombre);
    } catch (const std::exception& e) {
        ui.mensaje(e.what());
    }
}

// A registry read error, a non-text value or an empty path all mean not installed. The path is put
// in server form when possible, then mapped to a path reachable from this machine, which must
// exist.
bool TDatosUsuarios::AdministradorN7Instalado() const {
    ValorRegistro v;
    try {
        v = registro_.LeerClaveRegistroWindows("\\Software\\Vantor\\Nexa7 SQL",
                                               "BDAdministradorN7SQL");
    } catch (const std::exception&) {
        return false;
    }
    const std::string* ruta = std::get_if<std::string>(&v);
    if (!ruta || ruta->empty())
        return false;
    std::string ubicacion = RutaServidorAdministrador(*ruta).value_or(*ruta);
    auto local = RutaRed(ubicacion, NombreEquipo(), datos_.Montajes());
    // The error_code overload of exists keeps an unreachable path from throwing; such a path
    // counts as absent.
    std::error_code ec;
    return local && std::filesystem::exists(*local, ec);
}

std::optional<std::string> TDatosUsuarios::ActualizarAdministradorN7(const std::string& nombre,
                                                                     const std::string& clave,
                                                                     bool RevisarSN,
                                                                     bool BorrarSN) {
    // Every path that writes nothing and is not cancelled returns this unchanged password, except
    // the BorrarSN answer.
    std::string resultado = clave;
    if (!AdministradorN7Instalado())
        return resultado;
    // This return comes before the guard exists, so a failed open is not closed here.
    if (!datos_.AbrirBDAdministracionN7SQL())
        return resultado;
    CierreN7 cierre{datos_};
    db::Database& bd = datos_.BDAdministradorN7;
    db::Transaction& tr = datos_.BDTAdministradorN7;

    // No value means the sibling has no user of that name, which differs from a row with an empty
    // password.
    std::optional<std::string> claveN7;
    {
        db::Statement q(bd, tr, "SELECT CLAVE FROM USUARIOS WHERE NOMBRE = :NOMBRE");
        q.setParam("NOMBRE", nombre);
        q.openCursor();
        if (q.fetch())
            claveN7 = q.value(0u).asString();
        q.closeCursor();
    }
    if (RevisarSN) {
        // When tusuarios is open, its current row's password is compared, so a password typed but
        // not yet posted counts.
        std::string actual = datos_.tusuarios.active()
                                 ? datos_.tusuarios.fieldByName("CLAVE_USU").asString()
                                 : clave;
        if (claveN7 && *claveN7 != actual) {
            switch (
                datos_.interaccion().AvisoUsuario(mensajeAvisoUsuario(nombre, *claveN7, clave))) {
                case RespuestaAvisoUsuario::Nexa7:
                    resultado = *claveN7;
                    break;
                case RespuestaAvisoUsuario::Ledra7:
                    break;
                case RespuestaAvisoUsuario::Cancelar:
                    return std::nullopt;
            }
        }
    } else if (BorrarSN) {
        // ELIMINAR is returned only when the sibling has no row of that name; with such a row, the
        // empty text keeps the login.
        resultado = claveN7 ? std::string() : std::string(kEliminar);
    } else if (claveN7 && *claveN7 != clave) {
        db::Statement u(bd, tr,
                        "UPDATE USUARIOS SET CLAVE = :CLAVE, FECHAMODIFICACION = :FECHA WHERE "
                        "NOMBRE = :NOMBRE");
        u.setParam("CLAVE", clave);
        u.setParam("FECHA", db::DateTime::now());
        u.setParam("NOMBRE", nombre);
        u.execute();
        tr.commitRetaining();
    }
    return resultado;
}

void TDatosUsuarios::AsegurarContabilidad(const std::string& Ruta) {
    // The connection is reused only when it is open on exactly Ruta. Any other path reopens it,
    // and a failed open throws with the path in the message.
    if (datos_.BDContabilidad.isOpen() && datos_.BDContabilidad.location() == Ruta)
        return;
    if (!datos_.AbrirBDContabilidad(Ruta))
        throw std::runtime_error("No se consiguió conectar a la Base de Datos " + Ruta);
}

void TDatosUsuarios::CargarUsuarioenConta(int IdUsuario, const std::string& NombreUsuario,
                                          const std::string& Ruta) {
    AsegurarContabilidad(Ruta);
    auto& bd = datos_.BDContabilidad;
    auto& tr = datos_.BDTContabilidad;
    // Idempotent: an existing row with that id is left as it is, even when its name differs.
    db::Statement q(bd, tr, "SELECT COUNT(*) FROM USUARIOS WHERE IDUSUARIOS_USU = :IdUsuario");
    q.setParam("IdUsuario", IdUsuario);
    q.openCursor();
    bool existe = q.fetch() && q.value(0u).asInt() > 0;
    q.closeCursor();
    if (existe)
        return;
    db::Statement i(bd, tr,
                    "INSERT INTO USUARIOS (IDUSUARIOS_USU, USUARIO_USU) VALUES (:IdUsuario, "
                    ":NombreUsuario)");
    i.setParam("IdUsuario", IdUsuario);
    i.setParam("NombreUsuario", NombreUsuario);
    i.execute();
    tr.commitRetaining();
}

void TDatosUsuarios::EliminarUsuarioenConta(int IdUsuario, const std::string& Ruta) {
    // Deleting an id that has no row raises nothing here, and the commit follows each delete.
    AsegurarContabilidad(Ruta);
    db::Statement d(datos_.BDContabilidad, datos_.BDTContabilidad,
                    "DELETE FROM USUARIOS WHERE IDUSUARIOS_USU = :IdUsuario");
    d.setParam("IdUsuario", IdUsuario);
    d.execute();
    datos_.BDTContabilidad.commitRetaining();
}

void TDatosUsuarios::UsuarioSYSDBA(const std::string& Ruta) {
    AsegurarContabilidad(Ruta);
    db::Statement q(datos_.BDContabilidad, datos_.BDTContabilidad,
                    "SELECT IDUSUARIOS_USU FROM USUARIOS WHERE USUARIO_USU = \"SYSDBA\"");
    q.openCursor();
    // IDSYSDBA becomes 0 when the accounting database has no row for SYSDBA.
    IDSYSDBA = q.fetch() ? static_cast<int>(q.value(0u).asInt()) : 0;
    q.closeCursor();
}

}  // namespace ledra
