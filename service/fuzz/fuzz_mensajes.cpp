// Feeds arbitrary bytes to everything that reads what a client sends: the
// frame reader, the request parser, and the value readers of changes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "service/cifrado.h"
#include "service/json_escritor.h"
#include "service/protocolo.h"

using namespace ledra::service;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // As a stream of frames, delivered in two pieces, under a small budget.
    PresupuestoTramas presupuesto(8192);
    try {
        LectorTramas lector(4096, &presupuesto);
        const std::size_t mitad = size / 2;
        for (auto [desde, hasta] : {std::pair{std::size_t{0}, mitad}, std::pair{mitad, size}}) {
            while (desde < hasta) {
                desde += lector.anadir(bytes.data() + desde, hasta - desde);
                if (auto t = lector.siguiente()) {
                    Peticion p;
                    try {
                        analizarPeticion(t->cuerpo(), p);
                    } catch (const ErrorServicio&) {
                    }
                    (void)respuestaError(p.id, TipoError::Peticion, p.clase);
                    (void)idDePeticion(t->cuerpo());
                }
            }
        }
    } catch (const ErrorServicio&) {
    }
    if (presupuesto.usado() != 0)
        __builtin_trap();  // every reservation is given back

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
