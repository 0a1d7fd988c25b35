// The conversion of a year to the 2008 chart on a copy of a demo year given
// 1990-chart accounts, journal lines, portfolio and a fixed asset: codes,
// totals, the account-code window (scripted), and a failure late in the
// conversion that must leave every table as it was.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTabWidget>
#include <QTableWidget>

#include <filesystem>
#include <map>
#include <set>

#include "admin/data/conexion_contabilidad.h"
#include "admin/listings/conversion_nic.h"
#include "admin/listings/form_actualizar_mayor_nic.h"
#include "admin/shell/dialogs/aviso_cuenta.h"
#include "admin/shell/interaccion/interaccion_guion.h"
#include "ayudas.h"
#include "components/avance_proceso.h"
#include "db_fixture.h"
#include "entregadas.h"
#include "platform/db/statement.h"

using namespace ledra;
using namespace ledra::test;

namespace {

// Cases for the rule: the new prefix replaces the old one and the code keeps its length. When the
// new prefix is longer, zeros right after the old one are dropped; when it is shorter, zeros are
// added, three at most. For example, 6290000001 with 629→6 becomes 6+000+0000001, while 62900001
// with 62900→6 would need four zeros and is refused.
TEST(DevolverNuevoCodigo, KeepsTheLengthOrRefuses) {
    struct Caso {
        const char *codigo, *anterior, *nuevo;
        std::optional<std::string> esperado;
    };
    for (const Caso& c : std::vector<Caso>{
             {"22300001", "223", "213", "21300001"},
             {"22300001", "22", "21", "21300001"},
             {"4300001", "430", "4300", "4300001"},      // one zero dropped
             {"43012345", "430", "4300", std::nullopt},  // no zero to drop
             {"430001", "430", "43000", "430001"},       // two zeros dropped
             {"430101", "430", "43000", std::nullopt},   // the second is not a zero
             {"43000001", "4300", "430", "43000001"},    // padded by one zero
             {"4300001", "4300", "43", "4300001"},       // padded by two
             {"430", "430", "4300", std::nullopt},       // nothing after the prefix
             {"6290000001", "629", "6", "6000000001"},   // three zeros at most
             {"62900001", "62900", "6", std::nullopt},   // would need four
         })
        EXPECT_EQ(DevolverNuevoCodigo(c.codigo, c.anterior, c.nuevo), c.esperado)
            << c.codigo << " " << c.anterior << "->" << c.nuevo;
}

// Every row of every table, as text, by table.
std::map<std::string, std::multiset<std::string>> Contenido(db::Database& bd) {
    // Lists the user tables that are not views, then dumps each row as its values joined by "|". A
    // multiset per table keeps duplicate rows and ignores their order, and one transaction covers
    // every read.
    db::Transaction tr(bd);
    std::vector<std::string> tablas;
    db::Statement t(bd, tr,
                    "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 "
                    "AND RDB$VIEW_BLR IS NULL ORDER BY 1");
    t.openCursor();
    while (t.fetch())
        tablas.push_back(t.value(0u).asString());
    std::map<std::string, std::multiset<std::string>> r;
    for (const auto& tabla : tablas) {
        db::Statement s(bd, tr, "SELECT * FROM " + tabla);
        auto& filas = r[tabla];
        s.openCursor();
        while (s.fetch()) {
            std::string fila;
            for (unsigned i = 0; i < s.outputs().size(); ++i)
                fila += s.value(i).asString() + "|";
            filas.insert(fila);
        }
    }
    tr.commit();
    return r;
}

// Names each table of a that is missing from b or whose rows differ; tables found only in b are
// not reported.
std::vector<std::string> Distintas(const std::map<std::string, std::multiset<std::string>>& a,
                                   const std::map<std::string, std::multiset<std::string>>& b) {
    std::vector<std::string> r;
    for (const auto& [t, filas] : a)
        if (!b.count(t) || b.at(t) != filas)
            r.push_back(t);
    return r;
}

class ConversionDemo : public ::testing::Test {
  protected:
    // The destination is the demo's 2023 year copied as 2008.FDB, and the template is the demo's
    // current one; both are opened with empty credentials. The template is prepared first, then
    // the destination is given the 1990 ledger and its data.
    void SetUp() override {
        const auto demo = DemoEntregada();
        rutaDestino = dir.file("2008.FDB");
        rutaPlantilla = dir.file("PLANTILLALEDRA7SQL.FDB");
        std::filesystem::copy_file(demo / "Datos" / "0001" / "2023.FDB", rutaDestino);
        std::filesystem::copy_file(demo / "Administrador" / "PLANTILLALEDRA7SQL.FDB",
                                   rutaPlantilla);
        destino.Abrir(rutaDestino, {});
        plantilla.Abrir(rutaPlantilla, {});
        prepararPlantilla();
        prepararAnyo1990(demo / "Administrador" / "PLANTILLALEDRA7SQL_2007.FDB");
    }

    // Runs on the connection's open transaction, so nothing is kept until that transaction is
    // committed.
    void exec(ConexionContabilidad& c, const std::string& sql) {
        db::executeSql(c.BD(), c.Transaccion(), sql);
    }
    // First column of the first row, or an empty Value when there is no row.
    db::Value uno(const std::string& sql) {
        db::Statement s(destino.BD(), destino.Transaccion(), sql);
        s.openCursor();
        return s.fetch() ? s.value(0u) : db::Value();
    }
    std::vector<std::string> lista(const std::string& sql) {
        std::vector<std::string> r;
        db::Statement s(destino.BD(), destino.Transaccion(), sql);
        s.openCursor();
        while (s.fetch())
            r.push_back(s.value(0u).asString());
        return r;
    }

    // Two more ledger accounts whose prefix is one digit longer than the old
    // one, so that some codes cannot be converted by themselves.
    void prepararPlantilla() {
        // With 6230 converting from 623 and 6290 from 629, the codes 62355555 and 62912345 cannot
        // keep their length, because a non-zero digit follows the old prefix, so the conversion
        // must ask about them. 62900007 has zeros there and converts to itself.
        exec(plantilla,
             "INSERT INTO CUENTASMAYOR (CODIGO_MAY, NOMBRE_MAY, CODIGOCONVERSION_MAY) "
             "VALUES (\"6230\", \"Servicios de profesionales (detalle)\", \"623\")");
        exec(plantilla,
             "INSERT INTO CUENTASMAYOR (CODIGO_MAY, NOMBRE_MAY, CODIGOCONVERSION_MAY) "
             "VALUES (\"6290\", \"Otros servicios (detalle)\", \"629\")");
        plantilla.Transaccion().commit();
    }

    // The 1990 ledger, auxiliary accounts of its codes with journal lines, a
    // portfolio document, a VAT base and a fixed asset on them.
    void prepararAnyo1990(const std::filesystem::path& plantilla1990) {
        // The destination's ledger is replaced with the 1990 template's; the inner scope closes
        // the connection to that template once the copy is done.
        exec(destino, "DELETE FROM CUENTASMAYOR");
        {
            ConexionContabilidad vieja(plantilla1990.string(), {});
            db::Statement leer(vieja.BD(), vieja.Transaccion(),
                               "SELECT CODIGO_MAY, NOMBRE_MAY FROM CUENTASMAYOR");
            db::Statement ins(destino.BD(), destino.Transaccion(),
                              "INSERT INTO CUENTASMAYOR (CODIGO_MAY, NOMBRE_MAY) VALUES (:C, :N)");
            leer.openCursor();
            while (leer.fetch()) {
                ins.setParam("C", leer.value(0u));
                ins.setParam("N", leer.value(1u));
                ins.execute();
            }
        }
        // Auxiliary accounts under 1990 codes, each converted or questioned by the run.
        for (auto [codigo, nombre] : std::vector<std::pair<const char*, const char*>>{
                 {"22300001", "Torno CNC"},
                 {"28200001", "A.A. maquinaria"},
                 {"68200001", "Dotación amortización maquinaria"},
                 {"11700000", "Reservas voluntarias"},
                 {"43500001", "Cliente de dudoso cobro"},
                 {"62912345", "Servicios varios"},
                 {"62355555", "Asesoría laboral"},
                 {"62900007", "Limpieza"},
                 {"21500001", "Aplicaciones informáticas"},
                 {"20600001", "Programa de gestión"}})
            exec(destino, std::string("INSERT INTO CUENTASAUXILIARES (CODIGO_CTA, NOMBRE_CTA) "
                                      "VALUES (\"") +
                              codigo + "\", \"" + nombre + "\")");
        // Journal lines need a journal type; the one coded GEN is used.
        auto td = uno("SELECT IDTIPODIARIO_TDIA FROM TIPODIARIO WHERE CODIGO_TDIA = \"GEN\"");
        int asiento = 900, linea = 0;
        // Inserts one line of the current entry, numbered by incrementing linea, with the amount
        // in debit or credit as dh says.
        auto apunte = [&](const char* cuenta, const char* dh, double importe, const char* contra) {
            db::Statement s(destino.BD(), destino.Transaccion(),
                            "INSERT INTO DIARIO (TIPOX_DIA, NUMASIENTOORIGINAL_DIA, "
                            "NUMASIENTOREORDENADO_DIA, LINEA_DIA, FECHAALTA_DIA, "
                            "ID_USUARIOALTA_DIA, CUENTA_DIA, DEBEHABER_DIA, "
                            "CUENTACONTRAPARTIDA_DIA, CONCEPTONOMBRE_DIA, PUNTEO_DIA, "
                            "ID_TIPODIARIO_DIA, FECHAASIENTO_DIA, IMPORTEDEBE_DIA, "
                            "IMPORTEHABER_DIA, TIPOASIENTO_DIA) VALUES (0, :A, :A, :L, \"NOW\", 1, "
                            ":C, :DH, :CP, \"Prueba\", 0, :TD, \"2023-03-15\", :D, :H, 0)");
            s.setParam("A", db::Value(std::int64_t{asiento}));
            s.setParam("L", db::Value(std::int64_t{++linea}));
            s.setParam("C", db::Value(cuenta));
            s.setParam("DH", db::Value(dh));
            s.setParam("CP", db::Value(contra));
            s.setParam("TD", td);
            s.setParam("D", db::Value(*dh == 'D' ? importe : 0.0));
            s.setParam("H", db::Value(*dh == 'H' ? importe : 0.0));
            s.execute();
        };
        // Each triple becomes a balanced two-line entry, numbered from 901 upward, all dated March
        // 2023.
        for (auto [cuenta, contra, importe] :
             std::vector<std::tuple<const char*, const char*, double>>{
                 {"22300001", "57200001", 1000},
                 {"68200001", "28200001", 100},
                 {"43500001", "70000000", 50},
                 {"62912345", "57200001", 30},
                 {"62355555", "57200001", 40},
                 {"21500001", "57200001", 200},
                 {"20600001", "57200001", 300},
                 {"57200001", "11700000", 500}}) {
            ++asiento;
            linea = 0;
            apunte(cuenta, "D", importe, contra);
            apunte(contra, "H", importe, cuenta);
        }
        exec(destino,
             "INSERT INTO CARTERA (TIPOX_CAR, CARTERA_CAR, ID_USUARIOALTA_CAR, FECHAEMISION_CAR, "
             "FECHAALTA_CAR, IMPORTEFACTURA_CAR, NUMEROVTO_CAR, CUENTA_CAR) VALUES (0, \"C\", 1, "
             "\"2023-03-15\", \"NOW\", 50, 1, \"43500001\")");
        // The lowest VAT base gets 62912345 as its counterpart, a code the conversion can change
        // only through the question.
        exec(
            destino,
            "UPDATE BASESLIBROIVA SET CONTRAPARTIDA_BIVA = \"62912345\" WHERE IDBASESLIBROIVA_BIVA "
            "= (SELECT MIN(IDBASESLIBROIVA_BIVA) FROM BASESLIBROIVA)");
        // The fixed asset uses three old codes at once, which the test later expects to be
        // converted together.
        exec(destino,
             "INSERT INTO INMOVILIZADO (CODIGO_INM, NOMBRE_INM, CUENTAINMOVILIZADO_INM, "
             "CUENTAAMORTIZACION_INM, CUENTADOTACION_INM) VALUES (\"T1\", \"Torno CNC\", "
             "\"22300001\", \"28200001\", \"68200001\")");
        destino.Transaccion().commit();
    }

    // Journal, VAT book and balance totals.
    std::vector<std::string> totales() {
        // Builds one expression that sums debit minus credit over all twelve months:
        // "SUM(MES01DEBE_CTA - MES01HABER_CTA) + SUM(MES02…" up to month 12. Results are kept as
        // text, so the totals compare exactly.
        std::string sumas = "SELECT ";
        for (int m = 1; m <= 12; ++m) {
            char b[64];
            std::snprintf(b, sizeof b, "%sSUM(MES%02dDEBE_CTA - MES%02dHABER_CTA)",
                          m > 1 ? " + " : "", m, m);
            sumas += b;
        }
        std::vector<std::string> r;
        for (const std::string& sql :
             {std::string("SELECT COUNT(*) FROM DIARIO"),
              std::string("SELECT SUM(IMPORTEDEBE_DIA) FROM DIARIO"),
              std::string("SELECT SUM(IMPORTEHABER_DIA) FROM DIARIO"),
              std::string("SELECT SUM(TOTALFACTURA_LIVA) FROM LIBROIVA"),
              std::string("SELECT SUM(BASEIMPONIBLE_BIVA) FROM BASESLIBROIVA"),
              std::string("SELECT SUM(IMPORTEFACTURA_CAR) FROM CARTERA"),
              sumas + " FROM CUENTASAUXILIARES",
              std::string("SELECT SUM(MES03DEBE_CTA) FROM CUENTASAUXILIARES")})
            r.push_back(uno(sql).asString());
        return r;
    }

    TempDir dir;
    std::string rutaDestino, rutaPlantilla;
    ConexionContabilidad destino, plantilla;
};

TEST_F(ConversionDemo, EveryStoredCodeIsANewChartCodeAndTheTotalsStay) {
    auto antes = totales();
    int tiposAntes = static_cast<int>(uno("SELECT COUNT(*) FROM TIPOSBALANCESNIC").asInt());
    InteraccionGuion ui;
    ui.setEstricto(true);
    // Answers are taken in the order the questions come. 62355555 is asked first and cancelled, so
    // it keeps its code; 62912345 is asked next and becomes 62900345.
    ui.responder(Cancelar{});               // 62355555: left as it is
    ui.responder(std::string("62900345"));  // 62912345: the code typed
    AvanceNulo avance;
    ConversionPlanNIC conversion(destino, plantilla, avance, ui);
    auto r = conversion.Ejecutar();
    ASSERT_TRUE(r);
    EXPECT_EQ(ui.respuestasPendientes(), 0u);
    auto avisos = ui.notificaciones("AvisoCuenta");
    // Two questions are asked, one for each code that cannot keep its length.
    ASSERT_EQ(avisos.size(), 2u);
    EXPECT_EQ(avisos[0].texto, "62355555");
    EXPECT_EQ(avisos[1].texto, "62912345");
    // 21500001 converts to 20600001, which already exists, so the two accounts are merged into
    // one. T1 is the one fixed asset converted.
    EXPECT_EQ(r->CuentasFusionadas, 1);
    EXPECT_EQ(r->Inmovilizado, 1);
    EXPECT_EQ(r->TiposBalances, 2);

    // The ledger is the template's.
    EXPECT_EQ(uno("SELECT COUNT(*) FROM CUENTASMAYOR").asInt(), 99 + 2);
    // The ledger becomes the template's 99 accounts plus the two added in prepararPlantilla.
    EXPECT_EQ(r->CuentasMayor, 99 + 2);
    EXPECT_EQ(
        uno("SELECT CODIGOCONVERSION_MAY FROM CUENTASMAYOR WHERE CODIGO_MAY = \"213\"").asString(),
        "223");
    // The renumbered accounts.
    std::set<std::string> codigos;
    for (auto& c : lista("SELECT CODIGO_CTA FROM CUENTASAUXILIARES"))
        codigos.insert(c);
    for (const char* nuevo : {"21300001", "28100001", "68100001", "11300000", "43600001",
                              "62900345", "62355555", "62900007", "20600001"})
        EXPECT_TRUE(codigos.count(nuevo)) << nuevo;
    for (const char* viejo :
         {"22300001", "28200001", "68200001", "11700000", "43500001", "62912345", "21500001"})
        EXPECT_FALSE(codigos.count(viejo)) << viejo;
    // One account 20600001 is left: the old 21500001 under the new code.
    EXPECT_EQ(lista("SELECT NOMBRE_CTA FROM CUENTASAUXILIARES WHERE CODIGO_CTA = \"20600001\""),
              std::vector<std::string>{"Aplicaciones informáticas"});
    // CONVERSIONCTASAUX holds one row for each account visited, keeping its old code, as 21300001
    // shows.
    EXPECT_EQ(uno("SELECT COUNT(*) FROM CONVERSIONCTASAUX").asInt(), r->CuentasVisitadas);
    EXPECT_EQ(uno("SELECT CODIGO_CONV FROM CONVERSIONCTASAUX C JOIN CUENTASAUXILIARES A ON "
                  "A.IDCUENTASAUXILIARES_CTA = C.ID_CUENTASAUXILIARES_CONV WHERE A.CODIGO_CTA = "
                  "\"21300001\"")
                  .asString(),
              "22300001");

    // Every code stored anywhere is an account of the year.
    for (auto [tabla, columna] : std::vector<std::pair<const char*, const char*>>{
             {"DIARIO", "CUENTA_DIA"},
             {"LIBROIVA", "CONTRAPARTIDA_LIVA"},
             {"BASESLIBROIVA", "CUENTAIVABASE_BIVA"},
             {"BASESLIBROIVA", "CONTRAPARTIDA_BIVA"},
             {"CARTERA", "CUENTA_CAR"},
             {"VTOSCARTERA", "CUENTABANCO_VTO"},
             {"INMOVILIZADO", "CUENTAINMOVILIZADO_INM"},
             {"INMOVILIZADO", "CUENTAAMORTIZACION_INM"},
             {"INMOVILIZADO", "CUENTADOTACION_INM"}})
        EXPECT_EQ(lista(std::string("SELECT DISTINCT ") + columna + " FROM " + tabla + " WHERE " +
                        columna +
                        " <> \"\" AND NOT EXISTS (SELECT 1 FROM CUENTASAUXILIARES A "
                        "WHERE A.CODIGO_CTA = " +
                        columna + ")"),
                  std::vector<std::string>{})
            << tabla << "." << columna;
    // T1's three accounts are converted in place: 223 to 213, 282 to 281 and 682 to 681.
    EXPECT_EQ(lista("SELECT CUENTAINMOVILIZADO_INM || \" \" || CUENTAAMORTIZACION_INM || \" \" || "
                    "CUENTADOTACION_INM FROM INMOVILIZADO WHERE CODIGO_INM = \"T1\""),
              std::vector<std::string>{"21300001 28100001 68100001"});
    EXPECT_EQ(
        uno("SELECT COUNT(*) FROM BASESLIBROIVA WHERE CONTRAPARTIDA_BIVA = \"62900345\"").asInt(),
        1);
    // The portfolio document follows its account from 435 to 436.
    EXPECT_EQ(
        uno("SELECT CUENTA_CAR FROM CARTERA WHERE CUENTA_CAR STARTING WITH \"436\"").asString(),
        "43600001");

    // Totals of the journal, the VAT book and the balances.
    EXPECT_EQ(totales(), antes);
    // Each renamed account's balance is that of its journal lines (not twice).
    EXPECT_EQ(uno("SELECT MES03DEBE_CTA FROM CUENTASAUXILIARES WHERE CODIGO_CTA = \"21300001\"")
                  .asDouble(),
              1000.0);
    // Balances move with the accounts. 21300001 keeps the 1000 of its one line, and 20600001 holds
    // 200 + 300 from the two merged accounts, with neither amount counted twice.
    EXPECT_EQ(uno("SELECT MES03DEBE_CTA FROM CUENTASAUXILIARES WHERE CODIGO_CTA = \"20600001\"")
                  .asDouble(),
              500.0);
    // The conversion adds two balance layout types.
    EXPECT_EQ(uno("SELECT COUNT(*) FROM TIPOSBALANCESNIC").asInt(), tiposAntes + 2);
    EXPECT_GT(uno("SELECT COUNT(*) FROM CUENTASPYGNIC").asInt(), 0);
}

TEST_F(ConversionDemo, AFailureInTheLastStepLeavesEveryTableAsItWas) {
    // The destination refuses the profit-and-loss accounts of the layouts:
    // the last inserts of the conversion.
    exec(destino, "CREATE EXCEPTION EXPRUEBACONVERSION \"Fallo forzado en la prueba\"");
    // The exception is committed before the trigger that raises it is created; the trigger then
    // makes every insert into CUENTASPYGNIC fail.
    destino.Transaccion().commit();
    exec(destino,
         "CREATE TRIGGER TRPRUEBACONVERSION FOR CUENTASPYGNIC BEFORE INSERT AS "
         "BEGIN EXCEPTION EXPRUEBACONVERSION; END");
    destino.Transaccion().commit();
    // Snapshot of every table after the setup is committed; after the failure, each table must
    // match it row for row.
    auto antes = Contenido(destino.BD());

    InteraccionGuion ui;
    ui.responder(std::string("62900345"));
    AvanceNulo avance;
    ConversionPlanNIC conversion(destino, plantilla, avance, ui);
    // Ejecutar must throw, and its message must carry the trigger's exception text.
    try {
        conversion.Ejecutar();
        FAIL() << "the conversion did not fail";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("Fallo forzado"), std::string::npos) << e.what();
    }
    EXPECT_EQ(Distintas(antes, Contenido(destino.BD())), std::vector<std::string>{});
    // Also on a fresh connection, after the process's own is gone.
    destino.Cerrar();
    // The tables are read again on a new connection after the fixture's is closed, so what is
    // checked is what the database file holds.
    db::Database otra(rutaDestino, sysdbaParams());
    otra.open();
    EXPECT_EQ(Distintas(antes, Contenido(otra)), std::vector<std::string>{});
}

TEST_F(ConversionDemo, CancellingUndoesEverything) {
    auto antes = Contenido(destino.BD());
    InteraccionGuion ui;
    // The scripted interaction closes the progress after three steps. Ejecutar then returns
    // nullopt, and no table keeps a change.
    ui.cerrarProgresoTrasPasos(3);
    AvanceInteraccion avance(ui);
    ConversionPlanNIC conversion(destino, plantilla, avance, ui);
    EXPECT_EQ(conversion.Ejecutar(), std::nullopt);
    EXPECT_EQ(Distintas(antes, Contenido(destino.BD())), std::vector<std::string>{});
}

}  // namespace

namespace {

TEST_F(ConversionDemo, TheWindowRunsTheConversionAndShowsItsLists) {
    InteraccionGuion ui;
    ui.responder(std::string("62900345"));
    bool copiaOfrecida = false;
    TFormActualizarMayorsegunNIC::Parametros p;
    p.Empresa = "0001  Comercial Ibérica, S.L.";
    p.Ejercicio = "2008";
    p.RutaEjercicio_Destino = rutaDestino;
    p.RutaEjercicio_A_Copiar = rutaPlantilla;
    p.OfrecerCopia = [&] { copiaOfrecida = true; };
    // Both fixture connections are closed, so the window opens the files itself.
    destino.Cerrar();
    plantilla.Cerrar();
    {
        TFormActualizarMayorsegunNIC w(p, ui);
        w.show();
        QApplication::processEvents();
        // A window that opened both databases is ready to run. Before the run, no auxiliary rows
        // are listed, and the ledger grid shows the template's 99 + 2 accounts.
        EXPECT_TRUE(w.Continuas_SN);
        EXPECT_EQ(w.RejillaAuxiliares()->rowCount(), 0);
        EXPECT_EQ(w.RejillaMayor()->rowCount(), 99 + 2);
        w.Paginas()->setCurrentIndex(1);
        Captura(w, "conversion_nic_antes");
        w.Paginas()->setCurrentIndex(0);
        // One scripted answer is queued. The run calls OfrecerCopia, marks the balances as updated
        // and fills the auxiliary grid.
        w.BotonIniciarProcesoClick(true);
        EXPECT_TRUE(copiaOfrecida);
        EXPECT_TRUE(w.BalancesActualizadoSN);
        EXPECT_EQ(w.Titulo()->text(),
                  "Actualización Cuentas Auxiliares al Nuevo P.G.C. según las N.I.C.");
        EXPECT_GT(w.RejillaAuxiliares()->rowCount(), 5);
        Captura(w, "conversion_nic_despues");
        std::vector<std::string> mensajes;
        for (const auto& n : ui.notificaciones("mensaje"))
            mensajes.push_back(n.texto);
        EXPECT_EQ(mensajes, (std::vector<std::string>{
                                "Proceso de Actualización del Mayor finalizado.",
                                "Proceso de Actualización de las Cuentas Auxiliares finalizado.",
                                "¡ Proceso de Ajuste finalizado !"}));
        // A second run in the same window changes nothing.
        ui.olvidar();
        // ui.olvidar() cleared the recorded notices, so the three counted here belong to the
        // second run only, and the first says the ledger was already updated.
        w.BotonIniciarProcesoClick(true);
        EXPECT_EQ(ui.notificaciones("mensaje").size(), 3u);
        EXPECT_EQ(ui.notificaciones("mensaje")[0].texto, "El Mayor ya ha sido Actualizado.");
    }
    {
        // These windows are only shown and captured, with the bar set to 40.
        TFormTraspasoBalancesNIC b;
        b.show();
        b.Barra()->setValue(40);
        Captura(b, "traspaso_balances_nic");
        TFormAvisoCuenta a;
        a.setCuentaAnterior("62912345");
        a.show();
        Captura(a, "aviso_cuenta");
    }
    // A database that cannot be opened: told, and "Iniciar Proceso" does nothing.
    p.RutaEjercicio_Destino = dir.file("no-existe.FDB");
    InteraccionGuion ui2;
    // A path that does not exist: the window reports it once and is not ready to continue.
    TFormActualizarMayorsegunNIC w2(p, ui2);
    EXPECT_FALSE(w2.Continuas_SN);
    ASSERT_EQ(ui2.notificaciones("AvisoError").size(), 1u);
    EXPECT_NE(
        ui2.notificaciones("AvisoError")[0].texto.find("Error en: " + p.RutaEjercicio_Destino +
                                                       " Asegurese de que el enlace es correcto"),
        std::string::npos);
    // A click then does nothing, and the missing file is not created.
    w2.BotonIniciarProcesoClick(true);
    EXPECT_FALSE(std::filesystem::exists(p.RutaEjercicio_Destino));
}

}  // namespace
