/*
 * Implements Registro on top of DocumentoRegistro. Each read and each write loads the whole file
 * with LeerTexto and parses it; a write changes one value and saves the full text through
 * EscribirFicheroAtomico. ComoEntero and ComoTexto turn a ValorRegistro into the type the chosen
 * kind needs, throwing ErrorConversion on null or non-numeric input.
 */
#include "platform/system/registro.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/system/error_conversion.h"
#include "platform/system/fichero_atomico.h"

namespace fs = std::filesystem;

namespace ledra {

namespace {

// The file's text; empty when it does not exist, nullopt when it exists but
// cannot be read.
std::optional<std::string> LeerTexto(const fs::path& fichero) {
    std::error_code ec;
    if (!fs::exists(fichero, ec)) {
        // A missing file reads as empty text, so a write creates it; an error while checking gives
        // nullopt.
        return ec ? std::nullopt : std::optional<std::string>(std::string());
    }
    std::ifstream in(fichero, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream texto;
    texto << in.rdbuf();
    // Only bad() counts as a read failure here.
    if (in.bad()) {
        return std::nullopt;
    }
    return texto.str();
}

std::int32_t ComoEntero(const ValorRegistro& v) {
    if (const auto* n = std::get_if<std::int32_t>(&v)) {
        return *n;
    }
    if (const auto* s = std::get_if<std::string>(&v)) {
        std::string_view t = *s;
        // Only spaces are trimmed, not tabs. Example: " 42 " gives 42, while "+5", "4x", an empty
        // or all-blank text, or a number outside the 32-bit range all throw.
        while (!t.empty() && t.front() == ' ') {
            t.remove_prefix(1);
        }
        while (!t.empty() && t.back() == ' ') {
            t.remove_suffix(1);
        }
        std::int32_t n = 0;
        const auto [fin, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
        if (!t.empty() && ec == std::errc() && fin == t.data() + t.size()) {
            return n;
        }
        throw ErrorConversion("\"" + *s + "\" no es un valor entero válido");
    }
    throw ErrorConversion("No se puede convertir un valor nulo en entero");
}

std::string ComoTexto(const ValorRegistro& v) {
    if (const auto* n = std::get_if<std::int32_t>(&v)) {
        return std::to_string(*n);
    }
    if (const auto* s = std::get_if<std::string>(&v)) {
        return *s;
    }
    throw ErrorConversion("No se puede convertir un valor nulo en texto");
}

}  // namespace

fs::path Registro::RutaPorDefecto() {
    const char* ruta = std::getenv(kVariableEntorno);
    // An empty variable counts as unset.
    return ruta && *ruta ? fs::path(ruta) : fs::path(kRutaPredeterminada);
}

ValorRegistro Registro::LeerClaveRegistroWindows(std::string_view Path,
                                                 std::string_view Clave) const {
    const auto texto = LeerTexto(fichero_);
    if (!texto) {
        // A file that cannot be read gives null, the same as a missing value.
        return {};
    }
    return DocumentoRegistro::Analizar(*texto).Leer(Path, Clave);
}

Resultado Registro::GuardarClaveRegistro(std::string_view Path, std::string_view Clave,
                                         const ValorRegistro& ValorClave,
                                         TipoDatoRegistro Tipo) const {
    std::variant<std::int32_t, std::string> valor;
    if (Tipo == TipoDatoRegistro::Entero) {
        // The value is converted before the file is read, so a conversion that throws leaves the
        // file untouched.
        valor = ComoEntero(ValorClave);
    } else if (Tipo == TipoDatoRegistro::Cadena) {
        valor = ComoTexto(ValorClave);
    } else {
        // Any other kind returns success without reading or writing the file.
        return Resultado::Correcto();
    }
    const auto texto = LeerTexto(fichero_);
    if (!texto) {
        return Resultado::Fallo("No se puede leer " + fichero_.string());
    }
    auto documento = DocumentoRegistro::Analizar(*texto);
    documento.Escribir(Path, Clave, valor);
    return EscribirFicheroAtomico(fichero_, documento.Texto());
}

}  // namespace ledra
