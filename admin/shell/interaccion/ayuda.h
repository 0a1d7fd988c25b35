#pragma once

#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ledra {

class Interaccion;
class Lanzador;
class Registro;

// The manual FicheroPDF ("Manuales\MANUAL_LEDRA7SQL.pdf") as it is looked
// for from the program folder: backslashes become slashes, and a folder
// named "Administrador" (any case) is left out of the path, so that the
// manual is found in the folder that holds the program's folder.
std::filesystem::path FicheroManual(const std::filesystem::path& carpetaPrograma,
                                    std::string_view FicheroPDF);

// How a PDF reader is started at a page.
struct OrdenLector {
    std::string programa;
    std::vector<std::string> argumentos;
};

// The command that opens fichero at the page Marcador with the reader of
// the desktop entry aplicacion; none when the reader's way of naming a page
// is not known (the file is then opened at its beginning).
std::optional<OrdenLector> OrdenLectorPdf(std::string_view aplicacion,
                                          const std::filesystem::path& fichero,
                                          std::string_view Marcador);

// Opens the program manual at the page Marcador. Gives what the user must
// be told when it could not be shown (no manual, no program that opens
// PDF files); empty when it was opened.
std::string AyudaPDF(std::string_view Marcador, std::string_view FicheroPDF,
                     const std::filesystem::path& carpetaPrograma, Lanzador& lanzador);

// Opens the HTML help page FicheroAyuda of the folder "Ayuda" beside the
// program in the desktop's browser. The setting "Navegador" is written as
// 0 when missing, as before. A page that cannot be shown is reported with
// Aviso.
void Ayuda(std::string_view FicheroAyuda, const std::filesystem::path& carpetaPrograma,
           const Registro& registro, Lanzador& lanzador, Interaccion& interaccion);

// Errors that do not come from the database are not shown to the user.
inline void ErrorNoBaseDatos(const std::exception& /*E*/) {}

}  // namespace ledra
