#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace ledra::service {

// A Windows-style INI file read once: "[SECTION]" lines, "Key=Value" lines,
// comments starting with ";" or "#". Section and key names are compared
// without regard to case; values keep their text, blanks around them removed.
class FicheroIni {
  public:
    FicheroIni() = default;
    // Throws std::runtime_error when the file cannot be read.
    static FicheroIni leer(const std::filesystem::path& fichero);
    static FicheroIni desdeTexto(std::string_view texto);

    std::optional<std::string> valor(std::string_view seccion, std::string_view clave) const;
    std::string valor(std::string_view seccion, std::string_view clave,
                      std::string_view predeterminado) const;

  private:
    std::map<std::string, std::string> valores_;  // "SECTION\nKEY" in upper case -> value
};

}  // namespace ledra::service
