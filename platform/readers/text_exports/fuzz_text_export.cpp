// libFuzzer target of the text-export reader: any bytes as a file, read with
// block and line limits taken from the input, every field parsed as a number
// and a date. Checks what the reader promises: lines numbered upwards, a bad
// record without fields, everything consumed.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/readers/text_exports/regional_settings.h"
#include "platform/readers/text_exports/text_export_reader.h"

using ledra::readers::RegionalSettings;
using ledra::readers::TextExportReader;
using ledra::readers::TextRecord;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    TextExportReader::Options opciones;
    opciones.blockSize = 1 + data[0] % 64;
    opciones.maxLineBytes = 1 + data[1] % 128;
    data += 2;
    size -= 2;

    const int fd = ::memfd_create("fuzz-text-export", 0);
    if (fd < 0)
        std::abort();
    for (std::size_t hecho = 0; hecho < size;) {
        const ssize_t n = ::write(fd, data + hecho, size - hecho);
        if (n <= 0)
            std::abort();
        hecho += static_cast<std::size_t>(n);
    }
    const std::string ruta = "/proc/self/fd/" + std::to_string(fd);
    {
        TextExportReader lector(ruta, opciones);
        const RegionalSettings ajustes = RegionalSettings::spain();
        TextRecord r;
        std::uint64_t linea = 0;
        while (lector.next(r)) {
            if (r.line <= linea)
                std::abort();
            linea = r.line;
            if (!r.error.empty() && !r.fields.empty())
                std::abort();
            for (const auto& campo : r.fields) {
                (void)ajustes.parseInteger(campo);
                (void)ajustes.parseDecimal(campo);
                (void)ajustes.parseDateTime(campo);
            }
        }
        if (lector.bytesRead() != size)
            std::abort();
    }
    ::close(fd);
    return 0;
}
