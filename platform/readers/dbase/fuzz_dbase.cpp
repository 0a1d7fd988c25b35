// libFuzzer target of the dBASE reader: the input is split into a table and
// its memo file (first byte: where), both held in memory files, and every
// value of every record is read; the memo format follows the table's
// family, which the fuzzed first byte of the table chooses. Errors must be
// DbfError; anything else (a crash, a read past a buffer, another
// exception) is a fault.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/readers/dbase/dbase_table.h"

namespace {

// An in-memory file holding the bytes; its path is /proc/self/fd/N.
struct Memoria {
    Memoria(const std::uint8_t* data, std::size_t n) {
        fd = ::memfd_create("fuzz-dbase", 0);
        if (fd < 0)
            std::abort();
        for (std::size_t hecho = 0; hecho < n;) {
            const ssize_t w = ::write(fd, data + hecho, n - hecho);
            if (w <= 0)
                std::abort();
            hecho += static_cast<std::size_t>(w);
        }
    }
    ~Memoria() { ::close(fd); }
    std::string ruta() const { return "/proc/self/fd/" + std::to_string(fd); }
    int fd;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::size_t corte = (std::size_t(data[0]) * (size - 1)) / 255;
    data += 1;
    size -= 1;
    Memoria memo(data, corte);
    Memoria tabla(data + corte, size - corte);
    try {
        ledra::readers::DbfTable t(tabla.ruta(), memo.ruta());
        std::uint32_t anterior = 0;
        while (t.next()) {
            if (t.recordNumber() <= anterior || t.recordNumber() > t.recordCount())
                std::abort();
            anterior = t.recordNumber();
            for (std::size_t i = 0; i < t.fields().size(); ++i) {
                const int c = static_cast<int>(i);
                ledra::readers::DbfValue v;
                try {
                    v = t.value(c);
                } catch (const ledra::readers::DbfError&) {
                    // The typed reads fail where value() fails.
                    try {
                        (void)t.number(c);
                        std::abort();
                    } catch (const ledra::readers::DbfError&) {
                    }
                    continue;
                }
                // ...and give what value() gives where it does not.
                const double n = ledra::readers::dbfNumber(v), m = t.number(c);
                if (std::memcmp(&n, &m, sizeof n) != 0 || t.text(c) != ledra::readers::dbfText(v) ||
                    t.logical(c) != ledra::readers::dbfLogical(v))
                    std::abort();
                const auto d = t.date(c);
                const auto* dv = std::get_if<ledra::readers::DbfDate>(&v);
                const auto* tv = std::get_if<ledra::readers::DbfDateTime>(&v);
                if (d.has_value() != (dv || tv) || (dv && *d != *dv) || (tv && *d != tv->date))
                    std::abort();
            }
        }
    } catch (const ledra::readers::DbfError&) {
    }
    return 0;
}
