#pragma once

#include <filesystem>
#include <string_view>

#include "platform/system/registro_formato.h"
#include "platform/system/resultado.h"

namespace ledra {

// The machine-wide settings that take the place of the registry keys under
// HKEY_LOCAL_MACHINE: one text file in the layout of DocumentoRegistro. The
// file is read on every call, so changes by other processes are seen; writes
// replace it atomically and keep every other line as it was.
class Registro {
  public:
    // Environment variable that names the file, and the file used without it.
    static constexpr const char* kVariableEntorno = "LEDRA7_REGISTRY";
    static constexpr const char* kRutaPredeterminada = "/etc/ledra7/registry.ini";

    // The file named by LEDRA7_REGISTRY, else /etc/ledra7/registry.ini.
    static std::filesystem::path RutaPorDefecto();

    Registro() : Registro(RutaPorDefecto()) {}
    explicit Registro(std::filesystem::path fichero) : fichero_(std::move(fichero)) {}

    const std::filesystem::path& fichero() const { return fichero_; }

    // The value Clave of the key Path: an integer, a text, or null when the
    // file, the key or the value is missing or the value is of another kind.
    ValorRegistro LeerClaveRegistroWindows(std::string_view Path, std::string_view Clave) const;

    // Writes ValorClave as Clave of the key Path (created if missing): as an
    // integer for TipoDatoRegistro::Entero, as a text for ::Cadena; any other
    // kind writes nothing. Throws ErrorConversion when ValorClave is null, or
    // a text that is not an integer for ::Entero. A file that cannot be read
    // or written is reported in the result and left unchanged.
    Resultado GuardarClaveRegistro(std::string_view Path, std::string_view Clave,
                                   const ValorRegistro& ValorClave, TipoDatoRegistro Tipo) const;

  private:
    std::filesystem::path fichero_;
};

}  // namespace ledra
