#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "admin/shell/principal/linea_ordenes.h"

namespace ledra {

class TDatos;
class Interaccion;

// What the main window does when it is created and when it is shown,
// without the window: the mode of the command line, the login, the
// document-management table, the companies and years, the unattended
// publication of program files and the caption.
class Arranque {
  public:
    Arranque(TDatos& datos, Interaccion& ui, ModoArranque modo);

    const ModoArranque& Modo() const { return modo_; }
    const std::string& TipoLlamada() const { return modo_.TipoLlamada; }

    // Creation: opens the administrator database (with the login, or with
    // the unattended mode's password and a login as fallback) and makes sure
    // RUTAGESTIONDOCUMENTAL exists. False when the program must end.
    bool Crear();
    // False when RUTAGESTIONDOCUMENTAL could not be checked or created: the
    // document-management button is hidden.
    bool GestionDocumentalDisponible() const { return gestionDocumental_; }

    // Show: reads the shared update folder, loads the companies and the
    // active company's years; in the unattended mode publishes the program
    // files and returns false (the program ends), also when it fails. The caption and the
    // document folder label are then ready.
    bool Mostrar();
    const std::string& RutaActualizacion() const { return rutaActualizacion_; }
    std::string Titulo() const;
    const std::string& RutaGDEmpresa() const { return rutaGDEmpresa_; }
    // Whether the unattended run published the files.
    bool ArchivosPublicados() const { return publicados_; }
    // Exit status of an unattended run: 1 when the publication failed.
    int CodigoSalida() const { return falloPublicacion_ ? 1 : 0; }

    // Closing: closes the datasets and the databases; errors are ignored.
    void Cerrar();

  private:
    void AsegurarTablaGestionDocumental();
    void CargarEmpresas();

    TDatos& datos_;
    Interaccion& ui_;
    ModoArranque modo_;
    bool gestionDocumental_ = true;
    bool publicados_ = false;
    bool falloPublicacion_ = false;
    std::string rutaActualizacion_;
    std::string rutaGDEmpresa_;
};

// "  Administrador Ledra7 XE    Usuario: SYSDBA      Versión: " + version + "  -  " + comments
std::string TituloPrincipal(const std::string& fileVersion, const std::string& comments);

}  // namespace ledra
