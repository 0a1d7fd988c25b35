// companies, years, connected: what the installation holds and who is in it.
#include "admin/maintenance/usuarios_conectados.h"
#include "cli/ordenes.h"
#include "platform/db/database.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"

namespace ledra::cli {

namespace {

// Turns a column value into text. NULL becomes an empty string, and trailing spaces are cut, so a
// padded CHAR value such as "ACME  " prints as "ACME".
std::string Texto(const db::Value& v) {
    if (v.isNull())
        return {};
    std::string s = v.asString();
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// Reads the companies from the administration database, not from any year's database. Each row
// holds the code, the name, the number of years and the year of the active year; that last column
// is empty when EJERCICIOACTIVO matches no row. It always returns 0, and a database error leaves
// as an exception.
int Empresas(Contexto& c) {
    db::Database bd(c.ubicacionAdministrador(), c.credenciales().ParametrosConexion());
    bd.open();
    // This is a read-only, nowait transaction: the query sees committed rows and does not wait on
    // locks.
    db::Transaction tr(bd, {"read_committed", "rec_version", "nowait", "read"});
    db::Statement q(bd, tr,
                    "SELECT E.CODIGO, E.NOMBRE, (SELECT COUNT(*) FROM EJERCICIOS J WHERE "
                    "J.ID_EMPRESAS = E.IDEMPRESAS), (SELECT A.EJERCICIO FROM EJERCICIOS A "
                    "WHERE A.IDEJERCICIOS = E.EJERCICIOACTIVO) FROM EMPRESAS E ORDER BY "
                    "E.CODIGO");
    Tabla t{{"company", "name", "years", "active_year"}, {}};
    q.openCursor();
    while (q.fetch())
        t.filas.push_back(
            {Texto(q.value(0u)), Texto(q.value(1u)), Texto(q.value(2u)), Texto(q.value(3u))});
    tr.commit();
    Escribir(t, c.formato(), c.salida());
    return 0;
}

int Ejercicios(Contexto& c) {
    std::vector<EjercicioInstalacion> lista;
    if (c.args().hay("--company") || c.args().hay("--year") || c.args().hay("--database") ||
        c.args().tiene("--all"))
        lista = c.Seleccion();
    else
        lista = c.Todos();
    Tabla t{{"company", "name", "year", "location"}, {}};
    for (const auto& e : lista)
        t.filas.push_back({e.codigoEmpresa, e.nombreEmpresa, e.ejercicio, e.ruta});
    Escribir(t, c.formato(), c.salida());
    return 0;
}

// If a year's sessions cannot be read, that year gets a failure line and the others go on. The
// table then holds only the years that answered, and the exit status comes from Estado.
int Conectados(Contexto& c) {
    Tabla t{{"company", "year", "location", "user", "host"}, {}};
    for (const auto& e : c.Seleccion()) {
        try {
            for (const auto& u : UsuariosConectados(e.ruta, c.credenciales()).Lista())
                t.filas.push_back({e.codigoEmpresa, e.ejercicio, e.ruta, u.usuario, u.equipo});
        } catch (const std::exception& ex) {
            c.Resultado(e, false, TextoError(ex));
        }
    }
    Escribir(t, c.formato(), c.salida());
    return c.Estado();
}

}  // namespace

void OrdenesConsulta(std::vector<Orden>& v) {
    v.push_back({"companies", "", "lista las empresas de la instalación", {}, Empresas});
    // years and connected share the same selection options, --all included.
    auto sel = OpcionesSeleccion(false);
    v.push_back({"years", "",
                 "lista los ejercicios (empresa, año y ubicación de su base de datos); sin "
                 "selección, todos",
                 sel, Ejercicios});
    v.push_back({"connected", "",
                 "lista quién está conectado a la base de datos de cada ejercicio elegido", sel,
                 Conectados});
}

}  // namespace ledra::cli
