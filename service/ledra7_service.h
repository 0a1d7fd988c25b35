#pragma once

#include <memory>
#include <string>

#include "service/configuracion.h"
#include "service/datos_servidor.h"
#include "service/datos_sesion.h"
#include "service/servidor_tcp.h"

namespace ledra::service {

// The service object: reads the configuration with its credentials, opens
// the administrator database and drives the TCP server on start, stop,
// pause and continue.
class TLedra7_Service {
  public:
    // Runs CargarFicheroIni; a value that cannot be deciphered or an
    // administrator database that cannot be opened throws.
    TLedra7_Service(const ConfiguracionServicio& config, TDatosSesion& DatosSesion,
                    TDatosServidor& DatosServidor);

    void CargarFicheroIni();
    void ServiceStart() { DSServer1.Start(); }
    void ServiceStop() { DSServer1.Stop(); }
    void ServicePause() { DSServer1.Stop(); }
    void ServiceContinue() { DSServer1.Start(); }

    const std::string& Usuario() const { return Usuario_; }
    bool Conectado() const { return Conectado_; }
    DSServer& servidor() { return DSServer1; }

  private:
    ConfiguracionServicio config_;
    TDatosSesion& DatosSesion_;
    DSServer DSServer1;
    std::string Usuario_;
    std::string Password_;
    bool Conectado_ = false;
};

OpcionesServidor opcionesServidor(const ConfiguracionServicio& c);

}  // namespace ledra::service
