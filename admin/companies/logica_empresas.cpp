/*
 * Holds the companies area's logic over the data module's tEmpresas and tEjercicios datasets.
 * InstalarEventos hooks CambioEmpresa on company scroll and open and forwards year scrolls to
 * EjercicioCambiado. The navigator handlers each build a fresh EdicionEmpresa and run it through
 * mostrandoError, which turns a std::exception into a shown error and a false result. The
 * callbacks MostrarConsolidar, MostrarRutaGD and EjercicioCambiado are optional, and each is
 * tested before it is called.
 */
#include "admin/companies/logica_empresas.h"

#include "admin/companies/edicion_empresa.h"
#include "admin/companies/ejercicio_activo.h"
#include "admin/companies/orden_empresas.h"
#include "admin/data/datos.h"
#include "components/interaccion.h"

namespace ledra {

TLogicaEmpresas::TLogicaEmpresas(TDatos& datos) : datos_(datos) {}

// The handlers capture this, so they are removed before the object is gone and the datasets cannot
// call into it afterwards.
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
    // On a closed dataset nothing is told, not even the callbacks.
    if (!e.active())
        return;
    // With an empty list the consolidation button is hidden and the document path is told as
    // empty.
    const bool hay = !e.isEmpty();
    if (MostrarConsolidar)
        MostrarConsolidar(hay && e.fieldByName("CONSOLIDADA_SN").asInteger() == 1);
    // Reopens the years for the current company and makes its active year current; this is skipped
    // while the data module loads or the company row is being edited.
    if (!datos_.CargandoSN && hay && !e.editing()) {
        auto& j = datos_.tEjercicios;
        j.close();
        j.setParam("ParIdEmpresa", e.fieldByName("IDEMPRESAS").value());
        j.open();
        auto activo = e.fieldByName("EJERCICIOACTIVO").value();
        // With no active year stored, the years stay on whatever row the open left current.
        if (!activo.isNull())
            j.locate("IDEJERCICIOS", {activo});
    }
    std::string rutaGD;
    // The path is built only when document management is active and the company has a folder;
    // otherwise rutaGD stays empty.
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
            } catch (const db::Error& err) {
                // The document database belongs to another product: when it
                // cannot give its folder, the user hears why once and the
                // folder stays hidden until the database is chosen again.
                datos_.BDGDocumentalActivada = false;
                rutaGD.clear();
                datos_.interaccion().AvisoError(
                    "Gestión Documental",
                    std::string("No se puede leer la carpeta compartida de la Gestión "
                                "Documental:\n") +
                        err.what());
            }
        }
    }
    // Told on every company change, with an empty path as well, so the label never keeps the
    // previous company's folder.
    if (MostrarRutaGD)
        MostrarRutaGD(rutaGD);
}

EdicionEmpresa TLogicaEmpresas::edicion() {
    return EdicionEmpresa(datos_.tEmpresas, datos_.tEjercicios);
}

bool TLogicaEmpresas::mostrandoError(const std::function<void()>& operacion) {
    try {
        operacion();
        return true;
    } catch (const std::exception& err) {
        datos_.MostrarError(err);
        return false;
    }
}

void TLogicaEmpresas::wwNavButtonModificarClick() {
    mostrandoError([this] { edicion().Modificar(); });
}

bool TLogicaEmpresas::wwNavButtonConfirmarClick() {
    if (!mostrandoError([this] { edicion().Confirmar(); }))
        return false;
    auto& e = datos_.tEmpresas;
    // Refreshed because the confirmed row may have changed CONSOLIDADA_SN.
    if (MostrarConsolidar)
        MostrarConsolidar(e.active() && !e.isEmpty() &&
                          e.fieldByName("CONSOLIDADA_SN").asInteger() == 1);
    return true;
}

bool TLogicaEmpresas::wwNavButtonCancelarClick() {
    if (!datos_.interaccion().ConfirmarProceso("Aviso de Cancelación",
                                               "\t\n¿Desea Cancelar los Cambios?", 0))
        return false;
    return mostrandoError([this] { edicion().Cancelar(); });
}

bool TLogicaEmpresas::wwNavButtonEliminarClick() {
    auto& e = datos_.tEmpresas;
    // Nothing to delete: no question is asked and false is returned.
    if (!e.active() || e.isEmpty())
        return false;
    // The id is read before asking, since the question's dialog must not decide which row is
    // deleted.
    const int id = static_cast<int>(e.fieldByName("IDEMPRESAS").asInteger());
    if (!datos_.interaccion().preguntarSiNo(
            "¿ Desea Eliminar la Empresa:  " + e.fieldByName("NOMBRE").asString() + " ?"))
        return false;
    return mostrandoError([this, id] { edicion().Eliminar(id); });
}

void TLogicaEmpresas::DespuesDeCrearEmpresa(int IdEmpresa,
                                            const std::function<void()>& ElegirConsolidadas,
                                            const std::function<void()>& Traspasar) {
    auto& e = datos_.tEmpresas;
    // Reopened so the list includes the company the dialog created.
    e.close();
    e.open();
    // A cancelled dialog created nothing: there is nothing to offer.
    if (IdEmpresa <= 0 || !e.locate("IDEMPRESAS", {IdEmpresa})) {
        CambioEmpresa();
        return;
    }
    CambioEmpresa();
    // A consolidated company goes straight to choosing its companies; otherwise the copy is
    // offered, and only when a Traspasar step was given.
    if (e.fieldByName("CONSOLIDADA_SN").asInteger() == 1) {
        if (ElegirConsolidadas)
            ElegirConsolidadas();
    } else if (Traspasar &&
               datos_.interaccion().preguntarSiNo("¿ Desea Traspasar Datos de Otra Empresa ? ")) {
        Traspasar();
    }
}

void TLogicaEmpresas::CambiarVista() {
    // Unlike "Cancelar Cambios", the view switch cancels pending edits without asking.
    mostrandoError([this] { edicion().Cancelar(); });
}

bool TLogicaEmpresas::ElegirEjercicioActivo(int IdEjercicio) {
    return EjercicioActivo(datos_.BDAdministrador, datos_.BDTAdministrador)
        .Elegir(datos_.tEmpresas, IdEjercicio);
}

bool TLogicaEmpresas::Ordenar(bool ascendente) {
    auto& e = datos_.tEmpresas;
    // NOMBRE is used when no column title has been clicked; a field outside the list's columns
    // makes columna empty and leads to the notice.
    auto columna = ColumnaOrdenEmpresas(OrdenarPorColumna.empty() ? "NOMBRE" : OrdenarPorColumna);
    // Example: NOMBRE ascending rewrites the clause to "ORDER BY EMPRESAS.NOMBRE ASC".
    auto sql = columna ? ReescribirOrden(e.selectSql(), *columna + (ascendente ? " ASC" : " DESC"))
                       : std::nullopt;
    if (!sql) {
        datos_.interaccion().Aviso("Error", "Imposible Inicializar la Selección");
        return false;
    }
    // The current company is remembered so the reopened, re-sorted list comes back to it.
    auto id = e.active() && !e.isEmpty() ? e.fieldByName("IDEMPRESAS").value() : db::Value();
    e.close();
    e.setSelectSql(*sql);
    e.open();
    if (!id.isNull())
        e.locate("IDEMPRESAS", {id});
    return true;
}

}  // namespace ledra
