// libFuzzer target of the dBASE reader: the input is split into a table and
// its memo file (first byte: where; second: .dbt or .fpt), both written to a
// private folder, and every value of every record is read. Errors must be
// DbfError; anything else (a crash, a read past a buffer, another
// exception) is a fault.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/readers/dbase/dbase_table.h"

namespace {

const std::filesystem::path& carpeta() {
    static const std::filesystem::path dir = [] {
        auto d =
            std::filesystem::temp_directory_path() / ("fuzz_dbase_" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

void escribir(const std::filesystem::path& p, const std::uint8_t* data, std::size_t n) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(n));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const std::size_t corte = size <= 2 ? 0 : (std::size_t(data[0]) * (size - 2)) / 255;
    const bool fpt = data[1] & 1;
    data += 2;
    size -= 2;
    const auto tabla = carpeta() / "t.dbf";
    std::filesystem::remove(carpeta() / "t.fpt");
    std::filesystem::remove(carpeta() / "t.dbt");
    escribir(tabla, data + corte, size - corte);
    escribir(carpeta() / (fpt ? "t.fpt" : "t.dbt"), data, corte);
    try {
        ledra::readers::DbfTable t(tabla);
        std::uint32_t anterior = 0;
        while (t.next()) {
            if (t.recordNumber() <= anterior || t.recordNumber() > t.recordCount())
                std::abort();
            anterior = t.recordNumber();
            for (std::size_t i = 0; i < t.fields().size(); ++i) {
                try {
                    const auto v = t.value(static_cast<int>(i));
                    (void)ledra::readers::dbfText(v);
                    (void)ledra::readers::dbfNumber(v);
                } catch (const ledra::readers::DbfError&) {
                }
            }
        }
    } catch (const ledra::readers::DbfError&) {
    }
    return 0;
}
