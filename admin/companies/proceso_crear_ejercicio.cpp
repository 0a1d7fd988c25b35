/*
 * Runs the year buttons of the companies panel ("Crear Ejercicio", "Enlazar Ejercicio", "Eliminar
 * Ejercicio") on the current rows of tEmpresas and tEjercicios. The exported functions wrap the
 * anonymous crear and enlazar and turn any std::exception into datos.MostrarError and a Fallido
 * result. crear checks free space, connected users and a backup, then proposes a year from the
 * stored active year and asks for the new one. It runs a CrearEjercicio and hands a created year
 * to despuesDeCrear, which reloads the lists, grants users access, handles 2008 and checks the new
 * database. enlazar asks the same way but links a database that is already reachable from this
 * machine, and creates one otherwise.
 */
#include "admin/companies/proceso_crear_ejercicio.h"

#include <chrono>

#include <filesystem>

#include "admin/companies/ejercicio_activo.h"
#include "admin/companies/ejercicios_empresa.h"
#include "admin/data/datos.h"
#include "admin/maintenance/copia_seguridad.h"
#include "admin/maintenance/limpiar_base_datos.h"
#include "admin/maintenance/usuarios_conectados.h"
#include "admin/users/accesos_usuarios.h"
#include "components/avance_proceso.h"
#include "components/interaccion.h"
#include "platform/system/equipo.h"

namespace ledra {

namespace {

// The base year for ProponerNuevoEjercicio when the company has no stored active year.
int anyoActual() {
    return db::DateTime::now().year;
}

// The lists on the company and its last year (the new one).
void recargar(TDatos& datos, int IdEmpresa) {
    auto& e = datos.tEmpresas;
    // Closing and reopening rereads the companies from the database so stored changes show, and
    // locate then puts the cursor back on this company.
    e.close();
    e.open();
    e.locate("IDEMPRESAS", {IdEmpresa});
    auto& j = datos.tEjercicios;
    j.close();
    // The parameter is set between close and open so the years query reruns for this company only;
    // last() leaves the cursor on its final row.
    j.setParam("ParIdEmpresa", IdEmpresa);
    j.open();
    j.last();
}

void despuesDeCrear(TDatos& datos, TAccesosUsuarios& accesos, int IdEmpresa,
                    const DatosEjercicio& nuevo, int IdAnterior, const ConversionNIC& convertir);
void avisarFallo(Interaccion& ui, const ErrorCrearEjercicio& err);

ResultadoCrearEjercicio crear(TDatos& datos, TAccesosUsuarios& accesos,
                              const PedirNuevoEjercicio& pedir, AvanceProceso& avance,
                              const Registro* registro, CrearEjercicio* operacion,
                              const ConversionNIC& convertir) {
    Interaccion& ui = datos.interaccion();
    auto& e = datos.tEmpresas;
    // With no open, non-empty companies list, or while either list is being edited, nothing is
    // attempted and no message is shown.
    if (!e.active() || e.isEmpty() || e.editing() || datos.tEjercicios.editing())
        return ResultadoCrearEjercicio::Cancelado;
    const int IdEmpresa = static_cast<int>(e.fieldByName("IDEMPRESAS").asInteger());
    const std::string nombre = e.fieldByName("NOMBRE").asString();

    // The space check never stops the process. Other connected users or a failed backup end it as
    // Rechazado, so no year is created without a backup.
    VerificarEspacios(datos);
    if (VerUsuariosConectados(datos, true))
        return ResultadoCrearEjercicio::Rechazado;
    if (!RealizarCopiaDeSeguridad(datos, registro))
        return ResultadoCrearEjercicio::Rechazado;

    EjercicioActivo activos(datos.BDAdministrador, datos.BDTAdministrador);
    std::optional<DatosEjercicio> activo;
    // EJERCICIOACTIVO null leaves activo empty, so ProponerNuevoEjercicio gets nullptr and only
    // the current year.
    if (!e.fieldByName("EJERCICIOACTIVO").isNull())
        activo = activos.Buscar(IdEmpresa,
                                static_cast<int>(e.fieldByName("EJERCICIOACTIVO").asInteger()));
    auto peticion =
        pedir(nombre, ProponerNuevoEjercicio(activo ? &*activo : nullptr, anyoActual()));
    // An empty request from pedir means the dialog was cancelled.
    if (!peticion)
        return ResultadoCrearEjercicio::Cancelado;
    // The company id is set after the dialog, so the request always targets the current company
    // whatever pedir filled in.
    peticion->IdEmpresa = IdEmpresa;

    CrearEjercicio propia(datos, registro);
    // A caller may pass its own CrearEjercicio in operacion; otherwise the local one built from
    // datos and registro runs.
    CrearEjercicio& op = operacion ? *operacion : propia;
    DatosEjercicio nuevo;
    try {
        nuevo = op.Ejecutar(*peticion, avance);
    } catch (const ErrorCrearEjercicio& err) {
        avance.terminar();
        avisarFallo(ui, err);
        recargar(datos, IdEmpresa);
        if (activo)
            datos.tEjercicios.locate("IDEJERCICIOS", {activo->IdEjercicio});
        return ResultadoCrearEjercicio::Fallido;
    }

    // IdAnterior is 0 when the company had no active year.
    despuesDeCrear(datos, accesos, IdEmpresa, nuevo, activo ? activo->IdEjercicio : 0, convertir);
    return ResultadoCrearEjercicio::Creado;
}

// The lists on the new year, its users granted, the 2008 notice, the year
// opened with the check of an unfinished cleaning.
void despuesDeCrear(TDatos& datos, TAccesosUsuarios& accesos, int IdEmpresa,
                    const DatosEjercicio& nuevo, int IdAnterior, const ConversionNIC& convertir) {
    Interaccion& ui = datos.interaccion();
    // The users of the old year (and all others) may enter the new one.
    recargar(datos, IdEmpresa);
    datos.tEjercicios.locate("IDEJERCICIOS", {nuevo.IdEjercicio});
    // The previous year's id is the active year only while access is granted. It is reset to 0
    // afterwards even when granting fails, because the catch does not rethrow.
    datos.IdEjercicioActivo = IdAnterior;
    try {
        accesos.GenerarAccesoAUsuarios(false);
    } catch (const std::exception& err) {
        // An access failure does not undo the year: it is reported, pointing to "Accesos de
        // Usuarios".
        ui.AvisoError("Error", "Accesos de Usuarios",
                      "El ejercicio " + nuevo.Ejercicio +
                          " se ha creado, pero no se ha podido dar acceso a todos los usuarios "
                          "(puede hacerlo con \"Accesos de Usuarios\"):\r\n" +
                          err.what(),
                      false);
    }
    datos.IdEjercicioActivo = 0;

    // An exact text match: only the year "2008" gets the conversion. Without a converter,
    // kConversionPendiente2008 is shown instead.
    if (nuevo.Ejercicio == "2008") {
        // The new year is the current row of tEjercicios here.
        if (convertir)
            convertir();
        else
            ui.mensaje(kConversionPendiente2008);
    }

    // Opening the database at nuevo.Ruta checks the link. On success it is closed before
    // RevisarLimpieza, and the closing at the end runs on both paths.
    if (!datos.AbrirBDContabilidad(nuevo.Ruta)) {
        ui.mensaje("Error en: " + nuevo.Ruta + ", asegurese de que el enlace es correcto");
    } else {
        datos.CerrarBDContabilidad();
        RevisarLimpieza(datos, nuevo.IdEjercicio);
    }
    datos.CerrarBDContabilidad();
}

void avisarFallo(Interaccion& ui, const ErrorCrearEjercicio& err) {
    // rfind with position 0 is a starts-with test. Messages beginning with kFicheroYaExiste are
    // shown as a plain notice, without the "Error al Generar" heading.
    if (std::string(err.what()).rfind(kFicheroYaExiste, 0) == 0)
        ui.AvisoError("Aviso", "Aviso", err.what(), false);
    else
        ui.AvisoError("Error", "Error",
                      std::string("Error al Generar el Nuevo Ejercicio\r\n") + err.what(), false);
}

ResultadoCrearEjercicio enlazar(TDatos& datos, TAccesosUsuarios& accesos,
                                const PedirNuevoEjercicio& pedir, AvanceProceso& avance,
                                const Registro* registro, const ConversionNIC& convertir) {
    Interaccion& ui = datos.interaccion();
    auto& e = datos.tEmpresas;
    if (!e.active() || e.isEmpty() || e.editing() || datos.tEjercicios.editing())
        return ResultadoCrearEjercicio::Cancelado;
    const int IdEmpresa = static_cast<int>(e.fieldByName("IDEMPRESAS").asInteger());
    // Unlike crear, connected users are checked only when the company already lists years, and no
    // space check or backup is made.
    if (datos.tEjercicios.active() && !datos.tEjercicios.isEmpty() &&
        VerUsuariosConectados(datos, true))
        return ResultadoCrearEjercicio::Rechazado;
    EjercicioActivo activos(datos.BDAdministrador, datos.BDTAdministrador);
    std::optional<DatosEjercicio> activo;
    if (!e.fieldByName("EJERCICIOACTIVO").isNull())
        activo = activos.Buscar(IdEmpresa,
                                static_cast<int>(e.fieldByName("EJERCICIOACTIVO").asInteger()));
    auto peticion = pedir(e.fieldByName("NOMBRE").asString(),
                          ProponerNuevoEjercicio(activo ? &*activo : nullptr, anyoActual()));
    if (!peticion)
        return ResultadoCrearEjercicio::Cancelado;
    peticion->IdEmpresa = IdEmpresa;
    // RutaRed maps the requested location to a local path for this machine's name and mounts. If
    // that path exists, the year is only linked. The user chooses whether it becomes active, and
    // the lists reload on the id EnlazarEjercicio returns.
    const auto local = RutaRed(peticion->Ubicacion, NombreEquipo(), datos.Montajes());
    if (local && std::filesystem::exists(*local)) {
        const bool hacerActivo = ui.AvisoError(
            "Aviso", "Aviso", "¿ Desea seleccionar este Ejercicio como Ejercicio Activo ?", true);
        const int id =
            EjerciciosEmpresa(datos.BDAdministrador, datos.BDTAdministrador)
                .EnlazarEjercicio(IdEmpresa, peticion->Ejercicio, peticion->Ubicacion, hacerActivo);
        recargar(datos, IdEmpresa);
        datos.tEjercicios.locate("IDEJERCICIOS", {id});
        // Here an exception from granting access goes to kvBotonEnlazarEjercicio's catch, not to a
        // local one.
        accesos.GenerarAccesoAUsuarios(false);
        datos.CerrarBDContabilidad();
        return ResultadoCrearEjercicio::Creado;
    }
    // Otherwise the year is created as in crear, always with its own CrearEjercicio. On failure
    // the lists are not reloaded.
    CrearEjercicio op(datos, registro);
    DatosEjercicio nuevo;
    try {
        nuevo = op.Ejecutar(*peticion, avance);
    } catch (const ErrorCrearEjercicio& err) {
        avance.terminar();
        avisarFallo(ui, err);
        return ResultadoCrearEjercicio::Fallido;
    }
    despuesDeCrear(datos, accesos, IdEmpresa, nuevo, activo ? activo->IdEjercicio : 0, convertir);
    return ResultadoCrearEjercicio::Creado;
}

}  // namespace

ResultadoCrearEjercicio kvBotonEnlazarEjercicio(TDatos& datos, TAccesosUsuarios& accesos,
                                                const PedirNuevoEjercicio& pedir,
                                                AvanceProceso& avance, const Registro* registro,
                                                const ConversionNIC& convertir) {
    try {
        return enlazar(datos, accesos, pedir, avance, registro, convertir);
    } catch (const std::exception& err) {
        datos.MostrarError(err);
        return ResultadoCrearEjercicio::Fallido;
    }
}

// Returns true only when the link was removed and the lists reloaded. It returns false for an
// unusable or editing list, a declined confirmation or a failure.
bool kvBotonEliminarEjercicio(TDatos& datos) {
    auto& e = datos.tEmpresas;
    auto& j = datos.tEjercicios;
    if (!e.active() || e.isEmpty() || e.editing() || !j.active() || j.isEmpty() || j.editing())
        return false;
    if (!datos.interaccion().AvisoError(
            "Aviso de Borrado",
            "¿Desea Eliminar el Ejercicio " + j.fieldByName("EJERCICIO").asString() + "\t\n" +
                j.fieldByName("RUTA").asString() + "?",
            "Al Eliminar el Ejercicio, sólamente se eliminará el enlace a la base de datos, para "
            "eliminar la base de datos se debe de ir a la carpeta que la contiene y eliminarla "
            "manualmente.",
            false))
        return false;
    const int IdEmpresa = static_cast<int>(e.fieldByName("IDEMPRESAS").asInteger());
    try {
        // Only the year's link is removed; the database files stay, as the confirmation text says.
        EjerciciosEmpresa(datos.BDAdministrador, datos.BDTAdministrador)
            .EliminarEjercicio(IdEmpresa,
                               static_cast<int>(j.fieldByName("IDEJERCICIOS").asInteger()));
    } catch (const std::exception& err) {
        datos.MostrarError(err);
        return false;
    }
    recargar(datos, IdEmpresa);
    return true;
}

ResultadoCrearEjercicio kvBotonCrearEjercicio(TDatos& datos, TAccesosUsuarios& accesos,
                                              const PedirNuevoEjercicio& pedir,
                                              AvanceProceso& avance, const Registro* registro,
                                              CrearEjercicio* operacion,
                                              const ConversionNIC& convertir) {
    // r starts as Fallido so that an exception caught below still returns Fallido. The final
    // message is shown after every outcome, cancellation included.
    ResultadoCrearEjercicio r = ResultadoCrearEjercicio::Fallido;
    try {
        r = crear(datos, accesos, pedir, avance, registro, operacion, convertir);
    } catch (const std::exception& err) {
        datos.MostrarError(err);
    }
    datos.interaccion().mensaje("¡¡ PROCESO TERMINADO !!");
    return r;
}

}  // namespace ledra
