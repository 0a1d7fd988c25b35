/*
 * Unit tests of the wire protocol, with no server or database. LectorTramas cuts a byte stream of
 * frames built by componerTrama into bodies. It checks each frame's declared length as soon as the
 * 4-byte header arrives, and charges that length to a PresupuestoTramas that several readers can
 * share until the frame it handed out is destroyed. analizarPeticion turns a body's JSON into a
 * Peticion with its id, operation, parameters and changes, and reports bad input as an
 * ErrorServicio whose TipoError tells protocol errors, request errors and limits apart.
 * idDePeticion recovers an id even from bodies that fail to parse.
 */
#include <gtest/gtest.h>

#include <limits>
#include <map>

#include "service/protocolo.h"

namespace ledra::service {
namespace {

// The same three-frame stream of 22 bytes (three 4-byte headers plus bodies of 7, 2 and 1 bytes)
// is fed in chunks of 1, 3, 5 and 64 bytes, so headers and bodies split across calls must be
// joined; a 64-byte chunk takes the whole stream in one call.
TEST(LectorTramas, CutsFramesAcrossArbitraryChunks) {
    const std::string flujo = componerTrama("{\"a\":1}") + componerTrama("{}") + componerTrama("x");
    for (std::size_t trozo : {1u, 3u, 5u, 64u}) {
        // A 1 MiB budget never limits these small frames; it is here so the check at the end can
        // show every frame's charge is released once its Trama is gone.
        PresupuestoTramas presupuesto(1 << 20);
        LectorTramas l(1024, &presupuesto);
        std::vector<std::string> vistas;
        for (std::size_t i = 0; i < flujo.size(); i += trozo) {
            const std::size_t fin = std::min(i + trozo, flujo.size());
            // anadir returns how many bytes it took, which may be fewer than offered when a frame
            // ends inside the chunk; the inner loop feeds the rest and polls siguiente after each
            // call, so a chunk holding two frames yields both.
            for (std::size_t j = i; j < fin;) {
                j += l.anadir(flujo.data() + j, fin - j);
                if (auto t = l.siguiente())
                    vistas.push_back(t->cuerpo());
            }
        }
        EXPECT_EQ(vistas, (std::vector<std::string>{"{\"a\":1}", "{}", "x"})) << trozo;
        // Once the whole stream is consumed, no partial frame remains.
        EXPECT_FALSE(l.enCurso());
        EXPECT_EQ(presupuesto.usado(), 0u);
    }
}

// Frames hold their length against the budget shared by every session until
// they have been served; past it, a new frame is refused from its header.
TEST(LectorTramas, SharedBudgetRefusesFramesItCannotHold) {
    // Both readers draw on this one budget of 100 bytes.
    PresupuestoTramas presupuesto(100);
    LectorTramas a(1000, &presupuesto), b(1000, &presupuesto);
    const std::string sesenta = componerTrama(std::string(60, 'x'));
    // Only 10 bytes arrive, yet the budget already shows all 60: the charge is taken from the
    // header's declared length before the body comes.
    a.anadir(sesenta.data(), 10);  // header and part of the body
    EXPECT_EQ(presupuesto.usado(), 60u);
    try {
        // b's frame would bring the total to 60 + 60 = 120, over 100, so b refuses it at its
        // header with Limite, even though b's own limit of 1000 allows it.
        b.anadir(sesenta.data(), sesenta.size());
        FAIL();
    } catch (const ErrorServicio& e) {
        EXPECT_EQ(e.tipo(), TipoError::Limite);
    }
    // Finishing a's body adds nothing to the charge, which was taken in full at the header.
    a.anadir(sesenta.data() + 10, sesenta.size() - 10);
    {
        auto t = a.siguiente();
        ASSERT_TRUE(t);
        EXPECT_EQ(t->cuerpo().size(), 60u);
        EXPECT_EQ(presupuesto.usado(), 60u);  // held while the request is served
    }
    // Leaving the block destroys the Trama, which returns its 60 bytes to the shared budget.
    EXPECT_EQ(presupuesto.usado(), 0u);
    LectorTramas c(1000, &presupuesto);
    // With the budget free again, a new reader takes the whole 60-byte frame and consumes every
    // byte offered.
    EXPECT_EQ(c.anadir(sesenta.data(), sesenta.size()), sesenta.size());
}

TEST(LectorTramas, RefusesEmptyAndOversizedFramesFromTheHeader) {
    // Each reader's own limit is 16 bytes of body.
    LectorTramas l(16);
    // A 17-byte body is one over the limit; only its 4-byte header is fed, so the refusal comes
    // before any body byte arrives.
    const std::string grande = componerTrama(std::string(17, 'x')).substr(0, 4);
    try {
        l.anadir(grande.data(), grande.size());  // only the header has arrived
        FAIL();
    } catch (const ErrorServicio& e) {
        EXPECT_EQ(e.tipo(), TipoError::Limite);
    }
    LectorTramas v(16);
    const char cero[4] = {0, 0, 0, 0};
    // A declared length of zero is refused as well.
    EXPECT_THROW(v.anadir(cero, 4), ErrorServicio);
    // 0xFFFFFFFF must not wrap around anything.
    LectorTramas m(16);
    const char max[4] = {'\xff', '\xff', '\xff', '\xff'};
    EXPECT_THROW(m.anadir(max, 4), ErrorServicio);
}

TEST(AnalizarPeticion, ReadsMethodsProvidersAndChanges) {
    Peticion p =
        analizarPeticion(R"({"id":7,"class":"TSesionMetodos","method":"AbrirBaseDeDatos",)"
                         R"("params":{"Usuario":"SYSDBA","Pass":"x","RutaBaseDatos":"h:/a.fdb"}})");
    // A numeric id is kept as its JSON text, so 7 becomes "7".
    EXPECT_EQ(p.id, "7");
    EXPECT_EQ(p.operacion, Peticion::Operacion::Metodo);
    ASSERT_EQ(p.parametros.size(), 3u);

    p = analizarPeticion(
        R"({"id":"a\"b","class":"TDatosPlan","provider":"qUltimasCuentasProvider",)"
        R"("params":{"Prefijo":"43","N":5,"D":1.5,"Z":null,"B":true}})");
    // A text id keeps its JSON form, quotes and escape included, so it can be echoed back as it
    // was sent.
    EXPECT_EQ(p.id, R"("a\"b")");
    EXPECT_EQ(p.operacion, Peticion::Operacion::Leer);
    // operator[] on a missing name inserts a default Value, so the Null kind for "PREFIJO" shows
    // that names are matched with their exact case.
    std::map<std::string, db::Value> v(p.parametros.begin(), p.parametros.end());
    EXPECT_EQ(v["PREFIJO"].kind(), db::Value::Kind::Null);  // names keep their case
    EXPECT_EQ(*v["Prefijo"].text(), "43");
    EXPECT_EQ(v["N"].kind(), db::Value::Kind::Int);
    EXPECT_EQ(v["D"].kind(), db::Value::Kind::Double);
    EXPECT_TRUE(v["Z"].isNull());
    // A JSON true is read as the integer 1.
    EXPECT_EQ(v["B"].asInt(), 1);

    p = analizarPeticion(
        R"({"class":"TDatosComunes","provider":"VisorProvider","operation":"apply",)"
        R"("changes":[{"action":"insert","values":{"NOMBRE":"n"}},)"
        R"({"action":"delete","old":{"IDVISOR_FORMULARIOS":3}}]})");
    // Each change carries its action, with "values" for an insert and "old" for a delete.
    ASSERT_EQ(p.cambios.size(), 2u);
    EXPECT_EQ(p.cambios[1].accion, Cambio::Accion::Borrar);
}

TEST(AnalizarPeticion, RefusesMalformedRequestsWithTheirKind) {
    // Protocolo is for bodies that are not a JSON object; Peticion is for valid JSON that is not a
    // valid request: a class that is not text or is empty, neither method nor provider, both at
    // once, an unknown operation, params that are not an object or hold an array, apply without
    // changes, a modify that has no "old", or an id of the wrong type.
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
        // An id is a number or a short text, never dropped silently.
        {"{\"id\":{\"a\":1},\"class\":\"A\",\"method\":\"m\"}", TipoError::Peticion},
        {"{\"id\":[1],\"class\":\"A\",\"method\":\"m\"}", TipoError::Peticion},
        {"{\"id\":true,\"class\":\"A\",\"method\":\"m\"}", TipoError::Peticion},
    };
    for (const auto& [json, tipo] : casos) {
        try {
            analizarPeticion(json);
            ADD_FAILURE() << "accepted " << json;
        } catch (const ErrorServicio& e) {
            EXPECT_EQ(e.tipo(), tipo) << json << ": " << e.what();
        }
    }
    // The id is found even when the rest of the request is invalid, and after skipping nested
    // arrays; text that is not JSON gives "null".
    EXPECT_EQ(idDePeticion("{\"id\":12,\"class\":3}"), "12");
    EXPECT_EQ(idDePeticion("{\"x\":[[[[1]]]],\"id\":\"k\"}"), "\"k\"");
    EXPECT_EQ(idDePeticion("not json"), "null");

    // Up to 128 characters (not bytes) of id are echoed; one more is refused.
    std::string ene;
    // Each ñ is two bytes in UTF-8, so this 256-byte id is accepted only because the limit counts
    // characters.
    for (int i = 0; i < 128; ++i)
        ene += "\u00f1";
    const auto conId = [](const std::string& id) {
        return analizarPeticion("{\"id\":\"" + id + "\",\"class\":\"A\",\"method\":\"m\"}");
    };
    EXPECT_NE(conId(ene).id, "null");
    EXPECT_EQ(conId(std::string(128, 'k')).id, "\"" + std::string(128, 'k') + "\"");
    // Each of these too-long ids is refused as a request error, and the Peticion passed by
    // reference keeps id "null", so no part of a refused id is echoed.
    for (const std::string& largo : {std::string(129, 'k'), ene + "k", std::string(5000, 'k')}) {
        Peticion p;
        try {
            analizarPeticion("{\"id\":\"" + largo + "\",\"class\":\"A\",\"method\":\"m\"}", p);
            ADD_FAILURE() << "accepted an id of " << largo.size() << " bytes";
        } catch (const ErrorServicio& e) {
            EXPECT_EQ(e.tipo(), TipoError::Peticion);
            EXPECT_EQ(p.id, "null");
        }
    }
    EXPECT_EQ(analizarPeticion("{\"id\":null,\"class\":\"A\",\"method\":\"m\"}").id, "null");
}

// Values keep what the client sent: 64-bit integers exactly, text only when
// it is valid Unicode; nesting and sizes are bounded.
TEST(AnalizarPeticion, ExactIntegersValidTextAndBoundedShapes) {
    // Reads a request whose only parameter is V and returns V's parsed value.
    const auto valor = [](const std::string& json) {
        return analizarPeticion(R"({"class":"A","provider":"p","params":{"V":)" + json + "}}")
            .parametros.at(0)
            .second;
    };
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so an exact result shows integers
    // are not parsed through a double.
    EXPECT_EQ(valor("9007199254740993").asInt(), 9007199254740993LL);
    EXPECT_EQ(valor("-9223372036854775808").asInt(), std::numeric_limits<std::int64_t>::min());
    // A number with an integral value, even when written with a decimal point, becomes an Int.
    EXPECT_EQ(valor("3.0").kind(), db::Value::Kind::Int);
    EXPECT_EQ(valor("2.5e-1").asDouble(), 0.25);
    // The escaped surrogate pair is joined into one UTF-8 character rather than kept as two
    // halves.
    EXPECT_EQ(*valor(R"("a\u00f1\ud83d\ude00")").text(), "a\xc3\xb1\xf0\x9f\x98\x80");
    // Syntax faults such as bad Unicode, control characters or a leading zero are Protocolo;
    // numbers that parse but cannot be held, such as one past 64 bits or 1e999, are Peticion.
    const std::pair<std::string, TipoError> malos[] = {
        {"9223372036854775808", TipoError::Peticion},  // beyond 64 bits: never rounded
        {R"("\ud800")", TipoError::Protocolo},         // lone surrogates
        {R"("\udc00x")", TipoError::Protocolo},
        {R"("\ud800\u0041")", TipoError::Protocolo},
        {"\"\xc0\xaf\"", TipoError::Protocolo},      // overlong UTF-8
        {"\"\xed\xa0\x80\"", TipoError::Protocolo},  // a surrogate in UTF-8
        {"\"a\x01\"", TipoError::Protocolo},         // unescaped control character
        {"01", TipoError::Protocolo},
        {"1e999", TipoError::Peticion},
    };
    for (const auto& [json, tipo] : malos) {
        try {
            valor(json);
            ADD_FAILURE() << "accepted " << json;
        } catch (const ErrorServicio& e) {
            EXPECT_EQ(e.tipo(), tipo) << json << ": " << e.what();
        }
    }
    // Deep nesting in an ignored member stops at the depth limit.
    const std::string hondo = std::string(100, '[') + std::string(100, ']');
    // 100 levels of nesting hit the depth limit even though member x is never used.
    EXPECT_THROW(analizarPeticion(R"({"class":"A","method":"m","x":)" + hondo + "}"),
                 ErrorServicio);
    // Members that are not used are skipped whatever their size.
    std::string grande = R"({"class":"A","method":"m","x":[)";
    // The ignored array holds 100001 elements, about 200 KB, and is still skipped.
    for (int i = 0; i < 100000; ++i)
        grande += "1,";
    grande += "1]}";
    EXPECT_EQ(analizarPeticion(grande).metodo, "m");
    // Values of one request are counted.
    std::string muchos = R"({"class":"A","provider":"p","operation":"apply","changes":[)";
    // 200 changes of 400 values each make 80000 values in one request, which exceeds the count
    // limit and raises Limite.
    for (int i = 0; i < 200; ++i) {
        muchos += i ? "," : "";
        muchos += R"({"action":"insert","values":{)";
        for (int k = 0; k < 400; ++k)
            muchos += (k ? ",\"c" : "\"c") + std::to_string(k) + "\":1";
        muchos += "}}";
    }
    muchos += "]}";
    try {
        analizarPeticion(muchos);
        FAIL();
    } catch (const ErrorServicio& e) {
        EXPECT_EQ(e.tipo(), TipoError::Limite);
    }
}

}  // namespace
}  // namespace ledra::service
