/*
 * Holds one user's menu access marks for the current company and year, and writes them to
 * ACCESOMENUS. Abrir, ElegirEmpresa and ElegirEjercicio settle the company and year from tEmpresas
 * and tEjercicios. RefrescarAccesoMenus then reads the rows, regenerating them through
 * TAccesosUsuarios when a menu node lacks one. Marks change in memory against the copy read:
 * GuardarAccesosMenu writes them all, while CambiarTipo writes types at once.
 */
#include "admin/users/editor_acceso_menus.h"

#include "admin/data/datos.h"
#include "admin/users/accesos_usuarios.h"
#include "admin/users/arbol_menu.h"

namespace ledra {

TEditorAccesoMenus::TEditorAccesoMenus(TAccesosUsuarios& accesos, TDatos& datos, int IdUsuario)
    : accesos_(accesos), datos_(datos), usuario_(IdUsuario) {}

void TEditorAccesoMenus::actual() {
    empresa_ = static_cast<int>(datos_.tEmpresas.fieldByName("IDEMPRESAS").asInteger());
    auto& ej = datos_.tEjercicios;
    // The year is 0 when tEjercicios is closed or empty, and callers read no marks for year 0.
    ejercicio_ = ej.active() && !ej.isEmpty()
                     ? static_cast<int>(ej.fieldByName("IDEJERCICIOS").asInteger())
                     : 0;
}

void TEditorAccesoMenus::irAEjercicioActivo() {
    auto& ej = datos_.tEjercicios;
    auto empresa = datos_.tEmpresas.fieldByName("IDEMPRESAS").value();
    // tEjercicios is reopened for the current company only when it is closed, empty or showing
    // another company's years. It then moves to the company's active year when one is set.
    if (!ej.active() || ej.isEmpty() || !(ej.fieldByName("ID_EMPRESAS").value() == empresa)) {
        ej.close();
        ej.setParam("ParIdEmpresa", empresa);
        ej.open();
    }
    auto activo = datos_.tEmpresas.fieldByName("EJERCICIOACTIVO").value();
    if (!activo.isNull())
        ej.locate("IDEJERCICIOS", {activo});
    actual();
}

void TEditorAccesoMenus::Abrir() {
    irAEjercicioActivo();
    marcas_.clear();
    leidas_.clear();
    if (ejercicio_ != 0)
        RefrescarAccesoMenus(usuario_, empresa_, ejercicio_);
}

std::map<int, std::pair<int, int>> TEditorAccesoMenus::leerFilas(int u, int e, int j) {
    std::map<int, std::pair<int, int>> filas;
    db::Statement q(datos_.BDAdministrador, datos_.BDTAdministrador,
                    "SELECT ELEMENTODELMENU_ACM, ACCESOALMENU_ACM, TIPOACCESOMENU_ACM FROM "
                    "ACCESOMENUS WHERE ID_USUARIO_ACM = :ParIdUsuario AND ID_EMPRESA_ACM = "
                    ":ParIdEmpresa AND ID_EJERCICIO_ACM = :ParIdEjercicio");
    q.setParam("ParIdUsuario", u);
    q.setParam("ParIdEmpresa", e);
    q.setParam("ParIdEjercicio", j);
    q.openCursor();
    // A later row for the same item overwrites the earlier one in the map.
    while (q.fetch())
        filas[static_cast<int>(q.value(0u).asInt())] = {static_cast<int>(q.value(1u).asInt()),
                                                        static_cast<int>(q.value(2u).asInt())};
    return filas;
}

void TEditorAccesoMenus::RefrescarAccesoMenus(int UsuarioActivo, int Empresa, int Ejercicio) {
    usuario_ = UsuarioActivo;
    empresa_ = Empresa;
    ejercicio_ = Ejercicio;
    auto filas = leerFilas(UsuarioActivo, Empresa, Ejercicio);
    for (const NodoMenu& n : ArbolMenu()) {
        // One node without a row is enough to regenerate the set. The rows are read again so the
        // marks reflect the new set.
        if (!filas.count(n.id)) {
            // A node without a row (one added to the menu later, or a year
            // never granted) makes the whole set again.
            accesos_.GenerarAccesoMenus(UsuarioActivo, Empresa, Ejercicio);
            filas = leerFilas(UsuarioActivo, Empresa, Ejercicio);
            break;
        }
    }
    marcas_.clear();
    for (const NodoMenu& n : ArbolMenu())
        marcas_[n.id] = filas.count(n.id) && filas[n.id].first == 1;
    leidas_ = marcas_;
    // The type shown comes from the first node of the tree; when that node has no row, the
    // previous type stays.
    const int primero = ArbolMenu().front().id;
    if (filas.count(primero))
        tipo_ = filas[primero].second;
}

bool TEditorAccesoMenus::Marcado(int id) const {
    auto it = marcas_.find(id);
    return it != marcas_.end() && it->second;
}

void TEditorAccesoMenus::Marcar(int id, bool marcado) {
    marcas_[id] = marcado;
    auto arbol = ArbolMenu();
    // Only nodes exactly one level deeper, within the node's span, follow the mark. For a level-1
    // node followed by levels 2, 3, 2, 1, both level-2 nodes take the mark and the level-3 node
    // keeps its own. An id not in the tree only gets a map entry.
    for (std::size_t i = 0; i < arbol.size(); ++i) {
        if (arbol[i].id != id)
            continue;
        for (std::size_t j = i + 1; j < arbol.size() && arbol[j].nivel > arbol[i].nivel; ++j)
            if (arbol[j].nivel == arbol[i].nivel + 1)
                marcas_[arbol[j].id] = marcado;
        break;
    }
}

void TEditorAccesoMenus::SeleccionarTodos(bool Activar) {
    for (const NodoMenu& n : ArbolMenu())
        marcas_[n.id] = Activar;
}

std::optional<int> TEditorAccesoMenus::TipoDe(int id) {
    auto& q = datos_.qTipoAccesoMenu;
    // The shared qTipoAccesoMenu query is closed before and after, so no cursor stays open between
    // calls.
    q.close();
    q.setParam("ParIdUsuario", usuario_);
    q.setParam("ParIdEmpresa", empresa_);
    q.setParam("ParIdEjercicio", ejercicio_);
    q.setParam("ParElementoMenu", id);
    q.open();
    std::optional<int> tipo;
    if (!q.isEmpty())
        tipo = static_cast<int>(q.fieldByName("TIPOACCESOMENU_ACM").asInteger());
    q.close();
    return tipo;
}

void TEditorAccesoMenus::Seleccionar(int id) {
    if (auto t = TipoDe(id))
        tipo_ = *t;
}

void TEditorAccesoMenus::CambiarTipo(std::optional<int> seleccionado, int tipo) {
    // The type shown changes even when nothing is written.
    tipo_ = tipo;
    if (!seleccionado || !TipoDe(*seleccionado))
        return;
    std::vector<int> ids{*seleccionado};
    for (int d : DescendientesMenu(*seleccionado))
        ids.push_back(d);
    db::Statement u(datos_.BDAdministrador, datos_.BDTAdministrador,
                    "UPDATE ACCESOMENUS SET TIPOACCESOMENU_ACM = :TIPO WHERE ID_EJERCICIO_ACM = "
                    ":J AND ID_EMPRESA_ACM = :E AND ID_USUARIO_ACM = :U AND ELEMENTODELMENU_ACM = "
                    ":ID");
    u.setParam("TIPO", tipo);
    u.setParam("J", ejercicio_);
    u.setParam("E", empresa_);
    u.setParam("U", usuario_);
    // The selected node and all its descendants get an update; one that matches no row changes
    // nothing.
    for (int id : ids) {
        u.setParam("ID", id);
        u.execute();
    }
    datos_.BDTAdministrador.commitRetaining();
}

void TEditorAccesoMenus::GuardarAccesosMenu() {
    auto filas = leerFilas(usuario_, empresa_, ejercicio_);
    db::Statement u(datos_.BDAdministrador, datos_.BDTAdministrador,
                    "UPDATE ACCESOMENUS SET ACCESOALMENU_ACM = :ACCESO, TIPOACCESOMENU_ACM = "
                    ":TIPO WHERE ID_USUARIO_ACM = :U AND ID_EMPRESA_ACM = :E AND "
                    "ID_EJERCICIO_ACM = :J AND ELEMENTODELMENU_ACM = :ID");
    u.setParam("TIPO", tipo_);
    u.setParam("U", usuario_);
    u.setParam("E", empresa_);
    u.setParam("J", ejercicio_);
    try {
        for (const NodoMenu& n : ArbolMenu()) {
            if (!filas.count(n.id))
                continue;
            u.setParam("ACCESO", Marcado(n.id) ? 1 : 0);
            u.setParam("ID", n.id);
            u.execute();
        }
    } catch (...) {
        // A failure midway commits the rows already updated before rethrowing, so the table can
        // hold part of the new marks.
        datos_.BDTAdministrador.commitRetaining();
        throw;
    }
    datos_.BDTAdministrador.commitRetaining();
    // Reading back resets leidas_, so CambiosPendientes becomes false.
    RefrescarAccesoMenus(usuario_, empresa_, ejercicio_);
}

void TEditorAccesoMenus::ElegirEmpresa(int IdEmpresa) {
    auto& e = datos_.tEmpresas;
    if (!e.active())
        e.open();
    // An unknown company changes nothing, not even the year.
    if (!e.locate("IDEMPRESAS", {IdEmpresa}))
        return;
    irAEjercicioActivo();
    if (ejercicio_ != 0)
        RefrescarAccesoMenus(usuario_, empresa_, ejercicio_);
}

void TEditorAccesoMenus::ElegirEjercicio(int IdEjercicio) {
    // An unknown year changes nothing; otherwise the marks are read for the newly current year.
    if (!datos_.tEjercicios.locate("IDEJERCICIOS", {IdEjercicio}))
        return;
    actual();
    RefrescarAccesoMenus(usuario_, empresa_, ejercicio_);
}

}  // namespace ledra
