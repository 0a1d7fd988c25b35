#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "components/controls/columna_rejilla.h"
#include "platform/system/resultado.h"

namespace ledra {

// The file "Rejillas.ini" that keeps the column layouts of the grids: one
// section per grid, named after its window and itself
// ("FormPrincipal.kvDBGridUsuarios"), whose value "Columnas" holds the
// column entries joined by ";;". The file is not Unicode: it is read and
// written in ISO 8859-1, as files brought from the Windows program are.
// Every other line of the file is kept as it was.
class ArchivoRejillas {
  public:
    static constexpr const char* kNombre = "Rejillas.ini";
    static constexpr const char* kValor = "Columnas";

    explicit ArchivoRejillas(std::filesystem::path fichero) : fichero_(std::move(fichero)) {}
    const std::filesystem::path& fichero() const { return fichero_; }

    // The layout of a section; none when the file, the section or the value
    // is missing.
    std::optional<std::vector<ColumnaRejilla>> Leer(const std::string& seccion) const;
    // Writes the layout of a section, creating the file or the section.
    Resultado Guardar(const std::string& seccion,
                      const std::vector<ColumnaRejilla>& columnas) const;

  private:
    std::filesystem::path fichero_;
};

// Text of ISO 8859-1 to UTF-8 and back (characters outside it become "?").
std::string latin1AUtf8(std::string_view s);
std::string utf8ALatin1(std::string_view s);

}  // namespace ledra
