// The installation settings in the administrator database and the two
// folder routines, on an embedded copy of the delivered databases.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "admin/companies/configuracion_instalacion.h"
#include "usuarios_fixture.h"

namespace fs = std::filesystem;
using namespace ledra;
using namespace ledra::test;

namespace {

class Configuracion : public DatosUsuariosEmbebidos {
  protected:
    ConfiguracionInstalacion conf() {
        return ConfiguracionInstalacion(datos->BDAdministrador, datos->BDTAdministrador);
    }
    long long filas(const std::string& tabla) {
        return Contar(datos->BDAdministrador, datos->BDTAdministrador,
                      "SELECT COUNT(*) FROM " + tabla);
    }
};

TEST_F(Configuracion, EachSettingLivesInTheOneRowItsTableGetsWhenFirstWritten) {
    ASSERT_EQ(filas("ACTUALIZACIONCLIENTES"), 0);
    // The switch first: a row with no folder, then the folder in that row.
    conf().GuardarNifComunes(true);
    EXPECT_TRUE(conf().NifComunesActivo());
    EXPECT_EQ(conf().RutaActualizacion(), "");
    conf().GuardarRutaActualizacion("/srv/ledra/actualizaciones");
    conf().GuardarNifComunes(false);
    EXPECT_EQ(filas("ACTUALIZACIONCLIENTES"), 1);
    EXPECT_FALSE(conf().NifComunesActivo());
    EXPECT_EQ(conf().RutaActualizacion(), "/srv/ledra/actualizaciones");

    conf().GuardarRutaGestionDocumental("srv:/datos/GESTION_DOCUMENTAL.FDB");
    conf().GuardarRutaGestionDocumental("srv:/otra/GESTION_DOCUMENTAL.FDB");
    EXPECT_EQ(filas("RUTAGESTIONDOCUMENTAL"), 1);
    EXPECT_EQ(conf().RutaGestionDocumental(), "srv:/otra/GESTION_DOCUMENTAL.FDB");

    auto [empresa, ejercicio] = NuevaEmpresa("0001", NuevaContabilidad("A.FDB"));
    (void)ejercicio;
    conf().GuardarCarpetaEmpresa(empresa, "EMPRESA_0001");
    EXPECT_EQ(Contar(datos->BDAdministrador, datos->BDTAdministrador,
                     "SELECT COUNT(*) FROM EMPRESAS WHERE GDOCUMENTAL_NOMBRECARPETA = "
                     "'EMPRESA_0001'"),
              1);
    EXPECT_THROW(conf().GuardarCarpetaEmpresa(999999, "X"), std::runtime_error);
}

TEST_F(Configuracion, FoldersAreCopiedWholeAndRemovedToTheTrash) {
    const fs::path origen = dir.path() / "origen";
    fs::create_directories(origen / "sub");
    std::ofstream(origen / "Ledra7SQL.exe") << "v2";
    std::ofstream(origen / "sub" / "a.txt") << "a";
    const fs::path destino = dir.path() / "destino";
    fs::create_directories(destino);
    std::ofstream(destino / "Ledra7SQL.exe") << "v1";
    EXPECT_TRUE(CopiarCarpeta(origen, destino));
    std::ifstream f(destino / "Ledra7SQL.exe");
    std::string v;
    f >> v;
    EXPECT_EQ(v, "v2");
    EXPECT_TRUE(fs::exists(destino / "sub" / "a.txt"));
    EXPECT_FALSE(CopiarCarpeta(dir.path() / "no-esta", destino));

    ::setenv("XDG_DATA_HOME", (dir.path() / "xdg").c_str(), 1);
    EXPECT_TRUE(BorrarCarpeta(origen));
    EXPECT_FALSE(fs::exists(origen));
    EXPECT_FALSE(BorrarCarpeta(origen));
}

}  // namespace
