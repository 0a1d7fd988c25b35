// LimpiarBaseDatos on a copy of a populated demo year.
#include <gtest/gtest.h>

#include <filesystem>

#include "admin/data/datos.h"
#include "admin/maintenance/limpiar_base_datos.h"
#include "admin/shell/interaccion/interaccion_guion.h"
#include "platform/db/statement.h"
#include "scripts.h"
#include "test_env.h"

using namespace ledra;
namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kSysdba = {"USER_NAME=SYSDBA", "PASSWORD=masterkey",
                                          "lc_ctype=ISO8859_1"};

std::int64_t valor(db::Database& bd, const std::string& sql) {
    db::Transaction tr(bd);
    db::Statement q(bd, tr, sql);
    q.openCursor();
    q.fetch();
    db::Value v = q.value(0u);
    q.closeCursor();
    tr.commit();
    return v.isNull() ? -1 : v.asInt();
}

void ejecutar(db::Database& bd, std::initializer_list<std::string> sqls) {
    db::Transaction tr(bd);
    for (const auto& s : sqls) {
        db::executeSql(bd, tr, s);
        tr.commitRetaining();
    }
    tr.commit();
}

// The triggers the cleaning switches that are left inactive.
std::int64_t triggersInactivos(db::Database& bd) {
    return valor(bd,
                 "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE (RDB$TRIGGER_NAME LIKE 'TRDIARIO%' OR "
                 "RDB$TRIGGER_NAME = 'TRCUENTASAUXILIARES3') AND RDB$TRIGGER_INACTIVE = 1");
}

class Limpiar : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        demo_ = new test::TempDir();
        auto out = test::runScript("make-demo.sh", "'" + (demo_->path() / "demo").string() + "'");
        ASSERT_EQ(out.codigo, 0) << out.texto;
    }
    static void TearDownTestSuite() {
        delete demo_;
        demo_ = nullptr;
    }

    void SetUp() override {
        const fs::path demo = demo_->path() / "demo";
        ruta = dir.file("2024 copia.FDB");
        datos.reset();
        bd.reset();
        fs::copy_file(demo / "Datos" / "0001" / "2024.FDB", ruta,
                      fs::copy_options::overwrite_existing);
        datos = std::make_unique<TDatos>(ui, registro, demo / "Administrador");
        datos->MostrarLogin = [] { return std::optional<std::string>("masterkey"); };
        ASSERT_TRUE(datos->AbrirBDAdministracionN7());
        // The year to clean is this test's copy.
        db::Statement q(datos->BDAdministrador, datos->BDTAdministrador,
                        "SELECT J.IDEJERCICIOS, J.ID_EMPRESAS FROM EJERCICIOS J JOIN EMPRESAS E ON "
                        "E.IDEMPRESAS = J.ID_EMPRESAS WHERE E.CODIGO = '0001' AND J.EJERCICIO = "
                        "'2024'");
        q.openCursor();
        ASSERT_TRUE(q.fetch());
        idEjercicio = static_cast<int>(q.value(0u).asInt());
        int idEmpresa = static_cast<int>(q.value(1u).asInt());
        q.closeCursor();
        db::Statement u(datos->BDAdministrador, datos->BDTAdministrador,
                        "UPDATE EJERCICIOS SET RUTA = :RUTA, FECHAALTA = '2024-03-15 10:20:00', "
                        "MESAPERTURA = 4 WHERE IDEJERCICIOS = :ID");
        u.setParam("RUTA", ruta);
        u.setParam("ID", idEjercicio);
        u.execute();
        datos->BDTAdministrador.commit();
        datos->tEjercicios.setParam("ParIdEmpresa", idEmpresa);
        datos->tEjercicios.open();

        bd = std::make_unique<db::Database>(ruta, kSysdba);
        bd->open();
        ejecutar(
            *bd,
            {"INSERT INTO AGENDA_NOTAS (IDAGENDA_NOTAS_NOT, ASUNTO_NOT, ESTADO_NOT) VALUES "
             "(1, 'cerrada', 'C')",
             "INSERT INTO AGENDA_NOTAS (IDAGENDA_NOTAS_NOT, ASUNTO_NOT, ESTADO_NOT) VALUES "
             "(2, 'abierta', 'A')",
             "INSERT INTO AGENDA_NOTAS (IDAGENDA_NOTAS_NOT, ASUNTO_NOT) VALUES (3, 'sin estado')",
             "INSERT INTO INMOVILIZADO (IDINMOVILIZADO_INM, CODIGO_INM, NOMBRE_INM) VALUES "
             "(1, 'FURGON', 'Furgoneta')",
             "INSERT INTO AMORTIZACIONES (IDAMORTIZACIONES_AMO, ID_INMOVILIZADO_AMO, "
             "CUOTAAMORTIZADA_AMO, ID_DIARIO_AMO) SELECT 1, 1, 1200, MIN(IDDIARIO_DIA) FROM "
             "DIARIO",
             "INSERT INTO CABECERACONCILIACION (IDCABECERACONCILIACION_CCON) VALUES (1)",
             "INSERT INTO CONCILIACION (IDCONCILIACION_CONC, ID_CABECERACONCILIACION_CONC, "
             "ID_DIARIO) SELECT 1, 1, MIN(IDDIARIO_DIA) FROM DIARIO",
             "INSERT INTO AUDITORIADIARIO (IDAUDITORIADIARIO_AUD, ID_DIARIO_AUD, "
             "OPERACION_AUD) VALUES (1, 1, 'I')"});
        ASSERT_GT(valor(*bd, "SELECT COUNT(*) FROM DIARIO"), 0);
        ASSERT_GT(valor(*bd, "SELECT COUNT(*) FROM LIBROIVA"), 0);
        ASSERT_GT(valor(*bd, "SELECT COUNT(*) FROM CARTERA"), 0);
        ASSERT_GT(valor(*bd, "SELECT COUNT(*) FROM CUENTASAUXILIARES WHERE MES01DEBE_CTA <> 0"), 0);
        bd->close();
    }

    test::TempDir dir;
    Registro registro{dir.path() / "registro.ini"};
    InteraccionGuion ui;
    std::unique_ptr<TDatos> datos;
    std::unique_ptr<db::Database> bd;
    std::string ruta;
    int idEjercicio = 0;
    static test::TempDir* demo_;
};
test::TempDir* Limpiar::demo_ = nullptr;

TEST_F(Limpiar, APopulatedYearEndsEmptyWithBalancesAtZeroAndItsMasterDataKept) {
    const auto cuentas = [&] {
        bd->open();
        auto n = valor(*bd, "SELECT COUNT(*) FROM CUENTASAUXILIARES");
        bd->close();
        return n;
    }();
    int pasos = 0;
    LimpiarBaseDatos(*datos, idEjercicio, [&] { ++pasos; });
    EXPECT_FALSE(datos->BDContabilidad.isOpen());
    EXPECT_GT(pasos, 50);

    bd->open();
    for (const char* t : {"LIBROCAJA",
                          "DIARIO_DISTRIBUCIONCOSTES",
                          "CONCILIACION",
                          "CABECERACONCILIACION",
                          "LIBROIVA",
                          "BASESLIBROIVA",
                          "MODELO300",
                          "MODELO303",
                          "MODELO303_RECC",
                          "MODELO303_RS_RECC",
                          "MODELO340",
                          "DECLARADOS_MODELO340",
                          "MODELO347",
                          "DECLARADOS_MODELO347",
                          "MODELO190",
                          "DECLARADOS_MODELO190",
                          "MODELO110",
                          "MODELO390_P1",
                          "MODELO390_P7",
                          "MODELO_349",
                          "OPE_INTRACOMUNITARIAS_MOD_349",
                          "RECTIFICA_PERI_ANTE_MOD_349",
                          "RETENCIONESIRPF",
                          "PAGARES",
                          "VTOSPAGARE",
                          "CARTERA",
                          "VTOSCARTERA",
                          "DIARIO",
                          "AUDITORIADIARIO"})
        EXPECT_EQ(valor(*bd, std::string("SELECT COUNT(*) FROM ") + t), 0) << t;
    EXPECT_EQ(valor(*bd, "SELECT COUNT(*) FROM AGENDA_NOTAS WHERE IDAGENDA_NOTAS_NOT IN (2, 3)"),
              2);
    EXPECT_EQ(valor(*bd, "SELECT COUNT(*) FROM AGENDA_NOTAS"), 2);
    EXPECT_EQ(valor(*bd,
                    "SELECT COUNT(*) FROM AMORTIZACIONES WHERE ID_DIARIO_AMO IS NULL AND "
                    "CUOTAAMORTIZADA_AMO = 1200"),
              1);
    EXPECT_EQ(valor(*bd, "SELECT COUNT(*) FROM CUENTASAUXILIARES"), cuentas);
    EXPECT_EQ(valor(*bd,
                    "SELECT COUNT(*) FROM TIPODIARIO WHERE IMPORTEDEBE_TDIA <> 0 OR "
                    "IMPORTEHABER_TDIA <> 0"),
              0);
    std::string algunSaldo =
        "SELECT COUNT(*) FROM CUENTASAUXILIARES WHERE INICIALDEBE_CTA <> 0 "
        "OR INICIALHABER_CTA <> 0 OR CIERREDEBE_CTA <> 0 OR CIERREHABER_CTA "
        "<> 0 OR SALDONMENOS1DEBE_CTA <> 0 OR SALDONMENOS2HABER_CTA <> 0";
    for (int m = 1; m <= 12; ++m) {
        std::string mm = (m < 10 ? "0" : "") + std::to_string(m);
        algunSaldo += " OR MES" + mm + "DEBE_CTA <> 0 OR MES" + mm + "HABER_CTA <> 0";
    }
    EXPECT_EQ(valor(*bd, algunSaldo), 0);
    EXPECT_EQ(valor(*bd, "SELECT NUMAPUNTE0_EMP FROM EMPRESAS"), 1);
    EXPECT_EQ(valor(*bd,
                    "SELECT COUNT(*) FROM EMPRESAS WHERE EJERCICIO_EMP = '2024' AND "
                    "MESINICIO_EMP = 4 AND ATRIBUIBLEESTADO_EMP = 100 AND "
                    "FECHAALTA_EMP = '2024-03-15 23:59:59' AND FECHAINICIO_EMP = "
                    "'2024-01-01' AND FECHAFIN_EMP = '2024-12-31 23:59:59' AND "
                    "BLOQUEADOSN_MES07_EMP = 0"),
              1);
    EXPECT_EQ(triggersInactivos(*bd), 0);
    EXPECT_EQ(valor(*bd, "SELECT GEN_ID(GENIDDIARIO, 0) FROM RDB$DATABASE"), 0);
    EXPECT_EQ(valor(*bd, "SELECT GEN_ID(GENIDLIBROIVA, 0) FROM RDB$DATABASE"), 0);

    // The journal works again: the first line gets key 1 and moves the
    // account's monthly balance through the active triggers.
    ejecutar(*bd, {"INSERT INTO DIARIO (NUMASIENTOORIGINAL_DIA, LINEA_DIA, FECHAASIENTO_DIA, "
                   "CUENTA_DIA, IMPORTEDEBE_DIA, IMPORTEHABER_DIA) VALUES (1, 1, '2024-02-10', "
                   "'57000000', 50, 0)"});
    EXPECT_EQ(valor(*bd, "SELECT MAX(IDDIARIO_DIA) FROM DIARIO"), 1);
    EXPECT_EQ(valor(*bd,
                    "SELECT CAST(MES02DEBE_CTA AS INTEGER) FROM CUENTASAUXILIARES WHERE "
                    "CODIGO_CTA = '57000000'"),
              50);
    bd->close();
}

TEST_F(Limpiar, AStepFailingWhileTriggersAreOffSwitchesThemBackOnAndReportsTheError) {
    struct Caso {
        const char* tabla;
        const char* evento;
        const char* hechoAntes;  // a table emptied before the failing step
    };
    for (const Caso& c : {Caso{"DIARIO", "BEFORE DELETE", "CARTERA"},
                          Caso{"CUENTASAUXILIARES", "BEFORE UPDATE", "DIARIO"}}) {
        SCOPED_TRACE(c.tabla);
        if (std::string(c.tabla) == "CUENTASAUXILIARES")
            SetUp();  // a fresh copy
        bd->open();
        ejecutar(*bd, {"CREATE EXCEPTION EXPRUEBA 'paso bloqueado'",
                       std::string("CREATE TRIGGER BLOQUEO_PRUEBA FOR ") + c.tabla + " " +
                           c.evento + " AS BEGIN EXCEPTION EXPRUEBA; END"});
        bd->close();
        try {
            LimpiarBaseDatos(*datos, idEjercicio, [] {});
            ADD_FAILURE() << "the cleaning went through";
        } catch (const db::Error& e) {
            EXPECT_NE(std::string(e.what()).find("paso bloqueado"), std::string::npos) << e.what();
        }
        datos->CerrarBDContabilidad();  // what was done before stays done
        bd->open();
        EXPECT_EQ(triggersInactivos(*bd), 0);
        EXPECT_EQ(valor(*bd, std::string("SELECT COUNT(*) FROM ") + c.hechoAntes), 0);
        EXPECT_GT(valor(*bd, "SELECT NUMAPUNTE0_EMP FROM EMPRESAS"), 1);  // never reached
        bd->close();
    }
}

TEST_F(Limpiar, AMissingOptionalTableIsSkippedButAMissingRequiredOneStops) {
    bd->open();
    ejecutar(*bd, {"DROP TABLE MODELO390_P5"});
    bd->close();
    LimpiarBaseDatos(*datos, idEjercicio, [] {});
    bd->open();
    EXPECT_EQ(valor(*bd, "SELECT NUMAPUNTE0_EMP FROM EMPRESAS"), 1);
    bd->close();

    SetUp();
    bd->open();
    ejecutar(*bd, {"DROP TABLE MODELO347"});
    bd->close();
    EXPECT_THROW(LimpiarBaseDatos(*datos, idEjercicio, [] {}), db::Error);
    datos->CerrarBDContabilidad();
    bd->open();
    EXPECT_EQ(valor(*bd, "SELECT COUNT(*) FROM MODELO303"), 0);  // done before
    EXPECT_GT(valor(*bd, "SELECT COUNT(*) FROM DIARIO"), 0);     // never reached
    EXPECT_EQ(triggersInactivos(*bd), 0);
    bd->close();

    // An unknown year does nothing.
    ui.olvidar();
    LimpiarBaseDatos(*datos, 999999, [] {});
    EXPECT_FALSE(datos->BDContabilidad.isOpen());
}

}  // namespace
