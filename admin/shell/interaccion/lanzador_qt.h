#pragma once

#include "admin/shell/interaccion/lanzador.h"

namespace ledra {

// Lanzador of the desktop: QProcess for programs, the desktop's opener
// (xdg-open) for documents and xdg-mime for the application of a type.
class LanzadorQt : public Lanzador {
  public:
    bool iniciar(const std::string& programa, const std::vector<std::string>& argumentos,
                 const std::string& carpeta) override;
    bool abrirDocumento(const std::string& fichero) override;
    std::string aplicacionPara(const std::string& tipoMime) override;
};

}  // namespace ledra
