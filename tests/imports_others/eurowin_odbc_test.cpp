// EuroWin 8.0 through ODBC: the SQLite ODBC driver over a database the test
// fills through the same data source, with the test's own odbc.ini and
// odbcinst.ini (ODBCINI, ODBCSYSINI).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdlib>
#include <fstream>

#include "admin/data/conexion_contabilidad.h"
#include "admin/imports/others/programas/importacion_eurowin.h"
#include "admin/shell/interaccion/interaccion_guion.h"
#include "components/avance_proceso.h"
#include "entregadas.h"
#include "fuente_eurowin.h"
#include "platform/db/statement.h"
#include "test_env.h"

namespace ledra::test {
namespace {

namespace fs = std::filesystem;
using Filas = std::vector<std::vector<std::string>>;

Credenciales sysdba() {
    Credenciales c;
    c.Clave = "masterkey";
    return c;
}

// The same EuroWin company in a SQLite file behind the data source
// "Importacion_EuroWin", and as Visual FoxPro tables in a folder.
class EurowinOdbc : public ::testing::Test {
  protected:
    // unixODBC keeps the ini files it read for the process: one data
    // source for the whole suite.
    static void SetUpTestSuite() {
        // Heap-allocated so it lives across every test of the suite and is deleted in
        // TearDownTestSuite. The one directory holds both ini files, the SQLite file and the table
        // folder.
        dirSuite_ = new TempDir;
        TempDir& dir_ = *dirSuite_;
        {
            // The section name [SQLite3] must match Driver= in odbc.ini. The inner block closes
            // both streams, so the files are flushed before the driver manager first reads them.
            std::ofstream i(dir_.path() / "odbcinst.ini");
            i << "[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=libsqlite3odbc.so\n";
            std::ofstream o(dir_.path() / "odbc.ini");
            o << "[Importacion_EuroWin]\nDriver=SQLite3\nDatabase="
              << (dir_.path() / "eurowin.sqlite").string() << "\n";
        }
        ::setenv("ODBCSYSINI", dir_.path().c_str(), 1);
        ::setenv("ODBCINI", (dir_.path() / "odbc.ini").c_str(), 1);
        // Folder that receives the table files. EscribirEurowin writes the same rows there and,
        // through the callback, into the SQLite database.
        src_ = new fs::path(dir_.path() / "vfp");
        fs::create_directories(*src_);
        {
            // A named connection keeps the fill off Qt's default connection. It is removed only
            // after the block ends, once bd and q no longer hold it.
            QSqlDatabase bd = QSqlDatabase::addDatabase("QODBC", "llenado");
            bd.setDatabaseName("Importacion_EuroWin");
            // A failed open is only recorded. The CREATE statements that follow then fail through
            // ASSERT_TRUE.
            if (!bd.open())
                ADD_FAILURE() << bd.lastError().text().toStdString();
            QSqlQuery q(bd);
            EscribirEurowin(
                *src_, [&](const std::string& nombre, const std::vector<dbf_prueba::Campo>& campos,
                           const std::vector<std::vector<std::string>>& filas) {
                    // Fields of type 'N' become NUMERIC and every other type becomes TEXT. For
                    // example, fields A ('C') and B ('N') give "CREATE TABLE T (A TEXT, B
                    // NUMERIC)".
                    std::string crear = "CREATE TABLE " + nombre + " (";
                    for (std::size_t i = 0; i < campos.size(); ++i)
                        crear += (i ? ", " : "") + campos[i].nombre +
                                 (campos[i].tipo == 'N' ? " NUMERIC" : " TEXT");
                    // ASSERT_TRUE here returns only from the lambda, so later tables are still
                    // offered to the callback.
                    ASSERT_TRUE(q.exec(QString::fromStdString(crear + ")")))
                        << q.lastError().text().toStdString();
                    for (const auto& f : filas) {
                        std::string ins = "INSERT INTO " + nombre + " VALUES (";
                        for (std::size_t i = 0; i < f.size(); ++i) {
                            std::string v = f[i];
                            if (campos[i].tipo == 'D')  // yyyymmdd -> yyyy-mm-dd
                                v = v.substr(0, 4) + "-" + v.substr(4, 2) + "-" + v.substr(6, 2);
                            // Every value is written as a quoted literal, numeric ones included.
                            // SQLite's NUMERIC column affinity stores numeric-looking text as
                            // numbers.
                            ins += (i ? ", '" : "'") + v + "'";
                        }
                        ASSERT_TRUE(q.exec(QString::fromStdString(ins + ")")))
                            << q.lastError().text().toStdString();
                    }
                });
            bd.close();
        }
        QSqlDatabase::removeDatabase("llenado");
    }
    // Frees the path before the directory it points into.
    static void TearDownTestSuite() {
        delete src_;
        delete dirSuite_;
    }

    // Imports into a fresh copy of the template; the journal, VAT book and
    // accounts it leaves.
    Filas ImportarYHuella(FuenteEurowin& fuente, bool version80, const std::string& nombre) {
        // dir_ is per test, so each copy is fresh. Distinct names keep the two imports of one test
        // apart.
        const std::string bd = dir_.file(nombre);
        fs::copy_file(BasesEntregadas() / "PLANTILLALEDRA7SQL.FDB", bd);
        InteraccionGuion ui;
        {
            // Scoped so the connection and importer are gone before the file is reopened below for
            // reading.
            ConexionContabilidad con(bd, sysdba());
            AvanceNulo avance;
            ImportacionEurowin imp(con, ui, avance);
            OpcionesEurowin o;
            o.IdTipoDiario = 1;
            o.CodigoEmpresa = "01";
            o.Version80 = version80;
            const auto r = imp.Ejecutar(fuente, o);
            EXPECT_TRUE(r.Terminado) << r.Error;
            con.Cerrar();
        }
        db::Database base(bd, sysdba().ParametrosConexion());
        base.open();
        db::Transaction tr(base);
        Filas filas;
        // Rows of the three queries are appended to one flat list in this order, each ordered by
        // its keys. NULL becomes "<null>" so it differs from an empty string.
        for (const char* sql :
             {"SELECT NUMASIENTOREORDENADO_DIA, LINEA_DIA, CUENTA_DIA, FECHAASIENTO_DIA, "
              "IMPORTEDEBE_DIA, IMPORTEHABER_DIA, CONCEPTONOMBRE_DIA, DOCUMENTO_DIA, "
              "TIPOASIENTO_DIA, LINEAIVA_DIA FROM DIARIO ORDER BY 1, 2",
              "SELECT L.NUMERO_LIVA, L.NIF_LIVA, B.LINEA_BIVA, B.BASEIMPONIBLE_BIVA, "
              "B.IMPORTEIVA_BIVA FROM LIBROIVA L JOIN BASESLIBROIVA B ON B.ID_LIBROIVA_BIVA = "
              "L.IDLIBROIVA_LIVA ORDER BY 1, 3",
              "SELECT CODIGO_CTA, NOMBRE_CTA, INICIALDEBE_CTA, INICIALHABER_CTA, CIERREDEBE_CTA, "
              "CIERREHABER_CTA, RECARGOSN_CTA FROM CUENTASAUXILIARES ORDER BY 1"}) {
            // Each column is read as a string, so the two imports compare by text and not by
            // driver-specific types.
            db::Statement q(base, tr, sql);
            q.openCursor();
            while (q.fetch()) {
                std::vector<std::string> f;
                for (unsigned i = 0; i < q.outputs().size(); ++i)
                    f.push_back(q.value(i).isNull() ? "<null>" : q.value(i).asString());
                filas.push_back(std::move(f));
            }
        }
        tr.commit();
        return filas;
    }

    TempDir dir_;
    static TempDir* dirSuite_;
    static fs::path* src_;
};
TempDir* EurowinOdbc::dirSuite_ = nullptr;
fs::path* EurowinOdbc::src_ = nullptr;

TEST_F(EurowinOdbc, SqlSourceAndVisualFoxProTablesGiveTheSameJournalAndAccounts) {
    // The table folder is imported with Version80 false and the data source with Version80 true.
    // That is the only option that differs between the two runs.
    FuenteEurowinDbc vfp(*src_);
    const Filas desdeVfp = ImportarYHuella(vfp, false, "VFP.FDB");
    FuenteEurowinOdbc odbc("Importacion_EuroWin", "usuario", "clave");
    // Listing companies goes through the data source before the import, so a second query over the
    // same connection is exercised.
    EXPECT_EQ(ImportacionEurowin::Empresas(odbc).size(), 2u);
    const Filas desdeOdbc = ImportarYHuella(odbc, true, "ODBC.FDB");
    EXPECT_GT(desdeVfp.size(), 10u);
    // Whole-list equality: the same journal lines, VAT bases and account figures, in the same
    // order.
    EXPECT_EQ(desdeOdbc, desdeVfp);
}

TEST_F(EurowinOdbc, AMissingDataSourceIsAClearError) {
    try {
        // The constructor is expected to throw on connecting, so reaching the next line fails the
        // test.
        FuenteEurowinOdbc odbc("NoExiste_EuroWin", "usuario", "clave-secreta");
        ADD_FAILURE() << "conectado";
    } catch (const ErrorOrigenImportacion& e) {
        const std::string m = e.what();
        // The message must name the data source but must not echo the password passed in.
        EXPECT_NE(m.find("NoExiste_EuroWin"), std::string::npos) << m;
        EXPECT_EQ(m.find("clave-secreta"), std::string::npos) << m;
    }
}

}  // namespace
}  // namespace ledra::test

int main(int argc, char** argv) {
    // Created before any test so the Qt SQL driver plugins, QODBC among them, can be loaded when
    // the suite opens its connection.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
