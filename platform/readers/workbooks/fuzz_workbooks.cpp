// libFuzzer entry over the workbook readers: the bytes are read as an
// .xlsx from memory and, with LEDRA_FUZZ_XLS=1 in the environment, written
// to a file and read through the format dispatch (which sends compound
// files to FreeXL). Any exception other than ErrorLibro, a crash or a
// sanitizer report is a fault. The FreeXL of Debian 12 (1.0.6) overreads
// its stack on some damaged .xls files (found by this target in its first
// minute): that path is off by default so that the runs look at our code.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/readers/workbooks/libro_celdas.h"

namespace {

void recorrer(const ledra::readers::LibroCeldas& libro) {
    for (const auto& h : libro.hojas)
        for (int f = 1; f <= h.ultimaFila() && f < 2000; ++f)
            for (int c = 1; c <= 20; ++c) {
                const auto& celda = h.celda(f, c);
                (void)ledra::readers::TextoCelda(celda);
                (void)ledra::readers::NumeroCelda(celda);
                if (celda.tipo != ledra::readers::Celda::Tipo::Texto)
                    (void)ledra::readers::FechaDeSerie(celda.numero);
            }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        recorrer(ledra::readers::LeerXlsx(bytes, "fuzz.xlsx"));
    } catch (const ledra::readers::ErrorLibro&) {
    }
    static const bool xls = std::getenv("LEDRA_FUZZ_XLS") != nullptr;
    if (!xls)
        return 0;
    static const std::string ruta = "/tmp/fuzz_workbooks_" + std::to_string(getpid()) + ".bin";
    {
        std::ofstream out(ruta, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    try {
        recorrer(ledra::readers::AbrirLibro(ruta));
    } catch (const ledra::readers::ErrorLibro&) {
    }
    return 0;
}
