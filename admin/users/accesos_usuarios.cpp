/*
 * Connects the access windows to the operation classes. Each member reads the current company from
 * tEmpresas and the year from tEjercicios or IdEjercicioActivo. It then opens the year's
 * accounting database through TDatosUsuarios::AsegurarContabilidad and hands ids and connections
 * to ConcederAcceso, RetirarAcceso, AccesoTotalMenus or GenerarMenusCompletos. PrepararAccesos
 * lines tEjercicios up with the current company, and the members that later read its RUTA rely on
 * that.
 */
#include "admin/users/accesos_usuarios.h"

#include <set>

#include "admin/data/datos.h"
#include "admin/users/acceso_total_menus.h"
#include "admin/users/datos_usuarios.h"
#include "components/avance_proceso.h"
#include "components/interaccion.h"

namespace ledra {

TAccesosUsuarios::TAccesosUsuarios(TDatosUsuarios& usuarios)
    : usuarios_(usuarios), datos_(usuarios.Datos()) {}

TAccesosUsuarios::~TAccesosUsuarios() = default;

// Builds a fresh GenerarMenusCompletos on the administrator connection for each call. The ids are
// used as given, not taken from the current rows.
void TAccesosUsuarios::GenerarAccesoMenus(int UsuarioActivo, int Empresa, int Ejercicio) {
    GenerarMenusCompletos(datos_.BDAdministrador, datos_.BDTAdministrador)
        .Generar(UsuarioActivo, Empresa, Ejercicio);
}

int TAccesosUsuarios::EmpresaActual() {
    return static_cast<int>(datos_.tEmpresas.fieldByName("IDEMPRESAS").asInteger());
}

int TAccesosUsuarios::EjercicioAccesos() {
    // An IdEjercicioActivo of 0 means none is set, so the current row of tEjercicios decides. Any
    // other value wins, even when tEjercicios stands on another year.
    if (datos_.IdEjercicioActivo != 0)
        return datos_.IdEjercicioActivo;
    return static_cast<int>(datos_.tEjercicios.fieldByName("IDEJERCICIOS").asInteger());
}

void TAccesosUsuarios::GenerarAccesoAUsuarios(bool InsertarEmpresa) {
    auto& ej = datos_.tEjercicios;
    // The year and the RUTA of the accounting database come from the same current row of
    // tEjercicios, so the grant and the opened database refer to one year.
    const int ejercicio = static_cast<int>(ej.fieldByName("IDEJERCICIOS").asInteger());
    usuarios_.AsegurarContabilidad(ej.fieldByName("RUTA").asString());
    ConcederAcceso conceder(datos_.BDAdministrador, datos_.BDTAdministrador, EmpresaActual(),
                            ejercicio, datos_.Contabilidad);
    conceder.TodosLosUsuarios();
    if (InsertarEmpresa)
        conceder.FichaEmpresa(usuarios_.IDSYSDBA);
}

void TAccesosUsuarios::ReabrirAccesoUsuarios() {
    auto& q = datos_.qAccesoUsuarios;
    q.close();
    q.setParam("ParIdEmpresa", EmpresaActual());
    q.setParam("ParIdEjercicio", EjercicioAccesos());
    q.open();
}

void TAccesosUsuarios::PrepararAccesos() {
    auto& ej = datos_.tEjercicios;
    const auto empresa = datos_.tEmpresas.fieldByName("IDEMPRESAS").value();
    // tEjercicios is reopened for the company when it is closed or its current row belongs to
    // another company. An open but empty dataset is kept, since it has no row to compare.
    if (!ej.active() || (!ej.isEmpty() && !(ej.fieldByName("ID_EMPRESAS").value() == empresa))) {
        ej.close();
        ej.setParam("ParIdEmpresa", empresa);
        ej.open();
    }
    // Without an open row there is no RUTA, and the accounting database is left as it is. The
    // access list is reopened either way.
    std::string ruta = ej.active() && !ej.isEmpty() ? ej.fieldByName("RUTA").asString() : "";
    if (!ruta.empty())
        usuarios_.AsegurarContabilidad(ruta);
    ReabrirAccesoUsuarios();
}

bool TAccesosUsuarios::EliminarAcceso() {
    auto& q = datos_.qAccesoUsuarios;
    // A closed or empty list has nothing to remove, so this returns false without asking anything.
    if (!q.active() || q.isEmpty())
        return false;
    const int id = static_cast<int>(q.fieldByName("IDUSUARIOS_USU").asInteger());
    const std::string nombre = q.fieldByName("USUARIO_USU").asString();
    if (!datos_.interaccion().preguntarSiNo("¿ Desea Eliminar el Usuario:  " + nombre + " ?"))
        return false;
    const int empresa = EmpresaActual(), ejercicio = EjercicioAccesos();
    usuarios_.AsegurarContabilidad(datos_.tEjercicios.fieldByName("RUTA").asString());
    const bool hecho =
        RetirarAcceso(datos_.BDAdministrador, datos_.BDTAdministrador, datos_.Contabilidad)
            .Retirar(id, empresa, ejercicio);
    // Reopened whatever Retirar returned. A row already removed elsewhere, where Retirar gives
    // false, also disappears from the list.
    ReabrirAccesoUsuarios();
    return hecho;
}

std::vector<CandidatoAcceso> TAccesosUsuarios::Candidatos() {
    // Ids of the users in qAccesoUsuarios, used to leave them out of the users table. With the
    // list closed the set stays empty, and every user is a candidate.
    std::set<std::int64_t> conAcceso;
    auto& q = datos_.qAccesoUsuarios;
    if (q.active()) {
        for (q.first(); !q.eof(); q.next())
            conAcceso.insert(q.fieldByName("IDUSUARIOS_USU").asInteger());
        // The walk leaves the cursor at the end, so it is put back on the first row.
        q.first();
    }
    std::vector<CandidatoAcceso> c;
    db::Statement u(datos_.BDAdministrador, datos_.BDTAdministrador,
                    "SELECT IDUSUARIOS_USU, USUARIO_USU FROM USUARIOS ORDER BY IDUSUARIOS_USU");
    u.openCursor();
    while (u.fetch())
        if (!conAcceso.count(u.value(0u).asInt()))
            c.push_back({static_cast<int>(u.value(0u).asInt()), u.value(1u).asString()});
    return c;
}

void TAccesosUsuarios::OtorgarAcceso(const std::vector<CandidatoAcceso>& seleccionados) {
    // The accounting database is not opened for an empty selection; ConcederAcceso::Usuarios then
    // returns at once without using it.
    if (!seleccionados.empty())
        usuarios_.AsegurarContabilidad(datos_.tEjercicios.fieldByName("RUTA").asString());
    ConcederAcceso(datos_.BDAdministrador, datos_.BDTAdministrador, EmpresaActual(),
                   EjercicioAccesos(), datos_.Contabilidad)
        .Usuarios(seleccionados);
    datos_.tUsuariosAcceso.close();
}

bool TAccesosUsuarios::AccesoTotal(int IdUsuario, const std::string& Usuario) {
    // A refusal of the warning returns false before any database is opened.
    if (!datos_.interaccion().AvisoError(
            "  Acceso Total.", "Aviso: Dar Acceso Total al Usuario " + Usuario,
            "¿ Desea dar acceso Total al Menú en todas las empresas  y ejercicios en los que el "
            "usuario tenga acceso ?",
            false))
        return false;
    AvanceInteraccion avance(datos_.interaccion(), &datos_.ContinuarProcesoSN);
    // Each year's accounting database is opened through AsegurarContabilidad with that year's
    // location before its menu rows are replaced.
    AccesoTotalMenus(datos_.BDAdministrador, datos_.BDTAdministrador,
                     [this](const std::string& ruta) { usuarios_.AsegurarContabilidad(ruta); })
        .Ejecutar(IdUsuario, avance);
    // True once started, also when cancelled part way. The number of years Ejecutar returns is not
    // used.
    return true;
}

}  // namespace ledra
