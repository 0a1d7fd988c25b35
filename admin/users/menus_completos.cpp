/*
 * Grants a user full menu access in one company and year. It deletes his ACCESOMENUS rows, then
 * inserts one row per node of ArbolMenu. The delete and insert statements are prepared once
 * against the caller's transaction and can be reused with new parameters for each user, company
 * and year.
 */
#include "admin/users/menus_completos.h"

#include "admin/users/arbol_menu.h"

namespace ledra {

// The node ids are written into the block as numbers; only user, company and year are bound. A
// tree of three nodes gives a block with three INSERTs.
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

GenerarMenusCompletos::GenerarMenusCompletos(db::Database& administracion,
                                             db::Transaction& transaccion)
    : tr_(transaccion),
      borrar_(administracion, transaccion,
              "DELETE FROM ACCESOMENUS WHERE ID_USUARIO_ACM = :ParIdUsuario AND "
              "ID_EMPRESA_ACM = :ParIdEmpresa AND ID_EJERCICIO_ACM = :ParIdEjercicio"),
      insertar_(administracion, transaccion, SentenciaMenusCompletos()) {}

void GenerarMenusCompletos::Escribir(int usuario, int empresa, int ejercicio) {
    borrar_.setParam("ParIdUsuario", usuario);
    borrar_.setParam("ParIdEmpresa", empresa);
    borrar_.setParam("ParIdEjercicio", ejercicio);
    borrar_.execute();
    // Positions 0, 1 and 2 are the block's U, E and J inputs, in that order.
    insertar_.setParam(0u, usuario);
    insertar_.setParam(1u, empresa);
    insertar_.setParam(2u, ejercicio);
    insertar_.execute();
}

// commitRetaining runs on both paths, so a failing insert still commits the delete before the
// error is rethrown. The transaction stays open for the next call.
void GenerarMenusCompletos::Generar(int usuario, int empresa, int ejercicio) {
    try {
        Escribir(usuario, empresa, ejercicio);
    } catch (...) {
        tr_.commitRetaining();
        throw;
    }
    tr_.commitRetaining();
}

}  // namespace ledra
