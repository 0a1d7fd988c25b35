/*
 * Changes a company's years and its consolidation on the administrator database. Every operation
 * except Consolidables runs through enUnaTransaccion, so its statements are committed together, or
 * all rolled back when any of them throws. Deleting and linking years keep
 * EMPRESAS.EJERCICIOACTIVO in step with EJERCICIOS. Consolidables lists the choices, and
 * GuardarConsolidacion writes them back while re-checking each row's IDEMPRESACONSOLIDADA.
 */
#include "admin/companies/ejercicios_empresa.h"

#include <stdexcept>

#include "admin/companies/ejercicio_activo.h"
#include "admin/companies/propuesta_ejercicio.h"
#include "platform/db/database.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"

namespace ledra {

namespace {

// Runs trabajo on tr and commits (keeping it); any failure rolls back.
template <typename F>
auto enUnaTransaccion(db::Transaction& tr, F&& trabajo) {
    // The return type follows trabajo's, and `auto r` cannot hold void, so trabajo must return a
    // value; that is why GuardarConsolidacion's lambda returns 0.
    try {
        auto r = trabajo();
        tr.commitRetaining();
        return r;
    } catch (...) {
        // Every exception type is caught so that the rollback always runs; it is then rethrown
        // unchanged.
        tr.rollbackRetaining();
        throw;
    }
}

}  // namespace

int EjerciciosEmpresa::EliminarEjercicio(int IdEmpresa, int IdEjercicio) {
    return enUnaTransaccion(tr_, [&] {
        db::Statement d(bd_, tr_,
                        "DELETE FROM EJERCICIOS WHERE IDEJERCICIOS = :J AND ID_EMPRESAS = :E");
        d.setParam("J", IdEjercicio);
        d.setParam("E", IdEmpresa);
        d.execute();
        // The DELETE filters on both ids, so a year of another company, or one already gone,
        // deletes 0 rows, and the throw rolls back.
        if (d.affectedRows() != 1)
            throw std::runtime_error("El ejercicio " + std::to_string(IdEjercicio) +
                                     " no es de la empresa " + std::to_string(IdEmpresa) +
                                     " o ya no existe.");
        // Runs after the DELETE on the same transaction, so the deleted year cannot be chosen.
        // EJERCICIOACTIVO is rewritten even when the deleted year was not the active one.
        auto ultimo = EjercicioActivo(bd_, tr_).Ultimo(IdEmpresa);
        db::Statement u(bd_, tr_,
                        "UPDATE EMPRESAS SET EJERCICIOACTIVO = :J, FECHAMODIFICACION = \"NOW\" "
                        "WHERE IDEMPRESAS = :E");
        u.setParam("J", ultimo ? db::Value(ultimo->IdEjercicio) : db::Value());
        u.setParam("E", IdEmpresa);
        u.execute();
        return ultimo ? ultimo->IdEjercicio : 0;
    });
}

int EjerciciosEmpresa::EnlazarEjercicio(int IdEmpresa, const std::string& ejercicio,
                                        const std::string& ubicacion, bool activo) {
    // Checked before the transaction starts, so an invalid year touches nothing.
    if (!EsEjercicioValido(ejercicio))
        throw std::runtime_error("El ejercicio \"" + ejercicio +
                                 "\" no es un año válido (cuatro cifras).");
    return enUnaTransaccion(tr_, [&] {
        std::string nombre;
        {
            db::Statement q(bd_, tr_, "SELECT NOMBRE FROM EMPRESAS WHERE IDEMPRESAS = :E");
            q.setParam("E", IdEmpresa);
            q.openCursor();
            // A missing company throws before the generator is read or any row is inserted.
            if (!q.fetch())
                throw std::runtime_error("La empresa " + std::to_string(IdEmpresa) + " no existe.");
            nombre = q.value(0u).asString();
            q.closeCursor();
        }
        const int id = static_cast<int>(db::generatorValue(bd_, tr_, "GENIDEJERCICIOS"));
        const db::DateTime ahora = db::DateTime::now();
        // For ejercicio "2024", INICIO is 1 January 2024 at 00:00:00 and FIN is 31 December 2024
        // at 23:59:59; MESAPERTURA takes the current month from ahora.
        const int anio = std::stoi(ejercicio);
        db::Statement i(bd_, tr_,
                        "INSERT INTO EJERCICIOS (IDEJERCICIOS, ID_EMPRESAS, NOMBRE, RUTA, "
                        "EJERCICIO, FECHAALTA, FECHAINICIO, FECHAFINAL, MESAPERTURA) VALUES (:J, "
                        ":E, :N, :R, :A, :ALTA, :INICIO, :FIN, :MES)");
        i.setParam("J", id);
        i.setParam("E", IdEmpresa);
        i.setParam("N", nombre);
        i.setParam("R", ubicacion);
        i.setParam("A", ejercicio);
        i.setParam("ALTA", ahora);
        i.setParam("INICIO", db::DateTime{anio, 1, 1, 0, 0, 0, 0});
        i.setParam("FIN", db::DateTime{anio, 12, 31, 23, 59, 59, 0});
        i.setParam("MES", ahora.month);
        i.execute();
        if (activo) {
            db::Statement u(bd_, tr_,
                            "UPDATE EMPRESAS SET EJERCICIOACTIVO = :J, FECHAMODIFICACION = "
                            "\"NOW\" WHERE IDEMPRESAS = :E");
            u.setParam("J", id);
            u.setParam("E", IdEmpresa);
            u.execute();
        }
        return id;
    });
}

std::vector<EmpresaConsolidable> EjerciciosEmpresa::Consolidables(int IdConsolidada) {
    // The LEFT OUTER JOIN keeps companies with no active year in the list. For IdConsolidada 5, a
    // company whose IDEMPRESACONSOLIDADA is NULL is listed unmarked, one with 5 is listed marked,
    // one with 3 is left out, and company 5 is excluded from the first branch.
    db::Statement q(bd_, tr_,
                    "SELECT E.IDEMPRESAS, E.CODIGO, E.NOMBRE, J.EJERCICIO, "
                    "E.IDEMPRESACONSOLIDADA FROM EMPRESAS E LEFT OUTER JOIN EJERCICIOS J ON "
                    "(E.EJERCICIOACTIVO = J.IDEJERCICIOS) WHERE (E.IDEMPRESACONSOLIDADA IS NULL "
                    "AND E.IDEMPRESAS <> :PAREMPRESA) OR E.IDEMPRESACONSOLIDADA = :PAREMPRESA "
                    "ORDER BY E.NOMBRE");
    q.setParam("PAREMPRESA", IdConsolidada);
    q.openCursor();
    std::vector<EmpresaConsolidable> r;
    while (q.fetch())
        r.push_back({static_cast<int>(q.value(0u).asInt()), q.value(1u).asString(),
                     q.value(2u).asString(), q.value(3u).asString(),
                     !q.value(4u).isNull() && q.value(4u).asInt() == IdConsolidada});
    q.closeCursor();
    return r;
}

void EjerciciosEmpresa::GuardarConsolidacion(int IdConsolidada,
                                             const std::vector<EmpresaConsolidable>& lista) {
    enUnaTransaccion(tr_, [&] {
        db::Statement u(bd_, tr_,
                        "UPDATE EMPRESAS SET IDEMPRESACONSOLIDADA = :C, FECHAMODIFICACION = "
                        "\"NOW\" WHERE IDEMPRESAS = :E AND (IDEMPRESACONSOLIDADA IS NULL OR "
                        "IDEMPRESACONSOLIDADA = :ESTA) AND IDEMPRESAS <> :ESTA");
        for (const auto& e : lista) {
            u.setParam("C", e.Consolidar ? db::Value(IdConsolidada) : db::Value());
            u.setParam("E", e.IdEmpresa);
            u.setParam("ESTA", IdConsolidada);
            u.execute();
            // The WHERE matches only a company that is free or already in this consolidation and
            // is not the consolidated company itself. Any other case updates 0 rows, and the throw
            // rolls back the rows already changed in this loop.
            if (u.affectedRows() != 1)
                throw std::runtime_error("La empresa " + e.Codigo + " - " + e.Nombre +
                                         " ya se consolida en otra empresa o no existe: no se "
                                         "ha guardado ningún cambio.");
        }
        return 0;
    });
}

}  // namespace ledra
