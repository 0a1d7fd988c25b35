#include "admin/maintenance/limpiar_base_datos.h"

#include <QCoreApplication>
#include <array>
#include <vector>

#include "admin/data/datos.h"

namespace ledra {

namespace {

// Runs the statements of the cleaning on the accounting connection.
class Limpieza {
  public:
    Limpieza(TDatos& datos, std::function<void()> despues)
        : datos_(datos),
          q_(datos.BDContabilidad, datos.BDTContabilidad),
          despues_(std::move(despues)) {}

    void Ejecutar(const std::string& sql) {
        q_.setSql(sql);
        q_.execute();
        Paso();
    }
    void Ignorando(const std::string& sql) {
        try {
            Ejecutar(sql);
        } catch (const std::exception&) {
            Paso();
        }
    }
    void CommitRetaining() { datos_.BDTContabilidad.commitRetaining(); }

    // Switches the triggers whose names match patron (a LIKE pattern) on or
    // off. The system catalogue cannot be written, so each one is altered.
    void Triggers(const std::string& patron, bool activos) {
        std::vector<std::string> nombres;
        q_.setSql(
            "SELECT RDB$TRIGGER_NAME FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME LIKE :PATRON "
            "AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY RDB$TRIGGER_NAME");
        q_.setParam("PATRON", patron);
        q_.openCursor();
        while (q_.fetch()) {
            std::string n = q_.value(0u).asString();
            while (!n.empty() && n.back() == ' ')
                n.pop_back();
            nombres.push_back(std::move(n));
        }
        q_.closeCursor();
        for (const auto& n : nombres) {
            q_.setSql("ALTER TRIGGER " + n + (activos ? " ACTIVE" : " INACTIVE"));
            q_.execute();
        }
        CommitRetaining();
        Paso();
    }

    // Runs cuerpo with the triggers of patron switched off; they are on
    // again afterwards, also when cuerpo fails (its error goes on).
    void SinTriggers(const std::string& patron, const std::function<void()>& cuerpo) {
        try {
            Triggers(patron, false);
            cuerpo();
        } catch (...) {
            try {
                Triggers(patron, true);
            } catch (...) {
            }
            throw;
        }
        Triggers(patron, true);
    }

    db::Statement& q() { return q_; }
    void Paso() {
        if (despues_)
            despues_();
        else if (QCoreApplication::instance())
            QCoreApplication::processEvents();
    }

  private:
    TDatos& datos_;
    db::Statement q_;
    std::function<void()> despues_;
};

std::string DosCifras(int n) {
    return (n < 10 ? "0" : "") + std::to_string(n);
}

}  // namespace

void LimpiarBaseDatos(TDatos& datos, int IdEjercicio,
                      const std::function<void()>& despuesDeCadaPaso) {
    auto& ej = datos.tEjercicios;
    if (!ej.active() || !ej.locate("IDEJERCICIOS", {db::Value(IdEjercicio)}))
        return;
    const std::string ejercicio = ej.fieldByName("EJERCICIO").asString();
    const db::Value fechaAlta = ej.fieldByName("FECHAALTA").value();
    const db::Value mesApertura = ej.fieldByName("MESAPERTURA").value();
    const std::string ruta = ej.fieldByName("RUTA").asString();

    if (!datos.BDContabilidad.isOpen() || datos.BDContabilidad.location() != ruta) {
        if (!datos.AbrirBDContabilidad(ruta))
            return;
    }
    if (!datos.BDTContabilidad.active())
        datos.BDTContabilidad.start();

    {
        Limpieza l(datos, despuesDeCadaPaso);
        l.Ignorando("DELETE FROM LIBROCAJA");
        l.Ignorando("DELETE FROM DIARIO_DISTRIBUCIONCOSTES");
        l.Ignorando("DELETE FROM AGENDA_NOTAS WHERE (ESTADO_NOT = \"C\")");
        l.Ignorando(
            "UPDATE CONCILIACION SET ID_VTOCARTERA = NULL, ID_DIARIO = NULL, "
            "ID_DIARIOIVA = NULL");
        l.Ignorando("DELETE FROM CABECERACONCILIACION");
        l.Ignorando("DELETE FROM CONCILIACION");
        l.Ejecutar(
            "UPDATE LIBROIVA SET ID_MODELO300_LIVA = NULL, ID_MODELO340_LIVA = NULL, "
            "ID_MODELO303_LIVA = NULL");
        for (const char* t : {"MODELO300", "DECLARADOS_MODELO340", "MODELO340", "MODELO303",
                              "MODELO303_RECC", "MODELO303_RS_RECC"})
            l.Ejecutar(std::string("DELETE FROM ") + t);
        for (int p = 1; p <= 7; ++p)
            l.Ignorando("DELETE FROM MODELO390_P" + std::to_string(p));
        l.Ignorando("DELETE FROM MODELO110");
        for (const char* t :
             {"OPE_INTRACOMUNITARIAS_MOD_349", "RECTIFICA_PERI_ANTE_MOD_349", "MODELO_349"})
            l.Ignorando(std::string("DELETE FROM ") + t);
        for (const char* t : {"DECLARADOS_MODELO347", "MODELO347", "DECLARADOS_MODELO190",
                              "MODELO190", "RETENCIONESIRPF", "BASESLIBROIVA", "LIBROIVA",
                              "VTOSPAGARE", "PAGARES", "VTOSCARTERA", "CARTERA"})
            l.Ejecutar(std::string("DELETE FROM ") + t);
        l.Ejecutar("UPDATE AMORTIZACIONES SET ID_DIARIO_AMO = NULL");

        l.SinTriggers("TRDIARIO%", [&] { l.Ejecutar("DELETE FROM DIARIO"); });
        l.Ejecutar("DELETE FROM AUDITORIADIARIO");
        l.CommitRetaining();
        l.Ejecutar("UPDATE TIPODIARIO SET IMPORTEDEBE_TDIA = 0.0, IMPORTEHABER_TDIA = 0.0");

        std::string saldos =
            "UPDATE CUENTASAUXILIARES SET INICIALDEBE_CTA = 0.0, INICIALHABER_CTA = 0.0";
        for (int m = 1; m <= 12; ++m)
            saldos +=
                ", MES" + DosCifras(m) + "DEBE_CTA = 0.0, MES" + DosCifras(m) + "HABER_CTA = 0.0";
        saldos +=
            ", CIERREDEBE_CTA = 0.0, CIERREHABER_CTA = 0.0, SALDONMENOS1DEBE_CTA = 0.0, "
            "SALDONMENOS1HABER_CTA = 0.0, SALDONMENOS2DEBE_CTA = 0.0, SALDONMENOS2HABER_CTA = 0.0";
        l.SinTriggers("TRCUENTASAUXILIARES3", [&] { l.Ejecutar(saldos); });

        // The company record of the new year.
        std::string empresa =
            "UPDATE EMPRESAS SET EJERCICIO_EMP = :EJERCICIO, NUMAPUNTE0_EMP = 1, "
            "NUMHOJA0_S_EMP = 0, NUMHOJA0_R_EMP = 0, ";
        for (int m = 1; m <= 12; ++m)
            empresa += "BLOQUEADOSN_MES" + DosCifras(m) + "_EMP = 0, ";
        empresa +=
            "ACUMULADO_DEBE0_EMP = 0.0, ACUMULADO_HABER0_EMP = 0.0, ATRIBUIBLEESTADO_EMP = 100, "
            "FECHAALTA_EMP = :FECHAALTA, FECHAINICIO_EMP = :FECHAINICIO, FECHAFIN_EMP = "
            ":FECHAFIN, MESINICIO_EMP = :MESINICIO";
        auto escribirEmpresa = [&](const db::Value& alta) {
            db::Statement& q = l.q();
            q.setSql(empresa);
            const int anio = std::stoi(ejercicio);
            const db::DateTime inicio{anio, 1, 1, 0, 0, 0, 0};
            const db::DateTime fin{anio, 12, 31, 23, 59, 59, 0};
            q.setParam("EJERCICIO", ejercicio);
            q.setParam("FECHAALTA", alta);
            q.setParam("FECHAINICIO", inicio);
            q.setParam("FECHAFIN", fin);
            q.setParam("MESINICIO", mesApertura);
            q.execute();
            l.Paso();
        };
        try {
            if (fechaAlta.isNull())
                throw db::Error("the year has no FECHAALTA");
            db::DateTime alta = fechaAlta.asDateTime();
            alta.hour = 23;
            alta.minute = 59;
            alta.second = 59;
            alta.fraction = 0;
            escribirEmpresa(alta);
        } catch (const std::exception&) {
            db::DateTime ahora = db::DateTime::now();
            ahora.second = 0;
            ahora.fraction = 0;
            escribirEmpresa(ahora);
        }

        for (const char* g :
             {"GENIDDIARIO", "GENIDBASESLIBROIVA", "GENIDPAGARES", "GENIDLIBROIVA",
              "GENIDMODELO300", "GENIDPRESUPUESTOS", "GENIDRETENCIONESIRPF",
              "GENIDDIARIO_DISTRIBUCIONCOSTES", "GENIDCABECERACONCILIACION", "GENIDCONCILIACION",
              "GENIDMODELO_RECC_303", "GENIDMODELO_RS_RECC_303", "GENIDVTOSPAGARE"})
            l.Ejecutar(std::string("SET GENERATOR ") + g + " TO 0");
    }
    datos.CerrarBDContabilidad();
}

}  // namespace ledra
