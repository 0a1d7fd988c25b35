// users: the list, a new user, a new password, a deletion (each through
// the users table's own events: the server login follows), and a year
// granted to every user.
#include <memory>

#include "admin/data/conexion_contabilidad.h"
#include "admin/data/datos.h"
#include "admin/users/conceder_acceso.h"
#include "admin/users/datos_usuarios.h"
#include "admin/users/edicion_usuario.h"
#include "cli/clave.h"
#include "cli/ordenes.h"
#include "cli/sesion_datos.h"
#include "platform/db/database.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"

namespace ledra::cli {

namespace {

// A null reads as empty, and trailing spaces are stripped, so "ADMIN   " becomes "ADMIN". Leading
// spaces stay.
std::string Texto(const db::Value& v) {
    if (v.isNull())
        return {};
    std::string s = v.asString();
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// One read-only query lists the users by name, with a correlated count of their USUARIOSACCESO
// rows as the years column.
int Listar(Contexto& c) {
    db::Database bd(c.ubicacionAdministrador(), c.credenciales().ParametrosConexion());
    bd.open();
    db::Transaction tr(bd, {"read_committed", "rec_version", "nowait", "read"});
    db::Statement q(bd, tr,
                    "SELECT U.USUARIO_USU, U.FECHAALTA_USU, (SELECT COUNT(*) FROM USUARIOSACCESO "
                    "A WHERE A.ID_USUARIO_USUA = U.IDUSUARIOS_USU) FROM USUARIOS U ORDER BY "
                    "U.USUARIO_USU");
    Tabla t{{"user", "created", "years"}, {}};
    q.openCursor();
    while (q.fetch()) {
        // Only the first ten characters of the date's text are kept. A shorter text, including the
        // empty one from a null, is kept whole.
        std::string alta = Texto(q.value(1u));
        t.filas.push_back({Texto(q.value(0u)), alta.substr(0, 10), Texto(q.value(2u))});
    }
    tr.commit();
    Escribir(t, c.formato(), c.salida());
    return 0;
}

// The data module and the users table's events.
struct SesionUsuarios {
    // Members are initialised in declaration order, so sesion must stay declared before datos,
    // which refers into it. The users module is built on datos, the editor on that module, and the
    // table is opened last.
    explicit SesionUsuarios(Contexto& c) : sesion(c), datos(sesion.datos()) {
        usuarios = std::make_unique<TDatosUsuarios>(datos, c.registro());
        edicion = std::make_unique<EdicionUsuario>(*usuarios);
        datos.tusuarios.open();
    }
    bool Buscar(const std::string& nombre) {
        // Searches tusuarios by USUARIO_USU. Each command calls it before editing, so a missing or
        // duplicate name is caught without touching the table.
        return datos.tusuarios.locate("USUARIO_USU", {db::Value(nombre)});
    }
    SesionDatos sesion;
    TDatos& datos;
    std::unique_ptr<TDatosUsuarios> usuarios;
    std::unique_ptr<EdicionUsuario> edicion;
};

const std::string& Nombre(Contexto& c) {
    // Exactly two words are needed, the action and the name. The name is returned by reference
    // into the parsed arguments.
    if (c.args().posicionales.size() != 2)
        throw ErrorUso("falta el nombre del usuario");
    return c.args().posicionales[1];
}

// Each edit step runs only if the previous one succeeded. The order is insert, the name's before
// and after hooks around writing it, then the password and the confirmation.
int Alta(Contexto& c) {
    const std::string nombre = Nombre(c);
    c.credenciales();  // the SYSDBA line comes first on standard input
    const std::string clave = LeerClaveUsuario(c.args().tiene("--user-password-stdin"));
    SesionUsuarios s(c);
    const EjercicioInstalacion e{"", "", "", "usuario " + nombre};
    // A duplicate name is reported before any edit starts.
    if (s.Buscar(nombre)) {
        c.Resultado(e, false, "ya existe");
        return c.Estado();
    }
    auto& t = s.datos.tusuarios;
    bool ok = s.edicion->Insertar();
    if (ok) {
        s.edicion->NombreAntes();
        t.fieldByName("USUARIO_USU") = nombre;
        ok = s.edicion->NombreEscrito();
    }
    if (ok) {
        t.fieldByName("CLAVE_USU") = clave;
        ok = s.edicion->Confirmar();
    }
    // A failure part-way leaves a pending edit, which is cancelled so no half-made user stays in
    // the table.
    if (!ok && t.editing())
        t.cancel();
    c.Resultado(e, ok, ok ? "dado de alta" : "no dado de alta (el motivo, arriba)");
    return c.Estado();
}

int Clave(Contexto& c) {
    const std::string nombre = Nombre(c);
    c.credenciales();
    const std::string clave = LeerClaveUsuario(c.args().tiene("--user-password-stdin"));
    SesionUsuarios s(c);
    const EjercicioInstalacion e{"", "", "", "usuario " + nombre};
    if (!s.Buscar(nombre)) {
        c.Resultado(e, false, "no existe");
        return c.Estado();
    }
    auto& t = s.datos.tusuarios;
    // Only the password field changes, and the same step-by-step rule and cancellation as in Alta
    // apply.
    bool ok = s.edicion->Modificar();
    if (ok) {
        t.fieldByName("CLAVE_USU") = clave;
        ok = s.edicion->Confirmar();
    }
    if (!ok && t.editing())
        t.cancel();
    c.Resultado(e, ok, ok ? "clave cambiada" : "clave sin cambiar (el motivo, arriba)");
    return c.Estado();
}

int Baja(Contexto& c) {
    const std::string nombre = Nombre(c);
    SesionUsuarios s(c);
    const EjercicioInstalacion e{"", "", "", "usuario " + nombre};
    if (!s.Buscar(nombre)) {
        c.Resultado(e, false, "no existe");
        return c.Estado();
    }
    // Success needs both Eliminar to return true and a second lookup to miss the name, so a row
    // that is still there counts as a failure.
    const bool ok = s.edicion->Eliminar() && !s.Buscar(nombre);
    c.Resultado(e, ok, ok ? "dado de baja" : "no dado de baja");
    return c.Estado();
}

// The ids of a company and one of its years.
std::pair<int, int> Ids(db::Database& bd, db::Transaction& tr, const EjercicioInstalacion& e) {
    // Throws when the pair is missing. Both ids are narrowed from asInt to int.
    db::Statement q(bd, tr,
                    "SELECT E.IDEMPRESAS, J.IDEJERCICIOS FROM EJERCICIOS J JOIN EMPRESAS E ON "
                    "E.IDEMPRESAS = J.ID_EMPRESAS WHERE E.CODIGO = :CODIGO AND J.EJERCICIO = "
                    ":EJERCICIO");
    q.setParam("CODIGO", e.codigoEmpresa);
    q.setParam("EJERCICIO", e.ejercicio);
    q.openCursor();
    if (!q.fetch())
        throw std::runtime_error("el ejercicio no está en la instalación");
    return {static_cast<int>(q.value(0u).asInt()), static_cast<int>(q.value(1u).asInt())};
}

int Conceder(Contexto& c) {
    if (c.args().hay("--database"))
        throw ErrorUso(
            "users grant trabaja sobre ejercicios de la instalación: --all o "
            "--company CÓDIGO [--year AÑO]");
    // Each chosen year gets its own connection and its own read-write transaction, so a failure on
    // one year is reported and the loop goes on.
    for (const auto& e : c.Seleccion()) {
        try {
            db::Database bd(c.ubicacionAdministrador(), c.credenciales().ParametrosConexion());
            bd.open();
            db::Transaction tr(bd);
            const auto [empresa, ejercicio] = Ids(bd, tr, e);
            ConexionContabilidad conta(e.ruta, c.credenciales());
            ConcederAcceso(bd, tr, empresa, ejercicio, conta).TodosLosUsuarios();
            // The accounting connection is closed before the administrator transaction is
            // committed.
            conta.Cerrar();
            // The grant may already have ended the transaction, so commit only while it is still
            // active.
            if (tr.active())
                tr.commit();
            c.Resultado(e, true, "todos los usuarios tienen acceso");
        } catch (const std::exception& ex) {
            c.Resultado(e, false, TextoError(ex));
        }
    }
    return c.Estado();
}

int Usuarios(Contexto& c) {
    const auto& p = c.args().posicionales;
    // No words means list. The selection options belong to grant alone and are rejected for every
    // other action.
    const std::string accion = p.empty() ? "list" : p.front();
    if (accion != "grant" && (c.args().hay("--company") || c.args().tiene("--all") ||
                              c.args().hay("--database") || c.args().hay("--year")))
        throw ErrorUso("sólo users grant elige ejercicios");
    // list and grant accept no further word, while add, password and delete check for their name
    // in Nombre. Anything else falls through to the usage error.
    if (accion == "list" && p.size() <= 1)
        return Listar(c);
    if (accion == "add")
        return Alta(c);
    if (accion == "password")
        return Clave(c);
    if (accion == "delete")
        return Baja(c);
    if (accion == "grant" && p.size() == 1)
        return Conceder(c);
    throw ErrorUso("users espera list, add NOMBRE, password NOMBRE, delete NOMBRE o grant");
}

}  // namespace

void OrdenesUsuarios(std::vector<Orden>& v) {
    // The selection options serve grant, and the password flag serves add and password.
    auto o = OpcionesSeleccion(false);
    o.push_back({"--user-password-stdin", "",
                 "add y password: la clave del usuario en una línea de la entrada estándar "
                 "(tras la de SYSDBA si también se lee de ahí); si no, LEDRA7_USER_PASSWORD o "
                 "el terminal"});
    v.push_back({"users", "list | add NOMBRE | password NOMBRE | delete NOMBRE | grant",
                 "los usuarios: los lista, da de alta (con su usuario del servidor), cambia su "
                 "clave, los da de baja (pide confirmación salvo con --yes); grant da acceso a "
                 "todos los usuarios a los ejercicios elegidos",
                 o, Usuarios});
}

}  // namespace ledra::cli
