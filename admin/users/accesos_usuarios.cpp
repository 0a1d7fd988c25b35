#include "admin/users/accesos_usuarios.h"

#include <set>
#include <stdexcept>

#include "admin/data/datos.h"
#include "admin/users/arbol_menu.h"
#include "admin/users/datos_usuarios.h"
#include "components/interaccion.h"

namespace ledra {

namespace {

// Users granted between two commits of the bulk grant.
constexpr int kUsuariosPorConfirmacion = 100;

std::set<std::int64_t> leerIds(db::Database& bd, db::Transaction& tr, const std::string& sql,
                               std::initializer_list<std::pair<const char*, db::Value>> params) {
    db::Statement q(bd, tr, sql);
    for (const auto& [n, v] : params)
        q.setParam(n, v);
    std::set<std::int64_t> ids;
    q.openCursor();
    while (q.fetch())
        ids.insert(q.value(0u).asInt());
    return ids;
}

// Characters of a UTF-8 text.
std::size_t LongitudTexto(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        n += (c & 0xC0) != 0x80;
    return n;
}

}  // namespace

std::string SentenciaMenusCompletos() {
    // A block is code: its three inputs are positional markers; the :U, :E
    // and :J of its body are its own variables.
    std::string sql = "EXECUTE BLOCK (U INTEGER = ?, E INTEGER = ?, J INTEGER = ?) AS BEGIN\n";
    for (const NodoMenu& n : ArbolMenu())
        sql +=
            "INSERT INTO ACCESOMENUS (ID_USUARIO_ACM, ID_EMPRESA_ACM, ID_EJERCICIO_ACM, "
            "ELEMENTODELMENU_ACM, ACCESOALMENU_ACM, TIPOACCESOMENU_ACM) VALUES (:U, :E, :J, " +
            std::to_string(n.id) + ", 1, 1);\n";
    return sql + "END";
}

// The prepared statements of the grants, kept for a whole run.
struct TAccesosUsuarios::Escritor {
    explicit Escritor(TDatos& d)
        : borrarMenus(d.BDAdministrador, d.BDTAdministrador,
                      "DELETE FROM ACCESOMENUS WHERE ID_USUARIO_ACM = :ParIdUsuario AND "
                      "ID_EMPRESA_ACM = :ParIdEmpresa AND ID_EJERCICIO_ACM = :ParIdEjercicio"),
          insertarMenus(d.BDAdministrador, d.BDTAdministrador, SentenciaMenusCompletos()),
          insertarAcceso(d.BDAdministrador, d.BDTAdministrador,
                         "INSERT INTO USUARIOSACCESO (ID_USUARIO_USUA, ID_EMPRESA_USUA, "
                         "ID_EJERCICIO_USUA, FECHAALTA_USUA) VALUES (:U, :E, :J, :F)") {}

    void menus(int u, int e, int j) {
        borrarMenus.setParam("ParIdUsuario", u);
        borrarMenus.setParam("ParIdEmpresa", e);
        borrarMenus.setParam("ParIdEjercicio", j);
        borrarMenus.execute();
        insertarMenus.setParam(0u, u);
        insertarMenus.setParam(1u, e);
        insertarMenus.setParam(2u, j);
        insertarMenus.execute();
    }
    void acceso(int u, int e, int j) {
        insertarAcceso.setParam("U", u);
        insertarAcceso.setParam("E", e);
        insertarAcceso.setParam("J", j);
        insertarAcceso.setParam("F", db::DateTime::now());
        insertarAcceso.execute();
    }

    db::Statement borrarMenus, insertarMenus, insertarAcceso;
};

TAccesosUsuarios::TAccesosUsuarios(TDatosUsuarios& usuarios)
    : usuarios_(usuarios), datos_(usuarios.Datos()) {}

TAccesosUsuarios::~TAccesosUsuarios() = default;

void TAccesosUsuarios::GenerarAccesoMenus(int UsuarioActivo, int Empresa, int Ejercicio) {
    Escritor e(datos_);
    try {
        e.menus(UsuarioActivo, Empresa, Ejercicio);
    } catch (...) {
        datos_.BDTAdministrador.commitRetaining();
        throw;
    }
    datos_.BDTAdministrador.commitRetaining();
}

int TAccesosUsuarios::EmpresaActual() {
    return static_cast<int>(datos_.tEmpresas.fieldByName("IDEMPRESAS").asInteger());
}

int TAccesosUsuarios::EjercicioAccesos() {
    if (datos_.IdEjercicioActivo != 0)
        return datos_.IdEjercicioActivo;
    return static_cast<int>(datos_.tEjercicios.fieldByName("IDEJERCICIOS").asInteger());
}

void TAccesosUsuarios::GenerarAccesoAUsuarios(bool InsertarEmpresa) {
    auto& ej = datos_.tEjercicios;
    const int empresa = EmpresaActual();
    const int ejercicio = static_cast<int>(ej.fieldByName("IDEJERCICIOS").asInteger());
    const std::string ruta = ej.fieldByName("RUTA").asString();
    usuarios_.AsegurarContabilidad(ruta);

    auto& bdA = datos_.BDAdministrador;
    auto& trA = datos_.BDTAdministrador;
    auto& bdC = datos_.BDContabilidad;
    auto& trC = datos_.BDTContabilidad;

    std::vector<CandidatoAcceso> todos;
    {
        db::Statement q(bdA, trA,
                        "SELECT IDUSUARIOS_USU, USUARIO_USU FROM USUARIOS ORDER BY IDUSUARIOS_USU");
        q.openCursor();
        while (q.fetch())
            todos.push_back({static_cast<int>(q.value(0u).asInt()), q.value(1u).asString()});
    }
    std::set<std::int64_t> conAcceso =
        leerIds(bdA, trA,
                "SELECT ID_USUARIO_USUA FROM USUARIOSACCESO WHERE ID_EMPRESA_USUA = :E AND "
                "ID_EJERCICIO_USUA = :J",
                {{"E", empresa}, {"J", ejercicio}});
    std::set<std::int64_t> enConta = leerIds(bdC, trC, "SELECT IDUSUARIOS_USU FROM USUARIOS", {});

    Escritor escritor(datos_);
    db::Statement insertarConta(
        bdC, trC, "INSERT INTO USUARIOS (IDUSUARIOS_USU, USUARIO_USU) VALUES (:I, :N)");
    auto confirmar = [&] {
        trC.commitRetaining();
        trA.commitRetaining();
    };
    try {
        int pendientes = 0;
        for (const CandidatoAcceso& u : todos) {
            if (conAcceso.count(u.IdUsuario))
                continue;
            // The access row goes last: a user interrupted half-way has none
            // and is granted again in full on the next run.
            if (!enConta.count(u.IdUsuario)) {
                insertarConta.setParam("I", u.IdUsuario);
                insertarConta.setParam("N", u.Usuario);
                insertarConta.execute();
                enConta.insert(u.IdUsuario);
            }
            escritor.menus(u.IdUsuario, empresa, ejercicio);
            escritor.acceso(u.IdUsuario, empresa, ejercicio);
            if (++pendientes == kUsuariosPorConfirmacion) {
                confirmar();
                pendientes = 0;
            }
        }
        confirmar();
    } catch (...) {
        // What was written before the failure stays.
        try {
            confirmar();
        } catch (...) {
        }
        throw;
    }

    if (!InsertarEmpresa)
        return;
    int digitos = 0;
    {
        db::Statement q(bdC, trC, "SELECT NUMERODIGITOSCTA__EMP FROM EMPRESAS");
        q.openCursor();
        if (q.fetch()) {
            digitos = static_cast<int>(q.value(0u).asInt());
            if (digitos <= 0)
                digitos = 8;
        }
        q.closeCursor();
    }
    db::Statement ins(
        bdC, trC,
        "INSERT INTO EMPRESAS (NOMBRE_EMP, EJERCICIO_EMP, NUMERODIGITOSCTA__EMP, "
        "NUMERACIONAUTOSN_EMP, CLAVESN_EMP, DOCUMENTOSN_EMP, NUMAPUNTE0_EMP, NUMAPUNTE1_EMP, "
        "NUMHOJA0_S_EMP, NUMHOJA1_S_EMP, NUMHOJA0_R_EMP, NUMHOJA1_R_EMP, ACUMULADO_DEBE0_EMP, "
        "ACUMULADO_DEBE1_EMP, ACUMULADO_HABER0_EMP, ACUMULADO_HABER1_EMP, FECHAALTA_EMP, "
        "ID_USUARIOALTA_EMP, FECHAINICIO_EMP, FECHAFIN_EMP, MESINICIO_EMP, MODELO300_EMP, "
        "ATRIBUIBLEESTADO_EMP, ADEUDOCUENTAIVASN_EMP, NUMDECIMALES_EMP, "
        "EJERCICIOS_ANTERIORES_EMP, PREF_CARTERASN_EMP, GESTIONARCARTERA_EMP, "
        "BLOQUEADOSN_MES01_EMP, BLOQUEADOSN_MES02_EMP, BLOQUEADOSN_MES03_EMP, "
        "BLOQUEADOSN_MES04_EMP, BLOQUEADOSN_MES05_EMP, BLOQUEADOSN_MES06_EMP, "
        "BLOQUEADOSN_MES07_EMP, BLOQUEADOSN_MES08_EMP, BLOQUEADOSN_MES09_EMP, "
        "BLOQUEADOSN_MES10_EMP, BLOQUEADOSN_MES11_EMP, BLOQUEADOSN_MES12_EMP, "
        "GESTIONARCARTERAPAGOS_EMP, CARTERAAUTOMATICASN_EMP, CREARCTAENGRUPOEMPRESAS_EMP, "
        "DEVOLUCION_MENSUALSN_EMP, SPS_REGLA_PRORRATASN_EMP, TIPOCALCULOMODELO347_EMP, "
        "GESTIONARCUENTACAJA_EMP) VALUES (:NOMBRE, :EJERCICIO, :DIGITOS, :CERO, :CERO, :CERO, "
        ":CERO, :CERO, :CERO, :CERO, :CERO, :CERO, :CERO, :CERO, :CERO, :CERO, 'NOW', :IDSYSDBA, "
        ":INICIO, :FIN, :MES, :MODELO300, :ATRIBUIBLE, :CERO, :DECIMALES, :ANTERIORES, :CERO, "
        ":CERO, :CERO, :CERO, :CERO, :CERO, :CERO, :CERO, :CERO, :CERO, :CERO, :CERO, :CERO, "
        ":CERO, :CERO, :CERO, :CERO, :CERO, :CERO, :TIPO347, :CERO)");
    const std::string anyo = ej.fieldByName("EJERCICIO").asString();
    const int numeroAnyo = std::stoi(anyo.empty() ? "0" : anyo);
    ins.setParam("NOMBRE", datos_.tEmpresas.fieldByName("NOMBRE").value());
    ins.setParam("EJERCICIO", anyo);
    ins.setParam("DIGITOS", digitos);
    ins.setParam("CERO", 0);
    ins.setParam("IDSYSDBA", usuarios_.IDSYSDBA);
    ins.setParam("INICIO", db::DateTime{numeroAnyo, 1, 1});
    ins.setParam("FIN", db::DateTime{numeroAnyo, 12, 31, 23, 59, 59});
    ins.setParam("MES", ej.fieldByName("MESAPERTURA").value());
    ins.setParam("MODELO300", "T");
    ins.setParam("ATRIBUIBLE", 100);
    ins.setParam("DECIMALES", 2);
    ins.setParam("ANTERIORES", 5);
    ins.setParam("TIPO347", "B");
    // A name the record cannot hold is refused before anything changes.
    const std::string nombre = datos_.tEmpresas.fieldByName("NOMBRE").asString();
    const unsigned maximo = ins.inputs().column(0).maxChars();  // :NOMBRE, the first marker
    if (LongitudTexto(nombre) > maximo)
        throw std::runtime_error(
            "El nombre de la empresa \"" + nombre + "\" tiene " +
            std::to_string(LongitudTexto(nombre)) +
            " caracteres y la ficha de empresa de la contabilidad admite " +
            std::to_string(maximo) +
            ". Acorte el nombre de la empresa y vuelva a intentarlo; la ficha de empresa de la "
            "contabilidad no se ha modificado.");
    // The old record goes only together with the new one in: a failure
    // leaves it in place.
    try {
        db::executeSql(bdC, trC, "DELETE FROM EMPRESAS");
        ins.execute();
        trC.commitRetaining();
    } catch (...) {
        try {
            trC.rollbackRetaining();
        } catch (const std::exception&) {
        }
        throw;
    }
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
    if (!ej.active() || (!ej.isEmpty() && !(ej.fieldByName("ID_EMPRESAS").value() == empresa))) {
        ej.close();
        ej.setParam("ParIdEmpresa", empresa);
        ej.open();
    }
    std::string ruta = ej.active() && !ej.isEmpty() ? ej.fieldByName("RUTA").asString() : "";
    if (!ruta.empty())
        usuarios_.AsegurarContabilidad(ruta);
    ReabrirAccesoUsuarios();
}

bool TAccesosUsuarios::EliminarAcceso() {
    auto& q = datos_.qAccesoUsuarios;
    if (!q.active() || q.isEmpty())
        return false;
    const int id = static_cast<int>(q.fieldByName("IDUSUARIOS_USU").asInteger());
    const std::string nombre = q.fieldByName("USUARIO_USU").asString();
    if (!datos_.interaccion().preguntarSiNo("¿ Desea Eliminar el Usuario:  " + nombre + " ?"))
        return false;
    auto& a = datos_.tUsuariosAcceso;
    a.close();
    a.setParam("PARIDUSUARIO", id);
    a.setParam("PARIDEMPRESA", EmpresaActual());
    a.setParam("PARIDEJERCICIO", EjercicioAccesos());
    a.open();
    bool hecho = false;
    if (!a.isEmpty() && a.fieldByName("ID_USUARIO_USUA").asInteger() == id) {
        usuarios_.EliminarUsuarioenConta(id, datos_.tEjercicios.fieldByName("RUTA").asString());
        a.remove();
        hecho = true;
    }
    a.close();
    ReabrirAccesoUsuarios();
    return hecho;
}

std::vector<CandidatoAcceso> TAccesosUsuarios::Candidatos() {
    std::set<std::int64_t> conAcceso;
    auto& q = datos_.qAccesoUsuarios;
    if (q.active()) {
        for (q.first(); !q.eof(); q.next())
            conAcceso.insert(q.fieldByName("IDUSUARIOS_USU").asInteger());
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
    const int empresa = EmpresaActual();
    const int ejercicio = EjercicioAccesos();
    const std::string ruta = datos_.tEjercicios.fieldByName("RUTA").asString();
    auto& tr = datos_.BDTAdministrador;
    Escritor e(datos_);
    db::Statement existe(datos_.BDAdministrador, tr,
                         "SELECT COUNT(*) FROM USUARIOSACCESO WHERE ID_USUARIO_USUA = :U AND "
                         "ID_EMPRESA_USUA = :E AND ID_EJERCICIO_USUA = :J");
    for (const CandidatoAcceso& c : seleccionados) {
        existe.setParam("U", c.IdUsuario);
        existe.setParam("E", empresa);
        existe.setParam("J", ejercicio);
        existe.openCursor();
        const bool yaTiene = existe.fetch() && existe.value(0u).asInt() > 0;
        existe.closeCursor();
        // Granted meanwhile (another window or program): his menu rights
        // stay as they are.
        if (yaTiene)
            continue;
        try {
            usuarios_.CargarUsuarioenConta(c.IdUsuario, c.Usuario, ruta);
            e.menus(c.IdUsuario, empresa, ejercicio);
            e.acceso(c.IdUsuario, empresa, ejercicio);
            tr.commitRetaining();
        } catch (...) {
            // This user's half-written rows go; those granted before stay.
            // The first error is the one reported, also if this one fails.
            try {
                tr.rollbackRetaining();
            } catch (const std::exception&) {
            }
            throw;
        }
    }
    datos_.tUsuariosAcceso.close();
}

bool TAccesosUsuarios::AccesoTotal(int IdUsuario, const std::string& Usuario) {
    auto& ui = datos_.interaccion();
    if (!ui.AvisoError("  Acceso Total.", "Aviso: Dar Acceso Total al Usuario " + Usuario,
                       "¿ Desea dar acceso Total al Menú en todas las empresas  y ejercicios en "
                       "los que el usuario tenga acceso ?",
                       false))
        return false;
    auto& q = datos_.qAccesoTotalUsuario;
    struct Cierre {
        TDatos& d;
        ~Cierre() {
            d.qAccesoTotalUsuario.close();
            d.interaccion().ProgresoCerrar();
        }
    } cierre{datos_};
    q.close();
    q.setParam("ParIdUsuario", IdUsuario);
    q.open();
    q.fetchAll();
    datos_.ContinuarProcesoSN = true;
    ui.ProgresoIniciar("  Estado del Progreso", static_cast<int>(q.recordCount()),
                       [this] { datos_.ContinuarProcesoSN = false; });
    for (q.first(); !q.eof() && datos_.ContinuarProcesoSN; q.next()) {
        ui.ProgresoTexto("\t\nDando Acceso Total a Usuario.");
        std::string ruta = q.fieldByName("RUTA").asString();
        if (!ruta.empty())
            usuarios_.AsegurarContabilidad(ruta);
        GenerarAccesoMenus(IdUsuario, static_cast<int>(q.fieldByName("ID_EMPRESAS").asInteger()),
                           static_cast<int>(q.fieldByName("IDEJERCICIOS").asInteger()));
        ui.ProgresoPaso();
    }
    return true;
}

}  // namespace ledra
