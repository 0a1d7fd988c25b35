// The account access editor on a copy of the accounting template: loading,
// the three permissions stored and read back, whole columns, groups.
#include <gtest/gtest.h>

#include <algorithm>

#include "admin/users/acceso_cuentas.h"
#include "entregadas.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "test_env.h"

using namespace ledra;
namespace fs = std::filesystem;

namespace {

// Connection parameters for the copied template. ISO8859_1 is the client character set under which
// accented account names are inserted and read back.
const std::vector<std::string> kSysdba = {"USER_NAME=SYSDBA", "PASSWORD=masterkey",
                                          "lc_ctype=ISO8859_1"};

class AccesoCuentas : public ::testing::Test {
  protected:
    // Each test gets its own copy of the template, with both chart tables emptied and refilled:
    // three ledger accounts (43, 430, 572) and two auxiliary accounts. These five rows are what
    // the editor lists.
    void SetUp() override {
        ruta = dir.file("2024.FDB");
        fs::copy_file(test::BasesEntregadas() / "PLANTILLALEDRA7SQL.FDB", ruta);
        bd = std::make_unique<db::Database>(ruta, kSysdba);
        bd->open();
        ejecutar({"DELETE FROM CUENTASAUXILIARES", "DELETE FROM CUENTASMAYOR",
                  "INSERT INTO CUENTASMAYOR (CODIGO_MAY, NOMBRE_MAY) VALUES ('43', 'Clientes "
                  "(grupo)')",
                  "INSERT INTO CUENTASMAYOR (CODIGO_MAY, NOMBRE_MAY) VALUES ('430', 'Clientes')",
                  "INSERT INTO CUENTASMAYOR (CODIGO_MAY, NOMBRE_MAY) VALUES ('572', 'Bancos')",
                  "INSERT INTO CUENTASAUXILIARES (CODIGO_CTA, NOMBRE_CTA) VALUES ('4300001', "
                  "'José María Peñalver')",
                  "INSERT INTO CUENTASAUXILIARES (CODIGO_CTA, NOMBRE_CTA) VALUES ('4300002', "
                  "'Hostelería Cantábrica')"});
    }

    // Runs all the statements in one transaction and commits only after the last one succeeds.
    void ejecutar(std::initializer_list<std::string> sqls) {
        db::Transaction tr(*bd);
        for (const auto& s : sqls)
            db::executeSql(*bd, tr, s);
        tr.commit();
    }

    // The stored permissions of a user, as "CUENTA=TIPO" in account order.
    std::vector<std::string> guardados(int usuario) {
        db::Transaction tr(*bd);
        db::Statement q(*bd, tr,
                        "SELECT CUENTA_PCTAS, TIPOPERMISO_PCTAS FROM PERMUSUARIO_CTAS WHERE "
                        "ID_USUARIO_PCTAS = :U ORDER BY CUENTA_PCTAS");
        q.setParam("U", usuario);
        std::vector<std::string> r;
        q.openCursor();
        while (q.fetch())
            r.push_back(q.value(0u).asString() + "=" + q.value(1u).asString());
        tr.commit();
        return r;
    }

    // Returns the row index of an account. A missing account records a failure and falls back to
    // 0, so the test continues without indexing out of range.
    std::size_t fila(const EditorAccesoCuentas& e, const std::string& cuenta) {
        auto i = e.Buscar(cuenta);
        EXPECT_TRUE(i.has_value()) << cuenta;
        return i.value_or(0);
    }

    test::TempDir dir;
    std::string ruta;
    std::unique_ptr<db::Database> bd;
};

}  // namespace

// User 7 has no stored rows, so each of the five accounts starts at ControlTotal 2 with no stored
// id. Saving writes one type-2 row per account for user 7 only and clears Modificar.
TEST_F(AccesoCuentas, AUserWithoutRowsSeesFullControlOnEveryAccountAndSavingWritesTwos) {
    EditorAccesoCuentas e(*bd, 7);
    e.Cargar();
    EXPECT_TRUE(e.Modificar);
    ASSERT_EQ(e.Filas().size(), 5u);
    EXPECT_EQ(e.Filas()[0].Cuenta, "43");
    EXPECT_EQ(e.Filas()[2].Cuenta, "4300001");  // sorted by code, ledger and auxiliary together
    EXPECT_EQ(e.Filas()[2].NombreCuenta, "José María Peñalver");
    for (const auto& c : e.Filas()) {
        EXPECT_EQ(c.ControlTotal, 2) << c.Cuenta;
        EXPECT_EQ(c.SoloLectura + c.Denegar, 0) << c.Cuenta;
        EXPECT_FALSE(c.IdPermUsuario) << c.Cuenta;
    }
    // Five rows give " Total Reg.  5 "; an empty chart gives " Total Reg.   " with no number.
    EXPECT_EQ(e.TotalRegistros(), " Total Reg.  5 ");
    e.ConfirmarCambiosCuentasMayor();
    EXPECT_FALSE(e.Modificar);
    EXPECT_EQ(guardados(7),
              (std::vector<std::string>{"43=2", "430=2", "4300001=2", "4300002=2", "572=2"}));
    EXPECT_TRUE(guardados(8).empty());
}

// The value passed to Poner is the enum cast to int. The table shows this matches the stored
// types: 1 for read only, 3 for deny, 2 for full control.
TEST_F(AccesoCuentas, EachOfTheThreeRightsIsStoredAndReadBackForLedgerAndAuxiliaryAccounts) {
    struct Caso {
        PermisoCuenta permiso;
        int solo, total, denegar;
        const char* tipo;
    };
    for (const Caso& c : {Caso{PermisoCuenta::SoloLectura, 1, 0, 0, "1"},
                          Caso{PermisoCuenta::Denegar, 0, 0, 3, "3"},
                          Caso{PermisoCuenta::ControlTotal, 0, 2, 0, "2"}}) {
        EditorAccesoCuentas e(*bd, 7);
        e.Cargar();
        for (const char* cuenta : {"430", "4300001"})
            e.Poner(fila(e, cuenta), c.permiso, static_cast<int>(c.permiso));
        e.ConfirmarCambiosCuentasMayor();

        EditorAccesoCuentas leido(*bd, 7);
        leido.Cargar();
        for (const char* cuenta : {"430", "4300001"}) {
            const CuentaAcceso& f = leido.Filas()[fila(leido, cuenta)];
            EXPECT_EQ(f.SoloLectura, c.solo) << cuenta << " " << c.tipo;
            EXPECT_EQ(f.ControlTotal, c.total) << cuenta << " " << c.tipo;
            EXPECT_EQ(f.Denegar, c.denegar) << cuenta << " " << c.tipo;
            EXPECT_TRUE(f.IdPermUsuario);
        }
        auto g = guardados(7);
        EXPECT_NE(std::find(g.begin(), g.end(), std::string("430=") + c.tipo), g.end());
        EXPECT_NE(std::find(g.begin(), g.end(), std::string("4300001=") + c.tipo), g.end());
        // All three rounds save for the same user, yet there are still five rows: later saves
        // update the existing rows.
        EXPECT_EQ(g.size(), 5u);  // updated, never added twice
    }
}

// The marks exclude each other: setting Denegar clears SoloLectura. Clearing the only mark leaves
// all three at zero, and TipoPermiso then reports 2, full control.
TEST_F(AccesoCuentas, MarkingOneRightClearsTheOthersAndUnmarkingLeavesNoneSavedAsFullControl) {
    EditorAccesoCuentas e(*bd, 7);
    e.Cargar();
    const std::size_t i = fila(e, "572");
    e.Poner(i, PermisoCuenta::SoloLectura, 1);
    e.Poner(i, PermisoCuenta::Denegar, 3);
    EXPECT_EQ(e.Filas()[i].SoloLectura, 0);
    EXPECT_EQ(e.Filas()[i].ControlTotal, 0);
    EXPECT_EQ(e.Filas()[i].Denegar, 3);
    e.Poner(i, PermisoCuenta::Denegar, 0);
    EXPECT_EQ(e.Filas()[i].SoloLectura + e.Filas()[i].ControlTotal + e.Filas()[i].Denegar, 0);
    EXPECT_EQ(e.Filas()[i].TipoPermiso(), 2);

    // A whole column is marked, so every saved row ends in 1. Unmarking the column sets each row
    // back to type 2.
    e.MarcarTodos(PermisoCuenta::SoloLectura);
    e.ConfirmarCambiosCuentasMayor();
    for (const auto& g : guardados(7))
        EXPECT_EQ(g.back(), '1') << g;
    e.DesmarcarTodos(PermisoCuenta::SoloLectura);
    for (const auto& c : e.Filas())
        EXPECT_EQ(c.TipoPermiso(), 2);
}

// 43 is a group, while 430 and 4300001 are not. ConfirmarCambiosGrupoCuentas passes the value to
// the group and to those accounts with a stored row for user 7. 4300002 has only user 8's row, so
// it keeps its default both times.
TEST_F(AccesoCuentas, AGroupPassesItsValueToItsStoredAccountsOnly) {
    // Stored rows for 43, 430 and 4300001, denied; 4300002 has none.
    ejecutar(
        {"INSERT INTO PERMUSUARIO_CTAS (IDPERMUSUARIO_PCTAS, ID_USUARIO_PCTAS, CUENTA_PCTAS, "
         "TIPOPERMISO_PCTAS) VALUES (GEN_ID(GENIDPERMUSUARIO_CTAS, 1), 7, '43', '3')",
         "INSERT INTO PERMUSUARIO_CTAS (IDPERMUSUARIO_PCTAS, ID_USUARIO_PCTAS, CUENTA_PCTAS, "
         "TIPOPERMISO_PCTAS) VALUES (GEN_ID(GENIDPERMUSUARIO_CTAS, 1), 7, '430', '3')",
         "INSERT INTO PERMUSUARIO_CTAS (IDPERMUSUARIO_PCTAS, ID_USUARIO_PCTAS, CUENTA_PCTAS, "
         "TIPOPERMISO_PCTAS) VALUES (GEN_ID(GENIDPERMUSUARIO_CTAS, 1), 7, '4300001', '3')",
         // Another user's row is not his.
         "INSERT INTO PERMUSUARIO_CTAS (IDPERMUSUARIO_PCTAS, ID_USUARIO_PCTAS, CUENTA_PCTAS, "
         "TIPOPERMISO_PCTAS) VALUES (GEN_ID(GENIDPERMUSUARIO_CTAS, 1), 8, '4300002', '1')"});
    EditorAccesoCuentas e(*bd, 7);
    e.Cargar();
    const std::size_t grupo = fila(e, "43");
    EXPECT_TRUE(e.EsGrupo(grupo));
    EXPECT_FALSE(e.EsGrupo(fila(e, "430")));
    EXPECT_FALSE(e.EsGrupo(fila(e, "4300001")));

    // Already denied: the double click takes it away from the group.
    int valor = e.ValorAlternado(grupo, PermisoCuenta::Denegar);
    EXPECT_EQ(valor, 0);
    e.ConfirmarCambiosGrupoCuentas("43", PermisoCuenta::Denegar, valor);
    for (const char* c : {"43", "430", "4300001"})
        EXPECT_EQ(e.Filas()[fila(e, c)].Denegar, 0) << c;
    EXPECT_EQ(e.Filas()[fila(e, "4300002")].ControlTotal, 2);  // no stored row: untouched
    // Again: denied once more.
    valor = e.ValorAlternado(grupo, PermisoCuenta::Denegar);
    EXPECT_EQ(valor, 3);
    e.ConfirmarCambiosGrupoCuentas("43", PermisoCuenta::Denegar, valor);
    for (const char* c : {"43", "430", "4300001"})
        EXPECT_EQ(e.Filas()[fila(e, c)].Denegar, 3) << c;
    EXPECT_EQ(e.Filas()[fila(e, "4300002")].Denegar, 0);
}

// With no accounts the total shows no number. FormatoMiles groups thousands with dots: 1234567
// gives 1.234.567, and 999 stays as it is.
TEST_F(AccesoCuentas, AnEmptyChartShowsAnEmptyTotal) {
    ejecutar({"DELETE FROM CUENTASAUXILIARES", "DELETE FROM CUENTASMAYOR"});
    EditorAccesoCuentas e(*bd, 7);
    e.Cargar();
    EXPECT_EQ(e.TotalRegistros(), " Total Reg.   ");
    EXPECT_EQ(FormatoMiles(1234567), "1.234.567");
    EXPECT_EQ(FormatoMiles(999), "999");
}

// The editor loads and marks every account before the check constraint exists, so only the save
// meets it. The refused row makes ConfirmarCambiosCuentasMayor throw db::Error. No row of user 7
// is stored, Modificar stays true, and the marks in memory, such as 572's Denegar of 3, are kept.
TEST_F(AccesoCuentas, AFailedSaveWritesNothingAndKeepsTheMarks) {
    // The server refuses the last account's row.
    ejecutar(
        {"INSERT INTO CUENTASAUXILIARES (CODIGO_CTA, NOMBRE_CTA) VALUES ('999999999999', "
         "'Larga')"});
    EditorAccesoCuentas otro(*bd, 7);
    otro.Cargar();
    otro.MarcarTodos(PermisoCuenta::Denegar);
    ejecutar(
        {"ALTER TABLE PERMUSUARIO_CTAS ADD CONSTRAINT CKPRUEBA CHECK (CUENTA_PCTAS <> "
         "'999999999999')"});
    EXPECT_THROW(otro.ConfirmarCambiosCuentasMayor(), db::Error);
    EXPECT_TRUE(otro.Modificar);
    EXPECT_TRUE(guardados(7).empty());
    EXPECT_EQ(otro.Filas()[fila(otro, "572")].Denegar, 3);
}
