// Feeds arbitrary bytes to everything that reads what a client sends: the
// frame reader, the request parser, and the value readers of changes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "service/cifrado.h"
#include "service/json_escritor.h"
#include "service/protocolo.h"

using namespace ledra::service;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // As a stream of frames, delivered in two pieces.
    LectorTramas lector(4096);
    try {
        const std::size_t mitad = size / 2;
        lector.anadir(bytes.data(), mitad);
        for (int vuelta = 0; vuelta < 2; ++vuelta) {
            while (auto cuerpo = lector.siguiente()) {
                try {
                    const Peticion p = analizarPeticion(*cuerpo);
                    (void)respuestaError(p.id, TipoError::Peticion, p.clase);
                } catch (const ErrorServicio&) {
                }
                (void)idDePeticion(*cuerpo);
            }
            if (vuelta == 0)
                lector.anadir(bytes.data() + mitad, size - mitad);
        }
        (void)lector.pendientes();
    } catch (const ErrorServicio&) {
    }

    // As one message body.
    try {
        const Peticion p = analizarPeticion(bytes);
        EscritorJson w;
        for (const auto& [n, v] : p.parametros)
            w.clave(n).valor(v);
    } catch (const ErrorServicio&) {
    }

    // The texts of changes: dates and Base64.
    ledra::db::DateTime f;
    (void)leerFechaHora(bytes, f);
    try {
        const std::string d = decodificarBase64(bytes);
        if (codificarBase64(d) != bytes)
            __builtin_trap();  // what decodes must encode back the same
    } catch (const ErrorCifrado&) {
    }
    return 0;
}
