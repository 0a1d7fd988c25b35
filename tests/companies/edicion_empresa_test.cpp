// The operations on a company's record and its active year, driven
// directly on the data module's datasets over an embedded administrator
// database, without a window.
#include <gtest/gtest.h>

#include "admin/companies/edicion_empresa.h"
#include "admin/companies/ejercicio_activo.h"
#include "usuarios_fixture.h"

using namespace ledra;
using namespace ledra::test;

namespace {

class EdicionEmpresas : public DatosUsuariosEmbebidos {
  protected:
    void SetUp() override {
        DatosUsuariosEmbebidos::SetUp();
        // Two companies, each with one active year: A in 2023 and B in 2024. A then gets 2024 and
        // 2022 as extra years and is made current.
        std::tie(empA, ejA) = NuevaEmpresa("0001", NuevaContabilidad("A.FDB"), "2023");
        std::tie(empB, ejB) = NuevaEmpresa("0002", NuevaContabilidad("B.FDB"), "2024");
        ej2024A = NuevoEjercicioDe(empA, "2024");
        ej2022A = NuevoEjercicioDe(empA, "2022");
        Actual(empA, ejA);
    }
    int NuevoEjercicioDe(int empresa, const std::string& anyo) {
        auto& bd = datos->BDAdministrador;
        auto& tr = datos->BDTAdministrador;
        // The id comes from the years' generator, as the database's own inserts would get it.
        int j = static_cast<int>(db::generatorValue(bd, tr, "GENIDEJERCICIOS"));
        db::Statement i(bd, tr,
                        "INSERT INTO EJERCICIOS (IDEJERCICIOS, ID_EMPRESAS, NOMBRE, RUTA, "
                        "EJERCICIO, FECHAALTA, MESAPERTURA, FECHAINICIO, FECHAFINAL) VALUES (:J, "
                        ":E, :A, :R, :A, 'NOW', 1, 'NOW', 'NOW')");
        i.setParam("J", j);
        i.setParam("E", empresa);
        i.setParam("A", anyo);
        // Each extra year's path is "/datos/" plus its year, which the active-year test later
        // reads back.
        i.setParam("R", "/datos/" + anyo + ".FDB");
        i.execute();
        // Committed, with the transaction kept open, so second connections such as Guardado see
        // the row.
        tr.commitRetaining();
        return j;
    }
    // A value read through a second connection: only what was committed.
    std::string Guardado(const std::string& sql) {
        // A separate connection and transaction, so only committed data is read and not the data
        // module's pending edits.
        db::Database bd(datos->UbicacionBDAdministrador(), datos->ParametrosConexion());
        bd.open();
        db::Transaction tr(bd);
        db::Statement q(bd, tr, sql);
        q.openCursor();
        std::string v =
            q.fetch() ? (q.value(0u).isNull() ? "NULL" : q.value(0u).asString()) : "(ninguna)";
        q.closeCursor();
        return v;
    }
    std::string ActivoDe(int empresa) {
        return Guardado("SELECT EJERCICIOACTIVO FROM EMPRESAS WHERE IDEMPRESAS = " +
                        std::to_string(empresa));
    }
    // A fresh object is built for each call. The edit state lives in the shared datasets, which is
    // why a second Modificar is refused while they are in edit mode.
    EdicionEmpresa edicion() { return EdicionEmpresa(datos->tEmpresas, datos->tEjercicios); }

    int empA = 0, ejA = 0, empB = 0, ejB = 0, ej2024A = 0, ej2022A = 0;
};

TEST_F(EdicionEmpresas, ConfirmStoresTheCompanyAndItsYearTogetherAndCancelKeepsThem) {
    auto& e = datos->tEmpresas;
    auto& j = datos->tEjercicios;
    ASSERT_TRUE(edicion().Modificar());
    EXPECT_TRUE(e.editing());
    EXPECT_TRUE(j.editing());
    EXPECT_FALSE(edicion().Modificar()) << "already being edited";
    e.fieldByName("NOMBRE") = "NUEVO NOMBRE";
    j.fieldByName("NOMBRE") = "AÑO NUEVO";
    // One confirmation posts both rows and stamps the company's modification date.
    edicion().Confirmar();
    EXPECT_FALSE(e.editing());
    EXPECT_FALSE(j.editing());
    const auto id = std::to_string(empA);
    EXPECT_EQ(Guardado("SELECT NOMBRE FROM EMPRESAS WHERE IDEMPRESAS = " + id), "NUEVO NOMBRE");
    EXPECT_EQ(Guardado("SELECT NOMBRE FROM EJERCICIOS WHERE IDEJERCICIOS = " + std::to_string(ejA)),
              "AÑO NUEVO");
    EXPECT_NE(Guardado("SELECT FECHAMODIFICACION FROM EMPRESAS WHERE IDEMPRESAS = " + id), "NULL");

    ASSERT_TRUE(edicion().Modificar());
    e.fieldByName("NOMBRE") = "DESCARTADO";
    j.fieldByName("NOMBRE") = "DESCARTADO";
    // Cancel discards both rows' changes, so the dataset and the stored row keep the confirmed
    // name.
    edicion().Cancelar();
    EXPECT_FALSE(e.editing());
    EXPECT_FALSE(j.editing());
    EXPECT_EQ(e.fieldByName("NOMBRE").asString(), "NUEVO NOMBRE");
    EXPECT_EQ(Guardado("SELECT NOMBRE FROM EMPRESAS WHERE IDEMPRESAS = " + id), "NUEVO NOMBRE");
}

TEST_F(EdicionEmpresas, ARefusedPostKeepsTheRowBeingEditedWithItsValues) {
    auto& e = datos->tEmpresas;
    ASSERT_TRUE(edicion().Modificar());
    // Clearing a NOT NULL column makes the post fail with a database error.
    e.fieldByName("CODIGO") = db::Value();  // NOT NULL
    e.fieldByName("OBSERVACIONES") = "tecleado";
    EXPECT_THROW(edicion().Confirmar(), db::Error);
    // After the refused post both rows are still in edit mode with the typed values, so the user
    // can correct them.
    EXPECT_TRUE(e.editing());
    EXPECT_EQ(e.fieldByName("OBSERVACIONES").asString(), "tecleado");
    edicion().Cancelar();
    EXPECT_EQ(Guardado("SELECT CODIGO FROM EMPRESAS WHERE IDEMPRESAS = " + std::to_string(empA)),
              "0001");
}

TEST_F(EdicionEmpresas, DeleteRemovesOnlyTheNamedCurrentCompanyRow) {
    // B is not the current company, so deleting it is refused and B stays as it was.
    EXPECT_THROW(edicion().Eliminar(empB), std::runtime_error);
    EXPECT_EQ(ActivoDe(empB), std::to_string(ejB));
    edicion().Eliminar(empA);
    EXPECT_EQ(ActivoDe(empA), "(ninguna)");
    EXPECT_EQ(ActivoDe(empB), std::to_string(ejB));
    // Company A's three years (2023, 2024, 2022) stay in the table.
    EXPECT_EQ(
        Guardado("SELECT COUNT(*) FROM EJERCICIOS WHERE ID_EMPRESAS = " + std::to_string(empA)),
        "3")
        << "the years' rows are left to the user";
}

TEST_F(EdicionEmpresas, TheActiveYearIsOnlyEverOneOfTheCompanysYears) {
    EjercicioActivo activo(datos->BDAdministrador, datos->BDTAdministrador);
    auto& e = datos->tEmpresas;
    // Choosing a year needs the company row in edit mode, and the year must belong to that
    // company.
    EXPECT_FALSE(activo.Elegir(e, ej2024A)) << "not being edited";
    ASSERT_TRUE(edicion().Modificar());
    EXPECT_FALSE(activo.Elegir(e, ejB)) << "another company's year";
    EXPECT_EQ(e.fieldByName("EJERCICIOACTIVO").asInteger(), ejA);
    // Choosing a year also copies its year and path into the company row. Choosing 0 clears the
    // active year and the path.
    ASSERT_TRUE(activo.Elegir(e, ej2024A));
    EXPECT_EQ(e.fieldByName("EJERCICIO").asString(), "2024");
    EXPECT_EQ(e.fieldByName("RUTA").asString(), "/datos/2024.FDB");
    ASSERT_TRUE(activo.Elegir(e, 0));
    EXPECT_TRUE(e.fieldByName("EJERCICIOACTIVO").isNull());
    EXPECT_TRUE(e.fieldByName("RUTA").isNull());
    edicion().Cancelar();

    // Fijar writes straight to the stored row. It refuses another company's year and an unknown
    // company, and 0 is stored as NULL.
    EXPECT_THROW(activo.Fijar(empA, ejB), std::runtime_error);
    EXPECT_EQ(ActivoDe(empA), std::to_string(ejA));
    activo.Fijar(empA, ej2022A);
    EXPECT_EQ(ActivoDe(empA), std::to_string(ej2022A));
    activo.Fijar(empA, 0);
    EXPECT_EQ(ActivoDe(empA), "NULL");
    EXPECT_THROW(activo.Fijar(999999, 0), std::runtime_error);

    // A's years were inserted as 2023, 2024 and 2022, yet Ultimo gives the 2024 one, so the result
    // goes by year and not by insertion order.
    auto ultimo = activo.Ultimo(empA);
    ASSERT_TRUE(ultimo);
    EXPECT_EQ(ultimo->IdEjercicio, ej2024A);
    EXPECT_FALSE(activo.Ultimo(999999));
    EXPECT_FALSE(activo.Buscar(empA, ejB));
}

}  // namespace
