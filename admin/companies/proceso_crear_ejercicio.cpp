#include "admin/companies/proceso_crear_ejercicio.h"

#include <chrono>

#include "admin/companies/ejercicio_activo.h"
#include "admin/data/datos.h"
#include "admin/maintenance/copia_seguridad.h"
#include "admin/maintenance/limpiar_base_datos.h"
#include "admin/maintenance/usuarios_conectados.h"
#include "admin/users/accesos_usuarios.h"
#include "components/avance_proceso.h"
#include "components/interaccion.h"

namespace ledra {

namespace {

int anyoActual() {
    return db::DateTime::now().year;
}

// The lists on the company and its last year (the new one).
void recargar(TDatos& datos, int IdEmpresa) {
    auto& e = datos.tEmpresas;
    e.close();
    e.open();
    e.locate("IDEMPRESAS", {IdEmpresa});
    auto& j = datos.tEjercicios;
    j.close();
    j.setParam("ParIdEmpresa", IdEmpresa);
    j.open();
    j.last();
}

ResultadoCrearEjercicio crear(TDatos& datos, TAccesosUsuarios& accesos,
                              const PedirNuevoEjercicio& pedir, AvanceProceso& avance,
                              const Registro* registro, CrearEjercicio* operacion) {
    Interaccion& ui = datos.interaccion();
    auto& e = datos.tEmpresas;
    if (!e.active() || e.isEmpty() || e.editing() || datos.tEjercicios.editing())
        return ResultadoCrearEjercicio::Cancelado;
    const int IdEmpresa = static_cast<int>(e.fieldByName("IDEMPRESAS").asInteger());
    const std::string nombre = e.fieldByName("NOMBRE").asString();

    VerificarEspacios(datos);
    if (VerUsuariosConectados(datos, true))
        return ResultadoCrearEjercicio::Rechazado;
    if (!RealizarCopiaDeSeguridad(datos, registro))
        return ResultadoCrearEjercicio::Rechazado;

    EjercicioActivo activos(datos.BDAdministrador, datos.BDTAdministrador);
    std::optional<DatosEjercicio> activo;
    if (!e.fieldByName("EJERCICIOACTIVO").isNull())
        activo = activos.Buscar(IdEmpresa,
                                static_cast<int>(e.fieldByName("EJERCICIOACTIVO").asInteger()));
    auto peticion =
        pedir(nombre, ProponerNuevoEjercicio(activo ? &*activo : nullptr, anyoActual()));
    if (!peticion)
        return ResultadoCrearEjercicio::Cancelado;
    peticion->IdEmpresa = IdEmpresa;

    CrearEjercicio propia(datos, registro);
    CrearEjercicio& op = operacion ? *operacion : propia;
    DatosEjercicio nuevo;
    try {
        nuevo = op.Ejecutar(*peticion, avance);
    } catch (const ErrorCrearEjercicio& err) {
        avance.terminar();
        if (std::string(err.what()) == kFicheroYaExiste)
            ui.AvisoError("Aviso", "Aviso", err.what(), false);
        else
            ui.AvisoError("Error", "Error",
                          std::string("Error al Generar el Nuevo Ejercicio\r\n") + err.what(),
                          false);
        recargar(datos, IdEmpresa);
        if (activo)
            datos.tEjercicios.locate("IDEJERCICIOS", {activo->IdEjercicio});
        return ResultadoCrearEjercicio::Fallido;
    }

    // The users of the old year (and all others) may enter the new one.
    recargar(datos, IdEmpresa);
    datos.tEjercicios.locate("IDEJERCICIOS", {nuevo.IdEjercicio});
    datos.IdEjercicioActivo = activo ? activo->IdEjercicio : 0;
    try {
        accesos.GenerarAccesoAUsuarios(false);
    } catch (const std::exception& err) {
        ui.AvisoError("Error", "Accesos de Usuarios",
                      "El ejercicio " + nuevo.Ejercicio +
                          " se ha creado, pero no se ha podido dar acceso a todos los usuarios "
                          "(puede hacerlo con \"Accesos de Usuarios\"):\r\n" +
                          err.what(),
                      false);
    }
    datos.IdEjercicioActivo = 0;

    if (nuevo.Ejercicio == "2008")
        ui.mensaje(kConversionPendiente2008);

    if (!datos.AbrirBDContabilidad(nuevo.Ruta)) {
        ui.mensaje("Error en: " + nuevo.Ruta + ", asegurese de que el enlace es correcto");
    } else {
        datos.CerrarBDContabilidad();
        RevisarLimpieza(datos, nuevo.IdEjercicio);
    }
    datos.CerrarBDContabilidad();
    return ResultadoCrearEjercicio::Creado;
}

}  // namespace

ResultadoCrearEjercicio kvBotonCrearEjercicio(TDatos& datos, TAccesosUsuarios& accesos,
                                              const PedirNuevoEjercicio& pedir,
                                              AvanceProceso& avance, const Registro* registro,
                                              CrearEjercicio* operacion) {
    ResultadoCrearEjercicio r = ResultadoCrearEjercicio::Fallido;
    try {
        r = crear(datos, accesos, pedir, avance, registro, operacion);
    } catch (const std::exception& err) {
        datos.MostrarError(err);
    }
    datos.interaccion().mensaje("¡¡ PROCESO TERMINADO !!");
    return r;
}

}  // namespace ledra
