#include <gtest/gtest.h>

#include <sys/wait.h>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "admin/data/conexion_contabilidad.h"
#include "admin/imports/others/programas/importacion_eurowin.h"
#include "admin/shell/interaccion/interaccion_guion.h"
#include "components/avance_proceso.h"
#include "entregadas.h"
#include "fuente_eurowin.h"
#include "hijo_prueba.h"
#include "platform/db/statement.h"
#include "test_env.h"

namespace ledra::test {
namespace {

namespace fs = std::filesystem;
using dbf_prueba::Campo;
using Filas = std::vector<std::vector<std::string>>;

// The user closes the progress window after a number of steps.
class AvanceQueSePara : public AvanceProceso {
  public:
    explicit AvanceQueSePara(int pasos) : quedan_(pasos) {}
    void iniciar(const std::string&, int) override {}
    void paso() override { --quedan_; }
    void texto(const std::string&) override {}
    bool cancelado() const override { return quedan_ <= 0; }

  private:
    int quedan_;
};

class Eurowin : public ::testing::Test {
  protected:
    void SetUp() override {
        bd_ = dir_.file("EMPRESA.FDB");
        fs::copy_file(BasesEntregadas() / "PLANTILLALEDRA7SQL.FDB", bd_);
        src_ = dir_.path() / "eurowin";
        fs::create_directories(src_);
        EscribirEurowin(src_);
    }

    ResultadoEurowin Importar(FuenteEurowin& fuente, const std::string& empresa = "01",
                              AvanceProceso* avance = nullptr, int lote = 2000) {
        ConexionContabilidad con(bd_, [] {
            Credenciales c;
            c.Clave = "masterkey";
            return c;
        }());
        AvanceNulo nulo;
        ImportacionEurowin imp(con, ui_, avance ? *avance : nulo);
        imp.IDSYSDBA = LeerIDSYSDBA(con.BD(), con.Transaccion());
        imp.Politica.RegistrosPorLote = lote;
        OpcionesEurowin o;
        o.IdTipoDiario = 1;
        o.CodigoEmpresa = empresa;
        auto r = imp.Ejecutar(fuente, o);
        con.Cerrar();
        return r;
    }

    Filas Consulta(const std::string& sql) {
        if (!base_) {
            Credenciales c;
            c.Clave = "masterkey";
            base_ = std::make_unique<db::Database>(bd_, c.ParametrosConexion());
            base_->open();
        }
        db::Transaction tr(*base_);
        db::Statement q(*base_, tr, sql);
        q.openCursor();
        Filas filas;
        while (q.fetch()) {
            std::vector<std::string> f;
            for (unsigned i = 0; i < q.outputs().size(); ++i)
                f.push_back(q.value(i).isNull() ? "<null>" : q.value(i).asString());
            filas.push_back(std::move(f));
        }
        tr.commit();
        return filas;
    }
    void TearDown() override { base_.reset(); }

    TempDir dir_;
    std::string bd_;
    fs::path src_;
    std::unique_ptr<db::Database> base_;
    InteraccionGuion ui_;
};

TEST_F(Eurowin, VisualFoxProContainerGivesAccountsJournalVatBookAndBalances) {
    // Entry 2 is already used by a line of series 0: the source's entry 2
    // takes the highest number plus 1.
    Consulta("SELECT 1 FROM RDB$DATABASE");
    {
        db::Transaction tr(*base_);
        db::executeSql(*base_, tr,
                       "INSERT INTO DIARIO (IDDIARIO_DIA, TIPOX_DIA, NUMASIENTOREORDENADO_DIA, "
                       "LINEA_DIA, CUENTA_DIA, IMPORTEDEBE_DIA, TIPOASIENTO_DIA) VALUES "
                       "(GEN_ID(GENIDDIARIO, 1), 0, 2, 1, '57200000', 0, 0)");
        tr.commit();
    }
    FuenteEurowinDbc fuente(src_);
    const auto empresas = ImportacionEurowin::Empresas(fuente);
    ASSERT_EQ(empresas.size(), 2u);
    EXPECT_EQ(empresas[0], (std::pair<std::string, std::string>{"01", "EMPRESA UNO"}));

    const auto r = Importar(fuente);
    ASSERT_TRUE(r.Terminado) << r.Error;
    EXPECT_EQ(r.Cuentas, 6);
    EXPECT_EQ(Consulta("SELECT C.CODIGO_CTA, C.RECARGOSN_CTA, C.CUENTACONTRAPARTIDA_CTA, "
                       "D.NIF_DAT, D.NOMBRE_DAT FROM CUENTASAUXILIARES C JOIN DATOSAUXILIARES D "
                       "ON D.ID_CUENTASAUXILIARES_DAT = C.IDCUENTASAUXILIARES_CTA"),
              (Filas{{"43000001", "1", "70000000", "B11111111", "CLIENTE UNO S.L."}}));
    // Ordinary and regularisation lines only, of company 01.
    EXPECT_EQ(Consulta("SELECT NUMASIENTOREORDENADO_DIA, LINEA_DIA, CUENTA_DIA, TIPOASIENTO_DIA, "
                       "FICHEROTRASPASO_DIA, DOCUMENTOENLAZADO_DIA, LINEAIVA_DIA FROM DIARIO WHERE "
                       "FICHEROTRASPASO_DIA IS NOT NULL ORDER BY IDDIARIO_DIA"),
              (Filas{{"3", "1", "43000001", "0", "A2", "I", "1"},
                     {"3", "2", "70000000", "0", "A2", "<null>", "1"},
                     {"3", "3", "47700000", "0", "A2", "<null>", "1"},
                     {"4", "1", "70000000", "9", "A3", "<null>", "<null>"},
                     {"4", "2", "12900000", "0", "A3", "<null>", "<null>"}}));
    // Invoice 7: one record with bases 1 and 2 on the customer's line;
    // invoice 99: a record without journal line.
    EXPECT_EQ(Consulta("SELECT L.NUMERO_LIVA, L.SOPOR_REPER_LIVA, L.NIF_LIVA, "
                       "COALESCE(L.ID_DIARIO_LIVA, 0), B.LINEA_BIVA, B.BASEIMPONIBLE_BIVA, "
                       "B.IMPORTEIVA_BIVA FROM LIBROIVA L JOIN BASESLIBROIVA B ON "
                       "B.ID_LIBROIVA_BIVA = L.IDLIBROIVA_LIVA ORDER BY L.CONTADOR_LIVA, "
                       "B.LINEA_BIVA")
                  .size(),
              3u);
    EXPECT_EQ(Consulta("SELECT L.NUMERO_LIVA, L.NIF_LIVA, B.LINEA_BIVA, B.BASEIMPONIBLE_BIVA FROM "
                       "LIBROIVA L JOIN BASESLIBROIVA B ON B.ID_LIBROIVA_BIVA = L.IDLIBROIVA_LIVA "
                       "ORDER BY L.CONTADOR_LIVA, B.LINEA_BIVA"),
              (Filas{{"7", "B11111111", "1", "100"},
                     {"7", "B11111111", "2", "100"},
                     {"99", "B11111111", "1", "50"}}));
    EXPECT_EQ(Consulta("SELECT COUNT(*) FROM LIBROIVA WHERE ID_DIARIO_LIVA IS NULL"),
              (Filas{{"1"}}));
    // Opening (TIPO 1) and closing (TIPO 3) rows become balances only.
    EXPECT_EQ(
        Consulta("SELECT CODIGO_CTA, INICIALDEBE_CTA, INICIALHABER_CTA, CIERREDEBE_CTA, "
                 "CIERREHABER_CTA FROM CUENTASAUXILIARES WHERE CODIGO_CTA IN ('57200000', "
                 "'12900000') ORDER BY CODIGO_CTA"),
        (Filas{{"12900000", "0", "1000", "1200", "0"}, {"57200000", "1000", "0", "0", "1200"}}));
}

TEST_F(Eurowin, BadSourcesAreToldAndWriteNothing) {
    const auto antes = Consulta("SELECT COUNT(*) FROM CUENTASAUXILIARES");
    EXPECT_THROW(FuenteEurowinDbc(dir_.path()), ErrorOrigenImportacion);
    // A table without a column the import reads.
    TablaEurowin(src_, "asientos", {{"EMPRESA", 'C', 2}, {"NUMERO", 'N', 8}}, {{"01", "1"}});
    FuenteEurowinDbc fuente(src_);
    auto r = Importar(fuente);
    EXPECT_FALSE(r.Terminado);
    EXPECT_NE(r.Error.find("La tabla ASIENTOS no tiene las columnas LINEA, TIPO"),
              std::string::npos)
        << r.Error;
    // A table the container does not name.
    ContenedorEurowin(src_, {"empresa", "cuentas", "clientes", "proveed"});
    FuenteEurowinDbc sinAsientos(src_);
    r = Importar(sinAsientos);
    EXPECT_NE(r.Error.find("no tiene la tabla ASIENTOS"), std::string::npos) << r.Error;
    EXPECT_EQ(Consulta("SELECT COUNT(*) FROM CUENTASAUXILIARES"), antes);
    EXPECT_EQ(Consulta("SELECT COUNT(*) FROM DIARIO"), (Filas{{"0"}}));
}

TEST_F(Eurowin, StopAndErrorKeepWhatWasWrittenAndNothingOfTheRowInHand) {
    // Entry 3's second line has a document longer than the journal's
    // column: the run stops there, with entry 2 committed and nothing of
    // entry 3 (its first line is undone with the bad one).
    const std::vector<Campo> asientos = {
        {"EMPRESA", 'C', 2},   {"NUMERO", 'N', 8},   {"LINEA", 'N', 4},       {"TIPO", 'C', 1},
        {"FECHA", 'D', 8},     {"CUENTA", 'C', 12},  {"DEFINICION", 'C', 40}, {"DEBE", 'N', 14, 2},
        {"HABER", 'N', 14, 2}, {"FACTURA", 'C', 40}, {"ASI", 'C', 12}};
    const std::string largo(40, '9');
    TablaEurowin(src_, "asientos", asientos,
                 {{"01", "2", "1", "0", "20260110", "43000001", "FRA 7", "242", "0", "7", "A2"},
                  {"01", "2", "2", "0", "20260110", "70000000", "FRA 7", "0", "242", "7", "A2"},
                  {"01", "3", "1", "0", "20260111", "57200000", "COBRO", "242", "0", "", "A3"},
                  {"01", "3", "2", "0", "20260111", "43000001", "COBRO", "0", "242", largo, "A3"},
                  {"01", "4", "1", "0", "20260112", "57200000", "OTRO", "1", "0", "", "A4"}});
    FuenteEurowinDbc fuente(src_);
    auto r = Importar(fuente, "01", nullptr, 1000);
    EXPECT_FALSE(r.Terminado);
    EXPECT_FALSE(r.Detenido);
    EXPECT_FALSE(r.Error.empty());
    EXPECT_EQ(ui_.notificaciones().back().texto, r.Error);
    EXPECT_EQ(Consulta("SELECT NUMASIENTOREORDENADO_DIA, LINEA_DIA FROM DIARIO ORDER BY 1, 2"),
              (Filas{{"2", "1"}, {"2", "2"}}));
    EXPECT_EQ(Consulta("SELECT COUNT(*) FROM CUENTASAUXILIARES"), (Filas{{"6"}}));
    EXPECT_EQ(Consulta("SELECT COUNT(*) FROM LIBROIVA"), (Filas{{"0"}}));

    // The user stops after the six accounts and two journal rows: the
    // entry in hand is finished (its third row too), everything is
    // committed, and nothing after it is written.
    base_.reset();
    fs::remove(bd_);
    fs::copy_file(BasesEntregadas() / "PLANTILLALEDRA7SQL.FDB", bd_);
    EscribirEurowin(src_);
    FuenteEurowinDbc completa(src_);
    AvanceQueSePara avance(8);
    r = Importar(completa, "01", &avance, 1000);
    EXPECT_TRUE(r.Detenido);
    EXPECT_FALSE(r.Terminado);
    EXPECT_NE(ui_.notificaciones().back().texto.find("Proceso detenido por el usuario"),
              std::string::npos);
    EXPECT_EQ(Consulta("SELECT COUNT(*) FROM CUENTASAUXILIARES"), (Filas{{"6"}}));
    EXPECT_EQ(Consulta("SELECT CUENTA_DIA FROM DIARIO ORDER BY LINEA_DIA"),
              (Filas{{"43000001"}, {"70000000"}, {"47700000"}}));
    EXPECT_EQ(Consulta("SELECT SUM(IMPORTEDEBE_DIA - IMPORTEHABER_DIA) FROM DIARIO"),
              (Filas{{"0"}}));
    EXPECT_EQ(Consulta("SELECT COUNT(*) FROM LIBROIVA"), (Filas{{"0"}}));
    EXPECT_EQ(Consulta("SELECT SUM(INICIALDEBE_CTA) FROM CUENTASAUXILIARES"), (Filas{{"0"}}));
}

// The process dies (SIGKILL, no clean-up) when a given step of the
// progress is reached.
class AvanceQueMuere : public AvanceProceso {
  public:
    explicit AvanceQueMuere(int paso) : quedan_(paso) {}
    void iniciar(const std::string&, int) override {}
    void paso() override {
        if (--quedan_ <= 0)
            std::raise(SIGKILL);
    }
    void texto(const std::string&) override {}
    bool cancelado() const override { return false; }

  private:
    int quedan_;
};

// Ten entries of three lines each.
Filas AsientosDeTres() {
    Filas filas;
    for (int n = 1; n <= 10; ++n)
        for (int l = 1; l <= 3; ++l)
            filas.push_back({"01", std::to_string(n), std::to_string(l), "0", "20260110",
                             l == 1 ? "43000001" : "70000000", "LINEA", l == 1 ? "20" : "0",
                             l == 1 ? "0" : "10", "", "A" + std::to_string(n)});
    return filas;
}

// The child of the test below: imports and is killed in the middle of an
// entry. Skipped unless the parent started it.
TEST_F(Eurowin, HijoQueMuere) {
    const char* bd = std::getenv("LEDRA_EUROWIN_MATAR_BD");
    if (!bd)
        GTEST_SKIP() << "only run by AKilledImportLeavesWholeEntriesOnly";
    bd_ = bd;
    src_ = std::getenv("LEDRA_EUROWIN_MATAR_ORIGEN");
    FuenteEurowinDbc fuente(src_);
    // Six accounts, then the journal: killed while writing row 15 (the
    // second line of entry 5), with batches of 2 rows.
    AvanceQueMuere avance(6 + 15);
    Importar(fuente, "01", &avance, 2);
    ADD_FAILURE() << "not killed";
}

TEST_F(Eurowin, AKilledImportLeavesWholeEntriesOnly) {
    TablaEurowin(src_, "asientos", CamposAsientosEurowin(), AsientosDeTres());
    const int estado = EjecutarHijoDeLaPrueba(
        "Eurowin.HijoQueMuere",
        {"LEDRA_EUROWIN_MATAR_BD=" + bd_, "LEDRA_EUROWIN_MATAR_ORIGEN=" + src_.string()});
    ASSERT_TRUE(WIFSIGNALED(estado) && WTERMSIG(estado) == SIGKILL) << estado;

    // The accounts and entries 1 to 4 were committed; nothing of entry 5.
    EXPECT_EQ(Consulta("SELECT COUNT(*) FROM CUENTASAUXILIARES"), (Filas{{"6"}}));
    EXPECT_EQ(Consulta("SELECT NUMASIENTOREORDENADO_DIA, COUNT(*), SUM(IMPORTEDEBE_DIA - "
                       "IMPORTEHABER_DIA) FROM DIARIO GROUP BY 1 ORDER BY 1"),
              (Filas{{"1", "3", "0"}, {"2", "3", "0"}, {"3", "3", "0"}, {"4", "3", "0"}}));
}

// A stop asked for in the middle of an entry takes effect after that
// entry: every entry left in the journal is whole and balanced.
TEST_F(Eurowin, AStopInsideAnEntryFinishesThatEntry) {
    TablaEurowin(src_, "asientos", CamposAsientosEurowin(), AsientosDeTres());
    FuenteEurowinDbc fuente(src_);
    // The six accounts, then seven journal lines: the stop comes on the
    // first line of entry 3.
    AvanceQueSePara avance(6 + 7);
    const auto r = Importar(fuente, "01", &avance, 1000);
    EXPECT_TRUE(r.Detenido);
    const auto filas = Consulta(
        "SELECT NUMASIENTOREORDENADO_DIA, COUNT(*), SUM(IMPORTEDEBE_DIA - IMPORTEHABER_DIA) FROM "
        "DIARIO GROUP BY 1 ORDER BY 1");
    ASSERT_FALSE(filas.empty());
    EXPECT_LT(filas.size(), 10u);
    for (const auto& a : filas)
        EXPECT_EQ(a, (Filas::value_type{a[0], "3", "0"}));
}

}  // namespace
}  // namespace ledra::test
