/*
 * Gives a user full menu access in every fiscal year the user may enter. Ejecutar reads those
 * years on the administrator connection and transaction it was given. For each year it calls the
 * callback with that year's accounting database location, runs GenerarMenusCompletos and reports
 * progress to an AvanceProceso. AbrirEn builds such a callback over one reusable connection.
 */
#include "admin/users/acceso_total_menus.h"

#include <vector>

#include "admin/users/menus_completos.h"
#include "components/avance_proceso.h"
#include "platform/db/statement.h"

namespace ledra {

AccesoTotalMenus::AccesoTotalMenus(db::Database& administracion, db::Transaction& transaccion,
                                   AbrirContabilidad abrir)
    : bdA_(administracion), trA_(transaccion), abrir_(std::move(abrir)) {}

int AccesoTotalMenus::Ejecutar(int usuario, AvanceProceso& avance) {
    struct Anio {
        int ejercicio, empresa;
        std::string ruta;
    };
    std::vector<Anio> anios;
    {
        // The WHERE on USUARIOSACCESO keeps only years with an access row for the user, ordered by
        // year.
        db::Statement q(bdA_, trA_,
                        "SELECT EJERCICIOS.IDEJERCICIOS, EJERCICIOS.ID_EMPRESAS, EJERCICIOS.RUTA "
                        "FROM EJERCICIOS LEFT OUTER JOIN USUARIOSACCESO ON "
                        "(EJERCICIOS.IDEJERCICIOS = USUARIOSACCESO.ID_EJERCICIO_USUA) WHERE "
                        "USUARIOSACCESO.ID_USUARIO_USUA = :ParIdUsuario ORDER BY "
                        "EJERCICIOS.EJERCICIO");
        q.setParam("ParIdUsuario", usuario);
        q.openCursor();
        while (q.fetch())
            anios.push_back({static_cast<int>(q.value(0u).asInt()),
                             static_cast<int>(q.value(1u).asInt()),
                             q.value(2u).isNull() ? std::string() : q.value(2u).asString()});
    }
    // terminar runs on every exit, also when opening a database or generating the menus throws.
    struct Fin {
        AvanceProceso& a;
        ~Fin() { a.terminar(); }
    } fin{avance};
    avance.iniciar("  Estado del Progreso", static_cast<int>(anios.size()));
    GenerarMenusCompletos menus(bdA_, trA_);
    int hechos = 0;
    for (const Anio& a : anios) {
        // Cancelling stops before the next year; years already done stay done and are counted in
        // the result.
        if (avance.cancelado())
            break;
        avance.texto("\t\nDando Acceso Total a Usuario.");
        if (!a.ruta.empty() && abrir_)
            abrir_(a.ruta);
        menus.Generar(usuario, a.empresa, a.ejercicio);
        ++hechos;
        avance.paso();
    }
    return hechos;
}

AccesoTotalMenus::AbrirContabilidad AbrirEn(ConexionContabilidad& conexion,
                                            Credenciales credenciales) {
    // The connection is captured by reference and must outlive the callback. It is reopened only
    // when closed or when it is on another location, so consecutive years on one database reuse
    // it.
    return [&conexion, credenciales = std::move(credenciales)](const std::string& ubicacion) {
        if (!conexion.Abierta() || conexion.Ubicacion() != ubicacion)
            conexion.Abrir(ubicacion, credenciales);
    };
}

}  // namespace ledra
