#include "admin/companies/logica_empresas.h"

#include "admin/companies/orden_empresas.h"
#include "admin/data/datos.h"
#include "components/interaccion.h"

namespace ledra {

namespace {

bool conClave(data::DataSet& ds, const char* clave) {
    return ds.editing() && !ds.fieldByName(clave).isNull();
}

}  // namespace

TLogicaEmpresas::TLogicaEmpresas(TDatos& datos) : datos_(datos) {}

TLogicaEmpresas::~TLogicaEmpresas() {
    datos_.tEmpresas.afterScroll = nullptr;
    datos_.tEmpresas.afterOpen = nullptr;
    datos_.tEjercicios.afterScroll = nullptr;
}

void TLogicaEmpresas::InstalarEventos() {
    datos_.tEmpresas.afterScroll = [this](data::DataSet&) { CambioEmpresa(); };
    datos_.tEmpresas.afterOpen = [this](data::DataSet&) { CambioEmpresa(); };
    datos_.tEjercicios.afterScroll = [this](data::DataSet&) {
        if (EjercicioCambiado)
            EjercicioCambiado();
    };
}

void TLogicaEmpresas::CambioEmpresa() {
    auto& e = datos_.tEmpresas;
    if (!e.active())
        return;
    const bool hay = !e.isEmpty();
    if (MostrarConsolidar)
        MostrarConsolidar(hay && e.fieldByName("CONSOLIDADA_SN").asInteger() == 1);
    if (!datos_.CargandoSN && hay && !e.editing()) {
        auto& j = datos_.tEjercicios;
        j.close();
        j.setParam("ParIdEmpresa", e.fieldByName("IDEMPRESAS").value());
        j.open();
        auto activo = e.fieldByName("EJERCICIOACTIVO").value();
        if (!activo.isNull())
            j.locate("IDEJERCICIOS", {activo});
    }
    std::string rutaGD;
    if (hay && datos_.BDGDocumentalActivada) {
        std::string carpeta = e.fieldByName("GDOCUMENTAL_NOMBRECARPETA").asString();
        if (!carpeta.empty()) {
            try {
                db::Statement q(datos_.BDGDocumental, datos_.BDTGDocumental,
                                "SELECT FIRST 1 RUTACARPETACOMPARTIDA FROM TIPOSDOCUMENTOS");
                q.openCursor();
                if (q.fetch())
                    rutaGD = q.value(0u).asString() + "/" + carpeta;
                q.closeCursor();
            } catch (const std::exception&) {
            }
        }
    }
    if (MostrarRutaGD)
        MostrarRutaGD(rutaGD);
}

void TLogicaEmpresas::wwNavButtonModificarClick() {
    auto& e = datos_.tEmpresas;
    auto& j = datos_.tEjercicios;
    if (!e.active() || e.isEmpty() || e.editing())
        return;
    if (j.active() && !j.isEmpty() && !j.editing())
        j.edit();
    e.edit();
}

bool TLogicaEmpresas::wwNavButtonConfirmarClick() {
    auto& e = datos_.tEmpresas;
    auto& j = datos_.tEjercicios;
    try {
        if (conClave(e, "IDEMPRESAS"))
            e.post();
        if (conClave(j, "IDEJERCICIOS"))
            j.post();
    } catch (const db::Error& err) {
        if (err.isServerError())
            datos_.ErrorBaseDatos(err);
        else
            datos_.interaccion().mensaje(err.what());
        return false;
    }
    if (MostrarConsolidar)
        MostrarConsolidar(e.active() && !e.isEmpty() &&
                          e.fieldByName("CONSOLIDADA_SN").asInteger() == 1);
    return true;
}

bool TLogicaEmpresas::wwNavButtonCancelarClick() {
    if (!datos_.interaccion().ConfirmarProceso("Aviso de Cancelación",
                                               "\t\n¿Desea Cancelar los Cambios?", 0))
        return false;
    cancelarPendientes();
    return true;
}

void TLogicaEmpresas::cancelarPendientes() {
    if (conClave(datos_.tEmpresas, "IDEMPRESAS"))
        datos_.tEmpresas.cancel();
    if (conClave(datos_.tEjercicios, "IDEJERCICIOS"))
        datos_.tEjercicios.cancel();
}

bool TLogicaEmpresas::wwNavButtonEliminarClick() {
    auto& e = datos_.tEmpresas;
    if (!e.active() || e.isEmpty())
        return false;
    if (!datos_.interaccion().preguntarSiNo(
            "¿ Desea Eliminar la Empresa:  " + e.fieldByName("NOMBRE").asString() + " ?"))
        return false;
    try {
        e.remove();
    } catch (const db::Error& err) {
        if (err.isServerError())
            datos_.ErrorBaseDatos(err);
        else
            datos_.interaccion().mensaje(err.what());
        return false;
    }
    return true;
}

void TLogicaEmpresas::DespuesDeCrearEmpresa(int IdEmpresa,
                                            const std::function<void()>& ElegirConsolidadas,
                                            const std::function<void()>& Traspasar) {
    auto& e = datos_.tEmpresas;
    e.close();
    e.open();
    e.locate("IDEMPRESAS", {IdEmpresa});
    CambioEmpresa();
    if (!e.isEmpty() && e.fieldByName("CONSOLIDADA_SN").asInteger() == 1) {
        if (ElegirConsolidadas)
            ElegirConsolidadas();
    } else if (datos_.interaccion().preguntarSiNo("¿ Desea Traspasar Datos de Otra Empresa ? ")) {
        if (Traspasar)
            Traspasar();
    }
}

void TLogicaEmpresas::CambiarVista() {
    cancelarPendientes();
}

bool TLogicaEmpresas::ElegirEjercicioActivo(int IdEjercicio, const std::string& Ejercicio,
                                            const std::string& Ruta) {
    auto& e = datos_.tEmpresas;
    if (!e.editing())
        return false;
    // The blank choice is "no active year": NULL, never an id no year has.
    if (IdEjercicio <= 0) {
        e.fieldByName("EJERCICIOACTIVO") = db::Value();
        e.fieldByName("EJERCICIO") = db::Value();
        e.fieldByName("RUTA") = db::Value();
        return true;
    }
    e.fieldByName("EJERCICIOACTIVO") = IdEjercicio;
    e.fieldByName("EJERCICIO") = Ejercicio;
    e.fieldByName("RUTA") = Ruta;
    return true;
}

bool TLogicaEmpresas::Ordenar(bool ascendente) {
    auto& e = datos_.tEmpresas;
    auto columna = ColumnaOrdenEmpresas(OrdenarPorColumna.empty() ? "NOMBRE" : OrdenarPorColumna);
    auto sql = columna ? ReescribirOrden(e.selectSql(), *columna + (ascendente ? " ASC" : " DESC"))
                       : std::nullopt;
    if (!sql) {
        datos_.interaccion().Aviso("Error", "Imposible Inicializar la Selección");
        return false;
    }
    auto id = e.active() && !e.isEmpty() ? e.fieldByName("IDEMPRESAS").value() : db::Value();
    e.close();
    e.setSelectSql(*sql);
    e.open();
    if (!id.isNull())
        e.locate("IDEMPRESAS", {id});
    return true;
}

}  // namespace ledra
