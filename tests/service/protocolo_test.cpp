#include <gtest/gtest.h>

#include "service/protocolo.h"

namespace ledra::service {
namespace {

TEST(LectorTramas, CutsFramesAcrossArbitraryChunks) {
    const std::string flujo = componerTrama("{\"a\":1}") + componerTrama("{}") + componerTrama("x");
    for (std::size_t trozo : {1u, 3u, 5u, 64u}) {
        LectorTramas l(1024);
        std::vector<std::string> vistas;
        for (std::size_t i = 0; i < flujo.size(); i += trozo) {
            l.anadir(flujo.data() + i, std::min(trozo, flujo.size() - i));
            while (auto t = l.siguiente())
                vistas.push_back(*t);
        }
        EXPECT_EQ(vistas, (std::vector<std::string>{"{\"a\":1}", "{}", "x"})) << trozo;
        EXPECT_TRUE(l.vacio());
    }
}

TEST(LectorTramas, RefusesEmptyAndOversizedFramesFromTheHeader) {
    LectorTramas l(16);
    const std::string grande = componerTrama(std::string(17, 'x')).substr(0, 4);
    l.anadir(grande.data(), grande.size());  // only the header has arrived
    try {
        l.siguiente();
        FAIL();
    } catch (const ErrorServicio& e) {
        EXPECT_EQ(e.tipo(), TipoError::Limite);
    }
    LectorTramas v(16);
    const char cero[4] = {0, 0, 0, 0};
    v.anadir(cero, 4);
    EXPECT_THROW(v.siguiente(), ErrorServicio);
    // 0xFFFFFFFF must not wrap around anything.
    LectorTramas m(16);
    const char max[4] = {'\xff', '\xff', '\xff', '\xff'};
    m.anadir(max, 4);
    EXPECT_THROW(m.siguiente(), ErrorServicio);
}

TEST(AnalizarPeticion, ReadsMethodsProvidersAndChanges) {
    Peticion p =
        analizarPeticion(R"({"id":7,"class":"TSesionMetodos","method":"AbrirBaseDeDatos",)"
                         R"("params":{"Usuario":"SYSDBA","Pass":"x","RutaBaseDatos":"h:/a.fdb"}})");
    EXPECT_EQ(p.id, "7");
    EXPECT_EQ(p.operacion, Peticion::Operacion::Metodo);
    ASSERT_EQ(p.parametros.size(), 3u);

    p = analizarPeticion(
        R"({"id":"a\"b","class":"TDatosPlan","provider":"qUltimasCuentasProvider",)"
        R"("params":{"Prefijo":"43","N":5,"D":1.5,"Z":null,"B":true}})");
    EXPECT_EQ(p.id, R"("a\"b")");
    EXPECT_EQ(p.operacion, Peticion::Operacion::Leer);
    std::map<std::string, db::Value> v(p.parametros.begin(), p.parametros.end());
    EXPECT_EQ(v["PREFIJO"].kind(), db::Value::Kind::Null);  // names keep their case
    EXPECT_EQ(*v["Prefijo"].text(), "43");
    EXPECT_EQ(v["N"].kind(), db::Value::Kind::Int);
    EXPECT_EQ(v["D"].kind(), db::Value::Kind::Double);
    EXPECT_TRUE(v["Z"].isNull());
    EXPECT_EQ(v["B"].asInt(), 1);

    p = analizarPeticion(
        R"({"class":"TDatosComunes","provider":"VisorProvider","operation":"apply",)"
        R"("changes":[{"action":"insert","values":{"NOMBRE":"n"}},)"
        R"({"action":"delete","old":{"IDVISOR_FORMULARIOS":3}}]})");
    ASSERT_EQ(p.cambios.size(), 2u);
    EXPECT_EQ(p.cambios[1].accion, Cambio::Accion::Borrar);
}

TEST(AnalizarPeticion, RefusesMalformedRequestsWithTheirKind) {
    const std::pair<const char*, TipoError> casos[] = {
        {"", TipoError::Protocolo},
        {"{", TipoError::Protocolo},
        {"[1,2]", TipoError::Protocolo},
        {"\"text\"", TipoError::Protocolo},
        {"{\"class\":1,\"method\":\"m\"}", TipoError::Peticion},
        {"{\"class\":\"TDatosPlan\"}", TipoError::Peticion},
        {"{\"class\":\"A\",\"method\":\"m\",\"provider\":\"p\"}", TipoError::Peticion},
        {"{\"class\":\"A\",\"provider\":\"p\",\"operation\":\"drop\"}", TipoError::Peticion},
        {"{\"class\":\"A\",\"provider\":\"p\",\"params\":[1]}", TipoError::Peticion},
        {"{\"class\":\"A\",\"provider\":\"p\",\"params\":{\"x\":[1]}}", TipoError::Peticion},
        {"{\"class\":\"A\",\"provider\":\"p\",\"operation\":\"apply\"}", TipoError::Peticion},
        {"{\"class\":\"A\",\"provider\":\"p\",\"operation\":\"apply\",\"changes\":[{\"action\":"
         "\"modify\",\"values\":{\"a\":1}}]}",
         TipoError::Peticion},
        {"{\"class\":\"\",\"method\":\"m\"}", TipoError::Peticion},
    };
    for (const auto& [json, tipo] : casos) {
        try {
            analizarPeticion(json);
            ADD_FAILURE() << "accepted " << json;
        } catch (const ErrorServicio& e) {
            EXPECT_EQ(e.tipo(), tipo) << json << ": " << e.what();
        }
    }
    EXPECT_EQ(idDePeticion("{\"id\":12,\"class\":3}"), "12");
    EXPECT_EQ(idDePeticion("not json"), "null");
}

}  // namespace
}  // namespace ledra::service
