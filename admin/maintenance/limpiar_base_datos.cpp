#include "admin/maintenance/limpiar_base_datos.h"

#include <QCoreApplication>
#include <cctype>
#include <exception>
#include <stdexcept>
#include <vector>

#include "admin/data/conexion_contabilidad.h"
#include "admin/data/datos.h"
#include "admin/maintenance/cerrojo_base.h"
#include "components/avance_proceso.h"
#include "components/interaccion.h"
#include "platform/system/equipo.h"

namespace ledra {

namespace {

// The balance triggers the cleaning switches off: the journal's (whose
// names start with TRDIARIO) and the one that guards locked months. Names
// are compared trimmed: the catalogue pads them with blanks.
std::vector<std::string> TriggersSaldos(db::Database& bd, db::Transaction& tr, bool soloInactivos) {
    std::vector<std::string> nombres;
    db::Statement q(bd, tr,
                    std::string("SELECT TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS WHERE "
                                "COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND (TRIM(RDB$TRIGGER_NAME) "
                                "STARTING WITH 'TRDIARIO' OR TRIM(RDB$TRIGGER_NAME) = "
                                "'TRCUENTASAUXILIARES3')") +
                        (soloInactivos ? " AND RDB$TRIGGER_INACTIVE = 1" : "") + " ORDER BY 1");
    q.openCursor();
    while (q.fetch())
        nombres.push_back(q.value(0u).asString());
    q.closeCursor();
    return nombres;
}

bool HayMarca(db::Database& bd, db::Transaction& tr) {
    db::Statement q(bd, tr,
                    std::string("SELECT COUNT(*) FROM RDB$GENERATORS WHERE "
                                "TRIM(RDB$GENERATOR_NAME) = '") +
                        kMarcaLimpieza + "'");
    q.openCursor();
    q.fetch();
    const bool hay = q.value(0u).asInt() > 0;
    q.closeCursor();
    return hay;
}

void CambiarTriggers(db::Database& bd, db::Transaction& tr, const std::vector<std::string>& nombres,
                     bool activos) {
    for (const auto& n : nombres)
        db::executeSql(bd, tr, "ALTER TRIGGER " + n + (activos ? " ACTIVE" : " INACTIVE"));
}

// Puts the triggers on and removes the mark, in a transaction of its own.
void DejarComoEstaba(db::Database& bd) {
    db::Transaction tr(bd);
    CambiarTriggers(bd, tr, TriggersSaldos(bd, tr, true), true);
    if (HayMarca(bd, tr))
        db::executeSql(bd, tr, std::string("DROP SEQUENCE ") + kMarcaLimpieza);
    tr.commit();
}

// Runs the statements of the data work on the accounting connection.
class Limpieza {
  public:
    Limpieza(db::Database& bd, db::Transaction& tr, AvanceProceso& avance)
        : q_(bd, tr), avance_(avance) {}

    void Ejecutar(const std::string& sql) {
        q_.setSql(sql);
        q_.execute();
        Paso();
    }
    // A statement that may fail without harm (a table an older database
    // lacks): a failing statement is undone alone (the engine undoes a
    // failed statement by itself) and the cleaning goes on.
    void Ignorando(const std::string& sql) {
        try {
            Ejecutar(sql);
        } catch (const db::Error&) {
            Paso();
        }
    }
    db::Statement& q() { return q_; }
    void Paso() { avance_.paso(); }

  private:
    db::Statement q_;
    AvanceProceso& avance_;
};

// The old "after each step" callback as a progress sink; without one,
// pending Qt events are processed so that the window repaints.
class AvancePorPaso final : public AvanceProceso {
  public:
    explicit AvancePorPaso(const std::function<void()>& f) : f_(f) {}
    void iniciar(const std::string&, int) override {}
    void paso() override {
        if (f_)
            f_();
        else if (QCoreApplication::instance())
            QCoreApplication::processEvents();
    }
    void texto(const std::string&) override {}
    bool cancelado() const override { return false; }

  private:
    const std::function<void()>& f_;
};

std::string DosCifras(int n) {
    return (n < 10 ? "0" : "") + std::to_string(n);
}

// The year of EJERCICIO: four digits, nothing else.
int AnioEjercicio(const std::string& ejercicio) {
    std::string t = ejercicio;
    while (!t.empty() && t.back() == ' ')
        t.pop_back();
    bool valido = t.size() == 4;
    for (char c : t)
        valido = valido && std::isdigit(static_cast<unsigned char>(c));
    if (!valido || std::stoi(t) < 1900)
        throw db::Error("El ejercicio \"" + ejercicio +
                        "\" no es un año válido: no se ha limpiado la base de datos.");
    return std::stoi(t);
}

void Datos(Limpieza& l, const std::string& ejercicio, int anio, const db::Value& fechaAlta,
           const db::Value& mesApertura) {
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
    for (const char* t : {"DECLARADOS_MODELO347", "MODELO347", "DECLARADOS_MODELO190", "MODELO190",
                          "RETENCIONESIRPF", "BASESLIBROIVA", "LIBROIVA", "VTOSPAGARE", "PAGARES",
                          "VTOSCARTERA", "CARTERA"})
        l.Ejecutar(std::string("DELETE FROM ") + t);
    l.Ejecutar("UPDATE AMORTIZACIONES SET ID_DIARIO_AMO = NULL");
    // The journal triggers are off: the balances are zeroed below.
    l.Ejecutar("DELETE FROM DIARIO");
    l.Ejecutar("DELETE FROM AUDITORIADIARIO");
    l.Ejecutar("UPDATE TIPODIARIO SET IMPORTEDEBE_TDIA = 0.0, IMPORTEHABER_TDIA = 0.0");

    std::string saldos =
        "UPDATE CUENTASAUXILIARES SET INICIALDEBE_CTA = 0.0, INICIALHABER_CTA = 0.0";
    for (int m = 1; m <= 12; ++m)
        saldos += ", MES" + DosCifras(m) + "DEBE_CTA = 0.0, MES" + DosCifras(m) + "HABER_CTA = 0.0";
    saldos +=
        ", CIERREDEBE_CTA = 0.0, CIERREHABER_CTA = 0.0, SALDONMENOS1DEBE_CTA = 0.0, "
        "SALDONMENOS1HABER_CTA = 0.0, SALDONMENOS2DEBE_CTA = 0.0, SALDONMENOS2HABER_CTA = 0.0";
    // TRCUENTASAUXILIARES3 is off: locked months do not stop it.
    l.Ejecutar(saldos);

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
        q.setParam("EJERCICIO", ejercicio);
        q.setParam("FECHAALTA", alta);
        q.setParam("FECHAINICIO", db::DateTime{anio, 1, 1, 0, 0, 0, 0});
        q.setParam("FECHAFIN", db::DateTime{anio, 12, 31, 23, 59, 59, 0});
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
}

// The counters of the emptied tables back to zero. A generator's change is
// not undone by a rollback: this runs only once the rows are gone for good.
void Contadores(Limpieza& l) {
    for (const char* g :
         {"GENIDDIARIO", "GENIDBASESLIBROIVA", "GENIDPAGARES", "GENIDLIBROIVA", "GENIDMODELO300",
          "GENIDPRESUPUESTOS", "GENIDRETENCIONESIRPF", "GENIDDIARIO_DISTRIBUCIONCOSTES",
          "GENIDCABECERACONCILIACION", "GENIDCONCILIACION", "GENIDMODELO_RECC_303",
          "GENIDMODELO_RS_RECC_303", "GENIDVTOSPAGARE"})
        l.Ejecutar(std::string("SET GENERATOR ") + g + " TO 0");
}

// The cleaning itself on an open connection: tr is committed first and left
// without a transaction at the end.
void LimpiarEn(db::Database& bd, db::Transaction& tr, const std::string& ejercicio,
               const db::Value& fechaAlta, const db::Value& mesApertura, AvanceProceso& avance) {
    const int anio = AnioEjercicio(ejercicio);
    if (tr.active())
        tr.commit();
    struct Fin {
        AvanceProceso& a;
        ~Fin() { a.terminar(); }
    } fin{avance};
    avance.iniciar("Limpiando la base de datos del ejercicio " + ejercicio, 0);

    // First: the mark, and the triggers off. A trigger switched off takes
    // effect only once committed.
    std::vector<std::string> triggers;
    {
        db::Transaction t1(bd);
        triggers = TriggersSaldos(bd, t1, false);
        if (!HayMarca(bd, t1))
            db::executeSql(bd, t1, std::string("CREATE SEQUENCE ") + kMarcaLimpieza);
        CambiarTriggers(bd, t1, triggers, false);
        t1.commit();
    }
    // Then all the data work and the triggers on again, committed together;
    // the mark stays until the counters are done.
    try {
        tr.start();
        Limpieza l(bd, tr, avance);
        Datos(l, ejercicio, anio, fechaAlta, mesApertura);
        CambiarTriggers(bd, tr, triggers, true);
        tr.commit();
    } catch (...) {
        const std::exception_ptr primero = std::current_exception();
        try {
            if (tr.active())
                tr.rollback();
            DejarComoEstaba(bd);
        } catch (const std::exception& d) {
            // Every row is still there; the mark stays, and opening the
            // year offers to finish the cleaning.
            std::string texto = "error desconocido";
            try {
                std::rethrow_exception(primero);
            } catch (const std::exception& e) {
                texto = e.what();
            } catch (...) {
                // Not an std::exception: its text is unknown, the rest is told.
            }
            throw db::Error(texto +
                            "\r\n\r\nAdemás, no se pudieron volver a activar los disparadores de "
                            "saldos (" +
                            d.what() +
                            "): la limpieza queda pendiente y se ofrecerá terminarla al abrir "
                            "el ejercicio.");
        }
        throw;
    }
    // Last the counters, and the mark removed with them. Killed before this
    // commits, the rows are gone and the mark stays: opening the year
    // offers to finish the cleaning, which sets them again.
    try {
        tr.start();
        Limpieza l(bd, tr, avance);
        Contadores(l);
        db::executeSql(bd, tr, std::string("DROP SEQUENCE ") + kMarcaLimpieza);
        tr.commit();
    } catch (const std::exception& e) {
        std::string deshacer;
        try {
            if (tr.active())
                tr.rollback();
        } catch (const std::exception& r) {
            deshacer = std::string(" (y al deshacer: ") + r.what() + ")";
        }
        throw db::Error(std::string("Los movimientos del ejercicio ") + ejercicio +
                        " se han borrado, pero no se pudieron poner a cero sus contadores: " +
                        e.what() + deshacer +
                        "\r\n\r\nLa limpieza queda pendiente y se ofrecerá terminarla al abrir "
                        "el ejercicio.");
    }
}

}  // namespace

LimpiezaContabilidad::LimpiezaContabilidad(ConexionContabilidad& conexion) : conexion_(conexion) {}

void LimpiezaContabilidad::Limpiar(const std::string& ejercicio, const db::Value& fechaAlta,
                                   const db::Value& mesApertura, AvanceProceso& avance) {
    AnioEjercicio(ejercicio);  // refused before anything is looked at
    if (!conexion_.Abierta())
        throw std::logic_error("La base de datos de contabilidad que se limpia no está abierta.");
    LimpiarEn(conexion_.BD(), conexion_.Transaccion(), ejercicio, fechaAlta, mesApertura, avance);
    // The connection stays usable for the caller's next work.
    conexion_.Transaccion().start();
}

void LimpiarBaseDatos(db::Database& bd, db::Transaction& tr, const std::string& ejercicio,
                      const db::Value& fechaAlta, const db::Value& mesApertura,
                      const std::function<void()>& despuesDeCadaPaso) {
    AvancePorPaso avance(despuesDeCadaPaso);
    LimpiarEn(bd, tr, ejercicio, fechaAlta, mesApertura, avance);
}

void LimpiarBaseDatos(TDatos& datos, int IdEjercicio,
                      const std::function<void()>& despuesDeCadaPaso) {
    auto& ej = datos.tEjercicios;
    if (!ej.active() || !ej.locate("IDEJERCICIOS", {db::Value(IdEjercicio)}))
        return;
    const std::string ejercicio = ej.fieldByName("EJERCICIO").asString();
    const db::Value fechaAlta = ej.fieldByName("FECHAALTA").value();
    const db::Value mesApertura = ej.fieldByName("MESAPERTURA").value();
    const std::string ruta = ej.fieldByName("RUTA").asString();
    AnioEjercicio(ejercicio);  // refused before the database is opened
    // Nobody else backs up, restores or cleans this year meanwhile.
    const Cerrojo cerrojo = BloquearBase(
        ruta, RutaRed(ruta, NombreEquipo(), datos.Montajes()).value_or(ruta), "limpieza");

    if (!datos.BDContabilidad.isOpen() || datos.BDContabilidad.location() != ruta) {
        if (!datos.AbrirBDContabilidad(ruta))
            return;
    }
    AvancePorPaso avance(despuesDeCadaPaso);
    LimpiezaContabilidad(datos.Contabilidad).Limpiar(ejercicio, fechaAlta, mesApertura, avance);
    datos.CerrarBDContabilidad();
}

std::string TextoLimpiezaPendiente(const EstadoLimpieza& e) {
    if (e.marca)
        return "LIMPIEZA SIN TERMINAR: la limpieza del ejercicio se interrumpió; sus apuntes no "
               "mueven los saldos hasta que termine (ledra7-admin clean, o al abrir el ejercicio "
               "en el Administrador)";
    if (e.inactivos.empty())
        return {};
    std::string lista;
    for (const auto& t : e.inactivos)
        lista += (lista.empty() ? "" : ", ") + t;
    return "DISPARADORES DE SALDOS DESACTIVADOS (" + lista +
           "): los apuntes del diario no mueven los saldos";
}

EstadoLimpieza ConsultarLimpieza(const std::string& ubicacion,
                                 const std::vector<std::string>& params) {
    db::Database bd(ubicacion, params);
    bd.open();
    db::Transaction tr(bd, {"read", "read_committed", "rec_version", "nowait"});
    EstadoLimpieza e;
    e.marca = HayMarca(bd, tr);
    e.inactivos = TriggersSaldos(bd, tr, true);
    tr.commit();
    bd.close();
    return e;
}

bool RevisarLimpieza(TDatos& datos, int IdEjercicio) {
    auto& ej = datos.tEjercicios;
    if (!ej.active() || !ej.locate("IDEJERCICIOS", {db::Value(IdEjercicio)}))
        return false;
    const std::string ruta = ej.fieldByName("RUTA").asString();
    const std::string nombre = ej.fieldByName("NOMBRE").asString();
    const EstadoLimpieza estado = ConsultarLimpieza(ruta, datos.ParametrosConexion());
    if (!estado.pendiente())
        return false;
    Interaccion& ui = datos.interaccion();
    if (estado.marca) {
        if (!ui.ConfirmarProceso(
                "Limpieza sin terminar",
                "La limpieza de la base de datos del ejercicio " + nombre + " (" + ruta +
                    ") se interrumpió antes de terminar. Sus datos no se han borrado, pero los "
                    "apuntes del diario no mueven los saldos hasta que termine.\r\n\r\n"
                    "¿Desea terminar la limpieza ahora? Se vaciarán los movimientos del "
                    "ejercicio.",
                0))
            return false;
        LimpiarBaseDatos(datos, IdEjercicio);
        return true;
    }
    std::string lista;
    for (const auto& t : estado.inactivos)
        lista += "  " + t + "\r\n";
    if (!ui.ConfirmarProceso(
            "Disparadores de saldos inactivos",
            "En la base de datos del ejercicio " + nombre + " (" + ruta +
                ") están desactivados los disparadores que llevan los saldos:\r\n" + lista +
                "\r\nMientras lo estén, los apuntes del diario no mueven los saldos.\r\n\r\n"
                "¿Desea activarlos ahora? Revise después los saldos del ejercicio.",
            0))
        return false;
    db::Database bd(ruta, datos.ParametrosConexion());
    bd.open();
    DejarComoEstaba(bd);
    bd.close();
    return true;
}

}  // namespace ledra
