/*
 * Reads a company's years from EJERCICIOS and stores the chosen one, either in the company row
 * being edited (Elegir) or directly in EMPRESAS (Fijar). Buscar and Ultimo share leer, which
 * returns only the first fetched row. Elegir and Fijar both go through Buscar, so a year id is
 * accepted only when its ID_EMPRESAS matches the company.
 */
#include "admin/companies/ejercicio_activo.h"

#include <stdexcept>

#include "platform/dataset/dataset.h"
#include "platform/db/database.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"

namespace ledra {

std::optional<DatosEjercicio> EjercicioActivo::leer(const std::string& sql, int IdEmpresa,
                                                    int IdEjercicio) {
    db::Statement q(bd_, tr_, sql);
    q.setParam("ParEmpresa", IdEmpresa);
    // Ultimo's query has no :ParEjercicio, so the 0 it passes is never bound.
    if (q.hasParam("ParEjercicio"))
        q.setParam("ParEjercicio", IdEjercicio);
    q.openCursor();
    std::optional<DatosEjercicio> r;
    // Only the first row is read; columns 0 to 3 follow the SELECT order IDEJERCICIOS, EJERCICIO,
    // NOMBRE, RUTA.
    if (q.fetch())
        r = DatosEjercicio{static_cast<int>(q.value(0u).asInt()), q.value(1u).asString(),
                           q.value(2u).asString(), q.value(3u).asString()};
    q.closeCursor();
    return r;
}

std::optional<DatosEjercicio> EjercicioActivo::Buscar(int IdEmpresa, int IdEjercicio) {
    return leer(
        "SELECT IDEJERCICIOS, EJERCICIO, NOMBRE, RUTA FROM EJERCICIOS "
        "WHERE ID_EMPRESAS = :ParEmpresa AND IDEJERCICIOS = :ParEjercicio",
        IdEmpresa, IdEjercicio);
}

std::optional<DatosEjercicio> EjercicioActivo::Ultimo(int IdEmpresa) {
    // When two years share an EJERCICIO, the one with the highest IDEJERCICIOS wins; a company
    // with no years gives nullopt.
    return leer(
        "SELECT FIRST 1 IDEJERCICIOS, EJERCICIO, NOMBRE, RUTA FROM EJERCICIOS "
        "WHERE ID_EMPRESAS = :ParEmpresa ORDER BY EJERCICIO DESC, IDEJERCICIOS DESC",
        IdEmpresa, 0);
}

bool EjercicioActivo::Elegir(data::DataSet& empresa, int IdEjercicio) {
    if (!empresa.editing())
        return false;
    // Any id of 0 or below clears the three fields to NULL without querying.
    if (IdEjercicio <= 0) {
        empresa.fieldByName("EJERCICIOACTIVO") = db::Value();
        empresa.fieldByName("EJERCICIO") = db::Value();
        empresa.fieldByName("RUTA") = db::Value();
        return true;
    }
    auto j = Buscar(static_cast<int>(empresa.fieldByName("IDEMPRESAS").asInteger()), IdEjercicio);
    if (!j)
        return false;
    empresa.fieldByName("EJERCICIOACTIVO") = j->IdEjercicio;
    empresa.fieldByName("EJERCICIO") = j->Ejercicio;
    empresa.fieldByName("RUTA") = j->Ruta;
    return true;
}

void EjercicioActivo::Fijar(int IdEmpresa, int IdEjercicio) {
    // A non-positive id skips this check and stores NULL below.
    if (IdEjercicio > 0 && !Buscar(IdEmpresa, IdEjercicio))
        throw std::runtime_error("El ejercicio " + std::to_string(IdEjercicio) +
                                 " no es de la empresa " + std::to_string(IdEmpresa) +
                                 ": no se toma como ejercicio activo.");
    db::Statement u(bd_, tr_,
                    "UPDATE EMPRESAS SET EJERCICIOACTIVO = :ParEjercicio, FECHAMODIFICACION = "
                    "\"NOW\" WHERE IDEMPRESAS = :ParEmpresa");
    u.setParam("ParEjercicio", IdEjercicio > 0 ? db::Value(IdEjercicio) : db::Value());
    u.setParam("ParEmpresa", IdEmpresa);
    u.execute();
    // An unknown IdEmpresa updates no row and throws before the commit.
    if (u.affectedRows() != 1)
        throw std::runtime_error("La empresa " + std::to_string(IdEmpresa) + " no existe.");
    tr_.commitRetaining();
}

}  // namespace ledra
