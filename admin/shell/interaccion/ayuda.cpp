/*
 * Opens the program's help. AyudaPDF builds the manual's path with FicheroManual, asks the
 * Lanzador which desktop application opens PDF files and, when OrdenLectorPdf knows that reader,
 * starts it at the page Marcador. Otherwise it opens the file with the desktop's default handler.
 * It returns an empty string on success or the message to show the user. Ayuda opens a page file
 * under "Ayuda" and reports failure through Interaccion.
 */
#include "admin/shell/interaccion/ayuda.h"

#include <algorithm>
#include <cctype>

#include "admin/shell/interaccion/lanzador.h"
#include "components/interaccion.h"
#include "platform/system/registro.h"

namespace ledra {

namespace fs = std::filesystem;

namespace {

std::string minusculas(std::string_view s) {
    std::string r(s);
    // Each byte goes through unsigned char so std::tolower never receives a negative value.
    std::transform(r.begin(), r.end(), r.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return r;
}

// The reader of a desktop entry: "org.gnome.Evince.desktop" -> "evince".
std::string lectorDe(std::string_view aplicacion) {
    std::string a = minusculas(aplicacion);
    if (a.ends_with(".desktop"))
        a.resize(a.size() - 8);
    const auto punto = a.rfind('.');
    // Keeps the part after the last dot, so "org.kde.okular" gives "okular"; a name with no dot
    // stays whole.
    return punto == std::string::npos ? a : a.substr(punto + 1);
}

}  // namespace

fs::path FicheroManual(const fs::path& carpetaPrograma, std::string_view FicheroPDF) {
    std::string relativo(FicheroPDF);
    // Backslashes become slashes so a Windows-style relative path splits into separate parts.
    std::replace(relativo.begin(), relativo.end(), '\\', '/');
    fs::path resultado;
    for (const auto& parte : carpetaPrograma / relativo) {
        // Every part named "administrador", in any case, is dropped, from the program folder as
        // well as the relative path; "/opt/ledra/Administrador" with "Manual\guia.pdf" gives
        // "/opt/ledra/Manual/guia.pdf".
        if (minusculas(parte.string()) == "administrador")
            continue;
        resultado /= parte;
    }
    return resultado;
}

std::optional<OrdenLector> OrdenLectorPdf(std::string_view aplicacion, const fs::path& fichero,
                                          std::string_view Marcador) {
    // Each known reader gets its own page syntax; Marcador is passed as given, as a page label for
    // the evince family and as part of a URL fragment for qpdfview and the browsers.
    const std::string lector = lectorDe(aplicacion);
    const std::string pagina(Marcador);
    const std::string f = fichero.string();
    if (lector == "evince" || lector == "atril" || lector == "xreader")
        return OrdenLector{lector, {"--page-label=" + pagina, f}};
    if (lector == "okular")
        return OrdenLector{lector, {"--page", pagina, f}};
    if (lector == "zathura")
        return OrdenLector{lector, {"--page=" + pagina, f}};
    if (lector == "qpdfview")
        return OrdenLector{lector, {f + "#" + pagina}};
    if (lector == "firefox" || lector == "firefox-esr" || lector == "chromium")
        return OrdenLector{lector, {"file://" + f + "#page=" + pagina}};
    // An unknown reader, or an empty application name, gives no command and leaves the default
    // opener to AyudaPDF.
    return std::nullopt;
}

std::string AyudaPDF(std::string_view Marcador, std::string_view FicheroPDF,
                     const fs::path& carpetaPrograma, Lanzador& lanzador) {
    const fs::path fichero = FicheroManual(carpetaPrograma, FicheroPDF);
    std::error_code ec;
    // The error_code form makes a missing or unreadable path give false instead of throwing.
    if (!fs::is_regular_file(fichero, ec))
        return "No se encuentra el manual del programa:\n" + fichero.string();
    const auto orden =
        OrdenLectorPdf(lanzador.aplicacionPara("application/pdf"), fichero, Marcador);
    // The reader runs with the manual's folder as its working directory.
    if (orden &&
        lanzador.iniciar(orden->programa, orden->argumentos, fichero.parent_path().string()))
        return {};
    // The default opener is tried both when the reader is unknown and when it fails to start.
    if (lanzador.abrirDocumento(fichero.string()))
        return {};
    return "No hay ningún programa para ver documentos PDF.\nInstale un visor de PDF (por "
           "ejemplo, evince u okular) para leer el manual:\n" +
           fichero.string();
}

void Ayuda(std::string_view FicheroAyuda, const fs::path& carpetaPrograma, const Registro& registro,
           Lanzador& lanzador, Interaccion& interaccion) {
    static constexpr std::string_view kClave = "\\Software\\Vantor\\Ledra7 SQL";
    // The browser is the desktop's; the setting is still created for the
    // programs that read it.
    if (std::holds_alternative<std::monostate>(
            registro.LeerClaveRegistroWindows(kClave, "Navegador")))
        (void)registro.GuardarClaveRegistro(kClave, "Navegador", std::int32_t{0},
                                            TipoDatoRegistro::Entero);
    std::string relativo(FicheroAyuda);
    std::replace(relativo.begin(), relativo.end(), '\\', '/');
    // Help pages sit under "Ayuda" in the program folder, with backslashes in the name turned into
    // slashes.
    const fs::path pagina = carpetaPrograma / "Ayuda" / relativo;
    std::error_code ec;
    // A missing page and a failed opening both show the same notice.
    if (!fs::is_regular_file(pagina, ec) || !lanzador.abrirDocumento(pagina.string()))
        interaccion.Aviso("Error", "No es posible visualizar el fichero de Ayuda ...");
}

}  // namespace ledra
