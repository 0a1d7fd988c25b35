/*
 * Builds the embedded databases that the user and access tests run on, along with the helpers they
 * share. SetUp copies every delivered database into the test's own directory, creates the data
 * module with a fixed login answer, opens the administration database, and then stacks the users,
 * access and logic objects on it; TearDown destroys them in the reverse order. NuevaContabilidad,
 * NuevaEmpresa and NuevosUsuarios add accounting files, companies with one year, and users,
 * committing with commitRetaining so the data module's transaction stays usable. Actual makes a
 * company and year current, Contar reads one number, and the N7 helpers build and read an older
 * users table.
 */
#include "usuarios_fixture.h"

#include <filesystem>

#include "db_fixture.h"
#include "entregadas.h"
#include "scripts.h"

namespace fs = std::filesystem;

namespace ledra::test {

const fs::path& EntregadasEmbebidas() {
    return BasesEntregadas();
}

// Creates a fresh database holding the older users table, whose columns have no _USU suffix, and
// its id generator.
void CrearAdministradorN7(const std::string& ruta) {
    db::Database::create(ruta, sysdbaParams());
    db::Database bd(ruta, sysdbaParams());
    bd.open();
    db::Transaction tr(bd);
    db::executeSql(bd, tr,
                   "CREATE TABLE USUARIOS (IDUSUARIOS INTEGER NOT NULL PRIMARY KEY, NOMBRE "
                   "VARCHAR(64), CLAVE VARCHAR(15), OBSERVACIONES VARCHAR(200), FECHAALTA "
                   "TIMESTAMP, FECHAMODIFICACION TIMESTAMP, GRUPOUSUARIOS INTEGER, RECORDARCLAVE "
                   "SMALLINT)");
    db::executeSql(bd, tr, "CREATE GENERATOR GENIDUSUARIOS");
    tr.commit();
}

void AnadirUsuarioN7(const std::string& ruta, const std::string& nombre, const std::string& clave) {
    db::Database bd(ruta, sysdbaParams());
    bd.open();
    db::Transaction tr(bd);
    db::Statement i(bd, tr,
                    "INSERT INTO USUARIOS (IDUSUARIOS, NOMBRE, CLAVE, FECHAALTA, GRUPOUSUARIOS, "
                    "RECORDARCLAVE) VALUES (GEN_ID(GENIDUSUARIOS, 1), :N, :C, 'NOW', 0, 0)");
    i.setParam("N", nombre);
    i.setParam("C", clave);
    i.execute();
    tr.commit();
}

std::string ClaveN7(const std::string& ruta, const std::string& nombre) {
    db::Database bd(ruta, sysdbaParams());
    bd.open();
    db::Transaction tr(bd);
    db::Statement q(bd, tr, "SELECT CLAVE FROM USUARIOS WHERE NOMBRE = :N");
    q.setParam("N", nombre);
    q.openCursor();
    // An empty string is returned when no user has that name.
    std::string c = q.fetch() ? q.value(0u).asString() : std::string();
    q.closeCursor();
    tr.commit();
    return c;
}

long long Contar(db::Database& bd, db::Transaction& tr, const std::string& sql) {
    db::Statement q(bd, tr, sql);
    q.openCursor();
    // -1 means the query returned no row, which keeps it apart from a count of 0.
    long long n = q.fetch() ? q.value(0u).asInt() : -1;
    q.closeCursor();
    return n;
}

void DatosUsuariosEmbebidos::SetUp() {
    for (const auto& f : fs::directory_iterator(EntregadasEmbebidas()))
        fs::copy_file(f.path(), dir.path() / f.path().filename());
    datos = std::make_unique<TDatos>(ui, registro, dir.path());
    // The login prompt always answers masterkey, so no window is needed.
    datos->MostrarLogin = [] { return std::optional<std::string>("masterkey"); };
    // Counts requests to end the program instead of ending the test process.
    datos->TerminarPrograma = [this] { ++terminaciones; };
    ASSERT_TRUE(datos->AbrirBDAdministracionN7());
    usuarios = std::make_unique<TDatosUsuarios>(*datos, registro);
    accesos = std::make_unique<TAccesosUsuarios>(*usuarios);
    logica = std::make_unique<TLogicaUsuarios>(*usuarios, *accesos);
}

// The objects go in reverse order of creation, because each one was built on a reference to the
// one before.
void DatosUsuariosEmbebidos::TearDown() {
    logica.reset();
    accesos.reset();
    usuarios.reset();
    datos.reset();
}

std::string DatosUsuariosEmbebidos::NuevaContabilidad(const std::string& nombre) {
    std::string ruta = dir.file(nombre);
    // The template comes from the delivered databases copied in SetUp.
    fs::copy_file(dir.path() / "PLANTILLALEDRA7SQL.FDB", ruta);
    return ruta;
}

std::pair<int, int> DatosUsuariosEmbebidos::NuevaEmpresa(const std::string& codigo,
                                                         const std::string& ruta,
                                                         const std::string& ejercicio) {
    auto& bd = datos->BDAdministrador;
    auto& tr = datos->BDTAdministrador;
    // Both ids are taken from the generators first, so the year row can point at its company.
    int e = static_cast<int>(db::generatorValue(bd, tr, "GENIDEMPRESAS"));
    int j = static_cast<int>(db::generatorValue(bd, tr, "GENIDEJERCICIOS"));
    db::Statement ie(bd, tr,
                     "INSERT INTO EMPRESAS (IDEMPRESAS, CODIGO, NOMBRE, FECHAALTA, "
                     "EJERCICIOACTIVO) VALUES (:ID, :C, :N, 'NOW', :J)");
    ie.setParam("ID", e);
    ie.setParam("C", codigo);
    ie.setParam("N", "Empresa " + codigo);
    ie.setParam("J", j);
    ie.execute();
    db::Statement ij(
        bd, tr,
        "INSERT INTO EJERCICIOS (IDEJERCICIOS, ID_EMPRESAS, NOMBRE, RUTA, EJERCICIO, "
        "FECHAALTA, MESAPERTURA, FECHAINICIO, FECHAFINAL) VALUES (:ID, :E, :N, :R, :A, "
        "'NOW', 1, :I, :F)");
    ij.setParam("ID", j);
    ij.setParam("E", e);
    ij.setParam("N", "Ejercicio " + ejercicio);
    ij.setParam("R", ruta);
    ij.setParam("A", ejercicio);
    // The year must be numeric; 2023 gives 2023-01-01 00:00 to 2023-12-31 23:59:59.
    const int anyo = std::stoi(ejercicio);
    ij.setParam("I", db::DateTime{anyo, 1, 1});
    ij.setParam("F", db::DateTime{anyo, 12, 31, 23, 59, 59});
    ij.execute();
    tr.commitRetaining();
    return {e, j};
}

void DatosUsuariosEmbebidos::NuevosUsuarios(int cuantos, const std::string& prefijo) {
    auto& bd = datos->BDAdministrador;
    auto& tr = datos->BDTAdministrador;
    db::Statement i(bd, tr,
                    "INSERT INTO USUARIOS (IDUSUARIOS_USU, USUARIO_USU, FECHAALTA_USU, CLAVE_USU, "
                    "RECORDARCLAVE_USU) VALUES (GEN_ID(GENIDUSUARIOS, 1), :N, 'NOW', 'clave', 0)");
    // One prepared statement is reused: names run from prefix1 to prefixN, and ids come from the
    // generator.
    for (int k = 1; k <= cuantos; ++k) {
        i.setParam("N", prefijo + std::to_string(k));
        i.execute();
    }
    tr.commitRetaining();
}

void DatosUsuariosEmbebidos::Actual(int empresa, int ejercicio) {
    auto& e = datos->tEmpresas;
    // Reopened so rows inserted since the last open are seen.
    e.close();
    e.open();
    ASSERT_TRUE(e.locate("IDEMPRESAS", {empresa}));
    auto& j = datos->tEjercicios;
    j.close();
    // The years are filtered by company, so the company parameter is set before the year is
    // located.
    j.setParam("ParIdEmpresa", empresa);
    j.open();
    ASSERT_TRUE(j.locate("IDEJERCICIOS", {ejercicio}));
}

}  // namespace ledra::test
