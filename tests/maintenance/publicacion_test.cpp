// The publication of program files asked to stop at every point where it
// looks: the update folder keeps exactly what it had until the stop can no
// longer land, and then holds the whole new publication.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "admin/maintenance/actualizar_archivos.h"
#include "components/avance_proceso.h"
#include "test_env.h"

namespace fs = std::filesystem;
using namespace ledra;

namespace {

void Escribir(const fs::path& f, const std::string& texto) {
    fs::create_directories(f.parent_path());
    std::ofstream(f, std::ios::binary) << texto;
}

// Every file below carpeta, by its relative name, with its contents (the
// publication's lock file aside).
std::map<std::string, std::string> Contenido(const fs::path& carpeta) {
    std::map<std::string, std::string> r;
    for (const auto& e : fs::recursive_directory_iterator(carpeta)) {
        if (!e.is_regular_file() || e.path().filename() == ".ledra7-publicacion.lock")
            continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        r[fs::relative(e.path(), carpeta).string()] = s.str();
    }
    return r;
}

// Says "stop" from its n-th question on.
class ParadaEn final : public AvanceProceso {
  public:
    explicit ParadaEn(int n) : n_(n) {}
    void iniciar(const std::string&, int) override {}
    void paso() override {}
    void texto(const std::string&) override {}
    bool cancelado() const override { return ++preguntas_ >= n_; }

  private:
    int n_;
    mutable int preguntas_ = 0;
};

TEST(PublicacionParada, AStopAnywhereLeavesThePublishedFilesAsTheyWere) {
    test::TempDir dir;
    const fs::path instalacion = dir.path() / "Ledra7SQL";
    Escribir(instalacion / "Ledra7SQL.exe", "contabilidad v2");
    // Larger than the stretch copied between two looks inside a file.
    Escribir(instalacion / "Kestrel.exe", std::string(9 << 20, 'k'));
    Escribir(instalacion / "Memorias" / "m1.rtm", "memoria v2");
    Escribir(instalacion / "Memorias" / "sub" / "m2.rtm", "memoria 2 v2");
    Escribir(instalacion / "Formularios_Listados" / "f1.rtm", "formulario v2");

    const fs::path compartida = dir.path() / "Compartida";
    auto prepararCompartida = [&] {
        fs::remove_all(compartida);
        Escribir(compartida / "Ledra7SQL.exe", "contabilidad v1");
        Escribir(compartida / "Kestrel.exe", "actualizador v1");
        Escribir(compartida / "Memorias" / "m1.rtm", "memoria v1");
    };
    prepararCompartida();
    const auto antes = Contenido(compartida);

    int interrumpidas = 0;
    bool publicada = false;
    for (int n = 1; n < 500 && !publicada; ++n) {
        SCOPED_TRACE("stop at look " + std::to_string(n));
        prepararCompartida();
        ParadaEn parada(n);
        try {
            ActualizarArchivos(instalacion, compartida, parada);
            publicada = true;
        } catch (const PublicacionInterrumpida& e) {
            ++interrumpidas;
            EXPECT_NE(std::string(e.what()).find("siguen en su sitio"), std::string::npos);
            EXPECT_EQ(Contenido(compartida), antes);
            for (const auto& e2 : fs::directory_iterator(compartida))
                EXPECT_FALSE(e2.path().filename().string().starts_with(kPrefijoNuevo)) << e2.path();
        }
    }
    ASSERT_TRUE(publicada);
    // Between the pieces, inside the folders and inside the large file.
    EXPECT_GE(interrumpidas, 8);
    const auto despues = Contenido(compartida);
    EXPECT_EQ(despues.at("Ledra7SQL.exe"), "contabilidad v2");
    EXPECT_EQ(despues.at("Kestrel.exe").size(), std::size_t{9} << 20);
    EXPECT_EQ(despues.at("Memorias/sub/m2.rtm"), "memoria 2 v2");
    EXPECT_EQ(despues.at("Formularios_Listados/f1.rtm"), "formulario v2");
}

}  // namespace
