/*
 * Writes and removes a user's access to one year of one company across two databases. The
 * administrator database holds the access row and the menu rows; the year's accounting database
 * holds the user's row and the company record. Each database has its own transaction, committed
 * with commitRetaining, so the two never change as one unit. The writes are ordered so that an
 * interruption leaves a state the next run completes. On failure, DeshacerYRelanzar is given only
 * the transaction concerned, and the error goes on to the caller.
 */
#include "admin/users/conceder_acceso.h"

#include <set>
#include <stdexcept>

#include "admin/data/deshacer.h"
#include "admin/users/menus_completos.h"
#include "platform/db/statement.h"

namespace ledra {

namespace {

// Users granted between two commits of the bulk grant.
constexpr int kUsuariosPorConfirmacion = 100;

// Runs a query and gathers its first column into a set for fast membership checks. Parameters are
// bound by name before the cursor opens, and duplicate ids collapse into one entry.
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
    // Counts every byte except UTF-8 continuation bytes (10xxxxxx), which leaves one count per
    // character. Example: "Año" is 'A', 0xC3, 0xB1, 'o', four bytes; 0xB1 masks to 0x80 and is
    // skipped, giving 3.
    std::size_t n = 0;
    for (unsigned char c : s)
        n += (c & 0xC0) != 0x80;
    return n;
}

void ExigirAbierta(ConexionContabilidad& c) {
    // Called before anything uses the accounting connection, so a closed connection is reported
    // with this message before any row is written.
    if (!c.Abierta())
        throw std::logic_error("La base de datos de contabilidad del ejercicio no está abierta.");
}

// The access row of a user in a company and year.
class FilaAcceso {
  public:
    // Both statements are prepared once and rebound on each call, so a loop over many users reuses
    // them.
    FilaAcceso(db::Database& bd, db::Transaction& tr)
        : existe_(bd, tr,
                  "SELECT COUNT(*) FROM USUARIOSACCESO WHERE ID_USUARIO_USUA = :U AND "
                  "ID_EMPRESA_USUA = :E AND ID_EJERCICIO_USUA = :J"),
          insertar_(bd, tr,
                    "INSERT INTO USUARIOSACCESO (ID_USUARIO_USUA, ID_EMPRESA_USUA, "
                    "ID_EJERCICIO_USUA, FECHAALTA_USUA) VALUES (:U, :E, :J, :F)") {}

    bool Existe(int u, int e, int j) {
        existe_.setParam("U", u);
        existe_.setParam("E", e);
        existe_.setParam("J", j);
        existe_.openCursor();
        // More than zero matching rows means the user has access.
        const bool hay = existe_.fetch() && existe_.value(0u).asInt() > 0;
        // The cursor is closed so the same statement can be opened again for the next user.
        existe_.closeCursor();
        return hay;
    }
    void Insertar(int u, int e, int j) {
        insertar_.setParam("U", u);
        insertar_.setParam("E", e);
        insertar_.setParam("J", j);
        // FECHAALTA is the time of the call. The row is written on the administrator transaction,
        // and the caller commits it.
        insertar_.setParam("F", db::DateTime::now());
        insertar_.execute();
    }

  private:
    db::Statement existe_, insertar_;
};

}  // namespace

ConcederAcceso::ConcederAcceso(db::Database& administracion, db::Transaction& transaccion,
                               int empresa, int ejercicio, ConexionContabilidad& contabilidad)
    : bdA_(administracion),
      trA_(transaccion),
      empresa_(empresa),
      ejercicio_(ejercicio),
      conta_(contabilidad) {}

void ConcederAcceso::Usuarios(const std::vector<CandidatoAcceso>& usuarios) {
    // An empty list returns before the accounting connection is checked, so nothing is required to
    // be open.
    if (usuarios.empty())
        return;
    ExigirAbierta(conta_);
    GenerarMenusCompletos menus(bdA_, trA_);
    FilaAcceso acceso(bdA_, trA_);
    db::Statement existeConta(conta_.BD(), conta_.Transaccion(),
                              "SELECT COUNT(*) FROM USUARIOS WHERE IDUSUARIOS_USU = :IdUsuario");
    db::Statement insertarConta(conta_.BD(), conta_.Transaccion(),
                                "INSERT INTO USUARIOS (IDUSUARIOS_USU, USUARIO_USU) VALUES "
                                "(:IdUsuario, :NombreUsuario)");
    for (const CandidatoAcceso& c : usuarios) {
        // Granted meanwhile (another window or program): his menu rights
        // stay as they are.
        if (acceso.Existe(c.IdUsuario, empresa_, ejercicio_))
            continue;
        // The accounting row can already exist from an earlier grant, or from a run that stopped
        // before the access row was written. Only a missing row is inserted.
        existeConta.setParam("IdUsuario", c.IdUsuario);
        existeConta.openCursor();
        const bool enConta = existeConta.fetch() && existeConta.value(0u).asInt() > 0;
        existeConta.closeCursor();
        if (!enConta) {
            try {
                insertarConta.setParam("IdUsuario", c.IdUsuario);
                insertarConta.setParam("NombreUsuario", c.Usuario);
                insertarConta.execute();
                // Committed on the accounting transaction before the menu rows are written. If the
                // administrator part below fails, this row stays, and the next grant finds it and
                // skips the insert.
                conta_.Transaccion().commitRetaining();
            } catch (...) {
                DeshacerYRelanzar(conta_.Transaccion());
            }
        }
        // Menu rows, then the access row, then one commit. A failure before the commit leaves no
        // access row, so the user is still offered next time.
        try {
            menus.Escribir(c.IdUsuario, empresa_, ejercicio_);
            acceso.Insertar(c.IdUsuario, empresa_, ejercicio_);
            trA_.commitRetaining();
        } catch (...) {
            // This user's half-written rows go; those granted before stay.
            DeshacerYRelanzar(trA_);
        }
    }
}

void ConcederAcceso::TodosLosUsuarios() {
    // Everything is read before any write: the users in id order, the ids with an access row for
    // this company and year, and the ids already in the accounting database. The loop then writes
    // without further reads.
    ExigirAbierta(conta_);
    auto& trC = conta_.Transaccion();
    std::vector<CandidatoAcceso> todos;
    {
        db::Statement q(bdA_, trA_,
                        "SELECT IDUSUARIOS_USU, USUARIO_USU FROM USUARIOS ORDER BY IDUSUARIOS_USU");
        q.openCursor();
        while (q.fetch())
            todos.push_back({static_cast<int>(q.value(0u).asInt()), q.value(1u).asString()});
    }
    std::set<std::int64_t> conAcceso =
        leerIds(bdA_, trA_,
                "SELECT ID_USUARIO_USUA FROM USUARIOSACCESO WHERE ID_EMPRESA_USUA = :E AND "
                "ID_EJERCICIO_USUA = :J",
                {{"E", empresa_}, {"J", ejercicio_}});
    std::set<std::int64_t> enConta =
        leerIds(conta_.BD(), trC, "SELECT IDUSUARIOS_USU FROM USUARIOS", {});

    GenerarMenusCompletos menus(bdA_, trA_);
    FilaAcceso acceso(bdA_, trA_);
    db::Statement insertarConta(
        conta_.BD(), trC, "INSERT INTO USUARIOS (IDUSUARIOS_USU, USUARIO_USU) VALUES (:I, :N)");
    // Commits the accounting transaction first. If that commit throws, the administrator work of
    // the batch stays pending.
    auto confirmar = [&] {
        trC.commitRetaining();
        trA_.commitRetaining();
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
                // Recorded so that a later entry with the same id does not insert the accounting
                // row twice.
                enConta.insert(u.IdUsuario);
            }
            menus.Escribir(u.IdUsuario, empresa_, ejercicio_);
            acceso.Insertar(u.IdUsuario, empresa_, ejercicio_);
            // Example: with 250 users to grant, the commits come after the 100th and the 200th,
            // and the last 50 are committed after the loop.
            if (++pendientes == kUsuariosPorConfirmacion) {
                confirmar();
                pendientes = 0;
            }
        }
    } catch (const std::exception& e) {
        // What was written before the failure stays; a commit that fails
        // now is told together with the first error.
        try {
            confirmar();
        } catch (const std::exception& c) {
            // Joins both messages, the first error's text first, so neither is lost.
            throw std::runtime_error(std::string(e.what()) +
                                     "\r\n\r\nAdemás, no se pudo guardar lo concedido antes del "
                                     "error: " +
                                     c.what());
        }
        // After a successful commit the original exception is thrown again unchanged.
        throw;
    }
    confirmar();
}

void ConcederAcceso::FichaEmpresa(int idSysdba) {
    ExigirAbierta(conta_);
    auto& bdC = conta_.BD();
    auto& trC = conta_.Transaccion();
    db::Value nombreEmpresa;
    {
        db::Statement q(bdA_, trA_, "SELECT NOMBRE FROM EMPRESAS WHERE IDEMPRESAS = :E");
        q.setParam("E", empresa_);
        q.openCursor();
        // A missing company or year throws before the accounting database is touched.
        if (!q.fetch())
            throw std::runtime_error("No existe la empresa " + std::to_string(empresa_) + ".");
        nombreEmpresa = q.value(0u);
        q.closeCursor();
    }
    std::string anyo;
    db::Value mesApertura;
    {
        db::Statement q(bdA_, trA_,
                        "SELECT EJERCICIO, MESAPERTURA FROM EJERCICIOS WHERE IDEJERCICIOS = :J");
        q.setParam("J", ejercicio_);
        q.openCursor();
        if (!q.fetch())
            throw std::runtime_error("No existe el ejercicio " + std::to_string(ejercicio_) + ".");
        anyo = q.value(0u).asString();
        mesApertura = q.value(1u);
        q.closeCursor();
    }
    int digitos = 0;
    {
        db::Statement q(bdC, trC, "SELECT NUMERODIGITOSCTA__EMP FROM EMPRESAS");
        q.openCursor();
        if (q.fetch()) {
            digitos = static_cast<int>(q.value(0u).asInt());
            // The current record's value is kept. A stored value of zero or less becomes 8, so 0
            // gives 8 and 10 stays 10.
            if (digitos <= 0)
                digitos = 8;
        }
        q.closeCursor();
    }
    // Every counter, flag and month lock takes :CERO, bound once for all those markers.
    // FECHAALTA_EMP takes the literal 'NOW'.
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
    // The year text is read as a number for the dates. An empty text gives 0. A text std::stoi
    // cannot read throws std::invalid_argument here, before the old record is deleted.
    const int numeroAnyo = std::stoi(anyo.empty() ? "0" : anyo);
    ins.setParam("NOMBRE", nombreEmpresa);
    ins.setParam("EJERCICIO", anyo);
    ins.setParam("DIGITOS", digitos);
    ins.setParam("CERO", 0);
    ins.setParam("IDSYSDBA", idSysdba);
    // The year runs from the start of its first day to the last second of its last day.
    ins.setParam("INICIO", db::DateTime{numeroAnyo, 1, 1});
    ins.setParam("FIN", db::DateTime{numeroAnyo, 12, 31, 23, 59, 59});
    ins.setParam("MES", mesApertura);
    ins.setParam("MODELO300", "T");
    ins.setParam("ATRIBUIBLE", 100);
    ins.setParam("DECIMALES", 2);
    ins.setParam("ANTERIORES", 5);
    ins.setParam("TIPO347", "B");
    // A name the record cannot hold is refused before anything changes.
    const std::string nombre = nombreEmpresa.isNull() ? std::string() : nombreEmpresa.asString();
    const unsigned maximo = ins.inputs().column(0).maxChars();  // :NOMBRE, the first marker
    // The name is measured in characters with LongitudTexto, not in bytes, and compared with
    // maxChars of that column.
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
        // Every row of EMPRESAS is deleted, so afterwards the new record is the only one.
        db::executeSql(bdC, trC, "DELETE FROM EMPRESAS");
        ins.execute();
        trC.commitRetaining();
    } catch (...) {
        DeshacerYRelanzar(trC);
    }
}

RetirarAcceso::RetirarAcceso(db::Database& administracion, db::Transaction& transaccion,
                             ConexionContabilidad& contabilidad)
    : bdA_(administracion), trA_(transaccion), conta_(contabilidad) {}

bool RetirarAcceso::Retirar(int usuario, int empresa, int ejercicio) {
    // The FilaAcceso is built only for this check. Without an access row nothing is touched, not
    // even the accounting row.
    if (!FilaAcceso(bdA_, trA_).Existe(usuario, empresa, ejercicio))
        return false;
    ExigirAbierta(conta_);
    // The accounting row first, as the window always did: a failure in
    // between leaves the access row, and removing again finishes the work.
    try {
        db::Statement d(conta_.BD(), conta_.Transaccion(),
                        "DELETE FROM USUARIOS WHERE IDUSUARIOS_USU = :IdUsuario");
        d.setParam("IdUsuario", usuario);
        d.execute();
        conta_.Transaccion().commitRetaining();
    } catch (...) {
        DeshacerYRelanzar(conta_.Transaccion());
    }
    try {
        db::Statement d(bdA_, trA_,
                        "DELETE FROM USUARIOSACCESO WHERE ID_USUARIO_USUA = :U AND "
                        "ID_EMPRESA_USUA = :E AND ID_EJERCICIO_USUA = :J");
        d.setParam("U", usuario);
        d.setParam("E", empresa);
        d.setParam("J", ejercicio);
        d.execute();
        trA_.commitRetaining();
    } catch (...) {
        DeshacerYRelanzar(trA_);
    }
    // Also true when the accounting database had no row for the user; that DELETE then matches
    // nothing.
    return true;
}

}  // namespace ledra
