// Visual Conta through its file data source (the SQLite ODBC driver over a
// database the test fills through the same file DSN), and its fixed-width
// account file.
#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdlib>
#include <fstream>

#include "admin/data/conexion_contabilidad.h"
#include "admin/imports/others/programas/importacion_eurowin.h"
#include "admin/imports/others/programas/importacion_visualconta.h"
#include "admin/shell/interaccion/interaccion_guion.h"
#include "components/avance_proceso.h"
#include "entregadas.h"
#include "fuente_eurowin.h"
#include "platform/db/statement.h"
#include "platform/readers/odbc/fuente_odbc.h"
#include "test_env.h"

namespace ledra::test {
namespace {

namespace fs = std::filesystem;
using Filas = std::vector<std::vector<std::string>>;

// Credentials with only the key set, used for every database connection in these tests.
Credenciales sysdba() {
    Credenciales c;
    c.Clave = "masterkey";
    return c;
}

// A file data source over a new SQLite database, filled with sentencias.
fs::path OrigenVisualConta(const fs::path& dsn, const fs::path& sqlite,
                           const std::vector<std::string>& sentencias) {
    // The DSN is an ini file that names the SQLite3 driver and the database file. The test then
    // fills that database through the very same DSN with Qt's ODBC driver, so it connects by the
    // same path the import uses.
    fs::create_directories(dsn.parent_path());
    {
        std::ofstream o(dsn);
        o << "[ODBC]\nDRIVER=SQLite3\nDatabase=" << sqlite.string() << "\n";
    }
    {
        // The named connection is closed and its QSqlDatabase handle leaves scope before
        // removeDatabase is called, as Qt expects, so no copy of the connection is still in use.
        QSqlDatabase bd = QSqlDatabase::addDatabase("QODBC", "llenado_vc");
        bd.setDatabaseName(
            QString::fromStdString(readers::FuenteOdbc::ConexionDeFicheroDsn(dsn.string())));
        // A failed open is recorded, but the statements still run and each one then reports its
        // own error.
        if (!bd.open())
            ADD_FAILURE() << bd.lastError().text().toStdString();
        QSqlQuery q(bd);
        for (const auto& s : sentencias)
            EXPECT_TRUE(q.exec(QString::fromStdString(s)))
                << s << ": " << q.lastError().text().toStdString();
        bd.close();
    }
    QSqlDatabase::removeDatabase("llenado_vc");
    return dsn;
}

// Column names with spaces are quoted as SQL identifiers. This is the full account table the
// import expects; the failure cases below leave out some of its columns.
const char* const kCrearCuentas =
    "CREATE TABLE Cuentas (Cuenta TEXT, Titulo TEXT, Auxiliar TEXT, cif TEXT, Domicilio TEXT, "
    "poblacion TEXT, telefono1 TEXT, \"codigo postal\" TEXT, \"B Domicilio\" TEXT, "
    "\"B Poblacion\" TEXT, \"B C Postal\" TEXT, \"C Banco\" TEXT, \"C Sucursal\" TEXT, "
    "\"D Control\" TEXT, \"B Cuenta\" TEXT)";
// Each row carries a year, so one account can have balances for several years.
const char* const kCrearSaldos =
    "CREATE TABLE \"Saldos Cuentas\" (Cuenta TEXT, \"Año\" NUMERIC, DEBE_00 NUMERIC, HABER_00 "
    "NUMERIC)";

// Builds an INSERT with fixed address, phone and bank fields, and auxiliar writes "T" or "F". The
// arguments are pasted between quotes just as they are, so none of them may contain a quote.
std::string Cuenta(const std::string& cuenta, const std::string& titulo, bool auxiliar,
                   const std::string& cif = "") {
    return "INSERT INTO Cuentas VALUES ('" + cuenta + "', '" + titulo + "', '" +
           (auxiliar ? "T" : "F") + "', '" + cif +
           "', 'CALLE 1', 'SORIA', '975000000', '42001', 'C/ BANCO', 'SORIA', '42002', '2100', "
           "'0001', '12', '1234567890')";
}

class VisualConta : public ::testing::Test {
  protected:
    // The driver file registers the SQLite3 ODBC driver, and odbc.ini is created empty; the
    // environment variables then hold for the whole suite. The folder lives on the heap, so it
    // outlasts every test until TearDownTestSuite deletes it.
    static void SetUpTestSuite() {
        dirSuite_ = new TempDir;
        {
            std::ofstream i(dirSuite_->path() / "odbcinst.ini");
            i << "[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=libsqlite3odbc.so\n";
            std::ofstream o(dirSuite_->path() / "odbc.ini");
        }
        ::setenv("ODBCSYSINI", dirSuite_->path().c_str(), 1);
        ::setenv("ODBCINI", (dirSuite_->path() / "odbc.ini").c_str(), 1);
    }
    static void TearDownTestSuite() { delete dirSuite_; }

    // Each test gets a fresh copy of the template database.
    void SetUp() override {
        bd_ = dir_.file("EMPRESA.FDB");
        fs::copy_file(BasesEntregadas() / "PLANTILLALEDRA7SQL.FDB", bd_);
    }
    // Drops the cached connection at the end of each test, before the fixture's folder and its
    // database file go away.
    void TearDown() override { base_.reset(); }

    // Runs one import on its own ConexionContabilidad, with a null progress and the fixture's
    // scripted interaction. It then closes the connection so that Consulta sees what was
    // committed. RegistrosPorLote is set to 3, which is small against the rows of these tests.
    template <class F>
    ResultadoVisualConta Con(F&& hacer) {
        ConexionContabilidad con(bd_, sysdba());
        AvanceNulo avance;
        ImportacionVisualConta imp(con, ui_, avance);
        imp.Politica.RegistrosPorLote = 3;
        auto r = hacer(imp);
        con.Cerrar();
        return r;
    }

    // With no path given it uses the fixture's connection, opened on first use and then kept. With
    // another path it opens a connection for this call only. Every call runs in a new transaction,
    // and NULL comes back as "<null>".
    Filas Consulta(const std::string& sql, const std::string& bd = {}) {
        std::unique_ptr<db::Database> otra;
        if (!bd.empty() || !base_) {
            auto b = std::make_unique<db::Database>(bd.empty() ? bd_ : bd,
                                                    sysdba().ParametrosConexion());
            b->open();
            (bd.empty() ? base_ : otra) = std::move(b);
        }
        db::Database& base = bd.empty() ? *base_ : *otra;
        db::Transaction tr(base);
        db::Statement q(base, tr, sql);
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

    TempDir dir_;
    std::string bd_;
    std::unique_ptr<db::Database> base_;
    InteraccionGuion ui_;
    static TempDir* dirSuite_;
};
TempDir* VisualConta::dirSuite_ = nullptr;

TEST_F(VisualConta, SameAccountsAsEuroWinForTheSameDataAndCodesMadeToTheDigits) {
    // The accounts of the EuroWin test company and their opening balances,
    // as Visual Conta keeps them; plus ledger accounts and codes of other
    // lengths.
    const fs::path dsn = OrigenVisualConta(
        RutaDsnVisualConta(), dir_.path() / "vc.sqlite",
        {kCrearCuentas, kCrearSaldos, Cuenta("572", "BANCOS VC", false),
         Cuenta("999999", "NUEVA DE MAYOR", false),
         Cuenta("43000001", "CLIENTE UNO", true, "B11111111"),
         Cuenta("40000001", "PROVEEDOR UNO", true), Cuenta("47700000", "IVA REPERCUTIDO", true),
         Cuenta("70000000", "VENTAS", true), Cuenta("57200000", "BANCO", true),
         Cuenta("12900000", "RESULTADO", true), Cuenta("4300002", "SIETE", true),
         Cuenta("430000003", "NUEVE", true), Cuenta("0001234", "SIN MAYOR", true),
         "INSERT INTO \"Saldos Cuentas\" VALUES ('57200000', 2026, 1000, 0)",
         "INSERT INTO \"Saldos Cuentas\" VALUES ('57200000', 2025, 5, 5)",
         "INSERT INTO \"Saldos Cuentas\" VALUES ('12900000', 2026, 0, 1000)",
         "INSERT INTO \"Saldos Cuentas\" VALUES ('4300002', 2026, 10.005, 0)"});
    // The default source path ends in VisualConta.dsn.
    ASSERT_EQ(dsn.filename(), "VisualConta.dsn");
    OpcionesVisualConta o;
    o.Ejercicio = 2026;
    // Two ledger accounts arrive, 572 and 999999, together with eight of the nine auxiliary ones.
    // 0001234 is the one omitted, as the LIKE query below shows.
    const auto r = Con([&](ImportacionVisualConta& imp) { return imp.Ejecutar(dsn, o); });
    ASSERT_TRUE(r.Terminado) << r.Error;
    EXPECT_EQ(r.CuentasMayor, 2);
    EXPECT_EQ(r.CuentasAuxiliares, 8);
    EXPECT_EQ(r.Omitidas, 1);

    // EuroWin 6.0 from the same company.
    const std::string bdEurowin = dir_.file("EUROWIN.FDB");
    fs::copy_file(BasesEntregadas() / "PLANTILLALEDRA7SQL.FDB", bdEurowin);
    const fs::path vfp = dir_.path() / "vfp";
    fs::create_directories(vfp);
    // The same company in container form is imported into its own database through
    // ImportacionEurowin, so the two results can be compared.
    EscribirEurowin(vfp);
    {
        ConexionContabilidad con(bdEurowin, sysdba());
        AvanceNulo avance;
        InteraccionGuion ui;
        ImportacionEurowin imp(con, ui, avance);
        OpcionesEurowin oe;
        oe.IdTipoDiario = 1;
        oe.CodigoEmpresa = "01";
        FuenteEurowinDbc fuente(vfp);
        ASSERT_TRUE(imp.Ejecutar(fuente, oe).Terminado);
        con.Cerrar();
    }
    const std::string cuentas =
        "SELECT C.CODIGO_CTA, C.NOMBRE_CTA, C.INICIALDEBE_CTA, C.INICIALHABER_CTA, "
        "COALESCE(D.NIF_DAT, '') FROM CUENTASAUXILIARES C LEFT JOIN DATOSAUXILIARES D ON "
        "D.ID_CUENTASAUXILIARES_DAT = C.IDCUENTASAUXILIARES_CTA WHERE CHAR_LENGTH(C.CODIGO_CTA) = "
        "8 AND C.CODIGO_CTA NOT STARTING WITH '43000' ORDER BY 1";
    // Five eight-digit accounts fall outside 43000: 40000001, 47700000, 70000000, 57200000 and
    // 12900000. Their rows must match the other import's field for field, balances and NIF
    // included.
    EXPECT_EQ(Consulta(cuentas).size(), 5u);
    EXPECT_EQ(Consulta(cuentas), Consulta(cuentas, bdEurowin));
    // Codes are fitted to eight digits: 4300002 (seven digits) becomes 43000002, and 430000003
    // (nine digits) becomes 43000003. The balance of 10.005 is stored as 10.01.
    EXPECT_EQ(Consulta("SELECT CODIGO_CTA, INICIALDEBE_CTA FROM CUENTASAUXILIARES WHERE "
                       "CODIGO_CTA STARTING WITH '43000' ORDER BY 1"),
              (Filas{{"43000001", "0"}, {"43000002", "10.01"}, {"43000003", "0"}}));
    // The extra fields of the auxiliary account land in DATOSAUXILIARES: NIF, name, bank account
    // number and postal code.
    EXPECT_EQ(Consulta("SELECT NIF_DAT, NOMBRE_DAT, CUENTANUMERO_DAT, CODIGOPOSTAL_DAT FROM "
                       "DATOSAUXILIARES D JOIN CUENTASAUXILIARES C ON C.IDCUENTASAUXILIARES_CTA = "
                       "D.ID_CUENTASAUXILIARES_DAT WHERE C.CODIGO_CTA = '43000001'"),
              (Filas{{"B11111111", "CLIENTE UNO", "1234567890", "42001"}}));
    EXPECT_EQ(Consulta("SELECT CODIGO_MAY, NOMBRE_MAY FROM CUENTASMAYOR WHERE CODIGO_MAY IN "
                       "('572', '999999') ORDER BY 1"),
              (Filas{{"572", "BANCOS VC"}, {"999999", "NUEVA DE MAYOR"}}));
    EXPECT_EQ(Consulta("SELECT COUNT(*) FROM CUENTASAUXILIARES WHERE CODIGO_CTA LIKE '%1234%'"),
              (Filas{{"0"}}));

    // A second run updates the accounts instead of adding them again.
    const auto r2 = Con([&](ImportacionVisualConta& imp) { return imp.Ejecutar(dsn, o); });
    // A second run must update in place: eight auxiliary accounts, each code once, and one data
    // row for each.
    ASSERT_TRUE(r2.Terminado) << r2.Error;
    EXPECT_EQ(Consulta("SELECT COUNT(*), COUNT(DISTINCT CODIGO_CTA) FROM CUENTASAUXILIARES"),
              (Filas{{"8", "8"}}));
    EXPECT_EQ(Consulta("SELECT COUNT(*) FROM DATOSAUXILIARES"), (Filas{{"8"}}));
}

TEST_F(VisualConta, FixedWidthAccountFileGivesCodesNamesAndOpeningBalances) {
    // Each line is 132 characters: the code from column 1, the name from column 10 and the balance
    // right-aligned to the end, closed by CRLF. The stream is binary, so the CR reaches the file
    // unchanged.
    auto linea = [](const std::string& codigo, const std::string& nombre,
                    const std::string& saldo) {
        std::string l(132, ' ');
        l.replace(1, codigo.size(), codigo);
        l.replace(10, nombre.size(), nombre);
        l.replace(132 - saldo.size(), saldo.size(), saldo);
        return l + "\r\n";
    };
    const fs::path fichero = dir_.path() / "CUENTAS.TXT";
    {
        std::ofstream f(fichero, std::ios::binary);
        f << linea("430000001",
                   "cliente  espa\xA5"
                   "a  s.a.",
                   "1,234.56")
          << linea("000012345", "1\xA6 proveedor", "-50.004") << linea("4300", "CORTA", "1.00")
          << linea("43000000X", "NO NUMERO", "1.00");
    }
    // The short code 4300 and the non-numeric code 43000000X give no account, as the two expected
    // rows below show.
    const auto r = Con([&](ImportacionVisualConta& imp) { return imp.TraspasoVizorivi(fichero); });
    ASSERT_TRUE(r.Terminado) << r.Error;
    EXPECT_EQ(ui_.notificaciones().back().texto, "¡¡¡ Proceso Terminado !!!");
    // Leading zeros are dropped (000012345 becomes 12345), and names come back in upper case with
    // doubled spaces folded. A negative balance lands as a credit rounded to two decimals, so
    // -50.004 gives 50, and the N-1 balance columns repeat the opening ones.
    EXPECT_EQ(Consulta("SELECT CODIGO_CTA, NOMBRE_CTA, INICIALDEBE_CTA, INICIALHABER_CTA, "
                       "SALDONMENOS1DEBE_CTA, SALDONMENOS1HABER_CTA FROM CUENTASAUXILIARES ORDER "
                       "BY 1"),
              (Filas{{"12345", "1ª PROVEEDOR", "0", "50", "0", "50"},
                     {"430000001", "CLIENTE ESPAÑA S.A.", "1234.56", "0", "1234.56", "0"}}));
}

TEST_F(VisualConta, BadSourcesNameWhatIsMissingAndWriteNothing) {
    // Counts taken before the failing cases; every case must leave them as they are.
    const auto antes = Consulta(
        "SELECT (SELECT COUNT(*) FROM CUENTASAUXILIARES), (SELECT COUNT(*) FROM CUENTASMAYOR) "
        "FROM RDB$DATABASE");
    // Each source lacks one thing: a Cuentas table with only three columns, a database without the
    // balances table, a DSN without DRIVER, and one whose driver is not installed but which
    // carries a user and a password.
    const fs::path sinColumna =
        OrigenVisualConta(dir_.path() / "dsn" / "SinColumna.dsn", dir_.path() / "mala.sqlite",
                          {"CREATE TABLE Cuentas (Cuenta TEXT, Titulo TEXT, Auxiliar TEXT)",
                           kCrearSaldos, "INSERT INTO Cuentas VALUES ('572', 'B', 'F')"});
    const fs::path sinSaldos =
        OrigenVisualConta(dir_.path() / "dsn" / "SinSaldos.dsn", dir_.path() / "sinsaldos.sqlite",
                          {kCrearCuentas, Cuenta("572", "BANCOS", false)});
    const fs::path sinDriver = dir_.path() / "dsn" / "SinDriver.dsn";
    std::ofstream(sinDriver) << "[ODBC]\nDatabase=" << (dir_.path() / "vc.sqlite").string() << "\n";
    // Its own login in the file: the password stays out of the message.
    const fs::path conClave = dir_.path() / "dsn" / "ConClave.dsn";
    std::ofstream(conClave) << "[ODBC]\nDRIVER=NoHayTalControlador\nUID=vc\nPWD=secreto-vc-31\n";
    const fs::path corta = dir_.path() / "CORTA.TXT";
    const fs::path letras = dir_.path() / "LETRAS.TXT";
    {
        // The first line of CORTA.TXT is full length; the second has 24 characters, the number the
        // expected message gives.
        std::ofstream(corta) << std::string(132, ' ') << "\n"
                             << " 430000001CLIENTE   1.00\n";
        std::string l(132, ' ');
        l.replace(1, 9, "430000001");
        // The last twelve columns hold a balance with a letter among its digits.
        l.replace(120, 12, "   12,3A4.00");
        std::ofstream(letras) << l << "\n";
    }
    struct Caso {
        const char* que;
        std::function<ResultadoVisualConta(ImportacionVisualConta&)> hacer;
        std::string espera;
    };
    OpcionesVisualConta o;
    o.Ejercicio = 2026;
    const std::vector<Caso> casos = {
        {"no DSN file",
         [&](ImportacionVisualConta& i) { return i.Ejecutar(dir_.path() / "No.dsn", o); },
         "No existe el origen de datos de Visual Conta " + (dir_.path() / "No.dsn").string()},
        {"a column missing", [&](ImportacionVisualConta& i) { return i.Ejecutar(sinColumna, o); },
         "La tabla Cuentas no tiene las columnas cif, Domicilio"},
        {"a table missing", [&](ImportacionVisualConta& i) { return i.Ejecutar(sinSaldos, o); },
         "\"Saldos Cuentas\""},
        {"a DSN without driver",
         [&](ImportacionVisualConta& i) { return i.Ejecutar(sinDriver, o); },
         "SinDriver.dsn no indica el controlador (DRIVER)"},
        {"a driver that is not installed",
         [&](ImportacionVisualConta& i) { return i.Ejecutar(conClave, o); },
         "No se pudo conectar con el origen de datos \"" + conClave.string() + "\""},
        {"no account file",
         [&](ImportacionVisualConta& i) { return i.TraspasoVizorivi(dir_.path() / "NO.TXT"); },
         "No existe el fichero de cuentas " + (dir_.path() / "NO.TXT").string()},
        {"a short line", [&](ImportacionVisualConta& i) { return i.TraspasoVizorivi(corta); },
         "CORTA.TXT, línea 2, tiene 24 caracteres"},
        {"a balance with letters",
         [&](ImportacionVisualConta& i) { return i.TraspasoVizorivi(letras); },
         "LETRAS.TXT, línea 1: el saldo"},
    };
    // Each case runs on a new import through Con. ui_ is shared, so its latest notice belongs to
    // this case and must carry the same error text as the result.
    for (const auto& c : casos) {
        const auto r = Con(c.hacer);
        EXPECT_FALSE(r.Terminado) << c.que;
        EXPECT_NE(r.Error.find(c.espera), std::string::npos) << c.que << ": " << r.Error;
        // The password check runs for every case, not only for the DSN that carries one.
        EXPECT_EQ(r.Error.find("secreto-vc-31"), std::string::npos) << c.que << ": " << r.Error;
        EXPECT_EQ(ui_.notificaciones().back().texto.find(r.Error) != std::string::npos, true)
            << c.que;
        EXPECT_EQ(Consulta("SELECT (SELECT COUNT(*) FROM CUENTASAUXILIARES), (SELECT COUNT(*) "
                           "FROM CUENTASMAYOR) FROM RDB$DATABASE"),
                  antes)
            << c.que;
    }
}

TEST_F(VisualConta, ALedgerAccountTheDatabaseRefusesStopsTheRunKeepingWhatCameBefore) {
    // The second ledger account's code is longer than the column: the
    // error notice, then the run stops with the first ledger account and
    // the auxiliary accounts (which come first) committed.
    const fs::path dsn = OrigenVisualConta(
        dir_.path() / "dsn" / "Mayor.dsn", dir_.path() / "mayor.sqlite",
        {kCrearCuentas, kCrearSaldos, Cuenta("572", "BANCOS VC", false),
         Cuenta("1234567", "DEMASIADO LARGA", false), Cuenta("999998", "DESPUES", false),
         Cuenta("57200001", "CAJA", true), Cuenta("57200002", "CAJA 2", true)});
    OpcionesVisualConta o;
    o.Ejercicio = 2026;
    const auto r = Con([&](ImportacionVisualConta& imp) { return imp.Ejecutar(dsn, o); });
    // The run stops at 1234567, and 999998, which comes after it, is never written. 572 and both
    // auxiliary accounts stay.
    EXPECT_FALSE(r.Terminado);
    EXPECT_EQ(r.Error,
              "Error en el traspaso de Cuentas de Mayor. Codigo: 1234567 / Nombre: "
              "DEMASIADO LARGA");
    ASSERT_GE(ui_.notificaciones().size(), 2u);
    // The notice for the refused account is the second to last; the last one repeats the returned
    // error.
    const auto& aviso = ui_.notificaciones()[ui_.notificaciones().size() - 2];
    EXPECT_EQ(aviso.titulo, "Error en el traspaso");
    EXPECT_EQ(aviso.texto, "Cuentas de Mayor: Codigo = 1234567 / Nombre = DEMASIADO LARGA");
    EXPECT_EQ(ui_.notificaciones().back().texto, r.Error);
    EXPECT_EQ(Consulta("SELECT COUNT(*) FROM CUENTASAUXILIARES"), (Filas{{"2"}}));
    EXPECT_EQ(Consulta("SELECT NOMBRE_MAY FROM CUENTASMAYOR WHERE CODIGO_MAY IN ('572', "
                       "'999998', '1234567')"),
              (Filas{{"BANCOS VC"}}));
}

}  // namespace
}  // namespace ledra::test
