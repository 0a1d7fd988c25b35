#pragma once

#include <string>
#include <vector>

namespace ledra {

class TDatosUsuarios;

// Every user's server login made again with the password kept in the
// users table (read from the administrator database, the table's current
// row untouched). A server administrator without a stored password keeps
// his own. Does nothing in an installation without a server.
class SincronizarLogins {
  public:
    struct Fallo {
        std::string usuario, motivo;
    };
    struct Resultado {
        // The installation has no server logins: nothing was done.
        bool sinServidor = false;
        int hechos = 0;
        // The users whose login could not be made, with the server's reason;
        // the others are done all the same.
        std::vector<Fallo> fallos;
    };

    explicit SincronizarLogins(TDatosUsuarios& usuarios) : usuarios_(usuarios) {}
    Resultado Ejecutar();

  private:
    TDatosUsuarios& usuarios_;
};

}  // namespace ledra
