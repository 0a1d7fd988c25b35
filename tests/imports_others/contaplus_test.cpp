/*
 * Runs the ContaPlus importer end to end on DBF files written by the test, each test against its
 * own copy of the delivered template database, and checks the result with SQL: accounts and
 * holders, the journal, the VAT book, and opening, closing and monthly balances. Importar opens a
 * connection for one run and closes it, while Filas and Valor share one attachment that stays open
 * until TearDown. Other tests feed bad sources, code page 850 text, a row the database cannot hold
 * through the shared batch writer, and stops: a progress object that cancels after a number of
 * steps, and a child process killed inside an entry.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <csignal>
#include <cstdlib>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

#include "admin/data/conexion_contabilidad.h"
#include "admin/imports/others/programas/importacion_contaplus.h"
#include "admin/imports/others/programas/lotes_importacion.h"
#include "admin/shell/interaccion/interaccion_guion.h"
#include "components/avance_proceso.h"
#include "entregadas.h"
#include "fuente_contaplus.h"
#include "hijo_prueba.h"
#include "platform/db/statement.h"
#include "test_env.h"

namespace ledra::test {
namespace {

namespace fs = std::filesystem;

Credenciales sysdba() {
    // Only the password is set; the user is left as Credenciales has it.
    Credenciales c;
    c.Clave = "masterkey";
    return c;
}

// The user closes the progress window after a number of steps.
class AvanceQueSePara : public AvanceProceso {
  public:
    // Each step counts quedan_ down, and cancelado turns true from the pasos-th step on:
    // AvanceQueSePara(9) reports a stop after the ninth step.
    explicit AvanceQueSePara(int pasos) : quedan_(pasos) {}
    void iniciar(const std::string&, int) override {}
    void paso() override { --quedan_; }
    void texto(const std::string&) override {}
    bool cancelado() const override { return quedan_ <= 0; }

  private:
    int quedan_;
};

class ContaPlus : public ::testing::Test {
  protected:
    // The shared query attachment is closed at the end of every test.
    void TearDown() override { consulta_.reset(); }
    void SetUp() override {
        bd_ = dir_.file("EMPRESA.FDB");
        // Each test gets a fresh copy of the template, so no test sees another's rows.
        fs::copy_file(BasesEntregadas() / "PLANTILLALEDRA7SQL.FDB", bd_);
        diario_ = dir_.path() / "DIARIO.DBF";
        subcta_ = dir_.path() / "SUBCTA.DBF";
    }

    // One run on its own connection. Without a given progress object an AvanceNulo is used; lote
    // is the number of records per batch. IdTipoDiario 0 is replaced by the type coded GEN, while
    // any other value, -1 too, is passed on as it stands.
    ResultadoContaPlus Importar(OpcionesContaPlus o, AvanceProceso* avance = nullptr,
                                int lote = 2000) {
        ConexionContabilidad con(bd_, sysdba());
        AvanceNulo nulo;
        // nulo lives until the end of this method, so the reference outlasts Ejecutar.
        ImportacionContaPlus imp(con, ui_, avance ? *avance : nulo);
        imp.IDSYSDBA = LeerIDSYSDBA(con.BD(), con.Transaccion());
        imp.Politica.RegistrosPorLote = lote;
        if (o.IdTipoDiario == 0)
            o.IdTipoDiario = static_cast<int>(
                Valor("SELECT IDTIPODIARIO_TDIA FROM TIPODIARIO WHERE CODIGO_TDIA = 'GEN'"));
        auto r = imp.Ejecutar(o);
        // The connection is closed before returning; the next run opens a new one.
        con.Cerrar();
        return r;
    }
    // SubCta with a customer (43000001) and a sales account (70000000).
    void EscribirClienteYVentas();
    // The two accounts and ten entries of three lines each.
    void EscribirAsientosDeTres();
    OpcionesContaPlus Ambos() const {
        OpcionesContaPlus o;
        o.FicheroDiario = diario_;
        o.FicheroSubCuentas = subcta_;
        return o;
    }

    // One attachment for every check of a test: opening the database
    // costs far more than a query.
    std::vector<std::vector<std::string>> Filas(const std::string& sql) {
        // The attachment is opened on a test's first query and kept for the rest. Each call reads
        // in its own transaction, committed once the rows are fetched, and gives every value as
        // text, with null as "<null>".
        if (!consulta_) {
            consulta_ = std::make_unique<db::Database>(bd_, sysdba().ParametrosConexion());
            consulta_->open();
        }
        db::Database& base = *consulta_;
        db::Transaction tr(base);
        db::Statement q(base, tr, sql);
        q.openCursor();
        std::vector<std::vector<std::string>> filas;
        while (q.fetch()) {
            std::vector<std::string> f;
            for (unsigned i = 0; i < q.outputs().size(); ++i)
                f.push_back(q.value(i).isNull() ? "<null>" : q.value(i).asString());
            filas.push_back(std::move(f));
        }
        tr.commit();
        return filas;
    }
    double Valor(const std::string& sql) {
        auto f = Filas(sql);
        // First column of the first row as a number; no row, or a null such as SUM over no rows,
        // gives -1.
        return f.empty() || f[0][0] == "<null>" ? -1 : std::stod(f[0][0]);
    }

    TempDir dir_;
    std::string bd_;
    std::unique_ptr<db::Database> consulta_;
    fs::path diario_, subcta_;
    InteraccionGuion ui_;
};

TEST_F(ContaPlus, CompanyOfThousandsOfEntriesImportsBalancedWithVatBookAndBalances) {
    // Generated company: accounts and journal lines of 1500 entries, with the numbers of its
    // opening, closing and regularisation entries and the sums the checks compare against.
    const CompaniaCP c = GenerarCompania(1500, 7);
    EscribirSubCta(subcta_, c.cuentas);
    EscribirDiario(diario_, c.lineas);
    OpcionesContaPlus o = Ambos();
    o.AsientoApertura = c.asientoApertura;
    o.AsientoCierre = c.asientoCierre;
    o.AsientoRegularizacion = c.asientoRegularizacion;
    // Batches of 500 records, so the run commits many times.
    const auto r = Importar(o, nullptr, 500);
    ASSERT_TRUE(r.Terminado) << r.Error;
    // The last notification is the finished text.
    EXPECT_EQ(ui_.notificaciones().back().texto, "¡¡  PROCESO TERMINADO  !!");

    // Accounts with their holders, code page 850 read as such.
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM CUENTASAUXILIARES"), double(c.cuentas.size()));
    EXPECT_EQ(
        Filas("SELECT C.NOMBRE_CTA, D.NIF_DAT, D.POBLACION_DAT FROM CUENTASAUXILIARES C "
              "JOIN DATOSAUXILIARES D ON D.ID_CUENTASAUXILIARES_DAT = "
              "C.IDCUENTASAUXILIARES_CTA WHERE C.CODIGO_CTA = '43000003'"),
        (std::vector<std::vector<std::string>>{{"CLIENTE Nº 3 PEÑA", "B10000003", "LOGROÑO"}}));
    // The account length recorded for the company: 8 digits.
    EXPECT_EQ(Valor("SELECT NUMERODIGITOSCTA__EMP FROM EMPRESAS"), 8);

    // Every entry balanced; opening and closing entries gone from the journal.
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM (SELECT NUMASIENTOREORDENADO_DIA FROM DIARIO GROUP BY 1 "
                    "HAVING ABS(SUM(IMPORTEDEBE_DIA) - SUM(IMPORTEHABER_DIA)) > 0.001)"),
              0);
    EXPECT_EQ(
        Valor("SELECT COUNT(*) FROM DIARIO WHERE NUMASIENTOREORDENADO_DIA IN (" +
              std::to_string(c.asientoApertura) + ", " + std::to_string(c.asientoCierre) + ")"),
        0);
    EXPECT_EQ(
        Valor("SELECT COUNT(*) FROM DIARIO WHERE IMPORTEDEBE_DIA = 0 AND IMPORTEHABER_DIA = 0"), 0);

    // One VAT-book record per VAT line with NOCONV false, with its base,
    // attached to the customer's or supplier's line of its entry.
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM LIBROIVA"), c.lineasIva);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM BASESLIBROIVA"), c.lineasIva);
    // bases and cuotas add every base and quota the generator recorded; the quotas get a wider
    // tolerance, 0.05, than the bases.
    double bases = 0, cuotas = 0;
    for (const auto& [n, v] : c.basesPorAsiento)
        for (const auto& [b, q] : v)
            bases += b, cuotas += q;
    EXPECT_NEAR(Valor("SELECT SUM(BASEIMPONIBLE_BIVA) FROM BASESLIBROIVA"), bases, 0.005);
    EXPECT_NEAR(Valor("SELECT SUM(IMPORTEIVA_BIVA) FROM BASESLIBROIVA"), cuotas, 0.05);
    // Every VAT record hangs on a line of a 43 or 40 account.
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM LIBROIVA L JOIN DIARIO D ON D.IDDIARIO_DIA = "
                    "L.ID_DIARIO_LIVA WHERE D.CUENTA_DIA STARTING WITH '43' OR D.CUENTA_DIA "
                    "STARTING WITH '40'"),
              c.lineasIva);
    // A record's invoice total equals its line's amount, debit or credit, within half a cent.
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM LIBROIVA L JOIN DIARIO D ON D.IDDIARIO_DIA = "
                    "L.ID_DIARIO_LIVA WHERE ABS(L.TOTALFACTURA_LIVA - D.IMPORTEDEBE_DIA - "
                    "D.IMPORTEHABER_DIA) > 0.005"),
              0);
    // Every issued record has a NIF beginning with B.
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM LIBROIVA WHERE SOPOR_REPER_LIVA = 'R' AND NIF_LIVA "
                    "STARTING WITH 'B'"),
              Valor("SELECT COUNT(*) FROM LIBROIVA WHERE SOPOR_REPER_LIVA = 'R'"));
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM DIARIO WHERE DOCUMENTOENLAZADO_DIA = 'I'"),
              c.lineasIva + c.lineasIvaNoConv);

    // Opening and closing balances from their entries.
    for (const auto& [cuenta, dh] : c.apertura) {
        // Each account of the opening entry exists once, with that entry's debit and credit as its
        // opening balance.
        const auto f = Filas(
            "SELECT INICIALDEBE_CTA, INICIALHABER_CTA FROM CUENTASAUXILIARES "
            "WHERE CODIGO_CTA = '" +
            cuenta + "'");
        ASSERT_EQ(f.size(), 1u);
        EXPECT_NEAR(std::stod(f[0][0]), dh.first, 0.001) << cuenta;
        EXPECT_NEAR(std::stod(f[0][1]), dh.second, 0.001) << cuenta;
    }
    for (const auto& [cuenta, dh] : c.cierre) {
        const auto f = Filas(
            "SELECT CIERREDEBE_CTA, CIERREHABER_CTA FROM CUENTASAUXILIARES "
            "WHERE CODIGO_CTA = '" +
            cuenta + "'");
        EXPECT_NEAR(std::stod(f[0][0]), dh.first, 0.001) << cuenta;
        EXPECT_NEAR(std::stod(f[0][1]), dh.second, 0.001) << cuenta;
    }

    // Regularisation lines.
    const std::string reg = std::to_string(c.asientoRegularizacion);
    // The journal type whose TIPODIARIO_TDIA is 9.
    const double tipoReg =
        Valor("SELECT IDTIPODIARIO_TDIA FROM TIPODIARIO WHERE TIPODIARIO_TDIA = 9");
    EXPECT_EQ(
        Filas("SELECT CUENTA_DIA, TIPOASIENTO_DIA, ID_TIPODIARIO_DIA FROM DIARIO WHERE "
              "NUMASIENTOREORDENADO_DIA = " +
              reg + " ORDER BY LINEA_DIA"),
        (std::vector<std::vector<std::string>>{{"70000000", "9", std::to_string(int(tipoReg))},
                                               {"60000000", "9", std::to_string(int(tipoReg))},
                                               {"12900000", "0", std::to_string(int(tipoReg))}}));

    // The accounts' monthly sums equal what the source moved.
    for (const auto& [cuenta, dh] : c.movimientos) {
        std::string debe = "0", haber = "0";
        for (int m = 1; m <= 12; ++m) {
            char b[64];
            // Builds "0 + MES01DEBE_CTA + ... + MES12DEBE_CTA" and the same for credit, so the
            // query sums the twelve month columns.
            std::snprintf(b, sizeof b, " + MES%02dDEBE_CTA", m);
            debe += b;
            std::snprintf(b, sizeof b, " + MES%02dHABER_CTA", m);
            haber += b;
        }
        const auto f = Filas("SELECT " + debe + ", " + haber +
                             " FROM CUENTASAUXILIARES WHERE CODIGO_CTA = '" + cuenta + "'");
        ASSERT_EQ(f.size(), 1u) << cuenta;
        EXPECT_NEAR(std::stod(f[0][0]), dh.first, 0.005) << cuenta;
        EXPECT_NEAR(std::stod(f[0][1]), dh.second, 0.005) << cuenta;
    }
    // The company's entry counter ends above the regularisation entry number.
    EXPECT_GT(Valor("SELECT NUMAPUNTE0_EMP FROM EMPRESAS"), c.asientoRegularizacion);
}

TEST_F(ContaPlus, LinesTheirKindsDocumentsAndVatTypes) {
    EscribirClienteYVentas();
    // Every line gets the document "A-12/B3" and invoice "0042"; base is the VAT base and iva its
    // percentage: 50 at 14 gives the 7 of the 475 line.
    auto linea = [](int asien, const char* subcta, const char* contra, double debe, double haber,
                    double base = 0, double iva = 0, bool noconv = false) {
        LineaCP l;
        l.asien = asien;
        l.subcta = subcta;
        l.contra = contra;
        l.debe = debe;
        l.haber = haber;
        l.base = base;
        l.iva = iva;
        l.noconv = noconv;
        l.documento = "A-12/B3";
        l.factura = "0042";
        return l;
    };
    // 0.004 rounds to 0.00 at cents, so the first line is skipped and counted in Omitidos; the 121
    // line then takes LINEA_DIA 1.
    EscribirDiario(diario_, {
                                linea(5, "43000001", "", 0.004, 0),  // skipped
                                linea(5, "43000001", "", 121, 0),
                                linea(5, "47700021", "43000001", 0, 21, 100, 21),
                                linea(5, "47700010", "43000001", 0, 10, 100, 10),
                                linea(6, "47200021", "41000001", 21, 0, 100, 21),
                                linea(6, "47700021", "40000001", 21, 0, 100, 21, true),
                                linea(6, "47500000", "41000001", 0, 7, 50, 14),
                            });
    // No VAT types to find: the run creates its own.
    {
        db::Database base(bd_, sysdba().ParametrosConexion());
        base.open();
        db::Transaction tr(base);
        db::executeSql(base, tr, "DELETE FROM TABLAIVA");
        tr.commit();
    }
    // Ambos gives both files and IdTipoDiario 0, so the GEN type is used.
    const auto r = Importar(Ambos());
    ASSERT_TRUE(r.Terminado) << r.Error;
    EXPECT_EQ(r.Omitidos, 1);
    EXPECT_EQ(Filas("SELECT NUMASIENTOREORDENADO_DIA, LINEA_DIA, CUENTA_DIA, SOPOR_REPER_DIA, "
                    "DOCUMENTO_DIA, DEBEHABER_DIA FROM DIARIO ORDER BY IDDIARIO_DIA"),
              (std::vector<std::vector<std::string>>{{"5", "1", "43000001", "R", "A-/B/123", "D"},
                                                     {"5", "2", "47700021", "R", "A-/B/123", "H"},
                                                     {"5", "3", "47700010", "", "A-/B/123", "H"},
                                                     {"6", "1", "47200021", "S", "A-/B/123", "D"},
                                                     {"6", "2", "47700021", "S", "A-/B/123", "D"},
                                                     {"6", "3", "47500000", "", "A-/B/123", "H"}}));
    // The 10 % line's total (110) matches no line of the entry: the VAT
    // accounts' pass attaches it to the customer's line, which takes its
    // kind. The NOCONV line is marked and has no record; 475 keeps an
    // empty kind.
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM LIBROIVA"), 4);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM LIBROIVA L JOIN DIARIO D ON D.IDDIARIO_DIA = "
                    "L.ID_DIARIO_LIVA WHERE D.CUENTA_DIA = '47700021' AND D.LINEA_DIA = 2 AND "
                    "D.NUMASIENTOREORDENADO_DIA = 6"),
              0);
    // Counters run 1 to 4 across both entries, and NUMERO_LIVA drops the leading zeros of "0042".
    EXPECT_EQ(Filas("SELECT SOPOR_REPER_LIVA, NUMERO_LIVA, CONTADOR_LIVA FROM LIBROIVA "
                    "ORDER BY CONTADOR_LIVA"),
              (std::vector<std::vector<std::string>>{
                  {"R", "42", "1"}, {"R", "42", "2"}, {"S", "42", "3"}, {"", "42", "4"}}));
    EXPECT_EQ(Filas("SELECT CODIGO_IVA, SOPOR_REPER_IVA, NOMBRE_IVA, PORCENTAJEIVA_IVA FROM "
                    "TABLAIVA ORDER BY IDTABLAIVA_IVA"),
              (std::vector<std::vector<std::string>>{{"1", "R", "NACIONAL", "21"},
                                                     {"2", "R", "NACIONAL", "10"},
                                                     {"1", "S", "NACIONAL", "21"},
                                                     {"3", "", "NACIONAL", "14"}}));
    // Entry 5 was reconciled when entry 6 began: its two VAT records go to
    // the customer's line only when the total matches (121 for the 21 %).
    EXPECT_EQ(Filas("SELECT D.CUENTA_DIA FROM LIBROIVA L JOIN DIARIO D ON D.IDDIARIO_DIA = "
                    "L.ID_DIARIO_LIVA WHERE L.CONTADOR_LIVA = 1"),
              (std::vector<std::vector<std::string>>{{"43000001"}}));
}

// Every case must fail, give one AvisoError with the same message as r.Error, and leave the
// accounts as they were.
TEST_F(ContaPlus, BadSourcesAreToldAndWriteNothing) {
    const double cuentasAntes = Valor("SELECT COUNT(*) FROM CUENTASAUXILIARES");
    EscribirSubCta(subcta_, {{"43000001", "CLIENTE", "", "", "", "", ""}});
    // The journal is written without the two columns the first message names.
    EscribirDiario(diario_, {LineaCP{}}, {"EUROHABER", "NOCONV"});
    struct Caso {
        OpcionesContaPlus opciones;
        std::string mensaje;
    };
    OpcionesContaPlus sinColumnas = Ambos();
    OpcionesContaPlus sinFichero = Ambos();
    sinFichero.FicheroDiario.clear();
    // No journal file, and a subaccounts file that does not exist.
    sinFichero.FicheroSubCuentas = dir_.path() / "NOESTA.DBF";
    // ninguno names no file at all.
    OpcionesContaPlus ninguno;
    OpcionesContaPlus roto;
    roto.FicheroSubCuentas = dir_.path() / "ROTO.DBF";
    {
        std::ofstream f(roto.FicheroSubCuentas, std::ios::binary);
        // Forty bytes that the importer cannot read.
        f << std::string(40, '\x03');
    }
    const Caso casos[] = {
        {sinColumnas, "no tiene las columnas EUROHABER, NOCONV"},
        {sinFichero, "No existe el fichero de SubCuentas"},
        {ninguno, "No se ha indicado"},
        {roto, "ROTO.DBF no se puede leer"},
    };
    for (const auto& c : casos) {
        // Clears the notifications so each case counts only its own.
        ui_.olvidar();
        const auto r = Importar(c.opciones);
        EXPECT_FALSE(r.Terminado);
        EXPECT_NE(r.Error.find(c.mensaje), std::string::npos) << r.Error;
        ASSERT_EQ(ui_.notificaciones("AvisoError").size(), 1u);
        EXPECT_NE(ui_.notificaciones("AvisoError")[0].detalle.find(c.mensaje), std::string::npos);
    }
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM CUENTASAUXILIARES"), cuentasAntes);

    // No journal type chosen: the notice, nothing else.
    ui_.olvidar();
    OpcionesContaPlus sinTipo = Ambos();
    // -1, unlike 0, is not replaced by Importar, so the run finds no journal type and stops at the
    // Aviso.
    sinTipo.IdTipoDiario = -1;
    EXPECT_FALSE(Importar(sinTipo).Terminado);
    ASSERT_EQ(ui_.notificaciones("Aviso").size(), 1u);
    EXPECT_NE(ui_.notificaciones("Aviso")[0].detalle.find("Debe de seleccionar el Diario"),
              std::string::npos);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM CUENTASAUXILIARES"), cuentasAntes);
}

// Code page 850 text whose Windows-1252 form lands in 0x80..0x9F ("ƒ" is
// 0x83 there) imports whole, stored as the byte the Windows programs read.
TEST_F(ContaPlus, CodePage850NamesWhoseWindowsBytesAreAbove127ImportWhole) {
    CompaniaCP c = GenerarCompania(20, 5);
    // Three accounts at least, as the first two are changed below.
    ASSERT_GE(c.cuentas.size(), 3u);
    c.cuentas[0].titulo =
        "CAF\x9F \xA5"
        "AND\xE9";  // "CAFƒ ÑANDÚ" in code page 850
    c.cuentas[1].domicilio = "C/ \x9F N\xA7 1";
    EscribirSubCta(subcta_, c.cuentas);
    // Deleted lines are not imported, so only the live ones need the concept for the check on
    // every journal row below.
    for (auto& l : c.lineas)
        if (!l.borrado)
            l.concepto = "PAGO \x9F";
    EscribirDiario(diario_, c.lineas);
    auto r = Importar(Ambos());
    EXPECT_TRUE(r.Terminado) << r.Error;
    // No row is set aside.
    EXPECT_EQ(r.Rechazados, 0);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM CUENTASAUXILIARES"), double(c.cuentas.size()));
    EXPECT_EQ(Filas("SELECT NOMBRE_CTA, CAST(NOMBRE_CTA AS VARCHAR(100) CHARACTER SET OCTETS) "
                    "FROM CUENTASAUXILIARES WHERE CODIGO_CTA = '" +
                    c.cuentas[0].cod + "'"),
              (std::vector<std::vector<std::string>>{{"CAFƒ ÑANDÚ",
                                                      "CAF\x83 \xD1"
                                                      "AND\xDA"}}));
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM DATOSAUXILIARES WHERE DOMICILIO_VIAPUBLICA_DAT = "
                    "'C/ ƒ Nº 1'"),
              c.cuentas[1].nif.empty() ? 0 : 1);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM DIARIO WHERE CONCEPTONOMBRE_DIA <> 'PAGO ƒ'"), 0);
    // Every written line is counted in r.Apuntes.
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM DIARIO"), double(r.Apuntes));
    EXPECT_GT(r.Apuntes, 0);
}

// The writer the three importers share: a row that meets a character the
// database cannot hold while it is written is undone and set aside, in
// both commit policies, and the run goes on.
TEST_F(ContaPlus, TheWriterSetsAsideARowWithACharacterTheDatabaseCannotHold) {
    for (const bool cadaRegistro : {false, true}) {
        SCOPED_TRACE(cadaRegistro);
        // Each pass uses its own code prefix, so both passes share one database and their rows can
        // be told apart.
        const std::string prefijo = cadaRegistro ? "48" : "49";
        const fs::path fuente = dir_.path() / (prefijo + ".DBF");
        {
            ConexionContabilidad con(bd_, sysdba());
            AvanceNulo avance;
            PoliticaConfirmacion politica;
            politica.ConfirmarCadaRegistro = cadaRegistro;
            LotesImportacion lotes(con, avance, politica);
            // Reiniciar comes before the first record; Origen then names the file and record
            // number that each record's log line cites.
            lotes.Reiniciar();
            const std::string sql =
                "INSERT INTO CUENTASMAYOR (IDCUENTASMAYOR_MAY, CODIGO_MAY, NOMBRE_MAY) VALUES "
                "(GEN_ID(GENIDCUENTASMAYOR, 1), :C, :N)";
            int n = 0;
            for (const char* nombre : {"CAJA €", "IDA → VUELTA", "BANCO “A”"}) {
                lotes.Origen(fuente, static_cast<std::uint64_t>(++n));
                // Each record is one unit: record 2's name cannot be stored, so its PREVIA row,
                // already executed, is undone with it.
                lotes.Registro([&] {
                    // A first statement that goes in before the one that fails.
                    db::Statement& s = lotes.Sentencia(sql);
                    s.setParam("C", db::Value(prefijo + std::to_string(n) + "0"));
                    s.setParam("N", db::Value(std::string("PREVIA")));
                    s.execute();
                    s.setParam("C", db::Value(prefijo + std::to_string(n) + "1"));
                    s.setParam("N", db::Value(std::string(nombre)));
                    s.execute();
                });
            }
            // Confirmar commits what is still pending; records 1 and 3 keep both their rows.
            lotes.Confirmar();
            EXPECT_EQ(lotes.Apartados(), 1);
            EXPECT_NE(lotes.AvisoApartados().find("1 registro no se ha importado"),
                      std::string::npos)
                << lotes.AvisoApartados();
            con.Cerrar();
        }
        // Record 2 leaves neither of its rows.
        EXPECT_EQ(Filas("SELECT CODIGO_MAY, NOMBRE_MAY FROM CUENTASMAYOR WHERE CODIGO_MAY "
                        "STARTING WITH '" +
                        prefijo + "' ORDER BY 1"),
                  (std::vector<std::vector<std::string>>{{prefijo + "10", "PREVIA"},
                                                         {prefijo + "11", "CAJA €"},
                                                         {prefijo + "30", "PREVIA"},
                                                         {prefijo + "31", "BANCO “A”"}}));
        // The log sits next to the source file, with ".log" added to its name.
        std::ifstream log(fuente.string() + ".log");
        const std::string texto((std::istreambuf_iterator<char>(log)),
                                std::istreambuf_iterator<char>());
        EXPECT_NE(
            texto.find(prefijo + ".DBF, registro 2 / Motivo: El texto contiene un carácter que "
                                 "la base de datos no puede guardar («→», U+2192)"),
            std::string::npos)
            << texto;
    }
}

TEST_F(ContaPlus, StopAndErrorKeepWhatWasWrittenAndNothingOfTheRowInHand) {
    // 300 entries, but only the first 200 of their lines are written, then three more.
    const CompaniaCP c = GenerarCompania(300, 3);
    EscribirSubCta(subcta_, c.cuentas);
    // The two lines of entry 9999 have a concept with a character the
    // database cannot store (code page 850's box drawing): set aside and
    // logged, the run goes on. A date that does not exist (entry 9998) is an
    // error that stops the run there.
    std::vector<LineaCP> lineas(c.lineas.begin(), c.lineas.begin() + 200);
    // A copy of the last line, undeleted, moved to entry 9999; the next line is the same on
    // 57200000, and the third moves to entry 9998 with a date that does not exist and 10 as debit.
    LineaCP mala = lineas.back();
    mala.borrado = false;
    mala.asien = 9999;
    mala.concepto = "L\xC4NEA";
    lineas.push_back(mala);
    lineas.push_back(lineas.back());
    lineas.back().subcta = "57200000";
    lineas.push_back(lineas.back());
    lineas.back().asien = 9998;
    lineas.back().concepto = "FECHA MALA";
    lineas.back().fecha = "20230231";
    lineas.back().debe = 10;
    EscribirDiario(diario_, lineas);
    // Counts the first 200 lines the run should write: not deleted, and with debit or credit not 0
    // at cents, the rule that skipped 0.004 in the test above.
    int vivas = 0;
    for (std::size_t i = 0; i < 200; ++i)
        vivas += !lineas[i].borrado &&
                 (std::round(lineas[i].debe * 100) != 0 || std::round(lineas[i].haber * 100) != 0);
    // Batches of 7 records.
    auto r = Importar(Ambos(), nullptr, 7);
    EXPECT_FALSE(r.Terminado);
    EXPECT_NE(r.Error.find("no es una fecha"), std::string::npos) << r.Error;
    // Both lines of entry 9999 are set aside; the run stops at entry 9998, so nothing of either is
    // written.
    EXPECT_EQ(r.Rechazados, 2);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM DIARIO"), vivas);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM DIARIO WHERE NUMASIENTOREORDENADO_DIA IN (9998, 9999)"),
              0);
    EXPECT_EQ(ui_.notificaciones().back().texto, r.Error);
    const auto notas = ui_.notificaciones();
    // The set-aside notice comes just before the error, which is the last notification.
    ASSERT_GE(notas.size(), 2u);
    EXPECT_NE(notas[notas.size() - 2].texto.find("2 registros no se han importado"),
              std::string::npos)
        << notas[notas.size() - 2].texto;
    std::ifstream log(diario_.string() + ".log");
    const std::string lineasLog((std::istreambuf_iterator<char>(log)),
                                std::istreambuf_iterator<char>());
    // The log names records 201 and 202, the two lines added after the first 200.
    for (const char* registro : {"DIARIO.DBF, registro 201 ", "DIARIO.DBF, registro 202 "}) {
        const auto at = lineasLog.find(registro);
        ASSERT_NE(at, std::string::npos) << lineasLog;
        EXPECT_NE(lineasLog.find("El campo CONCEPTO tiene el carácter «─», U+2500", at),
                  std::string::npos)
            << lineasLog;
    }

    // Run again on the whole journal, and the user stops during it: the
    // entries the first run wrote are skipped, not written twice; the
    // accounts and the lines after them up to the stop are kept, committed.
    EscribirDiario(diario_, c.lineas);
    const double antes = Valor("SELECT COUNT(*) FROM DIARIO");
    // The stop falls after one step per account and 260 more.
    AvanceQueSePara avance(static_cast<int>(c.cuentas.size()) + 260);
    r = Importar(Ambos(), &avance, 1000);
    EXPECT_TRUE(r.Detenido);
    EXPECT_GT(r.AsientosYaImportados, 0);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM CUENTASAUXILIARES"), double(c.cuentas.size()));
    // The journal grows by exactly the lines this run reports.
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM DIARIO"), antes + double(r.Apuntes));
    EXPECT_GT(r.Apuntes, 0);
    // No pair of entry and line appears twice.
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM DIARIO"),
              Valor("SELECT COUNT(DISTINCT NUMASIENTOREORDENADO_DIA || '/' || LINEA_DIA) FROM "
                    "DIARIO"));
}

// The process dies (SIGKILL, no clean-up) at a given row of the journal.
class AvanceQueMuereEnDiario : public AvanceProceso {
  public:
    // Counts steps only in the stage started with "PREPARANDO FICHERO DE DIARIO", as each iniciar
    // resets the flag, and raises SIGKILL at step fila of it; it never reports a cancel.
    explicit AvanceQueMuereEnDiario(int fila) : quedan_(fila) {}
    void iniciar(const std::string& texto, int) override {
        enDiario_ = texto == "PREPARANDO FICHERO DE DIARIO";
    }
    void paso() override {
        if (enDiario_ && --quedan_ <= 0)
            std::raise(SIGKILL);
    }
    void texto(const std::string&) override {}
    bool cancelado() const override { return false; }

  private:
    int quedan_;
    bool enDiario_ = false;
};

// Ten balanced entries of three lines each.
std::vector<LineaCP> AsientosDeTres() {
    // Each entry: 20 debit on 43000001 against two credits of 10 on 70000000.
    std::vector<LineaCP> lineas;
    for (int n = 1; n <= 10; ++n)
        for (int l = 1; l <= 3; ++l) {
            LineaCP x;
            x.asien = n;
            x.subcta = l == 1 ? "43000001" : "70000000";
            x.concepto = "LINEA";
            (l == 1 ? x.debe : x.haber) = l == 1 ? 20 : 10;
            lineas.push_back(x);
        }
    return lineas;
}

void ContaPlus::EscribirClienteYVentas() {
    std::vector<CuentaCP> cuentas(2);
    cuentas[0].cod = "43000001";
    cuentas[0].titulo = "CLIENTE";
    cuentas[1].cod = "70000000";
    cuentas[1].titulo = "VENTAS";
    EscribirSubCta(subcta_, cuentas);
}

void ContaPlus::EscribirAsientosDeTres() {
    EscribirClienteYVentas();
    EscribirDiario(diario_, AsientosDeTres());
}

// The child of the test below: imports and is killed in the middle of an
// entry. Skipped unless the parent started it.
TEST_F(ContaPlus, HijoQueMuere) {
    const char* bd = std::getenv("LEDRA_CONTAPLUS_MATAR_BD");
    if (!bd)
        GTEST_SKIP() << "only run by AKilledImportLeavesWholeEntriesOnly";
    // The parent passes the database and source paths through the environment; bd_ replaces the
    // fixture's own copy, so the import writes to the parent's database.
    bd_ = bd;
    OpcionesContaPlus o;
    o.FicheroDiario = std::getenv("LEDRA_CONTAPLUS_MATAR_DIARIO");
    o.FicheroSubCuentas = std::getenv("LEDRA_CONTAPLUS_MATAR_SUBCTA");
    // Killed while writing row 14 (the second line of entry 5), with
    // batches of 2 rows.
    AvanceQueMuereEnDiario avance(14);
    // Batches of 2 do not line up with the 3-line entries: entries 1 to 4 take rows 1 to 12, and
    // the kill falls inside entry 5.
    Importar(o, &avance, 2);
    // Reached only if the child was not killed.
    ADD_FAILURE() << "not killed";
}

TEST_F(ContaPlus, AKilledImportLeavesWholeEntriesOnly) {
    EscribirAsientosDeTres();
    // Runs the named test in a child process with these variables and returns its wait status.
    const int estado = EjecutarHijoDeLaPrueba(
        "ContaPlus.HijoQueMuere",
        {"LEDRA_CONTAPLUS_MATAR_BD=" + bd_, "LEDRA_CONTAPLUS_MATAR_DIARIO=" + diario_.string(),
         "LEDRA_CONTAPLUS_MATAR_SUBCTA=" + subcta_.string()});
    // The child must have died from SIGKILL, not exited.
    ASSERT_TRUE(WIFSIGNALED(estado) && WTERMSIG(estado) == SIGKILL) << estado;

    // Entries 1 to 4 were committed whole; nothing of entry 5.
    EXPECT_EQ(Filas("SELECT NUMASIENTOREORDENADO_DIA, COUNT(*), SUM(IMPORTEDEBE_DIA - "
                    "IMPORTEHABER_DIA) FROM DIARIO GROUP BY 1 ORDER BY 1"),
              (std::vector<std::vector<std::string>>{
                  {"1", "3", "0"}, {"2", "3", "0"}, {"3", "3", "0"}, {"4", "3", "0"}}));
}

// A stop asked for in the middle of an entry takes effect after that
// entry: every entry left in the journal is whole and balanced.
TEST_F(ContaPlus, AStopInsideAnEntryFinishesThatEntry) {
    EscribirAsientosDeTres();
    // The two accounts, then seven journal lines: the stop comes on the
    // first line of entry 3.
    AvanceQueSePara avance(2 + 7);
    const auto r = Importar(Ambos(), &avance, 1000);
    EXPECT_TRUE(r.Detenido);
    const auto asientos = Filas(
        "SELECT NUMASIENTOREORDENADO_DIA, COUNT(*), SUM(IMPORTEDEBE_DIA - IMPORTEHABER_DIA) FROM "
        "DIARIO GROUP BY 1 ORDER BY 1");
    ASSERT_FALSE(asientos.empty());
    // Fewer than ten entries were written, so the stop took effect.
    EXPECT_LT(asientos.size(), 10u);
    for (const auto& a : asientos)
        EXPECT_EQ(a, (std::vector<std::string>{a[0], "3", "0"}));
    // Apuntes counts three lines for each whole entry written.
    EXPECT_EQ(r.Apuntes, static_cast<std::int64_t>(3 * asientos.size()));
}

}  // namespace
}  // namespace ledra::test
