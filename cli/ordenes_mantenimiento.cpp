// validate, sweep, repair, clean: the server tools on the years' databases
// and the cleaning of a year.
#include <algorithm>
#include <cctype>

#include "admin/data/conexion_contabilidad.h"
#include "admin/maintenance/ib_manager.h"
#include "admin/maintenance/limpiar_base_datos.h"
#include "admin/maintenance/usuarios_conectados.h"
#include "cli/cerrojos.h"
#include "cli/ordenes.h"
#include "platform/db/database.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "platform/system/senales_terminacion.h"

namespace ledra::cli {

namespace {

// Lines of the tool that report a fault it found.
std::string FallosHallados(const std::vector<std::string>& salida) {
    // Matching ignores case, and each matching line is kept as it was. For example, {"Summary",
    // "Index CORRUPT"} gives "Index CORRUPT", two matches are joined with " | ", and no match
    // gives an empty string.
    std::string r;
    for (const auto& l : salida) {
        std::string m = l;
        std::transform(m.begin(), m.end(), m.begin(),
                       [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
        if (m.find("error") != std::string::npos || m.find("corrupt") != std::string::npos)
            r += (r.empty() ? "" : " | ") + l;
    }
    return r;
}

enum class Herramienta { Validar, Reparar, Compactar };

// Runs one server tool over each chosen database in turn. An exception on one is caught and
// reported, and the loop moves on, so each database reached gets its own result line.
int Herramientas(Contexto& c, Herramienta h) {
    const auto bases = c.Seleccion();
    TIbManager gestor(c.ui(), &c.registro());
    gestor.ShowProgress = false;
    gestor.Password = c.credenciales().Clave;
    for (const auto& e : bases) {
        // A termination request stops the loop before the next database, and the databases not
        // reached get no result line.
        if (SenalesTerminacion::Pedida())
            break;
        c.avance().base(Contexto::NombreCorto(e));
        try {
            // Validating and repairing shut the database down.
            Cerrojo cerrojo;
            // Sweeping takes no lock, so the Cerrojo stays default-constructed. Any lock taken
            // lives until the end of this try block, after the result is recorded.
            if (h != Herramienta::Compactar)
                cerrojo =
                    BloquearEjercicio(c, e, h == Herramienta::Validar ? "validate" : "repair");
            gestor.Filename = e.ruta;
            bool ok = false;
            std::string texto;
            if (h == Herramienta::Compactar) {
                c.avance().texto("compactando");
                ok = gestor.Sweep();
                texto = ok ? "compactada" : gestor.MotivoUltimoFallo();
            } else {
                // The full validation needs the database to itself: it is
                // shut down (waiting for the users to go), checked, and
                // opened again in every case.
                c.avance().texto(h == Herramienta::Validar ? "validando" : "reparando");
                // True asks for the repair variant. In either case the tool's output is scanned
                // afterwards.
                ok = gestor.Repair(h == Herramienta::Reparar);
                const std::string hallados = FallosHallados(gestor.UltimaSalida());
                texto = ok ? (hallados.empty() ? std::string("sin errores") : hallados)
                           : gestor.MotivoUltimoFallo();
                // Success needs both a completed run of the tool and no fault lines in its output.
                ok = ok && hallados.empty();
                // Online is called after every Repair that returns, whether it succeeded or not. A
                // failure to reopen turns the result into a failure, even after a check with no
                // faults.
                if (!gestor.Online()) {
                    ok = false;
                    texto += "; NO se ha podido volver a abrir a los usuarios (gfix -online): " +
                             gestor.MotivoUltimoFallo();
                }
                // Only validate also looks for a pending cleaning of the year, and any text it
                // returns fails the result.
                if (h == Herramienta::Validar) {
                    const std::string limpieza = TextoLimpiezaPendiente(
                        ConsultarLimpieza(e.ruta, c.credenciales().ParametrosConexion()));
                    if (!limpieza.empty()) {
                        ok = false;
                        texto += "; " + limpieza;
                    }
                }
            }
            c.Resultado(e, ok, texto);
        } catch (const std::exception& ex) {
            c.Resultado(e, false, TextoError(ex));
        }
    }
    return c.Estado();
}

// The year's FECHAALTA and MESAPERTURA, from the administrator database.
std::pair<db::Value, db::Value> DatosEjercicio(Contexto& c, const EjercicioInstalacion& e) {
    // The two values are copied out before the commit. A missing company and year pair throws, and
    // the caller reports that as the year's failure.
    db::Database bd(c.ubicacionAdministrador(), c.credenciales().ParametrosConexion());
    bd.open();
    db::Transaction tr(bd, {"read_committed", "rec_version", "nowait", "read"});
    db::Statement q(bd, tr,
                    "SELECT J.FECHAALTA, J.MESAPERTURA FROM EJERCICIOS J JOIN EMPRESAS E ON "
                    "E.IDEMPRESAS = J.ID_EMPRESAS WHERE E.CODIGO = :CODIGO AND J.EJERCICIO = "
                    ":EJERCICIO");
    q.setParam("CODIGO", e.codigoEmpresa);
    q.setParam("EJERCICIO", e.ejercicio);
    q.openCursor();
    if (!q.fetch())
        throw std::runtime_error("el ejercicio " + e.ejercicio + " de la empresa " +
                                 e.codigoEmpresa + " no está en la instalación");
    std::pair<db::Value, db::Value> r{q.value(0u), q.value(1u)};
    tr.commit();
    return r;
}

// A bare --database is rejected because the year's record in the administrator database is needed.
// Only the first year of the selection is used.
int Limpiar(Contexto& c) {
    if (c.args().hay("--database"))
        throw ErrorUso(
            "clean trabaja sobre un ejercicio de la instalación: --company CÓDIGO "
            "--year AÑO");
    const auto bases = c.Seleccion(true);
    const auto& e = bases.front();
    c.avance().base(Contexto::NombreCorto(e));
    try {
        // The lock is taken first, then the year's data are read and the connected users checked,
        // and the question comes last. So nothing is asked about a year that cannot be cleaned.
        const Cerrojo cerrojo = BloquearEjercicio(c, e, "clean");
        const auto [fechaAlta, mesApertura] = DatosEjercicio(c, e);
        const auto otros = UsuariosConectados(e.ruta, c.credenciales()).Lista();
        // Any other connected user stops the clean. The count in the message is of those users;
        // for example, 2 gives "hay 2 usuarios conectados".
        if (!otros.empty()) {
            c.Resultado(
                e, false,
                "hay " + std::to_string(otros.size()) + " usuarios conectados; no se limpia");
            return c.Estado();
        }
        if (!c.ui().preguntarSiNo("Se borrarán los movimientos del ejercicio " +
                                  Contexto::Nombre(e) +
                                  " (asientos, saldos, IVA, cartera); quedan los datos maestros. "
                                  "¿Continuar?")) {
            c.Resultado(e, false, "no confirmado; no se limpia");
            return c.Estado();
        }
        ConexionContabilidad conexion(e.ruta, c.credenciales());
        LimpiezaContabilidad(conexion).Limpiar(e.ejercicio, fechaAlta, mesApertura, c.avance());
        // The connection is closed before success is recorded. An exception from the cleaning
        // skips both steps and is reported by the catch.
        conexion.Cerrar();
        c.Resultado(e, true, "limpio");
    } catch (const std::exception& ex) {
        c.Resultado(e, false, TextoError(ex));
    }
    return c.Estado();
}

}  // namespace

void OrdenesMantenimiento(std::vector<Orden>& v) {
    // The same selection options are copied into each of the three server-tool commands. Clean
    // gets its own set from OpcionesSeleccion(true).
    auto sel = OpcionesSeleccion(false);
    v.push_back({"validate", "",
                 "valida por completo cada base de datos elegida (gfix -v -full), con los "
                 "usuarios fuera, y la vuelve a abrir",
                 sel, [](Contexto& c) { return Herramientas(c, Herramienta::Validar); }});
    v.push_back({"sweep", "", "compacta cada base de datos elegida (gfix -sweep)", sel,
                 [](Contexto& c) { return Herramientas(c, Herramienta::Compactar); }});
    v.push_back({"repair", "",
                 "como validate, pasando por alto los errores de suma de las páginas "
                 "(gfix -v -full -ignore)",
                 sel, [](Contexto& c) { return Herramientas(c, Herramienta::Reparar); }});
    v.push_back({"clean", "",
                 "limpia un ejercicio: borra sus movimientos y deja los datos maestros (pide "
                 "confirmación salvo con --yes)",
                 OpcionesSeleccion(true), Limpiar});
}

}  // namespace ledra::cli
