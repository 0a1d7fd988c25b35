#pragma once

#include <string>
#include <vector>

namespace ledra {

// Starts other programs and opens documents without waiting for them.
class Lanzador {
  public:
    virtual ~Lanzador() = default;
    // Starts programa (looked up on the PATH) with its arguments in the
    // working folder carpeta; false when it could not start.
    virtual bool iniciar(const std::string& programa, const std::vector<std::string>& argumentos,
                         const std::string& carpeta) = 0;
    // Opens a file with the desktop's application for its kind; false when
    // none could be started.
    virtual bool abrirDocumento(const std::string& fichero) = 0;
    // The desktop entry of the application that opens a MIME type (for
    // example "org.gnome.Evince.desktop"); empty when unknown.
    virtual std::string aplicacionPara(const std::string& tipoMime) = 0;
};

}  // namespace ledra
