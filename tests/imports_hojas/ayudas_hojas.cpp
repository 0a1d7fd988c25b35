/*
 * Builds the spreadsheet-import fixture: an open accounting connection over the test company's
 * database, an import context using the scripted interaction, and helpers that look up a journal
 * type and read files.
 */
#include "ayudas_hojas.h"

#include <fstream>
#include <sstream>

namespace ledra::test {

EmpresaHojas::EmpresaHojas(AvanceProceso* avance) {
    Credenciales c;
    c.Usuario = "SYSDBA";
    c.Clave = "masterkey";
    conexion = std::make_unique<ConexionContabilidad>(e.bd, c);
    // Without a caller's progress, the member nulo is used.
    ctx = std::make_unique<ContextoImportacion>(*conexion, ui, avance ? *avance : nulo);
    ctx->IDSYSDBA = LeerIDSYSDBA(conexion->BD(), conexion->Transaccion());
}

EmpresaHojas::~EmpresaHojas() {
    if (conexion && conexion->Abierta())
        conexion->Cerrar();
}

// MIN gives a single key even when several journal types share the code.
int EmpresaHojas::TipoDiario(int tipoDiarioTdia) const {
    return static_cast<int>(
        e.Valor("SELECT MIN(IDTIPODIARIO_TDIA) FROM TIPODIARIO WHERE TIPODIARIO_TDIA = " +
                std::to_string(tipoDiarioTdia)));
}

std::string EmpresaHojas::Leer(const std::filesystem::path& f) const {
    std::ifstream in(f, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace ledra::test
