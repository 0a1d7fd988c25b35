// create-year: the next fiscal year of a company, as the window makes it:
// nobody attached, a verified backup of the active year first, the new
// database copied and cleaned, every user granted.
#include <chrono>
#include <ctime>
#include <filesystem>

#include "admin/companies/crear_ejercicio.h"
#include "admin/companies/ejercicio_activo.h"
#include "admin/companies/proceso_crear_ejercicio.h"
#include "admin/companies/propuesta_ejercicio.h"
#include "admin/data/conexion_contabilidad.h"
#include "admin/maintenance/copia_seguridad.h"
#include "admin/maintenance/copia_seguridad_bd.h"
#include "admin/maintenance/ib_manager.h"
#include "admin/maintenance/usuarios_conectados.h"
#include "admin/users/conceder_acceso.h"
#include "cli/cerrojos.h"
#include "cli/generaciones.h"
#include "cli/ordenes.h"
#include "cli/sesion_datos.h"
#include "platform/db/statement.h"

namespace fs = std::filesystem;

namespace ledra::cli {

namespace {

// Returns the current calendar year in local time. tm_year counts from 1900, so a value of 125
// gives 2025.
int AnyoActual() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm.tm_year + 1900;
}

// Reads the company's id and active year, proposes the new year and its location, and asks for
// confirmation. With an active year, it then reserves that year, refuses to go on while users are
// attached, and makes and verifies a backup as a new generation. Only after that does it create
// the year and grant every user access. Each stop writes one result line and returns Estado.
int CrearAnio(Contexto& c) {
    if (!c.args().hay("--company"))
        throw ErrorUso("falta --company CÓDIGO");
    const std::string codigo = c.args().valor("--company");
    // --year is checked before any database is opened, so a bad value fails as a usage error with
    // nothing touched.
    if (c.args().hay("--year") && !EsEjercicioValido(c.args().valor("--year")))
        throw ErrorUso("--year espera un año de cuatro cifras");
    SesionDatos sesion(c);
    TDatos& datos = sesion.datos();

    int idEmpresa = 0, idActivo = 0;
    {
        db::Statement q(datos.BDAdministrador, datos.BDTAdministrador,
                        "SELECT IDEMPRESAS, EJERCICIOACTIVO FROM EMPRESAS WHERE CODIGO = :CODIGO");
        q.setParam("CODIGO", codigo);
        q.openCursor();
        if (!q.fetch())
            throw ErrorUso("no hay empresa " + codigo + " en la instalación");
        idEmpresa = static_cast<int>(q.value(0u).asInt());
        // A NULL EJERCICIOACTIVO becomes 0, which below means there is no active year and skips
        // the lookup.
        idActivo = q.value(1u).isNull() ? 0 : static_cast<int>(q.value(1u).asInt());
    }
    EjercicioActivo activos(datos.BDAdministrador, datos.BDTAdministrador);
    const std::optional<DatosEjercicio> activo =
        idActivo ? activos.Buscar(idEmpresa, idActivo) : std::nullopt;
    PropuestaEjercicio propuesta =
        ProponerNuevoEjercicio(activo ? &*activo : nullptr, AnyoActual());
    // An explicit --year replaces the proposed year, and a non-empty proposed name is rewritten to
    // carry that year.
    if (c.args().hay("--year")) {
        propuesta.Ejercicio = c.args().valor("--year");
        if (!propuesta.Nombre.empty())
            propuesta.Nombre = NombreConEjercicio(propuesta.Nombre, propuesta.Ejercicio);
    }
    // --location, when given, replaces the location taken from the proposal.
    PeticionEjercicio peticion{idEmpresa, propuesta.Ejercicio,
                               c.args().valor("--location", propuesta.Ubicacion())};
    const EjercicioInstalacion nuevoE{codigo, "", peticion.Ejercicio, peticion.Ubicacion};
    // An empty location stops here as a usage error, before anything is asked, locked or copied.
    if (peticion.Ubicacion.empty())
        throw ErrorUso("la empresa no tiene ejercicio activo: indique --year y --location");

    // This answers yes under --yes; without --yes and without a terminal it answers no, and
    // nothing is created.
    if (!c.ui().preguntarSiNo("Se creará el ejercicio " + peticion.Ejercicio + " de la empresa " +
                              codigo + " en " + peticion.Ubicacion + ". ¿Continuar?")) {
        c.Resultado(nuevoE, false, "no confirmado; no se crea");
        return c.Estado();
    }
    // The active year stays reserved from its backup to the new year's
    // registration.
    Cerrojo cerrojo;
    // All of this runs only when there is an active year. Without one there is no lock, no check
    // for attached users and no backup.
    if (activo) {
        const EjercicioInstalacion act{codigo, "", activo->Ejercicio, activo->Ruta};
        cerrojo = BloquearEjercicio(c, act, "create-year");
        c.avance().base(Contexto::NombreCorto(act));
        // This check runs after the lock is taken. Any attached session stops the run before the
        // backup, and the message gives the count.
        const auto otros = UsuariosConectados(activo->Ruta, c.credenciales()).Lista();
        if (!otros.empty()) {
            c.Resultado(nuevoE, false,
                        "hay " + std::to_string(otros.size()) +
                            " usuarios conectados al ejercicio activo; no se crea");
            return c.Estado();
        }
        // A verified backup of the active year, as a new generation: it
        // replaces nothing.
        TIbManager gestor(c.ui(), &c.registro());
        gestor.ShowProgress = false;
        CopiaSeguridadBD copia(gestor, c.montajes());
        const std::string local = copia.RutaLocal(activo->Ruta);
        const fs::path carpeta = c.args().hay("--dest") ? fs::path(c.args().valor("--dest"))
                                                        : fs::path(local).parent_path();
        // The backup is a timestamped generation named CODE_YEAR, so it never overwrites an
        // earlier backup of the active year.
        const fs::path destino = NuevaGeneracion(carpeta, codigo + "_" + activo->Ejercicio,
                                                 std::chrono::system_clock::now());
        copia.Crear(activo->Ruta, destino.string(), c.credenciales(), c.avance());
        c.avance().texto("verificando la copia");
        const ResultadoVerificacion v =
            VerificarCopia(gestor, destino.string(), c.credenciales().ParametrosConexion());
        // A failed verification deletes the new backup and stops, so the new year is not created.
        if (!v.correcta) {
            BorrarCopia(destino);
            c.Resultado(
                nuevoE, false,
                "la copia del ejercicio activo no pasa la verificación; no se crea. " + v.texto);
            return c.Estado();
        }
        // The active year's backup gets its own success line, written before the line for the new
        // year.
        c.Resultado(act, true, "copia " + destino.string() + " verificada");
    }
    c.avance().base(Contexto::NombreCorto(nuevoE));
    const DatosEjercicio nuevo =
        CrearEjercicio(datos, &c.registro()).Ejecutar(peticion, c.avance());
    // The final result line uses the year and location that the creation returned.
    const EjercicioInstalacion hecho{codigo, "", nuevo.Ejercicio, nuevo.Ruta};
    // If granting access fails, the year still exists. The result is a failure that points to
    // users grant for a retry, and the run stops before the success text.
    try {
        ConexionContabilidad conta(nuevo.Ruta, c.credenciales());
        ConcederAcceso(datos.BDAdministrador, datos.BDTAdministrador, idEmpresa, nuevo.IdEjercicio,
                       conta)
            .TodosLosUsuarios();
        conta.Cerrar();
    } catch (const std::exception& e) {
        c.Resultado(hecho, false,
                    "creado, pero no se ha podido dar acceso a todos los usuarios (users grant "
                    "lo vuelve a intentar): " +
                        TextoError(e));
        return c.Estado();
    }
    std::string texto = "creado y activo; todos los usuarios tienen acceso";
    // Year 2008 adds a notice that conversion to the 2008 plan is pending, but the result is still
    // a success.
    if (nuevo.Ejercicio == "2008") {
        c.ui().mensaje(kConversionPendiente2008);
        texto += "; queda pendiente la conversión al plan de 2008";
    }
    c.Resultado(hecho, true, texto);
    return c.Estado();
}

}  // namespace

// create-year has its own options rather than OpcionesSeleccion. CrearAnio rejects a run without
// --company, even though the help lists it as an option.
void OrdenesEjercicios(std::vector<Orden>& v) {
    v.push_back({"create-year",
                 "",
                 "crea el ejercicio siguiente de una empresa desde su ejercicio activo: sin "
                 "usuarios conectados, tras una copia verificada del activo; da acceso a todos "
                 "los usuarios (pide confirmación salvo con --yes)",
                 {{"--company", "CÓDIGO", "la empresa"},
                  {"--year", "AÑO", "el año nuevo (por defecto, el del activo + 1)"},
                  {"--location", "UBICACIÓN",
                   "la base de datos nueva (por defecto, junto a la del activo, con el año nuevo "
                   "en su nombre)"},
                  {"--dest", "CARPETA",
                   "carpeta de la copia del ejercicio activo (por defecto, la de su base de "
                   "datos)"}},
                 CrearAnio});
}

}  // namespace ledra::cli
