/*
 * Answers version queries only about the running executable, from values fixed at build time.
 * GetAppInfo checks that the file exists, canonicalises both it and /proc/self/exe and compares
 * them, then takes the value from InfoCompilada. Each failure returns an empty value with a notice
 * from Aviso ending in an errno number.
 */
#include "platform/system/app_info.h"

#include <cerrno>
#include <filesystem>

#include "platform/system/texto.h"

#ifndef LEDRA_FILE_VERSION
#error "the build must define LEDRA_FILE_VERSION"
#endif
#ifndef LEDRA_COMMENTS
#error "the build must define LEDRA_COMMENTS"
#endif

namespace fs = std::filesystem;

namespace ledra {

namespace {

constexpr std::string_view kSinVersionInfo =
    "Lo siento, no hay VersionInfo disponible en este ejecutable. ";
constexpr std::string_view kSinValor = "No existe esa información en este ejecutable ";

InfoAplicacion Aviso(std::string_view texto, int numero) {
    return {std::string(), std::string(texto) + std::to_string(numero)};
}

}  // namespace

std::string InfoCompilada(std::string_view De) {
    if (IgualesSinMayusculas(De, "FileVersion")) {
        return LEDRA_FILE_VERSION;
    }
    if (IgualesSinMayusculas(De, "Comments")) {
        return LEDRA_COMMENTS;
    }
    return {};
}

InfoAplicacion GetAppInfo(std::string_view fichero, std::string_view De) {
    std::error_code ec;
    const fs::path ruta(fichero);
    if (!fs::exists(ruta, ec)) {
        // A missing file leaves ec clear and reports ENOENT; a failed check reports ec's own
        // value.
        return Aviso(kSinVersionInfo, ec ? ec.value() : ENOENT);
    }
    const fs::path propio = fs::canonical("/proc/self/exe", ec);
    // Skipped when the first canonical failed, so ec keeps that error; resolving both lets
    // relative paths and links to the executable match.
    const fs::path pedido = ec ? fs::path() : fs::canonical(ruta, ec);
    if (ec || pedido != propio) {
        return Aviso(kSinVersionInfo, ENODATA);
    }
    std::string valor = InfoCompilada(De);
    if (valor.empty()) {
        return Aviso(kSinValor, ENODATA);
    }
    return {std::move(valor), {}};
}

}  // namespace ledra
