// What the program does when it finds the administrator database's
// connection lost (the server restarted, the attachment shut down): it says
// so and offers to connect again, instead of going on with dead grids.
#include <iostream>

#include "admin/data/datos.h"
#include "components/interaccion.h"

namespace ledra {

namespace {

// The codes by which the client reports a connection that no longer works:
// a read or a write on the network that failed, the connection lost, the
// attachment shut down by the server or the engine.
constexpr std::int64_t kCodigosConexionPerdida[] = {
    335544726,  // isc_net_read_err
    335544727,  // isc_net_write_err
    db::codes::kLostConnection,
    db::codes::kConnectionShutdown,
};

}  // namespace

bool EsConexionPerdida(const db::Error& E) {
    for (std::int64_t c : kCodigosConexionPerdida)
        if (E.hasCode(c))
            return true;
    return false;
}

void TDatos::OfrecerReconexion() {
    while (ui_.preguntarSiNo(
        "Se ha perdido la conexión con la base de datos.\n¿Desea volver a conectar?")) {
        if (Reconectar())
            return;
    }
}

bool TDatos::Reconectar() {
    // What was open, and on which record, to be found again.
    struct Abierto {
        data::DataSet* ds;
        const char* clave;
        db::Value valor;
        bool abierto;
    };
    std::vector<Abierto> abiertos;
    for (auto [ds, clave] : std::initializer_list<std::pair<data::DataSet*, const char*>>{
             {&tEmpresas, "IDEMPRESAS"},
             {&tEjercicios, "IDEJERCICIOS"},
             {&tusuarios, "IDUSUARIOS_USU"}}) {
        // The companies and their years are always on the main window: a
        // refresh cut off half-way leaves them closed, and they come back.
        Abierto a{ds, clave, {}, ds->active() || ds != &tusuarios};
        try {
            if (a.abierto && !ds->isEmpty())
                a.valor = ds->fieldByName(clave).value();
        } catch (const std::exception&) {
        }
        abiertos.push_back(std::move(a));
    }
    bool cambiosPerdidos = false;
    for (data::DataSet* ds : std::initializer_list<data::DataSet*>{
             &tEmpresas, &tEjercicios, &tusuarios, &tUsuariosAcceso, &tAccesoMenusUsuarios,
             &tRutaActualizacion, &tRutaBDGestionDocumental, &qAccesoUsuarios,
             &qSeleccionAccesoUsuarios, &qAccesoTotalUsuario, &qTipoAccesoMenu, &qConsulta,
             &qAccesos}) {
        cambiosPerdidos = cambiosPerdidos || ds->editing();
        try {
            ds->close();  // closed even when its cursor cannot be
        } catch (const std::exception&) {
        }
    }
    // A dead connection is let go: its transactions cannot end on the server,
    // which has already undone them.
    for (db::Database* bd : {&BDContabilidad, &BDAdministrador}) {
        try {
            bd->close();
        } catch (const std::exception& e) {
            std::cerr << "Conexión perdida sin cerrar: " << e.what() << std::endl;
        }
    }
    try {
        // The same database as before, by the same way.
        if (BDAdministrador.location().empty())
            BDAdministrador.setLocation(UbicacionBDAdministrador());
        BDAdministrador.setParams(ParametrosConexion());
        BDAdministrador.open();
    } catch (const db::Error& e) {
        if (!MostrarErrorBaseDatos(e) && !e.isServerError())
            ui_.mensaje(e.what());
        return false;
    } catch (const std::exception& e) {
        ui_.mensaje(e.what());
        return false;
    }
    try {
        CargandoSN = true;
        for (auto& a : abiertos) {
            if (!a.abierto)
                continue;
            if (a.ds == &tEjercicios)
                tEjercicios.setParam("ParIdEmpresa",
                                     tEmpresas.active() && !tEmpresas.isEmpty()
                                         ? tEmpresas.fieldByName("IDEMPRESAS").value()
                                         : db::Value{});
            a.ds->open();
            if (!a.valor.isNull())
                a.ds->locate(a.clave, {a.valor});
        }
        CargandoSN = false;
    } catch (const std::exception& e) {
        CargandoSN = false;
        ui_.mensaje(e.what());
    }
    if (cambiosPerdidos)
        ui_.mensaje(
            "Los cambios que se estaban editando no llegaron a guardarse: vuelva a hacerlos.");
    return true;
}

}  // namespace ledra
